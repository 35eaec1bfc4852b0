#include "pagesectioniv_i_iv.h"

#include "bindings.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "items13to36.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <limits>

namespace kesp::declaration {

using storage::RowSource;
using namespace pages;
namespace items = storage::items;

namespace {

// Item 30: the total, which UpdateRrtTotal writes, and its counts of men and women.
const QString kRrt = QStringLiteral("IV_3_BROI_RRT");
const QString kRrtM = QStringLiteral("IV_3_BROI_RRT_M");
const QString kRrtJ = QStringLiteral("IV_3_BROI_RRT_J");
const QString kMedOcenka = QStringLiteral("IV_3_MED_OCENKA_BROI");
const QString kHandling = QStringLiteral("IV_3_OCENEN_RISK");
const QString kScreens = QStringLiteral("IV_4_VIDEO_DISPLEI");
// The radio groups of items 29 and 33, whose bindings connectHandling and connectScreens look up
// by these names.
const QString kHandlingGroup = QStringLiteral("rdpnlIV_3_OCENEN_RISK");
const QString kScreensGroup = QStringLiteral("rdpnlIV_4_VIDEO_DISPLEI");

// An answer of "да" or "не" opens the items of its part; none, or the third answer (no
// such work), closes them.
bool opensItems(const QVariant &answer)
{
    // items::Yes or items::No gives true; null or any other code gives false.
    return !answer.isNull() && (answer.toInt() == items::Yes || answer.toInt() == items::No);
}

QString countControl(const items::TickWithCount &t)
{
    // Some counts name their control explicitly; the others use edt plus the count column.
    return t.countControl ? latin(t.countControl) : edt(latin(t.count));
}

// The headings over the count columns of a table.
void countHeadings(PageBuilder &b, std::initializer_list<const char *> headings)
{
    b.beginRow();
    // An empty caption of the section's caption width keeps the headings above the count boxes.
    rowCaption(b, QString(), kSectionIVCaptionWidth);
    for (const char *heading : headings) {
        QLabel *label = b.note(text(heading));
        // Two words over one narrow column go on two lines.
        label->setWordWrap(true);
        label->setFixedWidth(kCountWidth);
        label->setAlignment(Qt::AlignCenter);
    }
    b.stretch();
    b.endRow();
}

// A tick box in the caption column, its caption the column's.
QCheckBox *rowCheck(PageBuilder &b, const char *column)
{
    // The control's name is chk plus the column, the same name connectTickRows uses to find the
    // binding.
    QCheckBox *box = b.check(chk(latin(column)), latin(column));
    box->setFixedWidth(kSectionIVCaptionWidth);
    return box;
}

} // namespace

PageSectionIVPartsIToIV::PageSectionIVPartsIToIV(TfmDeklaraciaEdit &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("pageSectionIVPartsIToIV"));
    PageBuilder b(m_editor, Page);
    b.heading(QStringLiteral("Раздел ІV. Условия на труд, свързани с осъществената дейност"));
    buildPartI(b);
    buildPartII(b);
    buildPartIII(b);
    buildPartIV(b);
    // Connected only after all four parts exist, because each connect looks up bindings made
    // above.
    connectTickRows();
    connectHandling();
    connectScreens();
}

// --- Building -----------------------------------------------------------------------------

