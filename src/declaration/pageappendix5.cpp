/*
 * Builds the "Приложение №5" page and keeps its five items in step with the appendix box. Item 4
 * is a list of measure boxes, some with a note under them. The emergency team box carries a nested
 * count panel, kTeamCount, inside pnlPr5T4. The team box opens or closes that panel when clicked.
 * EnableAppendix5 applies both the appendix tick and the stored team tick, both from the appendix
 * box and on each load of the second row source.
 */
#include "pageappendix5.h"

#include "appendixitems.h"
#include "bindings.h"
#include "captionedcheck.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kesp::declaration {

namespace {

constexpr char kAppendix[] = "P5_PRIL_E_POPULNENO";
constexpr char kTeam[] = "P5_EKIP_AVAR_SIT";
const QString kTeamCount = QStringLiteral("pnlPr5T4Broi");
// Groups are found as "pnlPr5T" plus 1 to kItems.
constexpr int kItems = 5;

// Notes under a box, by its column.
const char *noteAfter(const char *column)
{
    // Columns are compared by content. Every column other than these two gets nullptr, and build
    // then adds no note under it.
    if (qstrcmp(column, "P5_MARKIRANE") == 0)
        return "(Отнася се за  работни места, където се използват транспортни средства или "
               "машини)";
    if (qstrcmp(column, "P5_UKREPVANE") == 0)
        return "(Заб. освен случаите, когато се ползват методи за контролируемо обрушване)";
    return nullptr;
}

} // namespace

PageAppendix5::PageAppendix5(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    // Captions longer than 90 characters are wrapped instead of widening the page.
    for (QCheckBox *box : m_editor.pageContent(Page)->findChildren<QCheckBox *>())
        if (box->text().size() > 90)
            wrapCaption(box);
    pages::onAppendixSwitch(m_editor, QStringLiteral("chkPrilojenie5"), kAppendix, [this](bool on) {
        EnableAppendix5(on);
    });
    // Unticking the emergency team empties its count.
    if (auto *team = m_editor.binding<CheckBinding>(QStringLiteral("chk") + QLatin1String(kTeam)))
        team->onClick([this](bool checked) {
            // The panel follows the box's new state right away, using the same row source as the
            // bindings.
            m_editor.EnableGroup(m_editor.control(kTeamCount), checked, m_editor.qryDataEdit2());
        });
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] {
        EnableAppendix5(pages::tickedIn(m_editor.qryDataEdit2(), kAppendix));
    });
}

void PageAppendix5::build()
{
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(0);

    // The appendix box and its info button share one row. Closing the row adds a trailing stretch
    // that keeps them to the left.
    b.beginRow();
    b.check(QStringLiteral("chkPrilojenie5"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №5"));
    b.add(m_editor.makeInfoButton(44, b.container()));
    b.stretch();
    b.endRow();
    b.note(QStringLiteral("Приложението се попълва от минни предприятия"));

    for (const storage::AppendixAnswer &a : storage::appendix5Answers()) {
        b.beginItem(QLatin1String(a.group), PageBuilder::itemTitleOf(QLatin1String(a.column)));
        b.radio(QLatin1String(a.control), QLatin1String(a.column));
        b.end();
    }

    // Items 3 and 5 are a count each, under the count's caption as the item's title.
    const QString protectiveEquipment = QStringLiteral("P5_BROJ_RAB_LPS");
    b.beginItem(QStringLiteral("pnlPr5T3"), PageBuilder::captionOf(protectiveEquipment));
    b.count(QStringLiteral("edtP5_BROJ_RAB_LPS"), protectiveEquipment, QString());
    b.end();

    b.beginItem(QStringLiteral("pnlPr5T4"),
                QStringLiteral("4. Предприети организационни и технически мерки за "
                               "предотвратяване и ограничаване на рисковете:"));
    // Measures are placed in the order appendix5Measures gives. Each box is followed by its note,
    // if any. The team box is also followed by the kTeamCount panel, so that panel sits inside
    // pnlPr5T4.
    for (const char *column : storage::appendix5Measures()) {
        b.check(QStringLiteral("chk") + QLatin1String(column), QLatin1String(column));
        if (const char *note = noteAfter(column))
            b.note(QString::fromUtf8(note));
        if (qstrcmp(column, kTeam) == 0) {
            b.beginPanel(kTeamCount);
            b.beginRow();
            // The count's caption follows it.
            const QString team = QStringLiteral("P5_EKIP_AVAR_SIT_BROI");
            // A 70-pixel integer field, right aligned, with its caption placed after it as a buddy
            // label.
            QLineEdit *count =
                b.integer(QStringLiteral("edtP5_EKIP_AVAR_SIT_BROI"), team, QString(), 70);
            count->setAlignment(Qt::AlignRight);
            b.note(PageBuilder::captionOf(team))->setBuddy(count);
            b.stretch();
            b.endRow();
            b.end();
        }
    }
    b.end();

    const QString healthSurveillance = QStringLiteral("P5_ZDRAVNO_NABL");
    b.beginItem(QStringLiteral("pnlPr5T5"), PageBuilder::captionOf(healthSurveillance));
    b.integer(QStringLiteral("edtP5_ZDRAVNO_NABL"), healthSurveillance, QString(), 70)
        ->setAlignment(Qt::AlignRight);
    b.end();
}

void PageAppendix5::EnableAppendix5(bool on)
{
    for (int item = 1; item <= kItems; ++item)
        m_editor.EnableGroup(
            m_editor.control(QStringLiteral("pnlPr5T%1").arg(item)), on, m_editor.qryDataEdit2());
    // This runs after the item loop, so the team panel inside pnlPr5T4 ends up following the
    // stored team tick, whatever the loop did to it. When the appendix is off, this step is
    // skipped.
    if (on)
        m_editor.EnableGroup(m_editor.control(kTeamCount),
                             pages::tickedIn(m_editor.qryDataEdit2(), kTeam),
                             m_editor.qryDataEdit2());
}

} // namespace kesp::declaration
