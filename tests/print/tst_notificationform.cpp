/*
 * Tests the printed notification by inserting DEKLARACIA rows into a test database, building form
 * data from them, painting that data onto a RecordingCanvas and checking the recorded sheet's
 * texts, boxes, rules and positions. A blank form is painted from empty BlankData and compared
 * with a filled one. Two checks write real PDF files and read them back with the external
 * pdftotext and pdffonts tools. All tests share one database opened in initTestCase, and
 * notification() takes its code from m_next, so the rows inserted in one run get distinct
 * DEKLARACIA_CODE values.
 */
#include "database.h"
#include "filleddeclaration.h"
#include "formpainter.h"
#include "notificationform.h"
#include "printcanvas.h"
#include "printoutput.h"
#include "printsheets.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace kesp;
using namespace kesp::print;
using namespace kesp::test;

// The printed notification, filled and blank: read back from a recording of its painting
// and, as another program reads it, from the PDF file.
class TestNotificationForm : public QObject
{
    Q_OBJECT

    TestFiles m_files;
    // Opened in initTestCase over the delivered test files; db() and every helper that reads rows
    // go through it, so nothing here works before initTestCase has run.
    std::unique_ptr<storage::TdmMain> m_dm;
    // Names of the place the inserted rows point to, read once and spliced into expected lines
    // such as "гр. · " plus the province.
    PlaceNames m_place;
    // Next DEKLARACIA_CODE to hand out: the first notification() call inserts code 1, the second
    // code 2, and so on.
    int m_next = 1;

    QSqlDatabase db() const { return m_dm->database(); }

    // A notification of a legal entity, correct in every field; `overrides` replaces
    // columns.
    int notification(const QVariantMap &overrides = {})
    {
        const int code = m_next++;
        QVariantMap values = {
            {"DEKLARACIA_CODE", code},
            {"DOCUMENT_TYPE", 2},
            {"GODINA", 2010},
            {"DEKLARACIA_DATA", "2011-02-07 09:08:07"},
            {"UVED_IZH_NOMER", "17 / 07.02.2011"},
            {"I_NAIMENOVANIE_UL", "Примерна Търговска Къща ООД"},
            {"I_IMENA_FL", QVariant()},
            {"I_EIK", "123456789"},
            {"I_JILISHTEN_KOMPLEKS", "Лозенец"},
            {"I_ULICA", "Черни връх"},
            {"I_ULICA_NOMER", "32"},
            {"I_BLOK_NO", QVariant()},
            {"I_POSHTENSKI_KOD", 1000},
            {"I_TELEFON", "02 999 8877"},
            {"I_EMAIL", "info@example.bg"},
            {"UVED_PREDSTAVLIAVASHT", "Петър Петров Петров"},
        };
        // insert on an existing key replaces the default, so {"I_IMENA_FL", person} swaps the null
        // natural-person name for the given value.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            values.insert(it.key(), it.value());
        // One "?" per column. QVariantMap keeps its keys sorted, and keys() and values() walk that
        // same order, so the column list and the bound values line up.
        QStringList marks(values.size(), QStringLiteral("?"));
        storage::exec(db(),
                      QStringLiteral("insert into DEKLARACIA (%1) values (%2)")
                          .arg(values.keys().join(u','), marks.join(u',')),
                      values.values());
        // The place of the filled declaration, by its codes.
        storage::exec(db(),
                      QStringLiteral("update DEKLARACIA set (I_OBLAST_CODE, I_OBSHTINA_CODE, "
                                     "I_GRAD_CODE) = (select OBLAST_CODE, OBSHTINA_CODE, GRAD_CODE "
                                     "from GRADOVE order by GRAD_CODE limit 1) where "
                                     "DEKLARACIA_CODE = ?"),
                      {code});
        return code;
    }

    // Paints with a fixed print date so the footer is predictable. Any sheet count other than one
    // aborts the whole run through qFatal, because every check here reads a single sheet.
    static Sheet paint(const FormData &data, bool working = false)
    {
        RecordingCanvas canvas;
        FormPainter painter(notificationForm(), data);
        painter.setWatermark(working);
        painter.setPrintDate(QDate(2011, 3, 15));
        const int sheets = painter.paint(canvas);
        // Checks both the count paint() returns and the sheets the canvas actually recorded.
        if (sheets != 1 || canvas.sheets.size() != 1)
            qFatal("the notification printed on %d sheets", sheets);
        return canvas.sheets.first();
    }
    // Loads the row by code through notificationData and passes the working flag both to the data
    // and to the painter's watermark.
    Sheet paint(int code, bool working = false) const
    {
        return paint(notificationData(db(), code, working), working);
    }