void PageSectionIVPartsIToIV::buildPartI(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ І. Работни места и условия на труд"));

    // Item 21.
    b.beginPanel(QStringLiteral("pnlIV21"));
    // Only the first line of item 21 starts unindented and carries info button 13.
    bool first = true;
    for (const items::CountLine &c : items::workPlaces()) {
        countLine(b, latin(c.column), kSectionIVCaptionWidth, first ? 0 : kIndent);
        if (first)
            b.add(m_editor.makeInfoButton(13, b.container()));
        b.stretch();
        b.endRow();
        first = false;
    }
    b.note(QStringLiteral(
        "„Подвижни (мобилни) работни места” са работните места, които не са стационарни, напр. "
        "за пътни полицаи, шофьори или други или са временни в предприятието или извън него – "
        "например за работници в строителството; техници; работещи, извършващи ремонти или "
        "монтажни дейности, нощни пазачи, улични чистачи и др."));
    b.end();

    // Item 22: the total is typed, men and women are counts of their own.
    b.beginItem(QStringLiteral("grpIV22"), QStringLiteral("22. Работни места, свързани с:"), 14);
    countHeadings(b, {"Брой общо", "Мъже", "Жени"});
    for (const items::TickWithGroup &g : items::specialConditions()) {
        const QString prefix = latin(g.prefix);
        // Rows of item 22 leave recheckCounts false; each total has its own re-check handler in
        // connectTickRows.
        TickRow row{latin(g.tick), {}, {}, false};
        b.beginRow();
        rowCheck(b, g.tick);
        for (const char *part : {"O", "M", "J"}) {
            const QString column = prefix + QLatin1String(part);
            // The total is an integer the user types, and men and women are separate counts;
            // nothing here derives the total from them.
            QLineEdit *e = *part == 'O' ? b.integer(edt(column), column, QString(), kCountWidth)
                                        : b.count(edt(column), column, QString(), kCountWidth);
            e->setAlignment(Qt::AlignRight);
            row.columns.push_back(column);
            row.controls.push_back(edt(column));
        }
        b.stretch();
        b.endRow();
        m_tickRows.push_back(row);
    }
    b.note(QStringLiteral("Работа във въздуха се отнася до: пилот, щурман, радист, борден инженер "
                          "(механик), парашутист, стюард/еса и борден съпроводител, работещи във "
                          "въздухоплаването."));
    b.end();

    // Item 23.
    b.beginItem(QStringLiteral("grpIV23"), QStringLiteral("23. Организация на работата:"));
    countHeadings(b, {"Брой работещи"});
    tickCountRows(b, items::workOrganisation());
    b.end();

    // Item 24: hazards with the number of workers exposed, then those without.
    b.beginItem(QStringLiteral("grpIV24"),
                QStringLiteral("24. Опасности/ източници на опасност, създаващи риск за здравето и "
                               "безопасността на работещите, съгласно оценката на риска"),
                15);
    countHeadings(b, {"Брой работещи"});
    tickCountRows(b, items::hazards());
    b.note(QStringLiteral("(Не се отразява брой работещи)"));
    for (const items::Tick &t : items::hazardsWithoutCount())
        b.check(chk(latin(t.column)), latin(t.column));
    b.beginRow();
    // The other-hazard tick is narrowed to 80 so its text box fits on the same line.
    rowCheck(b, items::otherHazard.column)->setFixedWidth(80);
    b.edit(edt(latin(items::otherHazardText)), latin(items::otherHazardText), QString(), 480);
    b.stretch();
    b.endRow();
    // The text is this row's only column: it is emptied and re-checked when the tick is cleared.
    m_tickRows.push_back({latin(items::otherHazard.column),
                          {latin(items::otherHazardText)},
                          {edt(latin(items::otherHazardText))},
                          true});
    b.end();
}

void PageSectionIVPartsIToIV::tickCountRows(PageBuilder &b,
                                            const std::vector<items::TickWithCount> &table)
{
    for (const items::TickWithCount &t : table) {
        b.beginRow();
        rowCheck(b, t.tick);
        b.count(countControl(t), latin(t.count), QString(), kCountWidth);
        b.stretch();
        b.endRow();
        // Each row records its tick, its count column and that count's control, with recheckCounts
        // on.
        m_tickRows.push_back({latin(t.tick), {latin(t.count)}, {countControl(t)}, true});
    }
}

void PageSectionIVPartsIToIV::buildPartII(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ ІІ. Лични предпазни средства (ЛПС)"), 40);

    b.beginItem(QStringLiteral("grpIV25"),
                QStringLiteral("25. Наличие на работни места и длъжности, при които е необходимо "
                               "използването на ЛПС, съгласно направената оценка на риска."));
    b.note(QStringLiteral("(Ако отговорът е “не” преминете към част ІІІ) "));
    b.radio(QStringLiteral("rdpnlIV_2_LPS"), QStringLiteral("IV_2_LPS"));
    b.end();

    b.beginItem(QStringLiteral("grpIV26"), PageBuilder::captionOf(QStringLiteral("IV_2_LPS_BROI")));
    b.count(QStringLiteral("edtIV_2_LPS_BROI"),
            QStringLiteral("IV_2_LPS_BROI"),
            QStringLiteral("Брой"),
            kCountWidth);
    b.note(QStringLiteral("Брой работещи, на които към момента на деклариране са предоставени ЛПС "
                          "за: "));
    tickCountRows(b, items::protectiveEquipment());
    b.end();

    b.beginItem(QStringLiteral("grpIV27"),
                PageBuilder::captionOf(QStringLiteral("IV_2_POVECHE_OT_1_LPS")),
                41);
    b.count(QStringLiteral("edtIV_2_POVECHE_OT_1_LPS"),
            QStringLiteral("IV_2_POVECHE_OT_1_LPS"),
            QString(),
            kCountWidth);
    b.end();

    b.beginItem(QStringLiteral("grpIV28"),
                QStringLiteral("28. Проведено обучение/демонстрация за използването, съхраняването "
                               "и начините за проверка на изправността на ЛПС"));
    b.radio(QStringLiteral("grIV_2_OBUCHENIE"), QStringLiteral("IV_2_OBUCHENIE"));
    b.end();
}

