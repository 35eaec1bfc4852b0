/*
 * Builds parts V to VIII of section IV (items 37 to 56: noise, vibration, regimes of work and
 * rest, safety signs) on the editor page that holds the earlier parts, and opens or closes their
 * items by the answers given. Part V reads and stores the editor's first data row; parts VI to
 * VIII use the second. loaded() and secondRowLoaded() restore each row's view after it loads,
 * passing no rows to enable(), while the answer and tick handlers pass the row they store into.
 * Each opening and closing goes through enable(), which hands the control, the state and the rows
 * to the editor's EnableGroup. The settle functions then reopen the measures, texts and panels
 * inside an open part from the stored ticks.
 */
#include "pagesectioniv_v_viii.h"

#include "bindings.h"
#include "captionedcheck.h"
#include "declarationdocument.h"
#include "fmdeklaraciaedit.h"
#include "fmpochivkiedit.h"
#include "items37to56.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace kesp::declaration {

using storage::RowSource;
using namespace pages;
namespace items = storage::items;

namespace {

// Radio groups of the parts' answers, by name, so that building and connecting find the same
// binding through the editor.
const QString kNoiseGroup = QStringLiteral("rdpnlIV_5_SHUM");
const QString kNoiseExceptionsGroup = QStringLiteral("grIV_5_IZKL_CHLEN10");
const QString kVibrationGroup = QStringLiteral("grIV_6_VIBRACII");
const QString kVibrationExceptionsGroup = QStringLiteral("grIV_6_IZKL_CHLEN9");
const QString kRestGroup = QStringLiteral("grIV_7_POCHIVKA");
const QString kSignsGroup = QStringLiteral("grIV_8_SIGNALI");

// Panels holding the measures of items 42, 47 and 56 (all but "none" and "other"), so ticking
// "none" can close them in one call.
const QString kNoiseMeasuresPanel = QStringLiteral("pnlR4T42");
const QString kVibrationMeasuresPanel = QStringLiteral("pnlR4T47");
const QString kSignMeasuresPanel = QStringLiteral("pnlR4T56");

// The items that the answers of parts V to VIII open and close.
QString noiseItem(int item)
{
    // For example, noiseItem(38) names the panel "pnlR4Ch5T38" that beginItem created for item 38,
    // which enable() later looks up by that name.
    return QStringLiteral("pnlR4Ch5T%1").arg(item);
}
QString vibrationItem(int item)
{
    return QStringLiteral("pnlRazd4Ch6T%1").arg(item);
}
QString restItem(int item)
{
    return QStringLiteral("pnlRazd4Ch7T%1").arg(item);
}
QString signsItem(int item)
{
    return QStringLiteral("pnlRazd4Ch8T%1").arg(item);
}

// Note shown under the exception answers of items 44 and 49, below the text that gives the ground.
const QString kNotes = QStringLiteral("(пояснете основанието при отговор „да”)");

// The line of the layout that holds the widget.
QHBoxLayout *lineOf(QWidget *widget)
{
    // Without a parent, or a parent without a layout, there is no line to find, so callers skip
    // their adjustment.
    QWidget *parent = widget->parentWidget();
    if (!parent || !parent->layout())
        return nullptr;
    // findChildren searches the nested layouts below the parent's layout as well, so the row
    // layouts that PageBuilder opens inside it are found; the first line holding the widget wins.
    for (QHBoxLayout *line : parent->layout()->findChildren<QHBoxLayout *>())
        if (line->indexOf(widget) >= 0)
            return line;
    return nullptr;
}

// A box whose caption may be longer than a line: the caption wraps beside it.
QCheckBox *longCheck(PageBuilder &b, const char *column)
{
    // The box gets a row of its own, so lineOf can find a line whose last item is the caption.
    b.beginRow();
    QCheckBox *box = b.check(chk(column), latin(column));
    b.endRow();
    wrapCaption(box);
    // The caption takes the whole width before it wraps.
    if (QHBoxLayout *line = lineOf(box))
        line->setStretch(line->count() - 1, 0);
    return box;
}

// A count on its own line, its caption in the caption column.
void countOnItsLine(PageBuilder &b, const char *column, int indent = 0)
{
    // The count is placed at the caption column's width, and the stretch pushes it to the left
    // before the row is closed.
    countLine(b, latin(column), kSectionIVCaptionWidth, indent);
    b.stretch();
    b.endRow();
}

} // namespace

