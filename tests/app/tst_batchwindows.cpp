// The windows of a run over many documents, each on its own: the summary with its two
// files, the progress window and its Cancel, and the filing data of one document.
#include "appmain.h"

#include "batchcommands.h"
#include "batchprogress.h"
#include "batchruns.h"
#include "batchsummary.h"
#include "csv.h"
#include "datebox.h"
#include "filingdialog.h"
#include "rtfreader.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace kesp;
using app::BatchLine;
using app::BatchSummary;

namespace {

// Reads a whole file as bytes. A file that cannot be opened gives an empty array, so a missing
// output fails the comparisons that follow rather than raising an error here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two summary lines, the first done and the second not. The second name holds quotes, a comma and
// an ampersand, and its result spans two lines, so the CSV and RTF round trips must keep all of
// these intact.
const QList<BatchLine> kLines = {
    {QStringLiteral("175012341"),
     QStringLiteral("Строй Инвест ООД"),
     true,
     QStringLiteral("Създаден файл D175012341.XML")},
    {QStringLiteral("123456786"),
     QStringLiteral("ЕТ „Иванов, син\" & Ко"),
     false,
     QStringLiteral("Не отговаря на правилата за коректност (1 нарушени):\n - Полето е "
                    "задължително!")},
};

} // namespace

class TestBatchWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Records every box shown and hands back scripted answers and file paths. It is reinstalled
    // for each test so no record or answer leaks between tests.
    RecordingDialogs m_boxes;