void PageSectionIVPartsIToIV::buildPartIII(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ ІІІ Ръчна работа с тежести (РРТ)"), 36);

    b.beginItem(QStringLiteral("grpIV29"),
                QStringLiteral("29. Оценен е рискът при ръчна работа с тежести."));
    b.note(QStringLiteral("(Ако отговорът е “не се извършва ръчна работа с тежести” преминете към "
                          "част ІV)"));
    // Three answers; the third (no such work) closes items 30 to 32 through opensItems.
    b.radio(kHandlingGroup, kHandling, 3);
    b.end();

    // Item 30: the total is computed from men and women.
    m_handlingItems[0] = b.beginItem(QStringLiteral("grpIV30"), PageBuilder::captionOf(kRrt), 16);
    b.beginRow();
    for (const char *heading : {"Брой общо", "Мъже", "Жени"}) {
        QLabel *label = b.note(text(heading));
        label->setFixedWidth(kCountWidth);
        label->setAlignment(Qt::AlignCenter);
    }
    b.stretch();
    b.endRow();
    b.beginRow();
    // The total is read-only; UpdateRrtTotal fills it from men and women.
    b.readOnly(edt(kRrt), kRrt, QString(), kCountWidth);
    b.count(edt(kRrtM), kRrtM, QString(), kCountWidth);
    b.count(edt(kRrtJ), kRrtJ, QString(), kCountWidth);
    b.stretch();
    b.endRow();
    b.beginRow();
    QLabel *computed = b.note(QStringLiteral("(калкулира се автом.)"));
    computed->setWordWrap(true);
    computed->setFixedWidth(kCountWidth);
    computed->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    b.stretch();
    b.endRow();
    b.end();

    // Item 31: no measures, or organisational measures and/or technical means.
    m_handlingItems[1] = b.beginItem(QStringLiteral("grpIV31"),
                                     QStringLiteral("31. За избягване/ограничаване на ръчната "
                                                    "работа с тежести са предприети/осигурени "
                                                    "следните:"),
                                     17);
    b.check(chk(latin(items::noMeasures.column)), latin(items::noMeasures.column));
    b.check(chk(latin(items::organisationalMeasures.column)),
            latin(items::organisationalMeasures.column));
    for (const items::Tick &t : items::organisationalKinds()) {
        b.beginRow();
        b.note(QString())->setFixedWidth(kIndent);
        QCheckBox *box = b.check(chk(latin(t.column)), latin(t.column));
        // Only IV_3_DRUGI gets a text box beside it, so its tick is narrowed to share the line.
        if (latin(t.column) == QLatin1String("IV_3_DRUGI")) {
            box->setFixedWidth(80);
            b.edit(edt(latin(items::otherMeasureText)),
                   latin(items::otherMeasureText),
                   QString(),
                   420);
        }
        b.stretch();
        b.endRow();
    }
    b.note(QStringLiteral("и/или"));
    b.check(chk(latin(items::technicalMeasures.column)), latin(items::technicalMeasures.column));
    b.memo(edt(latin(items::technicalMeasuresText)),
           latin(items::technicalMeasuresText),
           QString(),
           3);
    b.end();

    m_handlingItems[2] = b.beginItem(QStringLiteral("grpIV32"), PageBuilder::captionOf(kMedOcenka));
    b.count(edt(kMedOcenka), kMedOcenka, QString(), kCountWidth);
    b.end();
}