// The editor is the QObject parent, so this page is deleted with it.
PageSectionIVPartsVToVIII::PageSectionIVPartsVToVIII(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    // The object name keeps this page apart among the editor's child objects.
    setObjectName(QStringLiteral("pageSectionIVPartsVToVIII"));
    {
        // Every part is built before any handler is connected: the connect functions look controls
        // up by name through binding<>(), and each skips a binding it does not find, so connecting
        // first would silently wire nothing.
        PageBuilder b(m_editor, Page);
        buildPartV(b);
        buildPartVI(b);
        buildPartVII(b);
        buildPartVIII(b);
    }
    connectPartV();
    connectPartVI();
    connectPartVII();
    connectPartVIII();
    // The second row loads apart from the first, so its parts (VI to VIII) are restored from their
    // own callback, not from loaded().
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] { secondRowLoaded(); });
}

// --- Building -----------------------------------------------------------------------------

void PageSectionIVPartsVToVIII::buildMeasures(PageBuilder &b,
                                              const items::Measures &m,
                                              const QString &panel,
                                              bool memoText)
{
    // "None" stays outside the panel so it remains usable while the panel it closes is disabled;
    // the "other" box and its text go inside the panel.
    longCheck(b, m.none.column);
    b.beginPanel(panel);
    for (const items::Box &box : m.measures)
        longCheck(b, box.column);
    b.beginRow();
    // The "other" box is held at 80 pixels so its text starts at the same place in each list of
    // measures; the text is a two-line memo or a single line, both 480 wide.
    b.check(chk(m.other.column), latin(m.other.column))->setFixedWidth(80);
    if (memoText)
        b.memo(edt(m.otherText), latin(m.otherText), QString(), 2)->setMinimumWidth(480);
    else
        b.edit(edt(m.otherText), latin(m.otherText), QString(), 480);
    b.stretch();
    b.endRow();
    // Closes the panel begun above; the caller closes the item itself.
    b.end();
}