    // Runs pdftotext with -layout and writes to standard output ("-"). It waits up to 60 s; a
    // timeout or a non-zero exit aborts the run.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("pdftotext failed");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Writes the job as a PDF under the test files, hands the path to keepForLooking and returns
    // it for reading back.
    QString writeShot(const QString &name, const PrintJob &job)
    {
        const QString path = m_files.path(name);
        writePdf(path, job);
        test::keepForLooking(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_place = filledPlaceNames(db());
        // A non-empty province shows the place lookup found a town; the expected lines below are
        // built from it.
        QVERIFY(!m_place.province.isEmpty());
    }

    // Cases for the obliged person's line: an entity name wins; without one, or with only spaces,
    // the natural person's name prints.
    void obligedPersonsNameFollowsFrom_data()
    {
        QTest::addColumn<QVariant>("entity");
        QTest::addColumn<QVariant>("person");
        QTest::addColumn<QString>("line");
        QTest::newRow("legal entity")
            << QVariant("Примерна Търговска Къща ООД") << QVariant("Иван Иванов Иванов")
            << "От · Примерна Търговска Къща ООД";
        QTest::newRow("natural person")
            << QVariant() << QVariant("Иван Иванов Иванов") << "От · Иван Иванов Иванов";
        QTest::newRow("entity's name blank")
            << QVariant("   ") << QVariant("Иван Иванов Иванов") << "От · Иван Иванов Иванов";
    }
    void obligedPersonsNameFollowsFrom()
    {
        QFETCH(QVariant, entity);
        QFETCH(QVariant, person);
        QFETCH(QString, line);
        // Both name columns are overridden; the rest of the row keeps its defaults.
        const QStringList lines =
            paint(notification({{"I_NAIMENOVANIE_UL", entity}, {"I_IMENA_FL", person}})).lines();
        const qsizetype at = lines.indexOf(line);
        // at > 0 requires the line to exist and not be the sheet's first; on failure the whole
        // sheet is printed.
        QVERIFY2(at > 0, qPrintable(lines.join(u'\n')));
        // The caption must sit on the line right under the name.
        QCOMPARE(lines.at(at + 1), QStringLiteral("(име/наименование на задълженото лице)"));
    }

    void filledFormReadsAsTheLetter()
    {
        const QStringList lines = paint(notification()).lines();
        const QString province = m_place.province;
        const QStringList expected = {
            "Приложение № 2",
            "към чл. 4, ал.2",
            "Изх. № · 17 / 07.02.2011",
            "ДО",
            "Директорa",
            "на дирекция „Инспекция по труда”",
            "гр. · " + province,
            "Уведомление",
            "за неподаване на годишна декларация на основание чл. 15, ал. 3",
            "от Закона за здравословни и безопасни условия на труд",
            "От · Примерна Търговска Къща ООД",
            "(име/наименование на задълженото лице)",
            "Седалище и адрес на управление: · ЕИК",
            "гр. (с) · " + m_place.town + " · общ. · " + m_place.municipality + " · обл. · " +
                province,
            "ж.к. · Лозенец · ул. · Черни връх · № · 32",
            "бл. · вх. · ет. · ап.",
            "Пощенски код · Тел/Факс · 02 999 8877 · Е–mail · info@example.bg",
        };
        // Only the top of the sheet is compared line by line in order; the lines below are checked
        // just for presence.
        QCOMPARE(lines.mid(0, expected.size()), expected);
        // The representative's label runs over three lines, his name on its first.
        QVERIFY(lines.contains(QStringLiteral("Управляващ и представляващ · Петър Петров Петров")));
        QVERIFY(lines.contains(QStringLiteral("(трите имена на представителя/пълномощника)")));
        QVERIFY(lines.contains(QStringLiteral("УВАЖАЕМИ Г-Н/Г-ЖО ДИРЕКТОР,")));
        QVERIFY(lines.contains(QStringLiteral("УПРАВЛЯВАЩ / ПРЕДСТАВЛЯВАЩ:")));
        // The footer carries the fixed print date from paint() and the maker's name.
        QCOMPARE(lines.last(),
                 QStringLiteral("Отпечатано на 15.03.2011 от програмен продукт · КЕСП+ · , "
                                "разработен от %1.")
                     .arg(makerName()));
        // The year stands in its gap in the first sentence; the notification's own date
        // and a page number print nowhere.
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("С настоящото Ви уведомявам, че за · 2010 · год. "
                                               "НЯМА ПРОМЯНА"));
        }));
        // "17 / 07.02.2011" contains "07.02.2011" but not "07.02.2011 г.", so the outgoing number
        // passes while a printed date line would not.
        for (const QString &l : lines) {
            QVERIFY2(!l.contains(QStringLiteral("07.02.2011 г.")), qPrintable(l));
            QVERIFY2(!l.contains(QStringLiteral("стр.")), qPrintable(l));
        }
    }

    void identifierAndPostalCodeFillTheirBoxes()
    {
        const Sheet sheet = paint(notification());
        const Item *eik = findText(sheet, QStringLiteral("ЕИК"));
        QVERIFY(eik);
        // The nine-digit EIK fills the first 9 of its 13 boxes and leaves the other 4 empty.
        // Postal code 1000 fills exactly its four boxes.
        QCOMPARE(charsAfter(sheet, *eik, 20),
                 QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "", "", ""}));
        const Item *postal = findText(sheet, QStringLiteral("Пощенски код"));
        QVERIFY(postal);
        QCOMPARE(charsAfter(sheet, *postal, 20), QStringList({"1", "0", "0", "0"}));
    }

    void statementIsJustified()
    {
        const Sheet sheet = paint(notification());
        // The statement's lines, top to bottom: every one but the last of a paragraph
        // reaches the right margin; the first of each is indented.
        QList<Item> texts;
        // Keeps only text lying between the bottom of the salutation and the top of the signature
        // heading, that is, the statement body.
        for (const Item &i : sheet.items)
            if (i.kind == Kind::Text &&
                i.rect.top() > findText(sheet, "УВАЖАЕМИ Г-Н/Г-ЖО ДИРЕКТОР,")->rect.bottom() &&
                i.rect.top() < findText(sheet, "УПРАВЛЯВАЩ / ПРЕДСТАВЛЯВАЩ:")->rect.top())
                texts.append(i);
        // stable_sort keeps pieces with equal tops in their recorded order, so the words joined
        // for each row read in order.
        std::stable_sort(texts.begin(), texts.end(), [](const Item &a, const Item &b) {
            return a.rect.top() < b.rect.top();
        });
        // Gather the pieces of each printed line.
        QList<QRectF> rows;
        QStringList words;
        for (const Item &i : texts) {
            // Pieces whose tops differ by less than 1 unit belong to the same printed line; their
            // rects are united and their texts joined with a space.
            if (!rows.isEmpty() && qAbs(rows.last().top() - i.rect.top()) < 1) {
                rows.last() = rows.last().united(i.rect);
                words.last() += u' ' + i.text;
            } else {
                rows.append(i.rect);
                words.append(i.text);
            }
        }
        QVERIFY(rows.size() >= 6);
        const qreal right = kPageWidth - kMarginRight;
        const qreal left = kMarginLeft;
        int paragraphs = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const bool last =
                r + 1 == rows.size() || rows.at(r + 1).top() - rows.at(r).bottom() > mm(3);
            const bool first = r == 0 || rows.at(r).top() - rows.at(r - 1).bottom() > mm(3);
            if (first) {
                ++paragraphs;
                // A paragraph's first row must start more than 2 mm right of the left margin;
                // every other row starts within 0.5 mm of it.
                QVERIFY2(rows.at(r).left() > left + mm(2), qPrintable(words.at(r)));
            } else {
                QVERIFY2(qAbs(rows.at(r).left() - left) < mm(0.5), qPrintable(words.at(r)));
            }
            // A paragraph's last row stops at least 5 mm short of the right margin; every other
            // row ends within 0.5 mm of it, which is what justification means here.
            if (last)
                QVERIFY2(rows.at(r).right() < right - mm(5), qPrintable(words.at(r)));
            else
                QVERIFY2(qAbs(rows.at(r).right() - right) < mm(0.5), qPrintable(words.at(r)));
        }
        // The 3 mm gap test must find exactly two paragraphs.
        QCOMPARE(paragraphs, 2);
    }

    void watermarkOnlyOnAWorkingCopy_data()
    {
        QTest::addColumn<bool>("working");
        QTest::newRow("print") << false;
        QTest::newRow("working copy") << true;
    }
    void watermarkOnlyOnAWorkingCopy()
    {
        QFETCH(bool, working);
        const int code = notification();
        const ReportData data = notificationData(db(), code, working);
        // The working flag reaches the report as the variable RabotenVariant, "1" or "0".
        QCOMPARE(data.variable(QStringLiteral("RabotenVariant")),
                 working ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(paint(data, working).hasWatermark(), working);
        const PrintJob job = notificationJob(data, working);
        QCOMPARE(job.watermark, working);
        // The title is built from the default row's EIK, 123456789, plus a suffix only for a
        // working copy.
        QCOMPARE(job.title,
                 working ? QStringLiteral("Уведомление 123456789 - Работен вариант")
                         : QStringLiteral("Уведомление 123456789"));
    }

    void blankFormHasEveryTextAndNoData()
    {
        // Empty data, so every field prints with no value.
        const BlankData none({});
        const Sheet blank = paint(none);
        const Sheet filled = paint(notification());
        QVERIFY(!blank.hasWatermark());
        // Each of the form's own texts prints; no value does.
        QStringList blankTexts, filledTexts;
        for (const Item &i : blank.items)
            if (i.kind == Kind::Text)
                blankTexts.append(i.text);
        for (const Item &i : filled.items)
            if (i.kind == Kind::Text)
                filledTexts.append(i.text);
        // Values from the default row and the place lookup: each prints on the filled sheet and on
        // no blank one.
        for (const QString &value : {QStringLiteral("17 / 07.02.2011"),
                                     QStringLiteral("Примерна Търговска Къща ООД"),
                                     QStringLiteral("2010"),
                                     QStringLiteral("Петър Петров Петров"),
                                     m_place.province}) {
            QVERIFY2(filledTexts.contains(value), qPrintable(value));
            QVERIFY2(!blankTexts.contains(value), qPrintable(value));
        }
        QVERIFY(blankTexts.contains(QStringLiteral("УВАЖАЕМИ Г-Н/Г-ЖО ДИРЕКТОР,")));
        QVERIFY(blankTexts.contains(QStringLiteral("Седалище и адрес на управление:")));
        // The same boxes and rules, all empty.
        int boxes = 0, lines = 0, filledLines = 0;
        for (const Item &i : blank.items) {
            if (i.kind == Kind::CharBox) {
                ++boxes;
                QVERIFY(i.text.isEmpty());
            }
            lines += i.kind == Kind::Line;
        }
        for (const Item &i : filled.items)
            filledLines += i.kind == Kind::Line;
        // 13 boxes for the EIK plus 4 for the postal code, matching the counts checked in
        // identifierAndPostalCodeFillTheirBoxes.
        QCOMPARE(boxes, 13 + 4);
        // The blank sheet draws the same number of rules as the filled one.
        QCOMPARE(lines, filledLines);
        const QStringList blankLines = blank.lines();
        // With no year, the first sentence reads "за · год." with nothing in the gap.
        QVERIFY(std::any_of(blankLines.begin(), blankLines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("С настоящото Ви уведомявам, че за · год. НЯМА"));
        }));
    }

    void pdfReadsBackAsTheForm()
    {
        // A missing pdftotext fails the test instead of skipping it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed");
        const ReportData data = notificationData(db(), notification(), false);
        const QString filledPdf =
            writeShot(QStringLiteral("notification.pdf"), notificationJob(data, false));
        const QString filled = pdfText(filledPdf);
        // The footer alone is in the sans-serif face.
        QProcess fonts;
        // pdffonts lists the fonts used in the file; both Liberation faces must appear.
        fonts.start(QStringLiteral("pdffonts"), {filledPdf});
        QVERIFY(fonts.waitForFinished(60000) && fonts.exitCode() == 0);
        const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(used.contains(QStringLiteral("LiberationSans")), qPrintable(used));
        QVERIFY2(used.contains(QStringLiteral("LiberationSerif")), qPrintable(used));
        const QString blank =
            pdfText(writeShot(QStringLiteral("notification-blank.pdf"), blankNotificationJob()));
        for (const QString &text : {filled, blank}) {
            QVERIFY(text.contains(QStringLiteral("Приложение № 2")));
            QVERIFY(text.contains(QStringLiteral("Уведомление")));
            QVERIFY(text.contains(QStringLiteral("/подпис и печат/")));
            // pdftotext ends each page with a form feed, so one '\f' means one page.
            QCOMPARE(text.count(QLatin1Char('\f')), 1); // one page
        }
        QVERIFY(filled.contains(QStringLiteral("Примерна Търговска Къща ООД")));
        QVERIFY(filled.contains(QStringLiteral("Петър Петров Петров")));
        QVERIFY(!blank.contains(QStringLiteral("Примерна Търговска Къща ООД")));
        QVERIFY(!blank.contains(QStringLiteral("2010")));
    }

    // No row was inserted with code 999, as the row count confirms. The form still paints, and its
    // labels print with no values, so "Изх. №" stands alone on its line.
    void missingNotificationPrintsBlankFields()
    {
        const ReportData data = notificationData(db(), 999, false);
        QCOMPARE(data.rowCount(sources::Uvedomlenie), 0);
        const QStringList lines = paint(data).lines();
        QVERIFY(lines.contains(QStringLiteral("Изх. №")));
    }
};

QTEST_MAIN(TestNotificationForm)
#include "tst_notificationform.moc"