void PageSectionIVPartsIToIV::buildPartIV(PageBuilder &b)
{
    b.heading(QStringLiteral("ЧАСТ ІV. Работа с видеодисплеи"), 18);

    b.beginItem(QStringLiteral("grpIV33"),
                QStringLiteral("33. Оценен е рискът на работните места с видеодисплеи"));
    b.note(QStringLiteral("(Ако отговорът е “няма такива работни места”, преминете към част V)"));
    b.radio(kScreensGroup, kScreens, 3);
    b.end();

    // Items 34 to 36 are kept so that the screens answer can open or close them as groups.
    m_screenItems[0] = b.beginItem(QStringLiteral("grpIV34"),
                                   PageBuilder::captionOf(QStringLiteral("IV_4_OBSHT_BROI")));
    b.count(edt(QStringLiteral("IV_4_OBSHT_BROI")),
            QStringLiteral("IV_4_OBSHT_BROI"),
            QString(),
            kCountWidth);
    // countLine leaves its row open; stretch and endRow close it.
    countLine(b, QStringLiteral("IV_4_NAD_POLOVINATA_RV"), kSectionIVCaptionWidth);
    b.stretch();
    b.endRow();
    b.end();

    m_screenItems[1] = b.beginItem(
        QStringLiteral("grpIV35"), PageBuilder::captionOf(QStringLiteral("IV_4_PREGLED_OCHI")), 42);
    b.count(edt(QStringLiteral("IV_4_PREGLED_OCHI")),
            QStringLiteral("IV_4_PREGLED_OCHI"),
            QString(),
            kCountWidth);
    countLine(b, QStringLiteral("IV_4_PREGLED_OCHI_OPLAKVANE"), kSectionIVCaptionWidth);
    b.stretch();
    b.endRow();
    b.end();

    m_screenItems[2] =
        b.beginItem(QStringLiteral("grpIV36"),
                    PageBuilder::captionOf(QStringLiteral("IV_4_OSIGURENI_SREDSTVA_KOR")),
                    19);
    b.count(edt(QStringLiteral("IV_4_OSIGURENI_SREDSTVA_KOR")),
            QStringLiteral("IV_4_OSIGURENI_SREDSTVA_KOR"),
            QString(),
            kCountWidth);
    b.end();
}

// --- Tick boxes with counts (items 22, 23, 24 and 26) ---------------------------------------

void PageSectionIVPartsIToIV::connectTickRows()
{
    // Each tick's binding calls tickClicked with its own copy of the row.
    for (const TickRow &row : m_tickRows)
        if (auto *binding = m_editor.binding<CheckBinding>(chk(row.tick)))
            binding->onClick([this, row](bool checked) { tickClicked(row, checked); });

    // A total of item 22 re-checks its rules whenever it changes; men and women leave it be.
    for (const items::TickWithGroup &g : items::specialConditions()) {
        const QString total = latin(g.prefix) + QLatin1Char('O');
        m_editor.onColumnChanged(total, [this, total](const QVariant &, const QVariant &) {
            m_editor.RecheckFieldRules(PageBuilder::codeOf(total), true);
        });
    }
}

void PageSectionIVPartsIToIV::tickClicked(const TickRow &row, bool checked)
{
    RowSource *rows = m_editor.qryDataEdit();
    // Values are cleared only when unticking while editing; otherwise the controls just follow the
    // tick.
    if (!checked && isEditing(rows)) {
        // The box is stored first, so that the rules see it unticked with its count empty.
        setColumn(row.tick, false);
        for (const QString &column : row.columns)
            setColumn(column, QVariant());
        if (row.recheckCounts)
            for (const QString &column : row.columns)
                m_editor.RecheckFieldRules(PageBuilder::codeOf(column), true);
    }
    // Runs on ticking too: ticking enables the row's controls and stores nothing here.
    for (const QString &control : row.controls)
        enable(control, checked);
}

void PageSectionIVPartsIToIV::enableTickRows()
{
    RowSource *rows = m_editor.qryDataEdit();
    for (const TickRow &row : m_tickRows) {
        // States come from the stored ticks; loaded calls this, so nothing is emptied.
        const bool on = rows->value(row.tick).toBool();
        for (const QString &control : row.controls)
            enable(control, on);
    }
}

// --- Manual handling of loads (items 29 to 32) ----------------------------------------------