void PageSectionIVPartsVToVIII::buildPartV(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ V. Шум"), 35);

    b.beginItem(QStringLiteral("grpIV37"),
                QStringLiteral("37. Оценен е рискът при експозиция на шум"));
    b.note(QStringLiteral("(Ако отговорът е „няма необходимост”, преминете към част VІ)"));
    // The answer of item 37 decides which of items 38 to 44 open, through noiseAnswerShown.
    b.radio(kNoiseGroup, latin(items::noiseAnswer), 3);
    b.end();

    b.beginItem(noiseItem(38), QStringLiteral("38. При оценката на риска са използвани данни за:"));
    for (const items::Box &box : items::noiseData()) {
        b.beginRow();
        QCheckBox *c = b.check(chk(box.column), latin(box.column));
        // Only the "other" data box gets a text beside it; connectPartV opens that text while this
        // box is ticked.
        if (latin(box.column) == QLatin1String("IV_5_DRUGO")) {
            c->setFixedWidth(80);
            b.edit(
                edt(items::noiseDataOtherText), latin(items::noiseDataOtherText), QString(), 480);
        }
        b.stretch();
        b.endRow();
    }
    b.end();

    b.beginItem(noiseItem(39),
                QStringLiteral("39. При оценката на риска е определен риск, свързан с"));
    for (const items::Box &box : items::noiseKinds())
        b.check(chk(box.column), latin(box.column));
    b.end();

    b.beginItem(
        noiseItem(40),
        QStringLiteral("40. При оценката на риска е идентифициран повишен риск във връзка с "
                       "възможна експозиция едновеременно на шум и:"));
    for (const items::Box &box : items::noiseTogetherWith())
        b.check(chk(box.column), latin(box.column));
    b.end();

    b.beginItem(noiseItem(41), QStringLiteral("41. Брой работници, изложени на шум"), 20);
    // Each noise level is a count on its own line, under the item's title.
    for (const items::Box &box : items::noiseLevels())
        countOnItsLine(b, box.column);
    b.note(QStringLiteral("(обективно оценени или измерени нива, без отчитане на ефекта на ЛПС за "
                          "защита на слуха)"));
    b.end();

    b.beginItem(noiseItem(42),
                QStringLiteral("42. Предприети мерки за избягване или намаляване на риска от "
                               "експозиция на шум:"),
                56);
    buildMeasures(b, items::noiseMeasures(), kNoiseMeasuresPanel, false);
    b.end();

    // Items 43, 46 and 48 are a count each, under the count's caption as the item's title.
    b.beginItem(noiseItem(43), PageBuilder::captionOf(latin(items::noiseHealthSurveillance)));
    b.integer(edt(items::noiseHealthSurveillance),
              latin(items::noiseHealthSurveillance),
              QString(),
              kCountWidth);
    b.end();

    b.beginItem(noiseItem(44),
                QStringLiteral("44. Изключения, съгласно чл. 10 от Наредба № 6 от 15.08.2005 г. за "
                               "минималните изисквания за осигуряване на здравето и безопасността "
                               "на работещите при рискове, свързани с експозиция на шум, при които "
                               "изискванията по чл. 8, ал. 1, т. 1 и 2 и чл. 9 от наредбата не се "
                               "прилагат"));
    // The ground below is opened only while the exception answer is Yes.
    b.radio(kNoiseExceptionsGroup, latin(items::noiseExceptions));
    b.memo(edt(items::noiseExceptionsGround), latin(items::noiseExceptionsGround), 2);
    b.note(kNotes);
    b.end();
}

void PageSectionIVPartsVToVIII::buildPartVI(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ VІ. Вибрации"), 34);

    b.beginItem(QStringLiteral("grpIV45"),
                QStringLiteral("45. Рискът при излагане на вибрации е оценен."));
    b.note(QStringLiteral("(Ако отговорът е „няма необходимост”, преминете към част VІІ)"));
    b.radio(kVibrationGroup, latin(items::vibrationAnswer), 3);
    b.end();

    // Item 46 is a total count followed by its breakdown, one count per line.
    b.beginItem(vibrationItem(46), PageBuilder::captionOf(latin(items::vibrationWorkers)), 21);
    b.count(edt(items::vibrationWorkers), latin(items::vibrationWorkers), QString(), kCountWidth);
    bool first = true;
    for (const items::Box &box : items::vibrationWorkersOfThem()) {
        // The first breakdown line starts at the caption column, and the rest are indented by
        // twice kIndent under it.
        countOnItsLine(b, box.column, first ? 0 : kIndent * 2);
        first = false;
    }
    b.end();

    b.beginItem(vibrationItem(47),
                QStringLiteral("47. Предприети мерки за избягване на риска от въздействие на "
                               "вибрации:"),
                22);
    buildMeasures(b, items::vibrationMeasures(), kVibrationMeasuresPanel, true);
    b.end();

    b.beginItem(vibrationItem(48),
                PageBuilder::captionOf(latin(items::vibrationHealthSurveillance)));
    b.count(edt(items::vibrationHealthSurveillance),
            latin(items::vibrationHealthSurveillance),
            QString(),
            kCountWidth);
    b.end();

    b.beginItem(vibrationItem(49),
                QStringLiteral("49. Изключения, съгласно чл.9 на Наредба № 3 от 5.05.2005 г. за "
                               "минималните изисквания за осигуряване на здравето и безопасността "
                               "на работещите при рискове, свързани с експозиция на вибрации, при "
                               "които мерките по чл.8, ал.1 на наредбата не се прилагат."));
    b.radio(kVibrationExceptionsGroup, latin(items::vibrationExceptions));
    b.memo(edt(items::vibrationExceptionsGround), latin(items::vibrationExceptionsGround), 2);
    b.note(kNotes);
    b.end();
}

