/*
 * Paints declarations with FormPainter onto a RecordingCanvas and checks the Section IV sheets,
 * selected as "Page2", as recorded items: texts, check boxes and rectangles. Each test inserts its
 * own declaration under a fresh code, overriding chosen columns, then reads the result as lines or
 * in reading order. The checks cover item order, ticks, counts, wrapped captions, the rest-break
 * table, margins and the blank form. One test also writes the PDF and reads it back with
 * pdftotext.
 */
#include "database.h"
#include "declarationform.h"
#include "filleddeclaration.h"
#include "formpainter.h"
#include "printcanvas.h"
#include "printoutput.h"
#include "printsheets.h"
#include "reportdata.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace kesp;
using namespace kesp::print;
using namespace kesp::test;

// Section IV of the printed declaration, read back from a recording of its painting.
class TestSectionIVForm : public QObject
{
    Q_OBJECT

    TestFiles m_files;
    std::unique_ptr<storage::TdmMain> m_dm;
    // The next declaration code; every filled() and the complete-section test take one, so no two
    // tests share a row.
    int m_next = 1;

    QSqlDatabase db() const { return m_dm->database(); }

    // Inserts the filled declaration under a fresh code with the given columns replaced, and
    // returns that code.
    int filled(const QVariantMap &overrides = {})
    {
        const int code = m_next++;
        insertFilledDeclaration(db(), code, overrides);
        return code;
    }

    static QList<Sheet> paint(const FormData &data)
    {
        RecordingCanvas canvas;
        FormPainter painter(declarationForm(), data);
        // A fixed print date makes the painted output the same on every day it runs.
        painter.setPrintDate(QDate(2011, 3, 15));
        painter.paint(canvas);
        // Only the sheets painted for "Page2" are kept, so lines and boxes from other sections
        // cannot match.
        return sheetsOf(canvas.sheets, QStringLiteral("Page2"));
    }
    QList<Sheet> paint(int code) const { return paint(ReportData::load(db(), code, {}, false)); }

    // Everything painted on the sheets as a person reads it: sheet by sheet, top to
    // bottom, left to right.
    static QList<Item> readingOrder(const QList<Sheet> &sheets)
    {
        // Items whose tops lie within 1 unit of each other count as one row and are ordered by
        // left edge; otherwise the higher item comes first. stable_sort keeps painting order for
        // items that compare equal.
        QList<Item> out;
        for (const Sheet &s : sheets) {
            QList<Item> items = s.items;
            std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
                if (qAbs(a.rect.top() - b.rect.top()) > 1)
                    return a.rect.top() < b.rect.top();
                return a.rect.left() < b.rect.left();
            });
            out += items;
        }
        return out;
    }

    // Exact text match on text items only; the first match wins, or -1 is returned.
    static qsizetype indexOfText(const QList<Item> &items, const QString &text)
    {
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).kind == Kind::Text && items.at(i).text == text)
                return i;
        return -1;
    }

    // The boxes of one item, from its number to the next item's, in reading order: true
    // for a ticked box.
    static QList<bool> boxesOf(const QList<Sheet> &sheets, const QString &item, const QString &next)
    {
        // Collects the tick states of the check boxes from item's label up to, but not including,
        // next's label. With "29." and "30.", for example, it returns the three boxes of item 29.
        // The result is empty when either label is missing or next comes before item.
        const QList<Item> items = readingOrder(sheets);
        const qsizetype from = indexOfText(items, item);
        const qsizetype to = indexOfText(items, next);
        QList<bool> out;
        if (from < 0 || to < from)
            return out;
        for (qsizetype i = from; i < to; ++i)
            if (items.at(i).kind == Kind::CheckBox)
                out.append(items.at(i).ticked);
        return out;
    }