void PageSectionIVPartsIToIV::connectHandling()
{
    if (auto *answer = m_editor.binding<RadioBinding>(kHandlingGroup))
        answer->onChange([this](const QVariant &shown) { handlingAnswerShown(shown); });

    // Changes to men or women rebuild the total through rrtCountChanged, which keeps the old value
    // for reverting.
    for (const QString &column : {kRrtM, kRrtJ})
        m_editor.onColumnChanged(column,
                                 [this, column](const QVariant &oldValue, const QVariant &) {
                                     rrtCountChanged(column, oldValue);
                                 });
    // The total's rules are re-checked each time it changes, whether computed or emptied.
    m_editor.onColumnChanged(kRrt, [this](const QVariant &, const QVariant &) {
        m_editor.RecheckFieldRules(PageBuilder::codeOf(kRrt), true);
    });

    // Only these four boxes get click handlers; the other organisational kinds have none here.
    QStringList measures{latin(items::noMeasures.column),
                         latin(items::organisationalMeasures.column),
                         latin(items::technicalMeasures.column)};
    for (const items::Tick &t : items::organisationalKinds())
        if (latin(t.column) == QLatin1String("IV_3_DRUGI"))
            measures << latin(t.column);
    for (const QString &column : measures)
        if (auto *binding = m_editor.binding<CheckBinding>(chk(column)))
            binding->onClick([this, column](bool checked) { measureClicked(column, checked); });
}

void PageSectionIVPartsIToIV::handlingAnswerShown(const QVariant &answer)
{
    const bool on = opensItems(answer);
    // Whole items: the controls inside keep their own states for when they open again.
    for (const auto &item : m_handlingItems)
        if (item)
            item->setEnabled(on);
    RowSource *rows = m_editor.qryDataEdit();
    // Values are emptied only when closing, and only while editing.
    if (on || !isEditing(rows))
        return;
    // Men and women before their total, which they would otherwise compute again.
    for (const QString &column : {kRrtM, kRrtJ, kRrt, kMedOcenka})
        setColumn(column, QVariant());
    // The ticks are set to false, not null.
    for (const char *column : {items::noMeasures.column,
                               items::organisationalMeasures.column,
                               items::technicalMeasures.column})
        setColumn(latin(column), false);
    for (const items::Tick &t : items::organisationalKinds())
        setColumn(latin(t.column), false);
    setColumn(latin(items::otherMeasureText), QVariant());
    setColumn(latin(items::technicalMeasuresText), QVariant());
    // With every tick now false, enableMeasures disables the organisational kinds and both text
    // boxes, and leaves the no-measures, organisational and technical boxes enabled.
    enableMeasures();
}

bool PageSectionIVPartsIToIV::UpdateRrtTotal()
{
    RowSource *rows = m_editor.qryDataEdit();
    // Example: 3 men and 4 women store 7 in IV_3_BROI_RRT; a sum above kMaxCount writes nothing
    // and returns false.
    const qint64 total = countOf(rows, kRrtM) + countOf(rows, kRrtJ);
    if (total > kMaxCount)
        return false;
    setColumn(kRrt, total);
    return true;
}

void PageSectionIVPartsIToIV::rrtCountChanged(const QString &column, const QVariant &oldValue)
{
    RowSource *rows = m_editor.qryDataEdit();
    // The same guard as in section II; negative counts get no special handling here.
    if (m_reverting || !isEditing(rows))
        return;
    if (!UpdateRrtTotal())
        revertCount(rows, column, oldValue, m_reverting);
}