void PageSectionIVPartsVToVIII::buildPartVII(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ VІІ. Физиологични режими на труд и почивка"), 33);

    b.beginItem(QStringLiteral("grpIV50"),
                QStringLiteral("50. В предприятието са разработени физиологични режими на труда и "
                               "почивка в зависимост от оценката на риска и организацията на "
                               "работния процес"));
    b.note(QStringLiteral("(Ако отговорът е „няма необходимост”, преминете към част VІІІ)"));
    b.radio(kRestGroup, latin(items::restAnswer), 3);
    b.end();

    // Item 51: each kind with its number of workers beside it, in a panel of its own.
    b.beginItem(restItem(51), QStringLiteral("51. Вид на регламентираните почивки:"));
    for (const items::RestKind &k : items::restKinds()) {
        b.beginRow();
        // The tick is held at 140 pixels so the count placed after it lines up across the kinds.
        b.check(chk(k.tick), latin(k.tick))->setFixedWidth(140);
        b.endRow();
        // The box is fetched back by name because lineOf needs the widget to find the row it ended
        // up in.
        QCheckBox *box = m_editor.control<QCheckBox>(chk(k.tick));
        // The count is built in a panel of its own, named so connectPartVII and settleRest can
        // open and close it by the kind's tick.
        QWidget *panel = b.beginPanel(latin(k.panel));
        b.beginRow();
        b.count(edt(k.count), latin(k.count), kCountWidth);
        b.endRow();
        b.end();
        // The panel is taken out of the layout it was built into and put just after the box, so
        // the count stands beside its tick; if no line is found it stays on its own line below.
        if (QHBoxLayout *line = lineOf(box)) {
            panel->parentWidget()->layout()->removeWidget(panel);
            line->insertWidget(line->indexOf(box) + 1, panel);
        }
    }
    b.end();

    b.beginItem(restItem(52), QStringLiteral("52. Осигурени подходящи места за почивка:"));
    b.radio(QStringLiteral("grIV_7_MESTA_POCHIVKA"), latin(items::restPlaces), 3);
    b.end();

    b.beginItem(
        restItem(53), QStringLiteral("53. Общото време за регламентирани почивки достига:"), 23);
    QTableView *grid =
        b.list(latin(items::restBreaksList),
               QStringLiteral("grdRaz4T53"),
               items::restBreakGridField,
               {{QStringLiteral("PROCENT"),
                 QStringLiteral("% от работното време"),
                 Qt::AlignRight | Qt::AlignVCenter,
                 [](const QVariant &v) {
                     // An empty percentage shows as blank, not as zero; other values go through
                     // TfmPochivkiEdit::formatPercent.
                     return v.isNull() ? QString() : TfmPochivkiEdit::formatPercent(v.toDouble());
                 }},
                {QStringLiteral("BROI_RABOTESHTI"),
                 QStringLiteral("Брой работещи"),
                 Qt::AlignRight | Qt::AlignVCenter,
                 {}}},
               QStringLiteral("btnAddPochivka"),
               QStringLiteral("btnEditPochivka"),
               QStringLiteral("btnDeletePochivka"));
    // tidyGrid adjusts the grid's look; the builder's list already set the two columns above.
    tidyGrid(grid, 0);
    // The add, edit and delete buttons are registered under the grid's field as well, so the
    // editor handles them together with the list.
    for (const char *name : {"btnAddPochivka", "btnEditPochivka", "btnDeletePochivka"})
        m_editor.registerFieldControl(
            m_editor.control(latin(name)), items::restBreakGridField, MarkKind::Other);
    b.end();
}

