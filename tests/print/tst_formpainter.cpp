/*
 * Tests that paint the declaration form into a RecordingCanvas and then check what a reader would
 * see: which form pages and how many sheets print, which boxes are ticked, which texts share a
 * line, and that nothing leaves the page or overlaps. Each test inserts a fresh declaration under
 * the next code from m_next into the database opened in initTestCase. It may then change that
 * declaration's rows with SQL before calling paint or paintBlank. It reads the recorded sheets
 * through the printsheets helpers, whose lines join the items of one printed line with " · ". The
 * print date is fixed, so footer lines can be compared as literal text.
 */
#include "database.h"
#include "declarationform.h"
#include "filleddeclaration.h"
#include "formpainter.h"
#include "printcanvas.h"
#include "printoutput.h"
#include "printsheets.h"
#include "reportdata.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::print;
using namespace kesp::test;

// What the printed declaration shows, read back from a recording of its painting.
class TestFormPainter : public QObject
{
    Q_OBJECT

    TestFiles m_files;
    // Created in initTestCase from the delivered files. Every helper that reaches db() depends on
    // it, so no test slot can run before that one.
    std::unique_ptr<storage::TdmMain> m_dm;
    // Each inserted declaration takes the next code, so rows left by earlier tests never clash
    // with a new one. The tests address a declaration's managers as code * 10 + 1, 2, 3.
    int m_next = 1;

    QSqlDatabase db() const { return m_dm->database(); }

    // Returns the new code so the caller can change that declaration's rows before painting it.
    int filled(const QVariantMap &overrides = {})
    {
        const int code = m_next++;
        insertFilledDeclaration(db(), code, overrides);
        return code;
    }

    int complete()
    {
        const int code = m_next++;
        insertCompleteDeclaration(db(), code);
        return code;
    }

    // The check boxes on the line of the first text that starts so, left to right: ticked
    // or not.
    static QList<bool> boxesOnLineOf(const QList<Sheet> &sheets, const QString &start)
    {
        // Only the first sheet that holds a matching text is used. If no sheet matches, the result
        // is an empty list, which a case expecting boxes reports as a mismatch.
        for (const Sheet &s : sheets) {
            const auto found = std::find_if(s.items.begin(), s.items.end(), [&](const Item &i) {
                return i.kind == Kind::Text && i.text.startsWith(start);
            });
            if (found == s.items.end())
                continue;
            const Item *t = &*found;
            QList<const Item *> boxes;
            // Unlike boxBefore, this gathers boxes on both sides of the text, using the same
            // vertical-overlap test as sameLine.
            for (const Item &i : s.items)
                if (i.kind == Kind::CheckBox && i.rect.top() < t->rect.bottom() &&
                    t->rect.top() < i.rect.bottom())
                    boxes.append(&i);
            std::sort(boxes.begin(), boxes.end(), [](const Item *a, const Item *b) {
                return a->rect.left() < b->rect.left();
            });
            QList<bool> out;
            for (const Item *b : boxes)
                out.append(b->ticked);
            return out;
        }
        return {};
    }

    // The ruled cells of the CAS numbers in the agents' tables: one per printed row (the
    // table's heading aside).
    static int casRows(const QList<Sheet> &sheets)
    {
        // Counts rectangles at the left margin that are 30 mm wide, within 0.2 mm, then subtracts
        // one per heading text. For example, two tables with five rows each paint twelve such
        // cells and two headings, giving 10.
        int rows = 0;
        for (const Sheet &s : sheets)
            for (const Item &i : s.items) {
                if (i.kind == Kind::Rect && qAbs(i.rect.left() - kMarginLeft) < mm(0.2) &&
                    qAbs(i.rect.width() - mm(30)) < mm(0.2))
                    ++rows;
                if (i.kind == Kind::Text && i.text == QStringLiteral("CAS №"))
                    --rows; // a heading's cell
            }
        return rows;
    }

    QList<Sheet> paint(int code, bool working = false)
    {
        // working goes both to the load and to setWatermark, so a working copy differs in its data
        // and in its marks.
        const ReportData data = ReportData::load(db(), code, {}, working);
        RecordingCanvas canvas;
        FormPainter painter(declarationForm(), data);
        painter.setWatermark(working);
        // A fixed print date keeps the footer text identical across runs.
        painter.setPrintDate(QDate(2011, 3, 15));
        painter.paint(canvas);
        return canvas.sheets;
    }

    QList<Sheet> paintBlank()
    {
        // BlankData is sized by the form's blankRows instead of a database row, so no declaration
        // is needed. No watermark is set, so the blank form is never a working copy.
        const BlankData data(declarationForm().blankRows);
        RecordingCanvas canvas;
        FormPainter painter(declarationForm(), data);
        painter.setPrintDate(QDate(2011, 3, 15));
        painter.paint(canvas);
        return canvas.sheets;
    }

    void exec(const QString &sql, const QVariantList &params = {})
    {
        storage::exec(db(), sql, params);
    }

private slots:
    void initTestCase() { m_dm = std::make_unique<storage::TdmMain>(m_files.delivered()); }

    // unknownColumns reports pieces that name columns absent from the database, qualified by page.
    // Appending V("I_EIKK") to the first line of the first block of the first page must give
    // exactly Page1.I_EIKK.
    void everyColumnTheFormNamesExists()
    {
        QCOMPARE(unknownColumns(declarationForm()), QStringList());
        // A misspelt column is caught.
        Form misspelt = declarationForm();
        misspelt.pages.front().blocks.front().lines.front().pieces.push_back(V("I_EIKK"));
        QCOMPARE(unknownColumns(misspelt), QStringList{"Page1.I_EIKK"});
    }

