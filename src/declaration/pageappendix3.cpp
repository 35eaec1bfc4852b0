/*
 * Builds and drives the "Приложение №3" page on the editor's second row source (qryDataEdit2). The
 * constructor first builds the controls through PageBuilder and wraps long captions. It then wires
 * click reactions and re-runs EnableAppendix3 from the stored appendix tick each time the rows
 * load. EnableAppendix3 decides what can be used from the stored columns alone. The click handlers
 * in connectReactions also clear stored values, but only while the rows are being edited. Controls
 * are found again by object name, so the names given in build, companionControls and boxOf must
 * stay in step.
 */
#include "pageappendix3.h"

#include "appendixitems.h"
#include "bindings.h"
#include "captionedcheck.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kesp::declaration {

using storage::RowSource;

namespace {

constexpr char kAppendix[] = "P3_PRIL_E_POPULNENO";
constexpr char kPermits[] = "P3_RAZRESHENIA";
constexpr char kCompetent[] = "P3_KOMP_LICA";
const QString kPermitsCount = QStringLiteral("pnlPr3T4Broi");
const QString kCompetentCount = QStringLiteral("pnlPr3T5Broi");

constexpr char kClothingCount[] = "P3_RABOTNO_OBLEKLO_BROI";
constexpr char kOtherText[] = "P3_DRUGI_TEXT";

// The controls that open with a measure's box: the companion's own control and, for the
// clothing count, its two labels.
QStringList companionControls(const char *companion)
{
    // The names returned are the same ones build gives these companions. Any other companion is a
    // single line edit named "edt" plus its column; for example, a companion column "X" gives
    // "edtX".
    const QString column = QLatin1String(companion);
    if (column == QLatin1String(kClothingCount))
        return {QStringLiteral("lblP3_RABOTNO_OBLEKLO_BROI"),
                QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"),
                QStringLiteral("lblP3_RABOTNO_OBLEKLO_BR")};
    if (column == QLatin1String(kOtherText))
        return {QStringLiteral("mmoP3_DRUGI_TEXT")};
    return {QStringLiteral("edt") + column};
}

// Builds the check box name for a zone or measure column the same way build does, so column "X"
// gives "chkX". The appendix box itself is named "chkPrilojenie3" and does not follow this rule.
QString boxOf(const char *column)
{
    return QStringLiteral("chk") + QLatin1String(column);
}

} // namespace

PageAppendix3::PageAppendix3(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    // Long captions wrap instead of widening the page past its window.
    for (QCheckBox *box : m_editor.pageContent(Page)->findChildren<QCheckBox *>())
        if (box->text().size() > 90)
            wrapCaption(box);
    // connectReactions looks controls up through bindings, so it must run after build has created
    // them.
    connectReactions();
    // The enabled state is worked out again from the stored appendix tick on every load, so a
    // newly loaded row does not keep the previous row's state.
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] { EnableAppendix3(ticked(kAppendix)); });
}