void PageSectionIVPartsVToVIII::buildPartVIII(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ VІІІ Знаци и сигнали за безопасност и/или здраве при работа"),
              32);

    b.beginItem(QStringLiteral("grpIV54"),
                QStringLiteral("54. В предприятието се използват знаци и сигнали за безопасност "
                               "и/или здраве при работа"));
    // The answer of item 54 opens items 55 and 56 only when it is Yes.
    b.radio(kSignsGroup, latin(items::signsAnswer), 3);
    b.end();

    b.beginItem(signsItem(55),
                QStringLiteral("55. Използваните знаци и сигнали, в зависимост от своя вид и "
                               "предназначение съответстват на изискванията в приложенията към "
                               "Наредба № РД-07/8 от 20.12.2008 г. за минималните изисквания за "
                               "знаци и сигнали за безопасност и/или здраве при работа"));
    b.radio(QStringLiteral("grIV_8_IZPOLZVANE_ZNACI"), latin(items::signsConform));
    b.end();

    b.beginItem(signsItem(56),
                QStringLiteral("56. Предприети мерки за правилно възприемане и ефективност на "
                               "използваните знаци или сигнали за безопасност и/или здраве при "
                               "работа: "),
                24);
    buildMeasures(b, items::signMeasures(), kSignMeasuresPanel, true);
    b.end();
}

// --- Part V, noise (first row) --------------------------------------------------------------

void PageSectionIVPartsVToVIII::connectPartV()
{
    // Part V stores into the first row, so the handlers below capture it and pass it to enable().
    RowSource *rows = m_editor.qryDataEdit();
    if (auto *answer = m_editor.binding<RadioBinding>(kNoiseGroup))
        answer->onChange([this](const QVariant &shown) { noiseAnswerShown(shown); });

    if (auto *other = m_editor.binding<CheckBinding>(chk("IV_5_DRUGO")))
        other->onClick(
            [this, rows](bool checked) { enable(edt(items::noiseDataOtherText), checked, rows); });
    // Rules tied to the "other" data box are rechecked whenever its column changes, not only on a
    // click on the box.
    m_editor.onColumnChanged(
        QStringLiteral("IV_5_DRUGO"), [this](const QVariant &, const QVariant &) {
            m_editor.RecheckFieldRules(PageBuilder::codeOf(QStringLiteral("IV_5_DRUGO")), true);
        });

    const items::Measures *m = &items::noiseMeasures();
    if (auto *none = m_editor.binding<CheckBinding>(chk(m->none.column)))
        none->onClick([this, rows, m](bool checked) {
            // Ticked: every measure and the text go; unticked: they open, the text only
            // with its box.
            enable(kNoiseMeasuresPanel, !checked, rows);
            // For example, unticking "none" while "other" is ticked in the row opens the panel and
            // the text; with "other" unticked only the panel opens.
            enable(edt(m->otherText), !checked && ticked(rows, m->other.column), rows);
        });
    if (auto *other = m_editor.binding<CheckBinding>(chk(m->other.column)))
        other->onClick([this, rows, m](bool checked) { enable(edt(m->otherText), checked, rows); });

    if (auto *exceptions = m_editor.binding<RadioBinding>(kNoiseExceptionsGroup))
        exceptions->onChange([this, rows](const QVariant &shown) {
            // The ground of the exception is open only while Yes is shown.
            enable(edt(items::noiseExceptionsGround), answerOf(shown) == items::Yes, rows);
        });
}

void PageSectionIVPartsVToVIII::noiseAnswerShown(const QVariant &answer)
{
    RowSource *rows = m_editor.qryDataEdit();
    // The shown answer is written to the first row before the rules are rechecked, so the rules
    // see the new answer.
    storeChanged(rows, latin(items::noiseAnswer), answer);
    m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(items::noiseAnswer)), true);
    ApplyNoiseAnswer(answerOf(answer));
}

void PageSectionIVPartsVToVIII::ApplyNoiseAnswer(int answer)
{
    // Zero is what answerOf gives for no answer; then nothing is opened or closed.
    if (answer == 0)
        return;
    RowSource *rows = m_editor.qryDataEdit();
    // Items 38 to 40 open only on Yes; items 41 to 44 open on any answer but Neither. For example,
    // No closes 38 to 40 and opens 41 to 44.
    for (int item = 38; item <= 44; ++item)
        enable(noiseItem(item), item >= 41 ? answer != items::Neither : answer == items::Yes, rows);
    settleNoise(answer, rows);
}