    void identifierAndPostalCodeFillTheirBoxes()
    {
        // The first recorded sheet is the title page, Page1.
        const Sheet page1 = paint(filled()).first();
        QCOMPARE(page1.page, QStringLiteral("Page1"));
        const Item *eik = findText(page1, QStringLiteral("ЕИК"));
        QVERIFY(eik);
        // The identifier's nine digits fill the first nine boxes, and the remaining four of its
        // thirteen boxes stay empty. Asking for 20 shows that no further boxes follow on that
        // line.
        QCOMPARE(charsAfter(page1, *eik, 20),
                 QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "", "", ""}));
        const Item *postal = findText(page1, QStringLiteral("Пощенски код"));
        QVERIFY(postal);
        const QStringList code = charsAfter(page1, *postal, 20);
        // The postal code has exactly four boxes, all filled.
        QCOMPARE(code, QStringList({"1", "0", "0", "0"}));
    }

    // TIP_DLAJNOST 1 ticks only the first box, 2 only the second, 3 both, and null neither.
    void managerKindTicksItsBoxes_data()
    {
        QTest::addColumn<QVariant>("kind");
        QTest::addColumn<bool>("managing");
        QTest::addColumn<bool>("representing");
        QTest::newRow("managing") << QVariant(1) << true << false;
        QTest::newRow("representing") << QVariant(2) << false << true;
        QTest::newRow("both") << QVariant(3) << true << true;
        QTest::newRow("not answered") << QVariant() << false << false;
    }
    void managerKindTicksItsBoxes()
    {
        QFETCH(QVariant, kind);
        QFETCH(bool, managing);
        QFETCH(bool, representing);
        const int code = filled();
        // Only the first manager (code * 10 + 1) is kept, so the first Управляващ and
        // Представляващ texts found on Page1 belong to its line.
        exec(QStringLiteral("delete from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = ? and "
                            "I_UPRAVLIAVASHT_CODE <> ?"),
             {code, code * 10 + 1});
        exec(QStringLiteral(
                 "update I_UPRAVLIAVASHTI set TIP_DLAJNOST = ? where DEKLARACIA_CODE = ?"),
             {kind, code});
        const Sheet page1 = paint(code).first();
        const Item *m = findText(page1, QStringLiteral("Управляващ"));
        const Item *r = findText(page1, QStringLiteral("Представляващ"));
        QVERIFY(m && r);
        QVERIFY(boxBefore(page1, *m) && boxBefore(page1, *r));
        QCOMPARE(boxBefore(page1, *m)->ticked, managing);
        QCOMPARE(boxBefore(page1, *r)->ticked, representing);
    }

    void managersPrintNumberedWithTheirData()
    {
        // The three managers of the filled declaration print numbered 3.1 to 3.3, each with name
        // and position on one line.
        const QStringList lines = linesOf(sheetsOf(paint(filled()), QStringLiteral("Page1")));
        QVERIFY(lines.contains(QStringLiteral("3.1. · Анна Атанасова Антонова · управител")));
        QVERIFY(lines.contains(QStringLiteral("3.2. · Борис Борисов Бонев · прокурист")));
        QVERIFY(lines.contains(QStringLiteral("3.3. · Цветан Цанков Цонев · съуправител")));
    }

    void filersSignEveryPage_data()
    {
        // filers lists which of managers 1 to 3 get IS_PODAVASHT = 1. The first filer's name signs
        // between the slashes of the date line, and the others follow on separate lines. With no
        // filer, the slashes stand empty.
        QTest::addColumn<QList<int>>("filers"); // which of A, B, C file
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("others");
        QTest::newRow("A and C") << QList<int>{1, 3} << "/Анна Атанасова Антонова/"
                                 << QStringList{"/Цветан Цанков Цонев/"};
        QTest::newRow("B only") << QList<int>{2} << "/Борис Борисов Бонев/" << QStringList{};
        QTest::newRow("none") << QList<int>{} << "//" << QStringList{};
    }
    void filersSignEveryPage()
    {
        QFETCH(QList<int>, filers);
        QFETCH(QString, first);
        QFETCH(QStringList, others);
        const int code = filled();
        // Every manager's flag is written, 1 or 0, so the filled declaration's own filers do not
        // leak into a case.
        for (int m = 1; m <= 3; ++m)
            exec(QStringLiteral("update I_UPRAVLIAVASHTI set IS_PODAVASHT = ? where "
                                "I_UPRAVLIAVASHT_CODE = ?"),
                 {filers.contains(m) ? 1 : 0, code * 10 + m});
        const QList<Sheet> sheets = paint(code);
        // The check runs per form page, not per sheet. Each page must carry the signature line
        // once, and each other filer exactly once, right after it.
        for (const QString &page : pagesOf(sheets)) {
            const QStringList lines = linesOf(sheetsOf(sheets, page));
            const QString expected = QStringLiteral("дд мм гггг · %1 · (печат)").arg(first);
            const qsizetype at = lines.indexOf(expected);
            // On failure, the message shows the page and all its lines, to locate where the
            // signature went.
            QVERIFY2(at >= 0, qPrintable(page + QStringLiteral(": ") + lines.join(u'\n')));
            // The other filers, each on a line of their own, right after it.
            QCOMPARE(lines.mid(at + 1, others.size()), others);
            for (const QString &other : others)
                QCOMPARE(lines.count(other), 1);
        }
    }

    void pagesFollowTheAppendixFlags_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QStringList>("pages");
        // Each row lists the marked appendices and the pages expected, in print order, after the
        // two main pages.
        QTest::newRow("1 and 3") << QList<int>{1, 3}
                                 << QStringList{"Page1", "Page2", "Pril1", "Pril3"};
        QTest::newRow("none") << QList<int>{} << QStringList{"Page1", "Page2"};
        QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5}
                             << QStringList{
                                    "Page1", "Page2", "Pril1", "Pril2", "Pril3", "Pril4", "Pril5"};
        QTest::newRow("5 only") << QList<int>{5} << QStringList{"Page1", "Page2", "Pril5"};
    }
    void pagesFollowTheAppendixFlags()
    {
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, pages);
        QVariantMap flags;
        // All five flags are written explicitly, which overrides the filled declaration's own
        // marks for appendices 1 and 3.
        for (int n = 1; n <= 5; ++n)
            flags.insert(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(n), marked.contains(n) ? 1 : 0);
        const QList<Sheet> sheets = paint(filled(flags));
        QCOMPARE(pagesOf(sheets), pages);
        // value(0) of an empty list is an empty string, so an unmarked appendix 1 is also checked
        // to print no lines at all.
        QCOMPARE(linesOf(sheetsOf(sheets, QStringLiteral("Pril1"))).value(0),
                 marked.contains(1) ? QStringLiteral("ПРИЛОЖЕНИЕ № 1") : QString());
    }

    void appendixLinesPrintTheirValues_data()
    {
        QTest::addColumn<int>("appendix");
        QTest::addColumn<QVariantMap>("values");
        // Each row names the appendix, the columns to set and the consecutive lines expected,
        // starting anywhere after the appendix heading.
        QTest::addColumn<QStringList>("expected"); // lines printed one after another
        QTest::newRow("1: sites of item 2")
            << 1 << QVariantMap{{"P1_SAM_MONTAJI_BROI", 4}, {"P1_SAVM_MONTAJI_BROI", 6}}
            << QStringList{"4 · брой обекти · 6 · брой обекти"};
        QTest::newRow("1: workers of item 9")
            << 1 << QVariantMap{{"P1_RAB_SMP_BROI", 35}} << QStringList{"35 · бр."};
        QTest::newRow("2: workers under health surveillance")
            << 2 << QVariantMap{{"P2_ZDRAVNO_NABL_BROI", 12}}
            << QStringList{"Брой на работещите, подлежащи на здравно наблюдение · 12 · бр."};
        QTest::newRow("2: a measure's explanation under it")
            << 2 << QVariantMap{{"P2_LPS", 1}, {"P2_LPS_TEXT", "Каски, ръкавици и респиратори"}}
            << QStringList{"осигурени лични предпазни средства;", "Каски, ръкавици и респиратори"};
        QTest::newRow("2: no measures taken")
            << 2 << QVariantMap{}
            << QStringList{"или", "Към момента на деклариране не са предприети мерки"};
        QTest::newRow("3: workplaces of a zone")
            << 3 << QVariantMap{{"P2_ZONA1_21_BROI", 32}}
            << QStringList{"Зона 1 и 21; · 32 · бр. раб. места"};
        QTest::newRow("3: other measures")
            << 3 << QVariantMap{{"P3_DRUGI_TEXT", "Газсигнализатори във всяко помещение"}}
            << QStringList{"други мерки:", "Газсигнализатори във всяко помещение"};
        QTest::newRow("4: location")
            << 4 << QVariantMap{}
            << QStringList{"2. · Местонахождение", "добив на сушата", "добив в морето"};
        QTest::newRow("5: the emergency team")
            << 5 << QVariantMap{{"P5_EKIP_AVAR_SIT_BROI", 27}}
            << QStringList{"създаден екип за действие при аварийни ситуации · 27 · брой работещи"};
        QTest::newRow("5: workers with protective equipment")
            << 5 << QVariantMap{{"P5_BROJ_RAB_LPS", 30}}
            << QStringList{"3. · Брой работещи, на които са осигурени ЛПС · 30 · бр."};
    }
    void appendixLinesPrintTheirValues()
    {
        QFETCH(int, appendix);
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, expected);
        // The appendix's own flag is added to the row's values so that its page prints at all.
        values.insert(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(appendix), 1);
        const QString page = QStringLiteral("Pril%1").arg(appendix);
        const QStringList lines = linesOf(sheetsOf(paint(filled(values)), page));
        QCOMPARE(lines.value(0), QStringLiteral("ПРИЛОЖЕНИЕ № %1").arg(appendix));
        const qsizetype at = lines.indexOf(expected.first());
        QVERIFY2(at > 0, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.mid(at, expected.size()), expected);
    }

    void appendixAnswersTickTheirBoxes_data()
    {
        QTest::addColumn<int>("appendix");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text"); // a text on the line of the boxes
        // ticked lists the check boxes of the text's line from left to right. In a Да/Не pair, 1
        // ticks the first box, 2 the second and null neither. A single-box option ticks on 1 and
        // stays clear on 0.
        QTest::addColumn<QList<bool>>("ticked");
        QTest::newRow("1: item 7 Да")
            << 1 << "P1_INFO_RAB" << QVariant(1) << "7." << QList<bool>{true, false};
        QTest::newRow("2: item 17 Не")
            << 2 << "P2_A_RAZRESH_DEMONTAJ" << QVariant(2) << "17." << QList<bool>{false, true};
        QTest::newRow("3: item 6 unanswered")
            << 3 << "P3_ZONI" << QVariant() << "6." << QList<bool>{false, false};
        QTest::newRow("4: item 12 Да")
            << 4 << "P4_KATEGORIZACIA" << QVariant(1) << "12." << QList<bool>{true, false};
        QTest::newRow("5: item 2 Не")
            << 5 << "P5_RS_VZRIVOOPASNA" << QVariant(2) << "2." << QList<bool>{false, true};
        QTest::newRow("4: an option ticked")
            << 4 << "P4_DOBIV_MORE" << QVariant(1) << "добив в морето" << QList<bool>{true};
        QTest::newRow("2: an agent kind not ticked")
            << 2 << "P2_AZBEST" << QVariant(0) << "АЗБЕСТ" << QList<bool>{false};
        QTest::newRow("1: a designer")
            << 1 << "P1_POPULVASHT_E_PROEKTANT" << QVariant(1)
            << "Проектанти по смисъла на чл. 162 ал. 1 на Закона за устройство на територията  и "
               "чл.8, ал.1 и 2 от  Закон за камарите на архитектите и инженерите в инвестиционното "
               "проектиране"
            << QList<bool>{true};
    }
    void appendixAnswersTickTheirBoxes()
    {
        QFETCH(int, appendix);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QList<bool>, ticked);
        const QVariantMap values{{QStringLiteral("P%1_PRIL_E_POPULNENO").arg(appendix), 1},
                                 {column, value}};
        const QList<Sheet> sheets =
            sheetsOf(paint(filled(values)), QStringLiteral("Pril%1").arg(appendix));
        // A long text wraps: its first printed line is the one with the box.
        QCOMPARE(boxesOnLineOf(sheets, text.left(40)), ticked);
    }

    void agentListsPrintWithTheirAppendix_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::newRow("appendix 2 marked") << true;
        QTest::newRow("appendix 2 not marked") << false;
    }
    void agentListsPrintWithTheirAppendix()
    {
        QFETCH(bool, marked);
        const int code = complete();
        // Only the flag changes; the agents stay in the database. This shows that they print only
        // through their appendix.
        exec(QStringLiteral(
                 "update DEKLARACIA2 set P2_PRIL_E_POPULNENO = ? where DEKLARACIA_CODE = ?"),
             {marked ? 1 : 0, code});
        const QList<Sheet> sheets = paint(code);
        QCOMPARE(pagesOf(sheets).contains(QStringLiteral("Pril2")), marked);
        const QStringList lines = linesOf(sheets);
        const qsizetype chemicals =
            lines.indexOf(QStringLiteral("4. · Идентифицирани опасни химични агенти:"));
        const qsizetype carcinogens =
            lines.indexOf(QStringLiteral("11. · Идентифицирани канцерогени и мутагени"));
        // The chemicals' heading must be found, and after the first line, exactly when the
        // appendix is marked.
        QCOMPARE(chemicals > 0, marked);
        // The complete declaration has five chemical agents and three carcinogens, one ruled CAS
        // cell each. An unmarked appendix leaves none.
        QCOMPARE(casRows(sheets), marked ? 5 + 3 : 0);
        if (!marked) {
            // With the appendix unmarked, not even the first agent's CAS number may appear
            // anywhere in the print.
            QVERIFY(!lines.join(u'\n').contains(QStringLiteral("67-64-1")));
            return;
        }
        // In the database's order, each with its CAS number, name and workers.
        const QStringList agents{
            "67-64-1 · acetone; propan-2-one; propanone · 14",
            "108-88-3 · toluene · 9",
            "1330-20-7 · o-xylene [1] p-xylene [2] m-xylene [3] xylene [4] · 9",
            "64-17-5 · ethanol; ethyl alcohol · 22",
            "7664-93-9 · sulphuric acid ... % · 3",
        };
        const qsizetype first = lines.indexOf(agents.first());
        // The chemicals must lie between their own heading and the carcinogens' heading, so the
        // two lists do not mix.
        QVERIFY(first > chemicals && first < carcinogens);
        QCOMPARE(lines.mid(first, agents.size()), agents);
        const QStringList carcinogenRows{
            "71-43-2 · benzene · 4",
            "50-00-0 · formaldehyde …% · 6",
            "75-01-4 · vinyl chloride; chloroethylene · 2",
        };
        const qsizetype next = lines.indexOf(carcinogenRows.first());
        // The carcinogen rows must follow their heading, in the same database order.
        QVERIFY(next > carcinogens);
        QCOMPARE(lines.mid(next, carcinogenRows.size()), carcinogenRows);
    }

    void pagesBreakAtSensiblePlaces_data()
    {
        // titleSheets is how many sheets Page1 takes. A fourth manager pushes the title page onto
        // a second sheet, while the blank, filled and complete declarations each fit on one.
        QTest::addColumn<int>("kind"); // 0 blank, 1 filled, 2 complete, 3 four managers
        QTest::addColumn<int>("titleSheets");
        QTest::newRow("blank") << 0 << 1;
        QTest::newRow("three managers") << 1 << 1;
        QTest::newRow("every column and list filled") << 2 << 1;
        QTest::newRow("four managers") << 3 << 2;
    }
    void pagesBreakAtSensiblePlaces()
    {
        QFETCH(int, kind);
        QFETCH(int, titleSheets);
        QList<Sheet> sheets;
        if (kind == 0) {
            sheets = paintBlank();
        } else {
            // Kinds 1 and 3 both start from the filled declaration. Kind 3 adds a fourth manager,
            // code * 10 + 4, who is not a filer.
            const int code = kind == 2 ? complete() : filled();
            if (kind == 3)
                exec(QStringLiteral("insert into I_UPRAVLIAVASHTI (I_UPRAVLIAVASHT_CODE, "
                                    "DEKLARACIA_CODE, IMENA, TIP_DLAJNOST, IS_PODAVASHT) values "
                                    "(?, ?, 'Димитър Димов Димов', 1, 0)"),
                     {code * 10 + 4, code});
            sheets = paint(code);
        }
        QCOMPARE(sheetsOf(sheets, QStringLiteral("Page1")).size(), titleSheets);
        // Every appendix that fits one sheet takes one.
        for (const char *page : {"Pril1", "Pril4", "Pril5"})
            if (pagesOf(sheets).contains(QLatin1String(page)))
                QCOMPARE(sheetsOf(sheets, QLatin1String(page)).size(), 1);
        // Appendix 3's footnote closes its first sheet; the rescue measures begin the next.
        const QList<Sheet> pril3 = sheetsOf(sheets, QStringLiteral("Pril3"));
        // Every kind prints appendix 3: the blank form, the filled declaration (which marks 1 and
        // 3) and the complete one. So at least two sheets are required.
        QVERIFY(pril3.size() >= 2);
        const QStringList firstSheet = pril3.at(0).lines();
        // The footnote marked ¹ must be the third line from the end of the first sheet, whose last
        // line is the footer.
        QVERIFY(firstSheet.at(firstSheet.size() - 3).startsWith(QStringLiteral("¹ ")));
        QVERIFY(pril3.at(1).lines().first().startsWith(
            QStringLiteral("осигурени спасителни съоръжения, средства и условия")));
        // The date and the signatures never begin a sheet: what they sign goes with them.
        for (const Sheet &s : sheets)
            QVERIFY2(!s.lines().first().startsWith(QStringLiteral("Дата:")),
                     qPrintable(s.page + QStringLiteral(" sheet %1").arg(s.number)));
    }

    // Long lists over several sheets: no heading, note or column title ends a sheet, a
    // table going on to a sheet repeats its titles there, and numbers stay whole in their
    // fields.
    void listsKeepHeadingsTitlesAndWholeNumbers_data()
    {
        QTest::addColumn<bool>("stress");
        QTest::newRow("20 activities") << false;
        QTest::newRow("lists and texts at their limits") << true;
    }
    void listsKeepHeadingsTitlesAndWholeNumbers()
    {
        QFETCH(bool, stress);
        // The code is taken directly from m_next because the large declaration has its own insert
        // helper.
        const int code = m_next++;
        ListSizes sizes;
        sizes.activities = 20;
        if (stress)
            sizes = {20, 150, 60, 40, 30, true};
        insertLargeDeclaration(db(), code, sizes);
        const QList<Sheet> sheets = paint(code);

        // Prefixes of headings, notes and column titles. Any text starting with one must have
        // ordinary text below it on the same sheet, above the footer.
        const QStringList heads = {"РАЗДЕЛ",
                                   "ЧАСТ",
                                   "3. Управляващ",
                                   "(При повече от един",
                                   "7. Основна",
                                   "(При необходимост се добавят",
                                   "8. Поделения",
                                   "(Попълва се при",
                                   "Наименование на",
                                   "10. Наети лица",
                                   "бр. общо",
                                   "CAS №",
                                   "Химичен агент",
                                   "Идентифицирани",
                                   "% от работното време",
                                   "Общото време за регламентирани"};
        // Matches by prefix, so a wrapped heading's first line is enough to recognise it.
        const auto isHead = [&](const QString &text) {
            return std::any_of(
                heads.begin(), heads.end(), [&](const QString &h) { return text.startsWith(h); });
        };
        // Finds a ruled cell at a given left edge and width, within 0.2 mm, to tell which tables a
        // sheet holds.
        const auto cellsAt = [](const Sheet &s, qreal left, qreal width) {
            return std::any_of(s.items.begin(), s.items.end(), [&](const Item &i) {
                return i.kind == Kind::Rect && qAbs(i.rect.left() - left) < mm(0.2) &&
                       qAbs(i.rect.width() - width) < mm(0.2);
            });
        };
        int wholeCounts = 0;
        for (const Sheet &s : sheets) {
            const QString where = s.page + QStringLiteral(" sheet %1").arg(s.number);
            // A sheet without a footer text uses the whole page height as its lower bound.
            qreal footer = kPageHeight;
            for (const Item &i : s.items)
                if (i.kind == Kind::Text && i.text.startsWith(QStringLiteral("Отпечатано")))
                    footer = i.rect.top();
            for (const Item &i : s.items) {
                if (i.kind != Kind::Text)
                    continue;
                if (isHead(i.text)) {
                    // A heading counts as followed when some non-heading text starts at or below
                    // its bottom and ends above the footer. A heading with only other headings
                    // beneath it fails.
                    const bool followed =
                        std::any_of(s.items.begin(), s.items.end(), [&](const Item &o) {
                            return o.kind == Kind::Text && o.rect.top() >= i.rect.bottom() &&
                                   o.rect.bottom() <= footer && !isHead(o.text);
                        });
                    QVERIFY2(followed,
                             qPrintable(where + QStringLiteral(": \"") + i.text +
                                        QStringLiteral("\" ends the sheet")));
                }
                // A count stands whole within its field: over its rule or in its cell.
                if (i.text == QLatin1String("2147483647")) {
                    // Inside a rectangle, the number must be wholly contained. Over a rule, the
                    // line must span the number's width and lie between its top and 1 mm below its
                    // bottom.
                    const bool inField =
                        std::any_of(s.items.begin(), s.items.end(), [&](const Item &o) {
                            if (o.kind == Kind::Rect)
                                return o.rect.contains(i.rect);
                            return o.kind == Kind::Line && o.rect.left() <= i.rect.left() &&
                                   o.rect.right() >= i.rect.right() &&
                                   o.rect.top() >= i.rect.top() &&
                                   o.rect.top() <= i.rect.bottom() + mm(1);
                        });
                    QVERIFY2(inField,
                             qPrintable(where + QStringLiteral(": a count off its field")));
                    ++wholeCounts;
                }
                // Every count of the stress declaration is that number: no piece of it alone.
                QVERIFY2(!stress || i.text.size() < 2 ||
                             !QStringLiteral("2147483647").startsWith(i.text) ||
                             i.text == QLatin1String("2147483647"),
                         qPrintable(where + QStringLiteral(": a count cut to \"") + i.text +
                                    QStringLiteral("\"")));
            }
            // A table on this sheet carries its titles here.
            if (cellsAt(s, kMarginLeft, mm(11)))
                QVERIFY2(findText(s, QStringLiteral("Наименование на")), qPrintable(where));
            if (s.page == QLatin1String("Pril2") && cellsAt(s, kMarginLeft, mm(30)))
                QVERIFY2(findText(s, QStringLiteral("CAS №")), qPrintable(where));
            if (cellsAt(s, kMarginLeft + mm(105), mm(45)))
                QVERIFY2(findText(s, QStringLiteral("% от работното време")), qPrintable(where));
        }
        // Every list number whole, once.
        for (int n = 1; n <= sizes.activities; ++n) {
            int found = 0;
            for (const Sheet &s : sheets)
                found += findText(s, QStringLiteral("7.%1.").arg(n)) ? 1 : 0;
            QCOMPARE(found, 1);
        }
        // KESP_SHOTS=folder keeps the PDF for a person to look at.
        if (!qEnvironmentVariableIsEmpty("KESP_SHOTS")) {
            TdmReport report(db());
            const QString pdf = m_files.path(stress ? QStringLiteral("stress.pdf")
                                                    : QStringLiteral("activities20.pdf"));
            // The PDF is made through the report's declaration job for the same code, not from the
            // recording, so it shows the real print.
            writePdf(pdf, report.declarationJob(code, {}, false));
            keepForLooking(pdf);
        }
        if (stress) {
            // The stress lists must spread Page2 over more than four sheets. At least one whole
            // count is required per subdivision, per agent in both lists, and per rest break: 60 +
            // 80 + 30 = 170.
            QVERIFY(sheetsOf(sheets, QStringLiteral("Page2")).size() > 4);
            QVERIFY(wholeCounts >= sizes.subdivisions + 2 * sizes.agents + sizes.restBreaks);
        }
    }

    void withoutItsSecondRowNoAppendixPrints()
    {
        const int code = filled();
        // Only the first row remains. Although the filled declaration marks appendices 1 and 3,
        // just the two main pages must print.
        exec(QStringLiteral("delete from DEKLARACIA2 where DEKLARACIA_CODE = ?"), {code});
        const QList<Sheet> sheets = paint(code);
        QCOMPARE(pagesOf(sheets), QStringList({"Page1", "Page2"}));
    }

    void workingCopyCarriesTheWatermarkOnEverySheet_data()
    {
        QTest::addColumn<bool>("working");
        QTest::newRow("working copy") << true;
        QTest::newRow("print") << false;
    }
    void workingCopyCarriesTheWatermarkOnEverySheet()
    {
        QFETCH(bool, working);
        const QList<Sheet> sheets = paint(filled(), working);
        // The filled declaration prints Page1, Page2, Pril1 and at least two Pril3 sheets. So a
        // sheet count below four means the watermark check covers too little.
        QVERIFY(sheets.size() >= 4);
        for (const Sheet &s : sheets)
            QCOMPARE(s.hasWatermark(), working);
    }

    void footerOnEverySheet()
    {
        const QList<Sheet> sheets = paint(filled());
        // Page numbers count sheets across the whole print, not within a form page. Each sheet's
        // own number must equal its position, starting from 1.
        for (int i = 0; i < sheets.size(); ++i) {
            const QStringList lines = sheets.at(i).lines();
            QCOMPARE(lines.last(),
                     QStringLiteral("Отпечатано на 15.03.2011 от програмен продукт · КЕСП+ · , "
                                    "разработен от екипа на КЕСП+. · стр. %1")
                         .arg(i + 1));
            QCOMPARE(sheets.at(i).number, i + 1);
        }
    }

    void legalEntityOrNaturalPerson_data()
    {
        QTest::addColumn<QVariant>("entity");
        QTest::addColumn<QVariant>("person");
        QTest::newRow("legal entity") << QVariant("Дружество Едно ООД") << QVariant();
        QTest::newRow("natural person") << QVariant() << QVariant("Петър Петров Петров");
    }
    void legalEntityOrNaturalPerson()
    {
        QFETCH(QVariant, entity);
        QFETCH(QVariant, person);
        // Exactly one of the two name columns is set; the other is null.
        const QVariantMap names{{"I_NAIMENOVANIE_UL", entity}, {"I_IMENA_FL", person}};
        const QStringList lines =
            sheetsOf(paint(filled(names)), QStringLiteral("Page1")).first().lines();
        // Both captions must be found, with the legal entity's first, for the line above each to
        // be checked.
        const qsizetype ul = lines.indexOf(QStringLiteral("Пълно наименование на ЮЛ"));
        const qsizetype fl = lines.indexOf(QStringLiteral("Име, презиме и фамилия на ФЛ"));
        QVERIFY(ul > 0 && fl > ul);
        // A blank name prints nothing: the line above is the form's own text.
        QCOMPARE(lines.at(ul - 1),
                 entity.isNull() ? QStringLiteral("Самостоятелно наема работещи")
                                 : entity.toString());
        QCOMPARE(lines.at(fl - 1),
                 person.isNull() ? QStringLiteral("осигурява временна заетост")
                                 : person.toString());
    }

    void placeNamesPrintFromTheRegisters()
    {
        // The names come from the registers through filledPlaceNames, so the expected line is
        // built from them rather than written out.
        const PlaceNames names = filledPlaceNames(db());
        QVERIFY(!names.town.isEmpty());
        const QStringList lines = linesOf(sheetsOf(paint(filled()), QStringLiteral("Page1")));
        QVERIFY(lines.contains(QStringLiteral("гр. (с) · %1 · общ. · %2 · обл. · %3")
                                   .arg(names.town, names.municipality, names.province)));
        // The date line shows the declaration's own date, 14.03.2011, not the print date of
        // 15.03.2011.
        QVERIFY(lines.contains(QStringLiteral("Дата: · 14.03.2011 г. · Подпис:")));
    }

    void economicActivitiesWithTheirCodes()
    {
        const Sheet page2 = sheetsOf(paint(filled()), QStringLiteral("Page2")).first();
        const QStringList lines = page2.lines();
        QVERIFY(lines.contains(
            QStringLiteral("7.1. · Строителство на жилищни и нежилищни сгради · КИД:")));
        QVERIFY(lines.contains(QStringLiteral("7.2. · Складиране и съхраняване на товари · КИД:")));
        QVERIFY(lines.contains(QStringLiteral(
            "7.3. · Търговия на едро с дървен материал и строителни материали · КИД:")));
        // With n = 2, findText picks the third КИД: label, whose boxes hold 46.73 one character
        // per box. The request for 9 shows that no other boxes follow.
        const Item *kid = findText(page2, QStringLiteral("КИД:"), 2);
        QVERIFY(kid);
        QCOMPARE(charsAfter(page2, *kid, 9), QStringList({"4", "6", ".", "7", "3"}));
    }

    // The value 3 selects the third of the four size boxes, 50-249. The loop collects every ticked
    // one to prove that all the others stay clear.
    void sizeTicksOnlyItsBox()
    {
        const Sheet page2 =
            sheetsOf(paint(filled({{"II_PERSONAL_BROI", 3}})), QStringLiteral("Page2")).first();
        QStringList ticked;
        for (const char *size : {"1-9", "10-49", "50-249", "250 и над 250"}) {
            const Item *t = findText(page2, QString::fromUtf8(size));
            QVERIFY(t && boxBefore(page2, *t));
            if (boxBefore(page2, *t)->ticked)
                ticked.append(QString::fromUtf8(size));
        }
        QCOMPARE(ticked, QStringList{"50-249"});
    }

    void subdivisions_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("no");
        QTest::newRow("yes") << 1 << true << false;
        QTest::newRow("no") << 2 << false << true;
    }
    void subdivisions()
    {
        // Answer 1 must tick Да, list the subdivisions and leave Не clear; 2 does the opposite.
        QFETCH(int, answer);
        QFETCH(bool, yes);
        QFETCH(bool, no);
        const int code = filled({{"II_IS_PODRAZDELENIA", answer}});
        if (answer == 2) // the editor deletes the rows with the answer "Не"
            exec(QStringLiteral("delete from II_PODRAZDELENIEA where DEKLARACIA_CODE = ?"), {code});
        const Sheet page2 = sheetsOf(paint(code), QStringLiteral("Page2")).first();
        // findText takes the first Да and Не on Page2's first sheet, which this test treats as the
        // subdivisions question.
        const Item *da = findText(page2, QStringLiteral("Да"));
        const Item *ne = findText(page2, QStringLiteral("Не"));
        QVERIFY(da && ne);
        QCOMPARE(boxBefore(page2, *da)->ticked, yes);
        QCOMPARE(boxBefore(page2, *ne)->ticked, no);
        const QStringList lines = page2.lines();
        // The first subdivision's row prints only with the answer yes, because for no its rows are
        // gone.
        const bool listed = std::any_of(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("8.1. · Клон Пловдив · 25"));
        });
        QCOMPARE(listed, yes);
    }

    void countsAndSectionIII()
    {
        const QList<Sheet> sheets = sheetsOf(paint(filled()), QStringLiteral("Page2"));
        const QStringList lines = linesOf(sheets);
        // A caption too long for its line wraps; its counts stand on its first line.
        const auto counts = [&](const QString &caption) {
            for (const QString &line : lines)
                if (line.startsWith(caption))
                    return line.split(QStringLiteral(" · ")).mid(1);
            return QStringList();
        };
        QCOMPARE(counts(QStringLiteral("10.1. Работници и служители")),
                 QStringList({"100", "60", "40"}));
        QCOMPARE(counts(QStringLiteral("в т. ч. по срочно правоотношение")),
                 QStringList({"10", "6", "4"}));
        QCOMPARE(counts(QStringLiteral("в т.ч. лица над 55 г.")), QStringList());
        QCOMPARE(counts(QStringLiteral("10.2. Работници/служители")),
                 QStringList({"20", "15", "5"}));
        QVERIFY(lines.contains(QStringLiteral("- безплатна храна по чл. 285, ал. 2 от КТ · 11")));
        // Section III: the box of each item is the last on its line.
        const auto tickedAfter = [&](const QString &text) {
            for (const Sheet &s : sheets) {
                const Item *t = findText(s, text);
                if (!t)
                    continue;
                for (const Item &i : s.items)
                    if (i.kind == Kind::CheckBox && i.rect.left() > t->rect.right() &&
                        i.rect.top() < t->rect.bottom() && t->rect.top() < i.rect.bottom())
                        return int(i.ticked);
            }
            return -1;
        };
        QCOMPARE(tickedAfter(QStringLiteral("- комитет по условия на труд")), 1);
        QCOMPARE(tickedAfter(QStringLiteral("- група по условия на труд")), 0);
        QCOMPARE(tickedAfter(QStringLiteral("-  други мерки")), 1);
        // Section IV's heading must follow on Page2's sheets.
        QVERIFY(lines.contains(
            QStringLiteral("РАЗДЕЛ ІV. УСЛОВИЯ НА ТРУД, СВЪРЗАНИ С ОСЪЩЕСТВЯВАНАТА ДЕЙНОСТ:")));
    }

    void blankFormPrintsEmptyRowsAndNoData()
    {
        const QList<Sheet> sheets = paintBlank();
        // A blank form prints every appendix, since it has no flags to leave any out.
        QCOMPARE(pagesOf(sheets),
                 QStringList({"Page1", "Page2", "Pril1", "Pril2", "Pril3", "Pril4", "Pril5"}));
        const QStringList lines = linesOf(sheets);
        // Two manager rows print but no third, eight activity rows but no ninth, and five
        // subdivision rows but no sixth.
        for (int i = 1; i <= 2; ++i)
            QVERIFY(lines.contains(QStringLiteral("3.%1.").arg(i)));
        QVERIFY(!lines.contains(QStringLiteral("3.3.")));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(lines.contains(QStringLiteral("7.%1. · КИД:").arg(i)));
        QVERIFY(!lines.contains(QStringLiteral("7.9. · КИД:")));
        QVERIFY(lines.contains(QStringLiteral("8.5.")));
        QVERIFY(!lines.contains(QStringLiteral("8.6.")));
        // No filer, so the signature line's slashes stand empty.
        QVERIFY(lines.contains(QStringLiteral("дд мм гггг · // · (печат)")));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(linesOf(sheetsOf(sheets, QStringLiteral("Pril%1").arg(n))).value(0),
                     QStringLiteral("ПРИЛОЖЕНИЕ № %1").arg(n));
        // Five empty rows under each of the two agents' lists.
        QCOMPARE(casRows(sheets), 5 + 5);
        // Nothing on a blank form is a working copy, ticked or filled in.
        for (const Sheet &s : sheets) {
            QVERIFY(!s.hasWatermark());
            for (const Item &i : s.items) {
                QVERIFY(i.kind != Kind::CheckBox || !i.ticked);
                QVERIFY(i.kind != Kind::CharBox || i.text.isEmpty());
            }
        }
    }

    void nothingClippedOrOverlapping_data()
    {
        // Kind 1 paints the filled declaration as a working copy, so the watermark is present but
        // exempt from the checks.
        QTest::addColumn<int>("kind"); // 0 filled, 1 working copy, 2 blank, 3 long texts
        QTest::newRow("filled") << 0;
        QTest::newRow("working copy") << 1;
        QTest::newRow("blank") << 2;
        QTest::newRow("long texts") << 3;
    }
    void nothingClippedOrOverlapping()
    {
        QFETCH(int, kind);
        QList<Sheet> sheets;
        if (kind == 2) {
            sheets = paintBlank();
        } else if (kind == 3) {
            // Texts as long as their columns allow, one of them a single word.
            const QString longText =
                QStringLiteral("Много дълго наименование ").repeated(10).left(255);
            sheets = paint(filled({{"I_NAIMENOVANIE_UL", longText},
                                   {"II_NAIMENOVANIE", longText},
                                   {"I_EMAIL", QStringLiteral("a").repeated(50)},
                                   {"II_RAKOVODITEL_DLAJNOST", QStringLiteral("Д").repeated(50)}}));
        } else {
            sheets = paint(filled(), kind == 1);
        }
        // The printable area between the margins, grown by 1.5 mm on every side as a tolerance.
        const QRectF sheet(kMarginLeft - mm(1.5),
                           kMarginTop - mm(1.5),
                           kPageWidth - kMarginLeft - kMarginRight + mm(3),
                           kPageHeight - kMarginTop - kMarginBottom + mm(3));
        for (const Sheet &s : sheets) {
            QList<const Item *> solid;
            for (const Item &i : s.items) {
                // The watermark is skipped entirely: it may cross the margins and lie over any
                // item.
                if (i.kind == Kind::Watermark)
                    continue;
                QVERIFY2(
                    sheet.contains(i.rect),
                    qPrintable(QStringLiteral("%1 sheet %2: \"%3\" (%4 at %5, %6) outside the page")
                                   .arg(s.page)
                                   .arg(s.number)
                                   .arg(i.text)
                                   .arg(int(i.kind))
                                   .arg(i.rect.left() / mm(1))
                                   .arg(i.rect.top() / mm(1))));
                // Only texts and boxes are checked for overlap; rectangles and lines may cross
                // them.
                if (i.kind == Kind::Text || i.kind == Kind::CheckBox || i.kind == Kind::CharBox)
                    solid.append(&i);
            }
            for (int a = 0; a < solid.size(); ++a)
                for (int b = a + 1; b < solid.size(); ++b) {
                    // Boxes touch their neighbours; a small overlap of boxes is their shared edge.
                    const QRectF overlap = solid[a]->rect.intersected(solid[b]->rect);
                    // Two items clash only when their overlap is at least 0.3 mm in both
                    // directions. Adjacent boxes sharing a 0.2 mm edge therefore pass.
                    QVERIFY2(overlap.width() < mm(0.3) || overlap.height() < mm(0.3),
                             qPrintable(QStringLiteral("%1 sheet %2: \"%3\" overlaps \"%4\"")
                                            .arg(s.page)
                                            .arg(s.number)
                                            .arg(solid[a]->text, solid[b]->text)));
                }
        }
    }
};

// QTEST_MAIN runs initTestCase first, then each test slot in declaration order, with one run per
// row of its _data slot.
QTEST_MAIN(TestFormPainter)
#include "tst_formpainter.moc"