private slots:
    void init()
    {
        // Reset before installing, so paths or answers left unused by the previous test are not
        // taken by this one.
        m_boxes = RecordingDialogs();
        setDialogs(&m_boxes);
    }
    // Unhooks the recorder after each test so no later code writes into it.
    void cleanup() { setDialogs(nullptr); }

    // The violated rules of a document: their count and the first texts.
    void violations_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("result");
        // One rule: the count and its single text both appear, with no closing remainder line.
        QTest::newRow("one rule") << 1 << QStringList{QStringLiteral("Полето е задължително!")}
                                  << QStringLiteral("Не отговаря на правилата за коректност (1 "
                                                    "нарушени):\n - Полето е задължително!");
        // Five rules but only three texts. Each text gets its own " - " line, and the rest, 5 - 3
        // = 2, is given as a closing count.
        QTest::newRow("more than shown")
            << 5 << QStringList{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")}
            << QStringLiteral("Не отговаря на правилата за коректност (5 нарушени):\n - А\n - "
                              "Б\n - В\n и още 2.");
    }
    void violations()
    {
        QFETCH(int, count);
        QFETCH(QStringList, first);
        QFETCH(QString, result);
        // The helper is static, so no window is built for this check.
        QCOMPARE(BatchSummary::violations(count, first), result);
    }

    // What a run made of a document, as its line of the summary says it.
    void lineOfResult_data()
    {
        using Outcome = xml::BatchResult::Outcome;
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("result");
        // Done with no file means a check-only run. The result is the fixed "all rules met" text,
        // not the given reason.
        QTest::newRow("checked") << int(Outcome::Done) << QString()
                                 << QStringLiteral("без нарушения") << true
                                 << QStringLiteral("Отговаря на всички правила за коректност.");
        // Done with a file: only the file name D1.XML is shown, without the folder /tmp/out.
        QTest::newRow("written") << int(Outcome::Done) << QStringLiteral("/tmp/out/D1.XML")
                                 << QString() << true << QStringLiteral("Създаден: D1.XML");
        // The same outcome with a .p7m file reads as signed rather than created, so the wording
        // depends on the file.
        QTest::newRow("signed") << int(Outcome::Done) << QStringLiteral("/tmp/out/D1.XML.p7m")
                                << QString() << true << QStringLiteral("Подписан: D1.XML.p7m");
        // PIN cancelled is not done. The reason is shown with a capital first letter and the file
        // name in brackets after it.
        QTest::newRow("PIN cancelled")
            << int(Outcome::PinCancelled) << QStringLiteral("/tmp/out/D1.XML")
            << QStringLiteral("не е подписан: въвеждането на ПИН беше отказано") << false
            << QStringLiteral("Не е подписан: въвеждането на ПИН беше отказано (D1.XML)");
        // Stopped with no file: the capitalised reason alone, with nothing appended.
        QTest::newRow("stopped") << int(Outcome::Stopped) << QString()
                                 << QStringLiteral("спряно тук: изпълнението беше прекъснато")
                                 << false
                                 << QStringLiteral("Спряно тук: изпълнението беше прекъснато");
    }
    void lineOfResult()
    {
        QFETCH(int, outcome);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(bool, done);
        QFETCH(QString, result);
        xml::BatchResult r;
        // The code 7 never reaches the line. The identifier shown comes from the second argument
        // of lineOf.
        r.code = 7;
        r.employer = QStringLiteral("Строй Инвест ООД");
        r.outcome = xml::BatchResult::Outcome(outcome);
        r.file = file;
        r.reason = reason;
        const BatchLine line = app::BatchCommands::lineOf(r, QStringLiteral("175012341"));
        // line.eik must equal the identifier passed in, whatever r.code holds.
        QCOMPARE(line.eik, QStringLiteral("175012341"));
        QCOMPARE(line.name, r.employer);
        QCOMPARE(line.done, done);
        QCOMPARE(line.result, result);
    }

    // Every document is listed with its result; what failed stands out in red.
    void summaryListsEveryDocument()
    {
        // The third argument is a note that the heading shows on its own line after the counts.
        BatchSummary w(QStringLiteral("Създаване на XML файлове"),
                       kLines,
                       QStringLiteral("Прекъснато преди документ 3 от 3."));
        QCOMPARE(w.grdResults->rowCount(), 2);
        QCOMPARE(w.grdResults->item(1, BatchSummary::ColName)->text(), kLines[1].name);
        QCOMPARE(w.grdResults->item(1, BatchSummary::ColResult)->text(), kLines[1].result);
        // Only compares the two colours, so the check holds whatever shade marks a failed line.
        QVERIFY(w.grdResults->item(1, BatchSummary::ColResult)->foreground().color() !=
                w.grdResults->item(0, BatchSummary::ColResult)->foreground().color());
        // The heading is the title, then done 1 of 2 documents, then 1 not done, then the note on
        // a new line.
        QCOMPARE(w.lblHeading->text(),
                 QStringLiteral("Създаване на XML файлове: 1 от 2 документа - готови, 1 - "
                                "не.\nПрекъснато преди документ 3 от 3."));
    }

    // The CSV file reads back field for field, quotes and commas included; the RTF file
    // holds the heading and every result.
    void summarySavedAsCsvAndRtf()
    {
        BatchSummary w(QStringLiteral("Проверка"), kLines);
        // The path is given without an extension. The save appends ".csv", as the read below
        // expects.
        const QString csvPath = m_dir.filePath(QStringLiteral("out"));
        // The recorder returns this path as the user's choice of file.
        m_boxes.paths << csvPath;
        w.btnSaveCsv->click();
        QCOMPARE(m_boxes.shown.last().icon, Dialogs::Icon::Information);
        const QByteArray csv = readAll(csvPath + QStringLiteral(".csv"));
        // The file starts with a UTF-8 byte order mark, which mid(3) skips before parsing.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(csv.mid(3)));
        // Three rows: one header and one per entry of kLines.
        QCOMPARE(rows.size(), 3);
        // Columns are the running number from 1, the identifier, the name, "не" for a failed line,
        // and the result with its line break kept.
        QCOMPARE(rows[2],
                 (QStringList{QStringLiteral("2"),
                              kLines[1].eik,
                              kLines[1].name,
                              QStringLiteral("не"),
                              kLines[1].result}));

        const QString rtfPath = m_dir.filePath(QStringLiteral("out.rtf"));
        m_boxes.paths << rtfPath;
        w.btnSaveRtf->click();
        // The success text ends with the path in native separators.
        QCOMPARE(m_boxes.shown.last().text,
                 QStringLiteral("Файлът беше успешно създаден:\n\r\n\r") +
                     QDir::toNativeSeparators(rtfPath));
        const RtfReader rtf(readAll(rtfPath));
        // The first paragraph, the heading, is centred.
        QCOMPARE(rtf.paragraphs().first().alignment, RtfAlignment::Center);
        const QString text = rtf.plainText();
        QVERIFY2(text.startsWith(QStringLiteral("Проверка: 1 от 2 документа")), qPrintable(text));
        // Each document is written as "N. identifier - name".
        QVERIFY(text.contains(QStringLiteral("2. 123456786 - ") + kLines[1].name));
        QVERIFY(text.contains(QStringLiteral(" - Полето е задължително!")));
    }

    // A folder that cannot be written: the error says so, nothing is claimed.
    void summarySaveFailureIsTold()
    {
        BatchSummary w(QStringLiteral("Проверка"), kLines);
        // The folders in this path do not exist, so creating the file fails.
        m_boxes.paths << m_dir.filePath(QStringLiteral("no/such/folder/out.csv"));
        w.btnSaveCsv->click();
        // Exactly one box appears: the error, with no success message after it.
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Error);
        QVERIFY(m_boxes.shown.first().text.startsWith(
            QStringLiteral("Възникна грешка - файлът не може да бъде създаден!")));
        // Cancelled choice: nothing at all.
        m_boxes.clear();
        // An empty path stands for a cancelled file choice, which shows no box at all.
        m_boxes.paths << QString();
        w.btnSaveRtf->click();
        QVERIFY(m_boxes.shown.isEmpty());
    }

    // "N от M" and the employer follow the steps; Cancel (the button, or Escape) stops the
    // next step, not the one under way.
    void progressCountsAndCancels()
    {
        // A run of three steps.
        app::BatchProgress p(QStringLiteral("Подписване"), 3);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        // step takes a zero-based index. Index 1 shows "2 от 3", while the bar shows 1, the count
        // of finished steps. step returns true while the run is not cancelled.
        QVERIFY(p.step(1, QStringLiteral("Строй Инвест ООД")));
        QCOMPARE(p.lblCount->text(), QStringLiteral("2 от 3"));
        QCOMPARE(p.lblEmployer->text(), QStringLiteral("Строй Инвест ООД"));
        QCOMPARE(p.pbProgress->value(), 1);
        // A click waiting in the queue is taken at the next step.
        QTimer::singleShot(0, p.btnCancel, &QPushButton::click);
        // The click handled inside step 2 makes that step return false.
        QVERIFY(!p.step(2, QStringLiteral("Друга фирма")));
        QVERIFY(p.cancelled());
        // Cancel is disabled once used, so it cannot be pressed twice.
        QVERIFY(!p.btnCancel->isEnabled());

        app::BatchProgress q(QStringLiteral("Подписване"), 3);
        q.show();
        // Escape cancels without closing: the window stays visible and the next step reports the
        // cancel.
        QTest::keyClick(&q, Qt::Key_Escape);
        QVERIFY(q.isVisible());
        // Even the first step, index 0, returns false once Escape came before it.
        QVERIFY(!q.step(0, QString()));
    }

    // The filing data: dates typed with dots, nothing ahead of today, no number without
    // its date; both empty means not filed.
    void filingDialogChecksItsFields_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("date and number")
            << QStringLiteral("12.03.2026") << QStringLiteral("ИТ-12/3") << true << QString();
        QTest::newRow("date alone")
            << QStringLiteral("12.03.2026") << QString() << true << QString();
        QTest::newRow("both empty: not filed") << QString() << QString() << true << QString();
        // 31 February does not exist, so the message quotes the typed text and shows the expected
        // form.
        QTest::newRow("not a date")
            << QStringLiteral("31.02.2026") << QStringLiteral("1") << false
            << QStringLiteral("\"31.02.2026\" не е дата. Въведете датата във вида "
                              "ден.месец.година, например 12.12.2026.");
        // Tomorrow is computed at run time, so this row is always ahead of today.
        QTest::newRow("ahead of today")
            << QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy"))
            << QStringLiteral("1") << false
            << QStringLiteral("Датата на подаване не може да бъде след днешната.");
        QTest::newRow("number without date")
            << QString() << QStringLiteral("1") << false
            << QStringLiteral("Въведете и датата, на която документът е подаден.");
    }
    void filingDialogChecksItsFields()
    {
        QFETCH(QString, date);
        QFETCH(QString, number);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        app::FilingDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Typed key by key into the date box's line edit, so the parsing of typed text is what is
        // tested.
        QTest::keyClicks(d.edtFiled->lineEdit(), date);
        d.edtNumber->setText(number);
        d.btnOK->click();
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        // A rejected entry keeps the dialog open with exactly one message. An accepted one closes
        // with none.
        QCOMPARE(d.isVisible(), !accepted);
        QCOMPARE(m_boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (accepted) {
            // In the both-empty row, fromString of an empty string gives a null date, so filed()
            // must return a null date for "not filed".
            QCOMPARE(d.filed(), QDate::fromString(date, QStringLiteral("dd.MM.yyyy")));
            QCOMPARE(d.number(), number);
        }
    }
};

KESP_APP_TEST_MAIN(TestBatchWindows)
#include "tst_batchwindows.moc"