void PageSectionIVPartsVToVIII::settleNoise(int answer, RowSource *rows)
{
    // The ticks and the exception answer are always read from the first row, whatever rows is;
    // rows only goes on to enable().
    RowSource *first = m_editor.qryDataEdit();
    if (answer == items::Yes)
        enable(edt(items::noiseDataOtherText), ticked(first, "IV_5_DRUGO"), rows);
    // Measures and the exception ground are settled only where items 42 and 44 can be open, that
    // is on Yes or No.
    if (answer == items::Yes || answer == items::No) {
        settleMeasures(items::noiseMeasures(), kNoiseMeasuresPanel, rows);
        enable(edt(items::noiseExceptionsGround),
               answerOf(first->value(latin(items::noiseExceptions))) == items::Yes,
               rows);
    }
}

void PageSectionIVPartsVToVIII::loaded()
{
    RowSource *rows = m_editor.qryDataEdit();
    // A closed or empty row has no values to show, so the page is left as it is.
    if (!rows->isOpen() || rows->isEmpty())
        return;
    // Loading only shows: nothing is emptied here.
    const int answer = answerOf(rows->value(latin(items::noiseAnswer)));
    // On load, items 41 to 44 open only on Yes or No, and items 38 to 40 only on Yes.
    for (int item = 38; item <= 44; ++item)
        enable(noiseItem(item),
               item >= 41 ? answer == items::Yes || answer == items::No : answer == items::Yes,
               nullptr);
    settleNoise(answer, nullptr);
}

// --- Part VI, vibration (second row) ---------------------------------------------------------

void PageSectionIVPartsVToVIII::connectPartVI()
{
    // Parts VI to VIII store into the second row, so their handlers capture it.
    RowSource *rows = m_editor.qryDataEdit2();
    if (auto *answer = m_editor.binding<RadioBinding>(kVibrationGroup))
        answer->onChange([this](const QVariant &shown) { vibrationAnswerShown(shown); });

    const items::Measures *m = &items::vibrationMeasures();
    if (auto *none = m_editor.binding<CheckBinding>(chk(m->none.column)))
        none->onClick([this, rows, m](bool checked) {
            // Rules are rechecked only when storeChanged reports that the stored tick changed.
            if (storeChanged(rows, latin(m->none.column), checked))
                m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(m->none.column)), true);
            enable(kVibrationMeasuresPanel, !checked, rows);
            enable(edt(m->otherText), !checked && ticked(rows, m->other.column), rows);
        });
    if (auto *other = m_editor.binding<CheckBinding>(chk(m->other.column)))
        other->onClick([this, rows, m](bool checked) {
            // Unlike "none", the "other" tick rechecks its rules on each click.
            storeChanged(rows, latin(m->other.column), checked);
            enable(edt(m->otherText), checked, rows);
            m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(m->other.column)), true);
        });

    if (auto *exceptions = m_editor.binding<RadioBinding>(kVibrationExceptionsGroup))
        exceptions->onChange([this, rows](const QVariant &shown) {
            enable(edt(items::vibrationExceptionsGround), answerOf(shown) == items::Yes, rows);
            m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(items::vibrationExceptions)),
                                       true);
        });
}

void PageSectionIVPartsVToVIII::vibrationAnswerShown(const QVariant &answer)
{
    RowSource *rows = m_editor.qryDataEdit2();
    storeChanged(rows, latin(items::vibrationAnswer), answer);
    // Rules are rechecked only while the row is being edited, not while it is only shown.
    if (isEditing(rows))
        m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(items::vibrationAnswer)), true);
    const int a = answerOf(answer);
    const bool on = a == items::Yes || a == items::No;
    // Items 46 to 49 open together on Yes or No; any other answer closes all four.
    for (int item = 46; item <= 49; ++item)
        enable(vibrationItem(item), on, rows);
    // A closed part has nothing inside to settle.
    if (on)
        settleVibration(rows);
}