void PageSectionIVPartsIToIV::measureClicked(const QString &column, bool checked)
{
    RowSource *rows = m_editor.qryDataEdit();
    const bool editing = isEditing(rows);
    const QString org = latin(items::organisationalMeasures.column);
    const QString tech = latin(items::technicalMeasures.column);
    const QString drugiText = latin(items::otherMeasureText);
    const QString techText = latin(items::technicalMeasuresText);
    // The tick is stored before its effects, so the row already holds it when the related values
    // are cleared.
    if (editing)
        setColumn(column, checked);

    // Ticking "no measures" clears and disables every other measure and both texts. Unticking it
    // re-enables only the organisational and technical boxes; the kinds wait for the
    // organisational tick.
    if (column == latin(items::noMeasures.column)) {
        if (checked) {
            QStringList boxes{org, tech};
            for (const items::Tick &t : items::organisationalKinds())
                boxes << latin(t.column);
            if (editing) {
                for (const QString &box : boxes)
                    setColumn(box, false);
                setColumn(techText, QVariant());
                setColumn(drugiText, QVariant());
            }
            for (const QString &box : boxes)
                enable(chk(box), false);
            enable(edt(techText), false);
            enable(edt(drugiText), false);
        } else {
            enable(chk(org), true);
            enable(chk(tech), true);
        }
    } else if (column == org) {
        // Unticking organisational measures clears all its kinds and the text of IV_3_DRUGI.
        if (!checked && editing) {
            for (const items::Tick &t : items::organisationalKinds())
                setColumn(latin(t.column), false);
            setColumn(drugiText, QVariant());
        }
        for (const items::Tick &t : items::organisationalKinds())
            enable(chk(latin(t.column)), checked);
        // Ticking opens the kinds but not the other text, which waits for IV_3_DRUGI itself.
        if (!checked)
            enable(edt(drugiText), false);
    } else if (column == tech) {
        if (!checked && editing)
            setColumn(techText, QVariant());
        enable(edt(techText), checked);
    } else { // "други"
        // Only IV_3_DRUGI reaches this branch, as the single kind given a handler in
        // connectHandling.
        if (!checked && editing)
            setColumn(drugiText, QVariant());
        enable(edt(drugiText), checked);
    }
}

void PageSectionIVPartsIToIV::enableMeasures()
{
    RowSource *rows = m_editor.qryDataEdit();
    // All states are rebuilt from the stored ticks, so this works on load as well as after values
    // were cleared.
    const auto ticked = [rows](const char *column) { return tickedIn(rows, column); };
    const bool none = ticked(items::noMeasures.column);
    const bool org = ticked(items::organisationalMeasures.column);
    // With "no measures" ticked, the organisational and technical boxes are disabled; the kinds
    // stay disabled unless the organisational tick is stored.
    enable(chk(latin(items::organisationalMeasures.column)), !none);
    enable(chk(latin(items::technicalMeasures.column)), !none);
    for (const items::Tick &t : items::organisationalKinds())
        enable(chk(latin(t.column)), org);
    enable(edt(latin(items::technicalMeasuresText)), ticked(items::technicalMeasures.column));
    enable(edt(latin(items::otherMeasureText)), ticked("IV_3_DRUGI"));
}

// --- Display screens (items 33 to 36) -------------------------------------------------------

void PageSectionIVPartsIToIV::connectScreens()
{
    if (auto *answer = m_editor.binding<RadioBinding>(kScreensGroup))
        answer->onChange([this](const QVariant &shown) { screensAnswerShown(shown); });
}

void PageSectionIVPartsIToIV::screensAnswerShown(const QVariant &answer)
{
    RowSource *rows = m_editor.qryDataEdit();
    const bool on = opensItems(answer);
    // EnableVideoDisplayItems: closed while editing, the items are emptied.
    for (const auto &item : m_screenItems)
        m_editor.EnableGroup(item, on, rows);
    // The shown answer is stored at once and its rules re-checked, after the items have been
    // opened or emptied.
    storeChanged(rows, kScreens, answer);
    m_editor.RecheckFieldRules(PageBuilder::codeOf(kScreens), true);
}

// --- Loading ----------------------------------------------------------------------------------

void PageSectionIVPartsIToIV::loaded()
{
    RowSource *rows = m_editor.qryDataEdit();
    // There is nothing to show without an open, non-empty row.
    if (!rows->isOpen() || rows->isEmpty())
        return;
    enableTickRows();
    const bool handlingOn = opensItems(rows->value(kHandling));
    // The handling items are enabled directly, as in handlingAnswerShown, without touching stored
    // values.
    for (const auto &item : m_handlingItems)
        if (item)
            item->setEnabled(handlingOn);
    enableMeasures();
    const bool screensOn = opensItems(rows->value(kScreens));
    // Loading only shows: nothing is emptied here.
    for (const auto &item : m_screenItems)
        m_editor.EnableGroup(item, screensOn, nullptr);
}

// --- Helpers ------------------------------------------------------------------------------------

void PageSectionIVPartsIToIV::enable(const QString &controlName, bool on)
{
    // A name with no control is skipped.
    if (QWidget *w = m_editor.control(controlName))
        w->setEnabled(on);
}

void PageSectionIVPartsIToIV::setColumn(const QString &column, const QVariant &value)
{
    // Every store on this page goes through storeChanged on the current edit rows.
    storeChanged(m_editor.qryDataEdit(), column, value);
}

} // namespace kesp::declaration
