#include "pageappendix2.h"

#include "appendixitems.h"
#include "captionedcheck.h"
#include "database.h"
#include "detaillist.h"
#include "fmdeklaraciaedit.h"
#include "pagebuilder.h"
#include "pagehelpers.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

namespace kesp::declaration {

using storage::RowSource;

namespace {

constexpr char kAppendix[] = "P2_PRIL_E_POPULNENO";
// Group holding the three part boxes; only EnableAppendix2 and loadStep switch it.
const QString kPartBoxes = QStringLiteral("pnlPr2Ch1T1");
// Shown under the measure at index 1 of each group in buildMeasures.
const QString kMachinesNote =
    QStringLiteral("(Отнася се за  работни места, където се използват транспортни средства или "
                   "машини)");

// The groups of a part, title first, in the order they are switched.
QStringList groupsOfPart(int part)
{
    // Parts 1 to 3 cover items 2–9, 10–16 and 17–23, the same numbers build passes to item(). For
    // part 2 the list is pnlPr2Ch2Title followed by pnlPr2Ch2T10 to pnlPr2Ch2T16, eight names in
    // all.
    QStringList out;
    const int first[] = {0, 2, 10, 17};
    const int last[] = {0, 9, 16, 23};
    out << QStringLiteral("pnlPr2Ch%1Title").arg(part);
    for (int item = first[part]; item <= last[part]; ++item)
        out << QStringLiteral("pnlPr2Ch%1T%2").arg(part).arg(item);
    return out;
}

const char *const kListOfPart[] = {nullptr, "qryHimAg", "qryMuta", nullptr};

// The captions of the measure boxes, in the order of the measure tables.
const char *const kPart1Measures[] = {
    "Към момента на деклариране не са предприети мерки",
    "ограничаване на броя на работещите, които са или могат да бъдат експонирани;",
    "намаляване на продължителността и степента на експозицията; ",
    "ограничено количество на химичните агенти до минимума, необходим за извършване на "
    "определен вид работа;",
    "въведени процедури за съхранение и транспортиране на опасни химични агенти, както и на "
    "отпадъците, които ги съдържат;",
    "замяна с химични агенти или процеси, които не са опасни или са по-малко опасни;",
    "осигурени мерки за колективна защита; ",
    "осигурени лични предпазни средства;",
    "Други:",
};
const char *const kPart2Measures[] = {
    "Към момента на деклариране не са предприети мерки",
    "заместване с вещества, препарати или процеси, които не са опасни или са по-малко опасни "
    "за здравето и безопасността на работещите",
    "осигурена затворена система за производство и използване на канцерогени и мутагени. ",
    "намаляване на нивото на експозиция на работещите",
    "осигурени колективни средства за защита",
    "осигурени хигиенни мерки и лични предпазни средства",
    "Други:",
};

// Builds an item's group name exactly as groupsOfPart does, so every item built with it is
// switched with its part; item(2, 13) gives pnlPr2Ch2T13.
QString item(int part, int number)
{
    return QStringLiteral("pnlPr2Ch%1T%2").arg(part).arg(number);
}

} // namespace

// loadStep reapplies the stored state each time qryDataEdit2 loads rows, after build and
// connectReactions have set up the page.
PageAppendix2::PageAppendix2(TfmDeklaraciaEdit &editor)
    : m_editor(editor)
{
    build();
    wrapLongCaptions(m_editor.pageContent(Page));
    connectReactions();
    m_editor.onRowsLoaded(m_editor.qryDataEdit2(), [this] { loadStep(); });
}

void PageAppendix2::buildMeasures(PageBuilder &b, const storage::MeasureGroup &group)
{
    // The group for item 5 takes Part I's captions and any other group takes Part II's. Caption i
    // goes to measure i, so the caption table must be at least as long as group.measures and in
    // the same order.
    const char *const *captions = group.item == 5 ? kPart1Measures : kPart2Measures;
    int i = 0;
    for (const storage::Measure &m : group.measures) {
        const QString tick = QLatin1String(m.tick);
        b.check(QStringLiteral("chk") + tick, tick, QString::fromUtf8(captions[i]));
        // Only measures with a text column get a memo; settleMeasures and connectMeasures skip the
        // other measures too.
        if (m.text) {
            const QString text = QLatin1String(m.text);
            auto *memo = b.memo(QStringLiteral("edt") + text, text, QString(), 2);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        if (i == 1)
            b.note(kMachinesNote);
        ++i;
    }
}

void PageAppendix2::build()
{
    PageBuilder b(m_editor, Page);
    b.setCaptionWidth(0);

    b.beginRow();
    b.check(QStringLiteral("chkPrilojenie2"),
            QLatin1String(kAppendix),
            QStringLiteral("Приложение №2"));
    b.add(m_editor.makeInfoButton(43, b.container()));
    b.stretch();
    b.endRow();
    b.note(QStringLiteral("Приложението се попълва от предприятия, произвеждали, използвали или "
                          "съхранявали през годината вредни и опасни химични агенти над 1 тон, "
                          "и/или мутагени и канцерогени и/или азбест. Попълва/т се само "
                          "съответната/ите част/и от приложението"))
        ->setWordWrap(true);

    b.beginItem(kPartBoxes,
                QStringLiteral("1. В предприятието се произвеждат, използват или съхраняват:"));
    b.beginRow();
    // Each part box is named chk plus its column, the same naming the lookups by control name rely
    // on.
    for (const auto &[column, caption] :
         {std::pair{"P2_HIM_AGENTI", "ХИМИЧНИ АГЕНТИ"},
          std::pair{"P2_KACEROGENI_MUTAGENI", "КАНЦЕРОГЕНИ / МУТАГЕНИ"},
          std::pair{"P2_AZBEST", "АЗБЕСТ"}})
        b.check(QStringLiteral("chk") + QLatin1String(column),
                QLatin1String(column),
                QString::fromUtf8(caption));
    b.stretch();
    b.endRow();
    b.end();

    // The title panel uses the first name groupsOfPart returns, so a part's title is switched
    // together with its items.
    auto title = [&b](int part, const QString &text) {
        b.beginPanel(QStringLiteral("pnlPr2Ch%1Title").arg(part));
        QLabel *l = b.note(text);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        b.end();
    };
    // A plain yes/no item whose radio group is its only control.
    auto answer = [&](int part,
                      int number,
                      const QString &control,
                      const char *column,
                      const QString &caption) {
        b.beginItem(item(part, number), caption);
        b.radio(control, QLatin1String(column));
        b.end();
    };
    // Builds an item holding a three-column detail grid with add, edit and delete buttons named by
    // suffix. It returns with the item still open, so the caller can add its note and then end the
    // item.
    auto list = [&](int part,
                    int number,
                    const QString &caption,
                    int info,
                    const QString &listName,
                    const QString &grid,
                    int code,
                    const QString &suffix) {
        b.beginItem(item(part, number), caption, info);
        QTableView *view =
            b.list(listName,
                   grid,
                   code,
                   {{QStringLiteral("CAS_NOMER"), QStringLiteral("CAS №")},
                    {QStringLiteral("CAS_HIM_AGENT"), QStringLiteral("Химичен агент")},
                    {QStringLiteral("BROI"),
                     QStringLiteral("Брой работещи"),
                     Qt::AlignRight | Qt::AlignVCenter}},
                   QStringLiteral("btnAdd") + suffix,
                   QStringLiteral("btnEdit") + suffix,
                   QStringLiteral("btnDelete") + suffix);
        pages::tidyGrid(view, 1);
        // The three buttons are registered under the same code as the list they act on.
        for (const QString &name : {QStringLiteral("btnAdd") + suffix,
                                    QStringLiteral("btnEdit") + suffix,
                                    QStringLiteral("btnDelete") + suffix})
            m_editor.registerFieldControl(m_editor.control(name), code, MarkKind::Other);
        return view;
    };
    // A yes/no item followed by a row holding its count column, captioned by countCaption.
    auto yesWithCount = [&](int part,
                            int number,
                            const QString &group,
                            const char *column,
                            const QString &caption,
                            const char *count,
                            const QString &countCaption) {
        b.beginItem(item(part, number), caption);
        b.radio(group, QLatin1String(column));
        b.beginRow();
        b.count(QStringLiteral("edt") + QLatin1String(count), QLatin1String(count), countCaption);
        b.stretch();
        b.endRow();
        b.end();
    };

    // Part I.
    title(1, QStringLiteral("ЧАСТ  І.  ХИМИЧНИ АГЕНТИ"));
    answer(1,
           2,
           QStringLiteral("JvDBRadioPanel2"),
           "P2_OCENKA_RISK",
           QStringLiteral("2. Извършена оценка на риска при работа с опасни химични агенти."));
    answer(1,
           3,
           QStringLiteral("JvDBRadioPanel3"),
           "P2_KARTOTEKA_ILB",
           QStringLiteral("3. Съставена картотека на информационните листове за безопасност"));
    list(1,
         4,
         QStringLiteral("4. Идентифицирани опасни химични агенти:"),
         29,
         QStringLiteral("qryHimAg"),
         QStringLiteral("grdP2T4"),
         186,
         QStringLiteral("HimAg"));
    b.note(QStringLiteral("Заб. Таблицата се попълва за идентифицираните химични агенти с "
                          "най-високо оценен риск чрез оценката на риска, според: тежестта на "
                          "причинената вреда/увреждания; измерени нива/концентрации близки до "
                          "или над нормите за експозиция; употреба в основни производствени "
                          "процеси или в количества над 1 тон годишно; брой на експонираните "
                          "работещи и др."))
        ->setWordWrap(true);
    // Ends item 4, which list left open so that the note above falls inside it.
    b.end();
    b.beginItem(item(1, 5),
                QStringLiteral("5. Предприети мерки за предотвратяване или намаляване на риска, "
                               "свързан с работата с химични агенти:"));
    buildMeasures(b, storage::appendix2Part1Measures());
    b.end();
    answer(1,
           6,
           QStringLiteral("rdpnlP2_PERIOD_IZMERV"),
           "P2_PERIOD_IZMERV",
           QStringLiteral("6. Извършени периодични измервания на наличните химични агенти, които "
                          "могат да доведат до риск за здравето на работещите на работното място"));
    answer(1,
           7,
           QStringLiteral("rdpnlP2_OSIG_OBUCHENIE"),
           "P2_OSIG_OBUCHENIE",
           QStringLiteral("7. Осигурена информация и подходящо обучение на работещите за "
                          "използваните и произвеждани опасни химични агенти"));
    answer(1,
           8,
           QStringLiteral("rdpnlP2_PLAN_PREDOTV_AVARII"),
           "P2_PLAN_PREDOTV_AVARII",
           QStringLiteral("8. Изготвен и проигран през годината план за действие за "
                          "предотвратяване и ликвидиране на аварии, инциденти и злополуки, "
                          "свързани с опасни химични агенти"));
    yesWithCount(1,
                 9,
                 QStringLiteral("grP2_ZDRAVNO_NABL"),
                 "P2_ZDRAVNO_NABL",
                 QStringLiteral("9. Осигурено здравно наблюдение при идентифициран риск за "
                                "здравето на работещите при оценката на риска"),
                 "P2_ZDRAVNO_NABL_BROI",
                 QStringLiteral("Брой на работещите, подлежащи на здравно наблюдение"));

    // Part II.
    title(2, QStringLiteral("ЧАСТ ІІ. КАНЦЕРОГЕНИ И МУТАГЕНИ"));
    answer(2,
           10,
           QStringLiteral("rdpnlP2_KM_OCENKA_RISK_EKSP"),
           "P2_KM_OCENKA_RISK_EKSP",
           QStringLiteral("10. При извършване на оценката на риска е определен видът, степента и "
                          "продължителността на експозицията на работещите за всяка дейност, "
                          "при която може да възникне риск от експозиция на канцерогени или "
                          "мутагени"));
    list(2,
         11,
         QStringLiteral("11. Идентифицирани канцерогени и мутагени:"),
         30,
         QStringLiteral("qryMuta"),
         QStringLiteral("grdP2T11"),
         187,
         QStringLiteral("Muta"));
    // Ends item 11, which list left open.
    b.end();
    answer(2,
           12,
           QStringLiteral("rdpnlP2_KM_GRAN_STOINOSTI"),
           "P2_KM_GRAN_STOINOSTI",
           QStringLiteral("12. Измерените стойности на канцерогените и мутагените във въздуха на "
                          "работното място съответстват на граничните стойности"));
    b.beginItem(item(2, 13),
                QStringLiteral("13. Предприети мерки за предотвратяване или намаляване на риска, "
                               "свързан с работата с мутагени и канцерогени:"));
    b.note(QStringLiteral("(Пояснете в свободното поле под съответната мярка)"));
    buildMeasures(b, storage::appendix2Part2Measures());
    b.end();
    answer(2,
           14,
           QStringLiteral("rdpnlP2_KM_OSIG_OBUCH"),
           "P2_KM_OSIG_OBUCH",
           QStringLiteral("14. На работещите и/или техните представители са осигурени подходяща "
                          "информация, обучение и инструктаж"));
    answer(2,
           15,
           QStringLiteral("rdpnlP2_KM_OSIG_ETIKIRANE"),
           "P2_KM_OSIG_ETIKIRANE",
           QStringLiteral("15. Осигурено е ясно и четливо етикетиране и обозначаване с "
                          "предупредителни знаци и знаци за безопасност на инсталациите, "
                          "контейнерите и опаковките, които съдържат канцерогени и/или мутагени"));
    yesWithCount(2,
                 16,
                 QStringLiteral("rdpnlP2_KM_OPASTNOST_EKSPL"),
                 "P2_KM_OPASTNOST_EKSPL",
                 QStringLiteral("16. Изготвен е и се поддържа в актуално състояние списък на "
                                "работещите, за които може да има опасност от експозиция на "
                                "канцерогени или мутагени"),
                 "P2_KM_OPASTNOST_EKSPL_BROI",
                 QStringLiteral("Брой на работещите, включени в актуалния списък "));

    // Part III.
    title(3, QStringLiteral("ЧАСТ ІІІ. АЗБЕСТ"));
    // Item 17 passes beginItem a third argument, which the answer helper does not take, so it is
    // built directly.
    b.beginItem(item(3, 17),
                QStringLiteral("17. Предприятието има издадено разрешение по Закона за здравето за "
                               "извършване на дейностите по разрушаване и/или демонтаж на азбест "
                               "и азбестосъдържащи продукти"),
                31);
    b.radio(QStringLiteral("rdpnlP2_A_RAZRESH_DEMONTAJ"), QStringLiteral("P2_A_RAZRESH_DEMONTAJ"));
    b.end();
    answer(3,
           18,
           QStringLiteral("rdpnlP2_A_RISK_EKSPOZICIA"),
           "P2_A_RISK_EKSPOZICIA",
           QStringLiteral("18. За всяка дейност, при която може да възникне риск от експозиция на "
                          "прах от азбест или азбестосъдържащи материали, е оценен рискът, като "
                          "е определен видът на азбеста и степента на експозицията, на която "
                          "работещите са изложени"));
    answer(3,
           19,
           QStringLiteral("rdpnlP2_A_OVED_IT_RIKOZ"),
           "P2_A_OVED_IT_RIKOZ",
           QStringLiteral("19. Преди започване на работа е уведомена дирекция  „Инспекция по "
                          "труда\" и Регионалната инспекция за опазване и контрол на "
                          "общественото здраве (РИОКОЗ), на територията на която се намира "
                          "обекта, за дейностите, при които работещите са или могат да бъдат "
                          "експонирани на прах от азбест или от азбестосъдържащи материали."));
    // Item 20 pairs its yes/no answer with a free-text memo for the measures taken.
    b.beginItem(item(3, 20),
                QStringLiteral("20. Предприети са мерки при превишаване на граничната стойност на "
                               "концентрация на азбестови влакна във въздуха на работната среда."));
    b.note(QStringLiteral("(Ако отговорът е “да” се посочват предприетите мерки) "));
    b.radio(QStringLiteral("rdpnlP2_A_PREDPR_MERKI"), QStringLiteral("P2_A_PREDPR_MERKI"));
    b.memo(QStringLiteral("edtP2_A_PREDPR_MERKI_TEKST"),
           QStringLiteral("P2_A_PREDPR_MERKI_TEKST"),
           QString(),
           2)
        ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    b.end();
    yesWithCount(3,
                 21,
                 QStringLiteral("grP2_A_OCENKA_ZS"),
                 "P2_A_OCENKA_ZS",
                 QStringLiteral("21. Осигурена е оценка на здравното състояние на работещите"),
                 "P2_A_OCENKA_ZS_BROI",
                 QStringLiteral("Брой работещи, на които е осигурена оценка на здравното "
                                "състояние през последните 3 години "));
    yesWithCount(3,
                 22,
                 QStringLiteral("grP2_A_REG_RABOTESHTI"),
                 "P2_A_REG_RABOTESHTI",
                 QStringLiteral("22. Води се регистър на работещите, които извършват дейности, "
                                "при които са или могат да бъдат експонирани на прах от азбест "
                                "или от азбестосъдържащи материали"),
                 "P2_A_REG_RABOTESHTI_BROI",
                 QStringLiteral("Брой на работещите, включени в регистъра "));
    answer(3,
           23,
           QStringLiteral("rdpnlP2_A_OBUCHENIE"),
           "P2_A_OBUCHENIE",
           QStringLiteral("23. Осигурено е обучение за всички работещи, които са или е вероятно "
                          "да бъдат експонирани на прах, който съдържа азбест"));
}

// Every switch goes through EnableGroup on the control looked up by group name, together with the
// edited row source.
void PageAppendix2::enable(const QString &group, bool on)
{
    m_editor.EnableGroup(m_editor.control(group), on, m_editor.qryDataEdit2());
}

bool PageAppendix2::ticked(const char *column) const
{
    return pages::tickedIn(m_editor.qryDataEdit2(), column);
}

// Only measures with a text column are touched. Their boxes are disabled while the group's
// no-measures box is ticked, and each memo is enabled only while its own tick is set. For example,
// with no-measures unticked and one measure ticked, all those boxes enable but only that measure's
// memo does.
void PageAppendix2::settleMeasures(const storage::MeasureGroup &group)
{
    const bool none = ticked(group.noMeasures);
    for (const storage::Measure &m : group.measures) {
        if (!m.text)
            continue;
        // Controls are found by chk or edt plus the column, matching buildMeasures; a control that
        // is not found is skipped.
        if (QWidget *box = m_editor.control(QStringLiteral("chk") + QLatin1String(m.tick)))
            box->setEnabled(!none);
        if (QWidget *memo = m_editor.control(QStringLiteral("edt") + QLatin1String(m.text)))
            memo->setEnabled(ticked(m.tick));
    }
}

// Writes the given columns as 0 and deletes the rows of the given lists for this declaration. It
// does this only while qryDataEdit2 is being edited; outside editing nothing is written or
// refreshed.
void PageAppendix2::storeSwitchOff(const QStringList &columns, const QStringList &lists)
{
    RowSource *rows = m_editor.qryDataEdit2();
    if (!storage::isEditing(rows))
        return;
    QStringList tables;
    // Only a list whose model is open has its table cleared. qryHimAg maps to P2_4_CAS, and any
    // other name maps to P2_11_CAS.
    for (const QString &name : lists)
        if (DetailList *l = m_editor.list(name); l && l->model()->isOpen())
            tables << (name == QLatin1String("qryHimAg") ? QStringLiteral("P2_4_CAS")
                                                         : QStringLiteral("P2_11_CAS"));
    // Every update and delete below is keyed by the current row's DEKLARACIA_CODE.
    const QVariant code = rows->value(QStringLiteral("DEKLARACIA_CODE"));
    {
        // The switch and the deletion go together: the stored declaration never has a
        // part off with its agents gone missing halfway.
        storage::WriteTransaction tx(rows->database());
        for (const QString &column : columns)
            storage::exec(rows->database(),
                          QStringLiteral("update DEKLARACIA2 set %1 = 0 where DEKLARACIA_CODE = ?")
                              .arg(column),
                          {code});
        for (const QString &table : tables)
            storage::exec(rows->database(),
                          QStringLiteral("delete from %1 where DEKLARACIA_CODE = ?").arg(table),
                          {code});
        tx.commit();
    }
    // Stored as off: the next save of these columns counts on it.
    QVariantMap off;
    for (const QString &column : columns)
        off.insert(column, false);
    rows->acceptWritten(off);
    // Every named list is refreshed, including one that was not open and so had nothing deleted.
    for (const QString &name : lists)
        m_editor.refreshList(name);
}

void PageAppendix2::EnableAppendix2Part(int part, bool on, bool byUser)
{
    // The flag is saved and restored so that EnableAppendix2, which already holds it while closing
    // parts, keeps it set for its own remaining steps.
    const bool was = m_updating;
    m_updating = true;
    for (const QString &group : groupsOfPart(part))
        enable(group, on);
    // Opening a part refreshes its list buttons and reapplies its measure rules after all of the
    // part's groups have been enabled.
    if (on) {
        if (kListOfPart[part])
            m_editor.updateListButtons(QLatin1String(kListOfPart[part]));
        if (part == 1)
            settleMeasures(storage::appendix2Part1Measures());
        if (part == 2)
            settleMeasures(storage::appendix2Part2Measures());
    } else if (byUser && kListOfPart[part]) {
        const char *box = storage::appendix2Parts()[part - 1].box;
        storeSwitchOff({QLatin1String(box)}, {QLatin1String(kListOfPart[part])});
    }
    m_updating = was;
}

void PageAppendix2::EnableAppendix2(bool on, bool byUser)
{
    const bool was = m_updating;
    m_updating = true;
    // Switching the appendix on only enables the part boxes; each part then opens when its own box
    // changes.
    enable(kPartBoxes, on);
    if (!on) {
        // Parts close with byUser false so that none of them stores anything itself. The single
        // storeSwitchOff below then clears the appendix box, all three part boxes and both lists
        // in one transaction.
        for (int part = 1; part <= 3; ++part)
            EnableAppendix2Part(part, false, false);
        if (byUser)
            storeSwitchOff({QLatin1String(kAppendix),
                            QStringLiteral("P2_HIM_AGENTI"),
                            QStringLiteral("P2_KACEROGENI_MUTAGENI"),
                            QStringLiteral("P2_AZBEST")},
                           {QStringLiteral("qryHimAg"), QStringLiteral("qryMuta")});
    }
    m_updating = was;
}

void PageAppendix2::connectMeasures(const storage::MeasureGroup &group)
{
    m_editor.onColumnChanged(QLatin1String(group.noMeasures),
                             [this, &group](const QVariant &, const QVariant &now) {
                                 if (m_updating)
                                     return;
                                 // Held for the whole handler so that the setValue calls below do
                                 // not start the per-measure reactions.
                                 m_updating = true;
                                 const bool none = !now.isNull() && now.toBool();
                                 RowSource *rows = m_editor.qryDataEdit2();
                                 // When no-measures is ticked during editing, every measure with
                                 // text is unticked and its text cleared. Unticking no-measures
                                 // only re-enables the boxes through settleMeasures, with each
                                 // memo off while its measure is unticked.
                                 if (none && storage::isEditing(rows))
                                     for (const storage::Measure &m : group.measures)
                                         if (m.text) {
                                             rows->setValue(QLatin1String(m.tick), false);
                                             rows->setValue(QLatin1String(m.text), QVariant());
                                         }
                                 settleMeasures(group);
                                 m_updating = false;
                             });
    for (const storage::Measure &m : group.measures) {
        if (!m.text)
            continue;
        const QString text = QLatin1String(m.text);
        m_editor.onColumnChanged(
            QLatin1String(m.tick), [this, text](const QVariant &, const QVariant &now) {
                if (m_updating)
                    return;
                const bool on = !now.isNull() && now.toBool();
                RowSource *rows = m_editor.qryDataEdit2();
                // Unticking a measure during editing clears its text, and the memo is enabled to
                // match the tick.
                if (!on && storage::isEditing(rows))
                    rows->setValue(text, QVariant());
                if (QWidget *memo = m_editor.control(QStringLiteral("edt") + text))
                    memo->setEnabled(on);
            });
    }
}

void PageAppendix2::connectReactions()
{
    m_editor.onColumnChanged(
        QLatin1String(kAppendix), [this](const QVariant &, const QVariant &now) {
            if (m_updating)
                return;
            // A change by the user passes byUser true, so unticking the appendix stores everything
            // off and deletes both lists; RecheckFieldRules then runs for the appendix column's
            // code.
            EnableAppendix2(!now.isNull() && now.toBool(), true);
            m_editor.RecheckFieldRules(PageBuilder::codeOf(QLatin1String(kAppendix)), true);
        });
    for (const storage::Appendix2Part &p : storage::appendix2Parts()) {
        const int part = p.part;
        m_editor.onColumnChanged(
            QLatin1String(p.box), [this, part](const QVariant &, const QVariant &now) {
                if (!m_updating)
                    EnableAppendix2Part(part, !now.isNull() && now.toBool(), true);
            });
    }
    connectMeasures(storage::appendix2Part1Measures());
    connectMeasures(storage::appendix2Part2Measures());
}

void PageAppendix2::loadStep()
{
    // Opening switches parts on or off as stored; it never deletes agents.
    if (ticked(kAppendix)) {
        // The part boxes are enabled before each part is set from its own stored box.
        enable(kPartBoxes, true);
        for (const storage::Appendix2Part &p : storage::appendix2Parts())
            EnableAppendix2Part(p.part, ticked(p.box), false);
    } else {
        // An unticked appendix closes every part without storing or deleting anything.
        EnableAppendix2(false, false);
    }
}

} // namespace kesp::declaration