void PageSectionIVPartsVToVIII::settleVibration(RowSource *rows)
{
    // The exception answer is read from the second row; rows is only passed on to enable().
    RowSource *second = m_editor.qryDataEdit2();
    settleMeasures(items::vibrationMeasures(), kVibrationMeasuresPanel, rows);
    enable(edt(items::vibrationExceptionsGround),
           answerOf(second->value(latin(items::vibrationExceptions))) == items::Yes,
           rows);
}

// --- Part VII, regimes of work and rest (second row) -------------------------------------------

void PageSectionIVPartsVToVIII::connectPartVII()
{
    RowSource *rows = m_editor.qryDataEdit2();
    if (auto *answer = m_editor.binding<RadioBinding>(kRestGroup))
        answer->onChange([this](const QVariant &shown) { restAnswerShown(shown); });

    // Each kind is captured by value, since the lambda runs long after the loop.
    for (const items::RestKind &k : items::restKinds())
        if (auto *box = m_editor.binding<CheckBinding>(chk(k.tick)))
            box->onClick([this, rows, k](bool checked) {
                // The tick is stored first, then its count panel opens or closes with it.
                storeChanged(rows, latin(k.tick), checked);
                enable(latin(k.panel), checked, rows);
            });
}

void PageSectionIVPartsVToVIII::restAnswerShown(const QVariant &answer)
{
    RowSource *rows = m_editor.qryDataEdit2();
    storeChanged(rows, latin(items::restAnswer), answer);
    if (isEditing(rows))
        m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(items::restAnswer)), true);
    const int a = answerOf(answer);
    // Item 51 opens only on Yes, while 52 and 53 open on Yes or No.
    enable(restItem(51), a == items::Yes, rows);
    // Each kind's count panel is set from its tick even while item 51 is closed.
    settleRest(rows);
    const bool on = a == items::Yes || a == items::No;
    enable(restItem(52), on, rows);
    enable(restItem(53), on, rows);
    if (on) {
        // With the list open, its add, edit and delete buttons are brought in line with its rows.
        m_editor.updateListButtons(latin(items::restBreaksList));
    } else if (isEditing(rows)) {
        // The rest breaks go at once, together with the part as it now stands: the stored
        // declaration never keeps the old answer with its rows gone, whatever the editor
        // does next.
        QStringList columns{latin(items::restAnswer), latin(items::restPlaces)};
        // Each kind's tick and count are emptied with the list, as well as the answer and item 52.
        for (const items::RestKind &k : items::restKinds())
            columns << latin(k.tick) << latin(k.count);
        m_editor.document().deleteListStoring(storage::DeclarationDocument::DetailKind::Pochivki,
                                              columns);
        // The list is shown again after its rows are gone from the document.
        m_editor.refreshList(latin(items::restBreaksList));
    }
}

void PageSectionIVPartsVToVIII::settleRest(RowSource *rows)
{
    RowSource *second = m_editor.qryDataEdit2();
    // For example, a kind ticked in the second row gets its count panel open; an untick, or a row
    // without a value, closes it.
    for (const items::RestKind &k : items::restKinds())
        enable(latin(k.panel), ticked(second, k.tick), rows);
}

// --- Part VIII, safety signs (second row) ----------------------------------------------------

void PageSectionIVPartsVToVIII::connectPartVIII()
{
    RowSource *rows = m_editor.qryDataEdit2();
    if (auto *answer = m_editor.binding<RadioBinding>(kSignsGroup))
        answer->onChange([this](const QVariant &shown) { signsAnswerShown(shown); });

    const items::Measures *m = &items::signMeasures();
    if (auto *none = m_editor.binding<CheckBinding>(chk(m->none.column)))
        none->onClick([this, rows, m](bool checked) {
            enable(kSignMeasuresPanel, !checked, rows);
            enable(edt(m->otherText), !checked && ticked(rows, m->other.column), rows);
        });
    if (auto *other = m_editor.binding<CheckBinding>(chk(m->other.column)))
        other->onClick([this, rows, m](bool checked) { enable(edt(m->otherText), checked, rows); });
}

