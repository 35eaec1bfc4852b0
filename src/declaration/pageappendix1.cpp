/*
 * Builds the Приложение №1 page of the declaration editor and keeps its items enabled to match the
 * answers stored in qryDataEdit2. build lays out the appendix box, the builder and designer boxes,
 * and items 1 to 9 from the appendix1Items and appendix1Counts catalogues. connectReactions ties
 * column changes and shown radio answers to UpdateAppendix1, to each count panel and to item 9.
 * loadStep reapplies the stored state each time rows load. The shared m_updating flag stops a
 * reaction from running while another update is switching groups.
 */
#include "pageappendix1.h"

#include "appendixitems.h"
#include "bindings.h"
#include "captionedcheck.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace kesp::declaration {

using storage::RowSource;

namespace {

// Columns of qryDataEdit2 that the reactions below watch or read: the appendix box, the builder
// and designer boxes, the joint-works tick and the item 7 and 8 answers.
constexpr char kAppendix[] = "P1_PRIL_E_POPULNENO";
constexpr char kBuilder[] = "P1_POPULVASHT_E_STROITEL";
constexpr char kDesigner[] = "P1_POPULVASHT_E_PROEKTANT";
constexpr char kJoint[] = "P1_SAVM_MONTAJI";
constexpr char kInformed[] = "P1_INFO_RAB";
constexpr char kTrained[] = "P1_OBUCHENIE_RAB";

// Group holding the builder and designer boxes; only the appendix box switches it, both in its
// reaction and in loadStep.
const QString kTitleGroup = QStringLiteral("pnlPr1Title");

// Takes the first catalogue entry with this item number, or returns an empty name if the item is
// not in the catalogue.
QString groupOf(int item)
{
    for (const storage::Appendix1Item &i : storage::appendix1Items())
        if (i.item == item)
            return QLatin1String(i.group);
    return QString();
}

// The titles of items 2 to 6, before their first box; the boxes and counts have the
// catalogue's captions.
struct ItemTitle
{
    int item;
    const char *title;
};

constexpr ItemTitle kItemTitles[] = {
    {2, "2. Строителни и монтажни работи се извършват:"},
    {3,
     "3. Определен е от Възложителя или упълномощеното от него лице координатор по безопасност "
     "и здраве за етапа на инвестиционното проектиране (попълва се от проектанти)"},
    {4,
     "4. Определен е от Възложителя или упълномощеното от него лице координатор по безопасност "
     "и здраве на етапа на изпълнението на строежа за обектите, на които строителят работи с "
     "подизпълнител и/или с втори строител"},
    {5, "5. Изготвен и е представен от Възложителя план по безопасност и здраве"},
    {6, "6. Изготвена е от Възложителя и е поставена информационна табела за строежа"},
};

// Gives the title of items 2 to 6, or an empty string for any other item number.
QString titleOf(int item)
{
    for (const ItemTitle &t : kItemTitles)
        if (t.item == item)
            return QString::fromUtf8(t.title);
    return QString();
}

} // namespace

// build must run first so the radio bindings looked up in connectReactions exist; loadStep then
// runs on every load of qryDataEdit2's rows.
PageAppendix1::PageAppendix1(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    wrapLongCaptions(m_editor.pageContent(Page));
    connectReactions();
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] { loadStep(); });
}