private slots:
    void initTestCase() { m_dm = std::make_unique<storage::TdmMain>(m_files.delivered()); }

    void everyColumnOfTheSectionExists()
    {
        // Compares with an empty list, so any names the call returns show in the failure message.
        QCOMPARE(unknownColumns(declarationForm()), QStringList());
    }

    void itemsPrintInTheFormsOrder()
    {
        // Part V is filled in another order on screen; the form keeps 37 to 44.
        const QStringList lines = linesOf(paint(filled()));
        // Each number from 21 to 56 must appear as a line of its own or as the first cell of a
        // line, and later than the number before it.
        qsizetype last = -1;
        for (int n = 21; n <= 56; ++n) {
            const QString number = QStringLiteral("%1.").arg(n);
            const auto at = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
                // The expected lines in these tests join a line's cells with " · ", so "21. · …"
                // counts as item 21.
                return l == number || l.startsWith(number + QStringLiteral(" · "));
            });
            QVERIFY2(at != lines.end(), qPrintable(number));
            const qsizetype index = at - lines.begin();
            QVERIFY2(index > last, qPrintable(number));
            last = index;
        }
        // The signature block still closes the page, after item 56.
        QVERIFY(lines.indexOf(QStringLiteral("дд мм гггг · /Анна Атанасова Антонова/ · (печат)")) >
                last);
    }

    // Each row names a tick column and its count column. Unticked with a null count prints the
    // caption alone, while ticked with 0 still prints the 0.
    void tickedBoxPrintsWithItsCount_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QVariant>("ticked");
        QTest::addColumn<QVariant>("workers");
        QTest::addColumn<QString>("line");
        QTest::newRow("noise, ticked with 12")
            << "IV_1_SHUM"
            << "IV_1_SHUM_BROI"
            << "шум" << QVariant(1) << QVariant(12) << "шум · 12";
        QTest::newRow("dust, not ticked") << "IV_1_PRAH"
                                          << "IV_1_PRAH_BROI"
                                          << "прах" << QVariant(0) << QVariant() << "прах";
        QTest::newRow("night work, ticked with none")
            << "IV_1_NOSHTEN_TRUD"
            << "IV_1_NOSHTEN_TRUD_BROI"
            << "нощен труд" << QVariant(1) << QVariant(0) << "нощен труд · 0";
        QTest::newRow("eye protection") << "IV_2_OCHI"
                                        << "IV_2_OCHI_BROI"
                                        << "защита на очите или лицето" << QVariant(1)
                                        << QVariant(35) << "защита на очите или лицето · 35";
        QTest::newRow("active rest breaks")
            << "IV_7_AKTIVNA"
            << "IV_7_AKTIVNA_NUM"
            << "активни" << QVariant(1) << QVariant(8) << "активни · 8 · бр. работещи";
    }
    void tickedBoxPrintsWithItsCount()
    {
        QFETCH(QString, tick);
        QFETCH(QString, count);
        QFETCH(QString, caption);
        QFETCH(QVariant, ticked);
        QFETCH(QVariant, workers);
        QFETCH(QString, line);
        const QList<Sheet> sheets = paint(filled({{tick, ticked}, {count, workers}}));
        QVERIFY2(linesOf(sheets).contains(line), qPrintable(linesOf(sheets).join(u'\n')));
        const Item *text = nullptr;
        const Sheet *on = nullptr;
        // Finds the first sheet that carries the caption; the box just before it must be ticked
        // exactly when the row's tick value is 1.
        for (const Sheet &s : sheets)
            if ((text = findText(s, caption))) {
                on = &s;
                break;
            }
        QVERIFY(text);
        const Item *box = boxBefore(*on, *text);
        QVERIFY(box);
        QCOMPARE(box->ticked, ticked.toInt() == 1);
    }

    void workPlacesWithSpecialConditionsPrintTheirThreeCounts()
    {
        // A ticked workplace line prints its three counts in column order: 9, 7, 2.
        const QStringList lines = linesOf(paint(filled({{"IV_1_RABOTA_VODA", 1},
                                                        {"IV_1_RABOTA_VODA_O", 9},
                                                        {"IV_1_RABOTA_VODA_M", 7},
                                                        {"IV_1_RABOTA_VODA_J", 2}})));
        // Without the full stop the screen's caption carries.
        QVERIFY(lines.contains(QStringLiteral("работа на и под водата · 9 · 7 · 2")));
        QVERIFY(lines.contains(QStringLiteral("работа на открито")));
    }

    void answerTicksOneBoxOfItsItem_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QList<bool>>("boxes");
        // Answers 1, 2 and 3 tick the first, second and third box of their item, and a null answer
        // ticks none.
        const QList<bool> none3{false, false, false};
        QTest::newRow("25 yes") << "IV_2_LPS" << QVariant(1) << "25."
                                << "26." << QList<bool>{true, false};
        QTest::newRow("25 not answered") << "IV_2_LPS" << QVariant() << "25."
                                         << "26." << QList<bool>{false, false};
        QTest::newRow("29 yes") << "IV_3_OCENEN_RISK" << QVariant(1) << "29."
                                << "30." << QList<bool>{true, false, false};
        QTest::newRow("29 no") << "IV_3_OCENEN_RISK" << QVariant(2) << "29."
                               << "30." << QList<bool>{false, true, false};
        QTest::newRow("29 no manual handling") << "IV_3_OCENEN_RISK" << QVariant(3) << "29."
                                               << "30." << QList<bool>{false, false, true};
        QTest::newRow("29 not answered") << "IV_3_OCENEN_RISK" << QVariant() << "29."
                                         << "30." << none3;
        QTest::newRow("33 no such work places") << "IV_4_VIDEO_DISPLEI" << QVariant(3) << "33."
                                                << "34." << QList<bool>{false, false, true};
        QTest::newRow("37 noise not needed") << "IV_5_SHUM" << QVariant(3) << "37."
                                             << "38." << QList<bool>{false, false, true};
        // Item 44 is the last of its part, so the next label is Part VI's heading.
        QTest::newRow("44 exception yes") << "IV_5_IZKL_CHLEN10" << QVariant(1) << "44."
                                          << "ЧАСТ VІ. Вибрации" << QList<bool>{true, false};
        QTest::newRow("52 not for all") << "IV_7_MESTA_POCHIVKA" << QVariant(3) << "52."
                                        << "53." << QList<bool>{false, false, true};
        QTest::newRow("55 no") << "IV_8_IZPOLZVANE_ZNACI" << QVariant(2) << "55."
                               << "56." << QList<bool>{false, true};
    }
    void answerTicksOneBoxOfItsItem()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, answer);
        QFETCH(QString, item);
        QFETCH(QString, next);
        QFETCH(QList<bool>, boxes);
        QCOMPARE(boxesOf(paint(filled({{column, answer}})), item, next), boxes);
    }

    void thirdAnswerRunsOnUnderItsBox()
    {
        // The third answer's caption of item 29 does not fit under its box. It starts on the
        // item's line, continues at the end of the note's line, and its last word takes a line of
        // its own.
        const QStringList lines = linesOf(paint(filled()));
        QVERIFY(lines.contains(QStringLiteral("29. · Оценен е рискът при ръчна работа с тежести. "
                                              "· Да · Не · Не се")));
        const qsizetype at = lines.indexOf(QStringLiteral(
            "(Ако отговорът е “не се извършва ръчна работа с тежести” преминете към част ІV) · "
            "извършва"));
        QVERIFY2(at > 0, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.at(at + 1), QStringLiteral("РРТ"));
    }

    void restBreaksPrintOneLineEach()
    {
        // The filled declaration has 7.5 % for 10 workers and 15 % for 20.
        const QStringList lines = linesOf(paint(filled()));
        // The rest-break rows come from the filled declaration. Shares print with a decimal comma,
        // so 7.5 becomes "7,5".
        const qsizetype heading =
            lines.indexOf(QStringLiteral("53. · Общото време за регламентирани почивки достига:"));
        QVERIFY2(heading >= 0, qPrintable(lines.join(u'\n')));
        // The five lines after the heading are the note, the column titles, the two rows and Part
        // VIII's heading, so no empty rows are added for a filled declaration.
        QCOMPARE(
            lines.mid(heading + 1, 5),
            QStringList({"(При необходимост се добавят допълнителни редове)",
                         "% от работното време · бр. работещи",
                         "7,5 · 10",
                         "15 · 20",
                         "ЧАСТ VІІІ. Знаци и сигнали за безопасност и/или здраве при работа"}));
    }

    void textsOfMeasuresAndReasonsPrint()
    {
        // Each text column prints on the line of the item it belongs to, or under it.
        const QStringList lines = linesOf(paint(filled({
            {"IV_5_DRUGO", 1},
            {"IV_5_DRUGO_TEXT", "данни от измервания"},
            {"IV_6_IZKL_CHLEN9", 1},
            {"IV_6_IZKL_CHLEN9_TEKST", "кратка експозиция"},
            {"IV_3_PREDPRIETI_MERKI_TECH", 1},
            {"IV_3_TEHN_SREDSTVA", "колички и подемници"},
        })));
        QVERIFY(lines.contains(QStringLiteral("друго · данни от измервания")));
        // lastIndexOf picks the last "Причини" block, which belongs to part VI's exception, so the
        // next line is its reason text.
        const qsizetype reasons =
            lines.lastIndexOf(QStringLiteral("Причини: · (пояснете основанието при отговор „да”)"));
        QVERIFY(reasons > 0);
        QCOMPARE(lines.at(reasons + 1), QStringLiteral("кратка експозиция"));
        QVERIFY2(lines.contains(QStringLiteral(
                     "консултации с работещите и/или техните представители · колички и подемници")),
                 qPrintable(lines.join(u'\n')));
    }

    void completeSectionStaysInsideThePage()
    {
        // A declaration with every part of the section answered, long texts included.
        const int code = m_next++;
        const QVariantMap partsVtoVIII = {
            {"IV_5_SHUM", 1},
            {"IV_5_DNEVNO_NIVO", true},
            {"IV_5_DRUGO", true},
            {"IV_5_DRUGO_TEXT", "измервания на акредитирана лаборатория от 2010 г."},
            {"IV_5_POSTOIANEN_SHUM", true},
            {"IV_5_SHUM_I_VIBRACII", true},
            {"IV_5_BROU_NAD_80", 8},
            {"IV_5_BROU_NAD_85", 6},
            {"IV_5_BROU_NAD_87", 0},
            {"IV_5_TEHN_SREDSTVA", true},
            {"IV_5_LPS", true},
            {"IV_5_DRUGI", true},
            {"IV_5_DRUGI_TEKST", "ротация на работещите между шумни и тихи участъци на обекта"},
            {"IV_5_OSIGURENO_ZDR_NABL", 8},
            {"IV_5_IZKL_CHLEN10", 2},
            {"IV_6_VIBRACII", 1},
            {"IV_6_OBSHT_BROI", 2},
            {"IV_6_BROI_RAKA_RAMO", 2},
            {"IV_6_BROI_CIALO_TIALO", 0},
            {"IV_6_OBORUDVANE", true},
            {"IV_6_OGRAN_PRODALJ", true},
            {"IV_6_OSIGURENO_ZDR_NABL", 2},
            {"IV_6_IZKL_CHLEN9", 1},
            {"IV_6_IZKL_CHLEN9_TEKST",
             "експозицията е рядко над граничните стойности и "
             "средната за 40 часа остава под тях"},
            {"IV_7_POCHIVKA", 1},
            {"IV_7_AKTIVNA", true},
            {"IV_7_AKTIVNA_NUM", 8},
            {"IV_7_PASIVNA", true},
            {"IV_7_PASIVNA_NUM", 4},
            {"IV_7_MESTA_POCHIVKA", 3},
            {"IV_8_SIGNALI", 1},
            {"IV_8_IZPOLZVANE_ZNACI", 1},
            {"IV_8_VAZPRIEMANE", true},
            {"IV_8_AVARIINO_ZAHRANVANE", true},
            {"IV_8_DRUGI", true},
            {"IV_8_DRUGI_TEKST", "обучение за значението на знаците при постъпване на работа"},
        };
        // One row of the IV_POCHIVKI table: its key, its share in percent and the number of
        // workers.
        const auto rest = [&](int key, double share, int workers) {
            return QVariantMap{
                {"POCHIVKA_CODE", key}, {"PROCENT", share}, {"BROI_RABOTESHTI", workers}};
        };
        writeSatisfyingDeclaration(
            db(),
            code,
            partsVtoVIII,
            {{"IV_POCHIVKI", QVariantList{rest(9001, 12.5, 8), rest(9002, 6.25, 4)}}});

        // Nothing painted leaves the page's margins or runs into the footer.
        const QList<Sheet> sheets = paint(code);
        // The answered section must spread over more than one sheet for the page checks to cover a
        // break.
        QVERIFY(sheets.size() > 1);
        // Left, right and top may stray 1.5 mm past the margins, the bottom only 0.5 mm. The
        // watermark is skipped because it spans the sheet.
        const qreal slack = mm(0.5);
        for (const Sheet &s : sheets)
            for (const Item &i : s.items) {
                if (i.kind == Kind::Watermark)
                    continue;
                const QString where = QStringLiteral("sheet %1: %2").arg(s.number).arg(i.text);
                QVERIFY2(i.rect.left() >= kMarginLeft - mm(1.5) &&
                             i.rect.right() <= kPageWidth - kMarginRight + mm(1.5),
                         qPrintable(where));
                QVERIFY2(i.rect.top() >= kMarginTop - mm(1.5) &&
                             i.rect.bottom() <= kPageHeight - kMarginBottom + slack,
                         qPrintable(where));
            }
        const QStringList lines = linesOf(sheets);
        QVERIFY(lines.contains(QStringLiteral("12,5 · 8")));
        QVERIFY(lines.contains(QStringLiteral("6,25 · 4")));
        // The counts above 80, 85 and 87 print on one line, the zero included.
        QVERIFY(lines.contains(QStringLiteral("8 · бр. · 6 · бр. · 0 · бр.")));

        // The PDF reads back the same; KESP_SHOTS=folder keeps it for a person to look at.
        TdmReport report(db());
        const QString pdf = m_files.path(QStringLiteral("section-iv.pdf"));
        writePdf(pdf, report.declarationJob(code, {}, false));
        const QString shots = qEnvironmentVariable("KESP_SHOTS");
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        if (!shots.isEmpty()) {
            QFile::remove(shots + QStringLiteral("/section-iv.pdf"));
            QFile::copy(pdf, shots + QStringLiteral("/section-iv.pdf"));
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
        const QString all = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(all.contains(QStringLiteral("ЧАСТ VІІІ. Знаци и сигнали за безопасност")));
        QVERIFY(all.contains(QStringLiteral("12,5")));
        // This text is not among the overrides above, so it comes from the declaration's other
        // data.
        QVERIFY(all.contains(QStringLiteral("лебедка за материали")));
    }

    void blankFormPrintsThreeEmptyRestBreakRows()
    {
        // A blank form gets the number of empty table rows the form declares.
        const QList<Sheet> sheets = paint(BlankData(declarationForm().blankRows));
        const QList<Item> items = readingOrder(sheets);
        const qsizetype heading = indexOfText(items, QStringLiteral("53."));
        const qsizetype next = indexOfText(
            items,
            QStringLiteral("ЧАСТ VІІІ. Знаци и сигнали за безопасност и/или здраве при работа"));
        QVERIFY(heading > 0 && next > heading);
        // The note under the heading, then a ruled table: its two titles and two empty cells
        // per row.
        int cells = 0;
        QStringList texts;
        for (qsizetype i = heading; i < next; ++i) {
            if (items.at(i).kind == Kind::Rect)
                ++cells;
            else if (items.at(i).kind == Kind::Text)
                texts.append(items.at(i).text);
        }
        // Two title cells plus three empty rows of two cells each, 2 + 3 × 2 = 8 rectangles
        // between item 53 and Part VIII.
        QCOMPARE(cells, 2 + 3 * 2);
        QCOMPARE(texts.mid(texts.size() - 3),
                 QStringList({"(При необходимост се добавят допълнителни редове)",
                              "% от работното време",
                              "бр. работещи"}));
        // Nothing is ticked anywhere on the page.
        for (const Item &i : items)
            QVERIFY(!i.ticked);
    }
};

QTEST_MAIN(TestSectionIVForm)
#include "tst_sectionivform.moc"