void PageSectionIVPartsVToVIII::signsAnswerShown(const QVariant &answer)
{
    RowSource *rows = m_editor.qryDataEdit2();
    // Part VIII is the only part of the four whose items open on Yes alone.
    storeChanged(rows, latin(items::signsAnswer), answer);
    if (isEditing(rows))
        m_editor.RecheckFieldRules(PageBuilder::codeOf(latin(items::signsAnswer)), true);
    const bool on = answerOf(answer) == items::Yes;
    enable(signsItem(55), on, rows);
    enable(signsItem(56), on, rows);
    if (on)
        settleSigns(rows);
}

void PageSectionIVPartsVToVIII::settleSigns(RowSource *rows)
{
    // Item 56 only has measures to settle; item 55 is a single answer.
    settleMeasures(items::signMeasures(), kSignMeasuresPanel, rows);
}

// --- Loading the second row -------------------------------------------------------------------

void PageSectionIVPartsVToVIII::secondRowLoaded()
{
    RowSource *second = m_editor.qryDataEdit2();
    // As in loaded(), a closed or empty row is left as it is.
    if (!second->isOpen() || second->isEmpty())
        return;
    // Loading only shows: nothing is emptied here.
    const auto answer = [second](const char *column) {
        return answerOf(second->value(latin(column)));
    };
    const int vibration = answer(items::vibrationAnswer);
    const bool vibrationOn = vibration == items::Yes || vibration == items::No;
    for (int item = 46; item <= 49; ++item)
        enable(vibrationItem(item), vibrationOn, nullptr);
    if (vibrationOn)
        settleVibration(nullptr);

    // Rest follows restAnswerShown: 51 on Yes, each kind's count by its tick, 52 and 53 on Yes or
    // No.
    const int rest = answer(items::restAnswer);
    enable(restItem(51), rest == items::Yes, nullptr);
    settleRest(nullptr);
    enable(restItem(52), rest == items::Yes || rest == items::No, nullptr);
    enable(restItem(53), rest == items::Yes || rest == items::No, nullptr);

    const bool signsOn = answer(items::signsAnswer) == items::Yes;
    enable(signsItem(55), signsOn, nullptr);
    enable(signsItem(56), signsOn, nullptr);
    if (signsOn)
        settleSigns(nullptr);
}

// --- Helpers ------------------------------------------------------------------------------------

void PageSectionIVPartsVToVIII::settleMeasures(const items::Measures &m,
                                               const QString &panel,
                                               RowSource *rows)
{
    // The ticks are read from whichever row holds the "none" column, so the same function serves
    // the noise measures of the first row and the others of the second.
    RowSource *source = m_editor.rowsOfColumn(latin(m.none.column));
    // "None" ticked closes the panel and the "other" text together; unticked, the panel opens and
    // the text follows the "other" tick.
    const bool none = ticked(source, m.none.column);
    enable(panel, !none, rows);
    enable(edt(m.otherText), !none && ticked(source, m.other.column), rows);
}

void PageSectionIVPartsVToVIII::enable(const QString &controlName, bool on, RowSource *rows)
{
    // The control is found by its object name; on and rows go unchanged to the editor's
    // EnableGroup.
    m_editor.EnableGroup(m_editor.control(controlName), on, rows);
}

bool PageSectionIVPartsVToVIII::ticked(RowSource *rows, const char *column) const
{
    // No rows counts as unticked, so a missing row source never opens a text or panel.
    return rows && tickedIn(rows, column);
}

int PageSectionIVPartsVToVIII::answerOf(const QVariant &value)
{
    // A null value, meaning no answer, gives 0; any other value is its integer. For example, a
    // stored 2 gives 2, and an empty column gives 0.
    return value.isNull() ? 0 : value.toInt();
}

} // namespace kesp::declaration