void PageAppendix3::build()
{
    PageBuilder b(m_editor, Page);
    // A caption width of 0 turns off PageBuilder's fixed-width caption column, so captions here
    // take their natural width.
    b.setCaptionWidth(0);

    b.check(QStringLiteral("chkPrilojenie3"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №3"));
    b.note(QStringLiteral("Приложението се попълва от предприятия, където се извършват работи в "
                          "потенциално експлозивна атмосфера"))
        ->setWordWrap(true);

    // Each answer item is a group box titled from the column catalogue and holds the answer's
    // radio group. Items 4 and 5 also get a count panel named kPermitsCount or kCompetentCount,
    // and the radio clicks and EnableAppendix3 switch that panel by this name.
    for (const storage::AppendixAnswer &a : storage::appendix3Answers()) {
        b.beginItem(QLatin1String(a.group), PageBuilder::itemTitleOf(QLatin1String(a.column)));
        b.radio(QLatin1String(a.control), QLatin1String(a.column));
        if (a.item == 4 || a.item == 5) {
            b.beginPanel(a.item == 4 ? kPermitsCount : kCompetentCount);
            b.beginRow();
            const QString count =
                QLatin1String(a.item == 4 ? "P3_RAZRESHENIA_BROI" : "P3_KOMP_LICA_BROI");
            b.count(QStringLiteral("edt") + count, count);
            b.stretch();
            b.endRow();
            b.end();
        }
        // Item 6 gets one row per zone: the zone box, its count named "edt" plus the zone's count
        // column, and a unit note. The zone click handlers look the count up by that name.
        if (a.item == 6) {
            for (const storage::Zone &z : storage::appendix3Zones()) {
                b.beginRow();
                b.check(boxOf(z.box), QLatin1String(z.box));
                b.count(QStringLiteral("edt") + QLatin1String(z.count),
                        QLatin1String(z.count),
                        QString());
                b.note(QStringLiteral("бр. раб. места"));
                b.stretch();
                b.endRow();
            }
        }
        b.end();
    }

    // Item 8 is pnlPr3T8. It holds the "no measures" box, then each measure's box with its
    // companion control, if it has one, directly under it.
    b.beginItem(QStringLiteral("pnlPr3T8"),
                PageBuilder::itemTitleOf(QLatin1String(storage::appendix3NoMeasures)));
    b.check(boxOf(storage::appendix3NoMeasures), QLatin1String(storage::appendix3NoMeasures));
    for (const storage::CompanionMeasure &m : storage::appendix3Measures()) {
        b.check(boxOf(m.tick), QLatin1String(m.tick));
        if (!m.companion)
            continue;
        const QString column = QLatin1String(m.companion);
        // The clothing count row holds three named controls: caption label, count and unit label.
        // companionControls disables all three together.
        if (column == QLatin1String(kClothingCount)) {
            b.beginRow();
            QLabel *caption = b.note(PageBuilder::captionOf(column));
            caption->setObjectName(QStringLiteral("lblP3_RABOTNO_OBLEKLO_BROI"));
            caption->setBuddy(
                b.count(QStringLiteral("edtP3_RABOTNO_OBLEKLO_BROI"), column, QString()));
            b.note(QStringLiteral("бр."))
                ->setObjectName(QStringLiteral("lblP3_RABOTNO_OBLEKLO_BR"));
            b.stretch();
            b.endRow();
        } else if (column == QLatin1String(kOtherText)) {
            b.memo(QStringLiteral("mmoP3_DRUGI_TEXT"), column, QString(), 3);
        } else {
            b.edit(QStringLiteral("edt") + column, column, QString());
        }
    }
    // Closes item 8. When build returns, the builder's destructor puts the page's closing stretch
    // back after everything added here.
    b.end();
}

void PageAppendix3::enable(const QString &group, bool on)
{
    m_editor.EnableGroup(m_editor.control(group), on, m_editor.qryDataEdit2());
}

bool PageAppendix3::ticked(const char *column) const
{
    return pages::tickedIn(m_editor.qryDataEdit2(), column);
}

bool PageAppendix3::answeredYes(const char *column) const
{
    const QVariant v = m_editor.qryDataEdit2()->value(QLatin1String(column));
    // A null column, meaning no answer yet, is not a "Да". Only the stored value 1 is, and every
    // other value gives false.
    return !v.isNull() && v.toInt() == 1;
}

void PageAppendix3::enableCompanion(const char *companion, bool on)
{
    // Names with no control behind them are skipped.
    for (const QString &name : companionControls(companion))
        if (QWidget *w = m_editor.control(name))
            w->setEnabled(on);
}

void PageAppendix3::EnableAppendix3(bool on)
{
    // Switches pnlPr3T1 to pnlPr3T8 by name. When off, nothing inside is touched; the inner states
    // are worked out again the next time the page is switched on.
    for (int item = 1; item <= 8; ++item)
        enable(QStringLiteral("pnlPr3T%1").arg(item), on);
    if (!on)
        return;
    // For example, P3_RAZRESHENIA stored as 1 opens pnlPr3T4Broi, while null or any other value
    // keeps it closed.
    enable(kPermitsCount, answeredYes(kPermits));
    enable(kCompetentCount, answeredYes(kCompetent));
    // The rest follows the stored columns and only changes what can be used.
    const bool none = ticked(storage::appendix3NoMeasures);
    // With "no measures" ticked, every measure box is disabled. Each companion still follows its
    // own stored tick, not the "no measures" box.
    for (const storage::CompanionMeasure &m : storage::appendix3Measures()) {
        if (QWidget *box = m_editor.control(boxOf(m.tick)))
            box->setEnabled(!none);
        if (m.companion)
            enableCompanion(m.companion, ticked(m.tick));
    }
    for (const storage::Zone &z : storage::appendix3Zones())
        if (QWidget *count = m_editor.control(QStringLiteral("edt") + QLatin1String(z.count)))
            count->setEnabled(ticked(z.box));
}

void PageAppendix3::connectReactions()
{
    pages::onAppendixSwitch(m_editor, QStringLiteral("chkPrilojenie3"), kAppendix, [this](bool on) {
        EnableAppendix3(on);
    });

    // Items 4 and 5: the count opens with the answer "Да" as the user picks it.
    for (const auto &[group, panel] : {std::pair{"rdpnlP3_RAZRESHENIA", &kPermitsCount},
                                       std::pair{"rdpnlP3_KOMP_LICA", &kCompetentCount}}) {
        // The pair exists only for this loop, so the panel's name is copied into the lambda by
        // value.
        const QString countGroup = *panel;
        if (auto *answer = m_editor.binding<RadioBinding>(QLatin1String(group)))
            answer->onClick([this, countGroup](int value) { enable(countGroup, value == 1); });
    }

    RowSource *rows = m_editor.qryDataEdit2();
    // A zone unticked loses its count.
    for (const storage::Zone &z : storage::appendix3Zones()) {
        const QString count = QLatin1String(z.count);
        if (auto *box = m_editor.binding<CheckBinding>(boxOf(z.box)))
            box->onClick([this, rows, count](bool checked) {
                // Outside editing, the stored count is left as it is and only the edit's enabled
                // state changes.
                if (!checked && storage::isEditing(rows))
                    rows->setValue(count, QVariant());
                if (QWidget *edit = m_editor.control(QStringLiteral("edt") + count))
                    edit->setEnabled(checked);
            });
    }

    // "Не са предприети мерки" unticks every measure and empties what they hold.
    if (auto *none = m_editor.binding<CheckBinding>(boxOf(storage::appendix3NoMeasures)))
        none->onClick([this, rows](bool checked) {
            for (const storage::CompanionMeasure &m : storage::appendix3Measures()) {
                // Values are cleared only when the box is being ticked and the rows are in edit
                // mode; unticking "no measures" clears nothing.
                if (checked && storage::isEditing(rows)) {
                    rows->setValue(QLatin1String(m.tick), false);
                    if (m.companion)
                        rows->setValue(QLatin1String(m.companion), QVariant());
                }
                // Measure boxes reopen when "no measures" is unticked. The companions stay closed
                // until their own box is clicked again.
                if (QWidget *box = m_editor.control(boxOf(m.tick)))
                    box->setEnabled(!checked);
                if (m.companion)
                    enableCompanion(m.companion, false);
            }
        });

    // A measure unticked loses its text or count.
    for (const storage::CompanionMeasure &m : storage::appendix3Measures()) {
        if (!m.companion)
            continue;
        const char *companion = m.companion;
        if (auto *box = m_editor.binding<CheckBinding>(boxOf(m.tick)))
            box->onClick([this, rows, companion](bool checked) {
                // Unticking a measure while editing stores null in its companion column. Ticking
                // stores nothing and only opens the companion.
                if (!checked && storage::isEditing(rows))
                    rows->setValue(QLatin1String(companion), QVariant());
                enableCompanion(companion, checked);
            });
    }
}

} // namespace kesp::declaration