void PageAppendix1::build()
{
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(0);
    b.check(QStringLiteral("chkPrilojenie1"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №1"));

    b.beginItem(kTitleGroup, QStringLiteral("Приложението се попълва от:"), 25);
    // The catalogue quotes this caption in parts around a phrase; the page shows it whole.
    b.check(QStringLiteral("chkP1_POPULVASHT_E_STROITEL"),
            QLatin1String(kBuilder),
            QStringLiteral("Строители, съгласно чл. 163, ал. 1 на Закона за устройство на "
                           "територията, извършвали през годината строителни и/или монтажни "
                           "дейности по смисъла на чл.2, ал.1 от Наредба № 2 от 22.03.2004 г. "
                           "за минималните изисквания за здравословни и безопасни условия на "
                           "труд при извършване на строителни и монтажни работи"));
    b.check(QStringLiteral("chkP1_POPULVASHT_E_PROEKTANT"), QLatin1String(kDesigner));
    b.end();

    // Items 1 and 9 are a count each, under the count's caption as the item's title.
    const QString buildings = QStringLiteral("P1_BROI_STROEJI");
    // The item's title is the count column's own catalogue caption, so the count itself is given
    // an empty caption.
    b.beginItem(groupOf(1), PageBuilder::captionOf(buildings));
    b.count(QStringLiteral("edtP1_BROI_STROEJI"), buildings, QString());
    b.end();

    // Items 2 to 6: each box with its own count below it.
    int open = 0;
    // appendix1Counts is walked in order and a new item opens whenever c.item changes, so the
    // entries of one item must be adjacent. For entries of items 2, 2, 3 this builds item 2 with
    // two boxes, ends it, then opens item 3.
    for (const storage::TickWithCount &c : storage::appendix1Counts()) {
        if (c.item != open) {
            if (open)
                b.end();
            b.beginItem(groupOf(c.item), titleOf(c.item));
            open = c.item;
        }
        const QString tick = QLatin1String(c.tick);
        const QString count = QLatin1String(c.count);
        b.check(QStringLiteral("chk") + tick, tick);
        // Each count sits in its own panel named by countGroup, which is the name the tick's
        // reaction and UpdateAppendix1 enable.
        b.beginPanel(QLatin1String(c.countGroup));
        b.beginRow();
        b.count(QStringLiteral("edt") + count, count);
        b.stretch();
        b.endRow();
        b.end();
    }
    // Closes the last item the loop opened.
    b.end();

    b.beginItem(groupOf(7),
                QStringLiteral("7. Осигурена е информация на работещите, извършващи строителни "
                               "и монтажни работи"),
                26);
    b.radio(QStringLiteral("rdpnlP1_INFO_RAB"), QLatin1String(kInformed));
    b.end();
    b.beginItem(groupOf(8),
                QStringLiteral("8. Осигурено е обучение на работещите, извършващи строителни и "
                               "монтажни работи"),
                27);
    b.radio(QStringLiteral("rdpnlP1_OBUCHENIE_RAB"), QLatin1String(kTrained));
    b.end();
    const QString informedWorkers = QStringLiteral("P1_RAB_SMP_BROI");
    b.beginItem(groupOf(9), PageBuilder::captionOf(informedWorkers), 28);
    b.count(QStringLiteral("edtP1_RAB_SMP_BROI"), informedWorkers, QString());
    b.end();
}

// Every switch goes through EnableGroup on the control looked up by group name, together with the
// edited row source.
void PageAppendix1::enable(const QString &group, bool on)
{
    m_editor.EnableGroup(m_editor.control(group), on, m_editor.qryDataEdit2());
}

bool PageAppendix1::ticked(const char *column) const
{
    return pages::tickedIn(m_editor.qryDataEdit2(), column);
}

bool PageAppendix1::answeredYes(const char *column) const
{
    // Only a stored 1 counts as yes; null, 0 or any other number reads as no.
    const QVariant v = m_editor.qryDataEdit2()->value(QLatin1String(column));
    return !v.isNull() && v.toInt() == 1;
}

void PageAppendix1::UpdateAppendix1(bool builder, bool designer)
{
    // Saved and restored rather than cleared, so a nested call leaves the flag as its caller had
    // it.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const bool either = builder || designer;
    // The columns are read after the switches before them, so an item just closed counts
    // as empty.
    for (const storage::Appendix1Item &i : storage::appendix1Items()) {
        bool on = false;
        // Each catalogue item names what opens it. For example, with builder false and designer
        // true, BuilderOrDesigner and Designer items open and Builder items close.
        switch (i.opensFor) {
        case storage::Appendix1Filer::BuilderOrDesigner:
            on = either;
            break;
        case storage::Appendix1Filer::Builder:
            on = builder;
            break;
        case storage::Appendix1Filer::Designer:
            on = designer;
            break;
        case storage::Appendix1Filer::JointWorks:
            on = ticked(kJoint);
            break;
        case storage::Appendix1Filer::InformedOrTrained:
            on = answeredYes(kInformed) || answeredYes(kTrained);
            break;
        }
        enable(QLatin1String(i.group), on);
    }
    // The counts of the items left open follow their boxes.
    for (const storage::TickWithCount &c : storage::appendix1Counts()) {
        // Item 4's counts are always considered, item 3's only for a designer, item 5's for either
        // filer, and any other item's for a builder. Counts of a closed item are skipped, so their
        // panels stay as the item loop left them.
        const bool itemOpen = c.item == 4 || (c.item == 3   ? designer
                                              : c.item == 5 ? either
                                                            : builder);
        if (itemOpen)
            enable(QLatin1String(c.countGroup), ticked(c.tick));
    }
    m_updating = wasUpdating;
}

void PageAppendix1::updateItem9()
{
    // Reads the answer as its RadioBinding currently shows it. A missing binding or a null value
    // counts as no, and only 1 counts as yes.
    auto shownYes = [this](const char *name) {
        auto *answer = m_editor.binding<RadioBinding>(QLatin1String(name));
        const QVariant v = answer ? answer->shownValue() : QVariant();
        return !v.isNull() && v.toInt() == 1;
    };
    enable(groupOf(9), shownYes("rdpnlP1_INFO_RAB") || shownYes("rdpnlP1_OBUCHENIE_RAB"));
}

void PageAppendix1::connectReactions()
{
    // With m_updating set, switching the filer group cannot start the builder and designer
    // reactions. UpdateAppendix1 then runs with both filers false, which closes every item they
    // open, while joint-works and item 7/8 items follow their stored columns.
    m_editor.onColumnChanged(
        QLatin1String(kAppendix), [this](const QVariant &, const QVariant &now) {
            if (m_updating)
                return;
            const bool on = !now.isNull() && now.toBool();
            m_updating = true;
            enable(kTitleGroup, on);
            m_updating = false;
            UpdateAppendix1(false, false);
            m_editor.RecheckFieldRules(PageBuilder::codeOf(QLatin1String(kAppendix)), true);
        });
    m_editor.onColumnChanged(
        QLatin1String(kBuilder), [this](const QVariant &, const QVariant &now) {
            // The changed filer's new value comes from the signal; the other filer's value is read
            // from the row.
            if (!m_updating)
                UpdateAppendix1(!now.isNull() && now.toBool(), ticked(kDesigner));
        });
    m_editor.onColumnChanged(
        QLatin1String(kDesigner), [this](const QVariant &, const QVariant &now) {
            if (!m_updating)
                UpdateAppendix1(ticked(kBuilder), !now.isNull() && now.toBool());
        });
    for (const storage::TickWithCount &c : storage::appendix1Counts()) {
        const QString group = QLatin1String(c.countGroup);
        // Only the joint-works tick also drives item 4.
        const bool joint = qstrcmp(c.tick, kJoint) == 0;
        m_editor.onColumnChanged(
            QLatin1String(c.tick), [this, group, joint](const QVariant &, const QVariant &now) {
                if (m_updating)
                    return;
                const bool on = !now.isNull() && now.toBool();
                enable(group, on);
                if (!joint)
                    return;
                // Joint works open item 4 with its counts.
                enable(groupOf(4), on);
                // After item 4's group is switched, each of its two count panels follows its own
                // stored tick.
                enable(QStringLiteral("pnlPr1T4BroiDa"), ticked("P1_KOORD_BZEISO_DA"));
                enable(QStringLiteral("pnlPr1T4BroiNe"), ticked("P1_KOORD_BZEISO_NE"));
            });
    }
    // Item 9 follows the answers as shown, before they are stored.
    for (const char *name : {"rdpnlP1_INFO_RAB", "rdpnlP1_OBUCHENIE_RAB"})
        if (auto *answer = m_editor.binding<RadioBinding>(QLatin1String(name)))
            answer->onChange([this](const QVariant &) {
                // Changes made during an update are ignored; otherwise item 9 is reset from the
                // two shown answers.
                if (!m_updating)
                    updateItem9();
            });
}

void PageAppendix1::loadStep()
{
    // Restores the page from the stored columns: the filer group from the appendix box, the items
    // from the stored filer answers, and then the scroll position back to the top.
    enable(kTitleGroup, ticked(kAppendix));
    UpdateAppendix1(ticked(kBuilder), ticked(kDesigner));
    if (QScrollArea *area = m_editor.pageArea(Page))
        area->verticalScrollBar()->setValue(0);
}

} // namespace kesp::declaration
