/*
 * Exercises the TfmGreshki report window through Qt Test, filling it with a heading and a list of
 * violated rules and then checking the editor's text and formats, the saved RTF, printing and
 * closing. A RecordingDialogs member replaces the message dialogs, so tests read what the window
 * would have shown and answer its folder questions through the recorder's paths list. init and
 * cleanup run around every test function and data row, building a fresh form and temporary folder
 * each time, so no test sees another's file or state. The anonymous-namespace strings are the
 * exact messages the window is expected to produce.
 */
#include "dialogs.h"
#include "fmgreshki.h"
#include "printingparts.h"
#include "rtfreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

using namespace kesp;
using namespace kesp::declaration;

namespace {
// kVid is passed as the last argument of every fill and also ends kHead1, so the first heading
// line depends on it.
const QString kVid = QStringLiteral("попълнената декларация");
// First heading line as the window builds it; the second line, with name and number, is assembled
// per test.
const QString kHead1 =
    QStringLiteral("Списък на правилата за коректност, на които ") + kVid + QStringLiteral(" за");
const QString kHead3 = QStringLiteral("не отговаря:");
// In the success message kSaved is followed by "\n\r\n\r" and the native path, as
// savesTheReportAsRtf checks.
const QString kSaved = QStringLiteral("Файлът беше успешно създаден:");
const QString kNotSaved = QStringLiteral("Възникна грешка - файлът не може да бъде създаден!");
// kWillPrint is shown before any print attempt, whatever the outcome.
const QString kWillPrint =
    QStringLiteral("Документът ще бъде отпечатан на принтера по подразбиране.");
const QString kPrinted = QStringLiteral("Документът беше отпечатан успешно.");
const QString kNotPrinted = QStringLiteral("Възникна грешка - документът не беше отпечатан!");

// Two sample rules; the tests join them with "\n\r\n\r", which the editor shows as one empty line
// between them.
const QString kRule1 = QStringLiteral("Раздел І, т. 1 - Попълва се точно едно от полетата за име.");
const QString kRule2 = QStringLiteral("Раздел IV, т. 26 - Полето \"Брой\" е задължително.");
} // namespace

// Each private slot is one test; the ones ending in _data supply rows that the slot of the same
// name reads with QFETCH or QTEST.
class TestGreshki : public QObject
{
    Q_OBJECT

    RecordingDialogs m_dialogs;
    // Recreated per test so every save lands in an empty folder, which the entryList checks rely
    // on.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TfmGreshki> m_form;

    TfmGreshki &form() { return *m_form; }
    QString dir() const { return m_tmp->path(); }
    // Looks the button up by object name; returns nullptr when no child has that name.
    QPushButton *button(const char *name)
    {
        return form().findChild<QPushButton *>(QLatin1String(name));
    }

    // Walks the editor's blocks in order; each block is one line of toPlainText, so indexes here
    // match the line numbers used in the data tables.
    QList<QTextBlock> blocks()
    {
        QList<QTextBlock> out;
        for (QTextBlock b = form().edt1()->document()->begin(); b.isValid(); b = b.next())
            out.append(b);
        return out;
    }

private slots:
    // The recorder is reset and installed before the form exists, so anything the form shows goes
    // to it.
    void init()
    {
        m_dialogs = RecordingDialogs();
        setDialogs(&m_dialogs);
        m_form = std::make_unique<TfmGreshki>();
        m_tmp = std::make_unique<QTemporaryDir>();
    }
    // Destroys the form first, then the folder with its files, and unhooks the recorder last so
    // nothing later reaches this member.
    void cleanup()
    {
        m_form.reset();
        m_tmp.reset();
        setDialogs(nullptr);
    }

    void windowAndButtons()
    {
        QCOMPARE(form().windowTitle(), QStringLiteral("КЕСП+"));
        QCOMPARE(button("btnPrint")->text(), QStringLiteral("&Отпечатай..."));
        QCOMPARE(button("btnSave")->text(), QStringLiteral("&Запиши във файл..."));
        QCOMPARE(button("btnExit")->text(), QStringLiteral("&Изход"));
        QVERIFY(form().edt1()->isReadOnly());
        // The global accessor must point at the form built in init.
        QCOMPARE(fmGreshki(), m_form.get());
    }

    void showsHeadingThenList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listLines");
        // Input joined by "\n\r\n\r" yields three list lines: rule, empty line, rule.
        QTest::newRow("one violation") << " - " + kRule1 << QStringList{" - " + kRule1};
        QTest::newRow("two violations") << " - " + kRule1 + "\n\r\n\r - " + kRule2
                                        << QStringList{" - " + kRule1, "", " - " + kRule2};
    }
    void showsHeadingThenList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, listLines);

        // Arguments are the list text, the number, the name and kVid.
        form().fill(text, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);

        // Expected lines: three heading lines (name in quotes), one empty line, then the list.
        const QStringList lines =
            QStringList{kHead1,
                        "\"Мебели ООД\"" + QStringLiteral(" с ЕИК / ЕГН ") + "121212120",
                        kHead3,
                        QString()} +
            listLines;
        // toPlainText joins blocks with '\n', while heading() joins its three lines with "\n\r",
        // the same separator the list input uses.
        QCOMPARE(form().edt1()->toPlainText(), lines.join(QLatin1Char('\n')));
        QCOMPARE(
            TfmGreshki::heading(QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid),
            QStringList(lines.mid(0, 3)).join(QStringLiteral("\n\r")));

        const QList<QTextBlock> bs = blocks();
        QCOMPARE(bs.size(), lines.size());
        for (int i = 0; i < bs.size(); ++i) {
            // The first three blocks are the heading: centred, bold, 12 pt; every later block is
            // left, normal weight, 10 pt. An empty block has no fragments, so the inner loop
            // checks nothing for it.
            const bool head = i < 3;
            // The mask drops vertical alignment bits so only the horizontal one is compared.
            QCOMPARE(bs[i].blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                     head ? Qt::AlignHCenter : Qt::AlignLeft);
            for (auto it = bs[i].begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                QCOMPARE(f.fontWeight() >= QFont::Bold, head);
                QCOMPARE(f.fontPointSize(), head ? 12.0 : 10.0);
            }
        }
        // The caret waits at the start, nothing selected.
        QCOMPARE(form().edt1()->textCursor().position(), 0);
        QVERIFY(!form().edt1()->textCursor().hasSelection());
    }

    // The editor's report: the same text, heading and RTF; each rule's lines know the rule.
    void linesOfTheEditorsReportKnowTheirRules()
    {
        // This rule carries its own "\n\r", so it spans two blocks.
        const QString twoLines = QStringLiteral("Приложение №2, т. 9 - първи ред\n\rвтори ред");
        // Each Violation pairs a rule number with its text.
        const QList<TfmGreshki::Violation> violations = {{1, kRule1}, {137, twoLines}};
        // The text fill gets is what fillLeading is expected to show for these violations: each
        // prefixed with " - " and separated by a blank line.
        const QString text = " - " + kRule1 + "\n\r\n\r - " + twoLines;

        form().fill(text, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        const QString plainText = form().edt1()->toPlainText();
        const QByteArray plainRtf = form().toRtf();
        // Block 4 is the first rule line; after a plain fill it maps to rule 0.
        QCOMPARE(form().ruleAt(blocks().at(4).position()), 0);

        // fillLeading must give the same plain text and RTF as fill, so the rule numbers are not
        // part of the visible text.
        form().fillLeading(
            violations, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        QCOMPARE(form().edt1()->toPlainText(), plainText);
        QCOMPARE(form().toRtf(), plainRtf);
        QCOMPARE(form().edt1()->textCursor().position(), 0);

        // Heading (3 lines), empty line, rule 1, empty line, rule 137 over two lines.
        const QList<int> expected = {0, 0, 0, 0, 1, 0, 137, 137};
        const QList<QTextBlock> bs = blocks();
        QCOMPARE(bs.size(), expected.size());
        for (int i = 0; i < bs.size(); ++i) {
            QCOMPARE(form().ruleAt(bs[i].position()), expected[i]);
            // position + length - 1 is the block's last position, so both ends of every block map
            // to the same rule.
            QCOMPARE(form().ruleAt(bs[i].position() + bs[i].length() - 1), expected[i]);
        }

        // A plain show after it leads nowhere again.
        form().fill(text, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        QCOMPARE(form().ruleAt(blocks().at(4).position()), 0);
    }

    // Double click or Enter on a rule's line closes the editor's report with that rule; the
    // report of the register keeps its lines plain and stays open.
    void activatingALine_data()
    {
        QTest::addColumn<bool>("leading");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("rule");
        QTest::newRow("editor, Enter on a rule") << true << true << 6 << 2;
        QTest::newRow("editor, double click on a rule") << true << false << 4 << 1;
        QTest::newRow("editor, Enter on the heading") << true << true << 1 << 0;
        QTest::newRow("editor, double click on an empty line") << true << false << 5 << 0;
        QTest::newRow("register, Enter on a rule") << false << true << 6 << 0;
        QTest::newRow("register, double click on a rule") << false << false << 4 << 0;
    }
    void activatingALine()
    {
        QFETCH(bool, leading);
        QFETCH(bool, byKeyboard);
        QFETCH(int, line);
        QFETCH(int, rule);

        const QList<TfmGreshki::Violation> violations = {{1, kRule1}, {2, kRule2}};
        if (leading)
            form().fillLeading(violations, QStringLiteral("1"), QStringLiteral("Лице"), kVid);
        else
            form().fill(" - " + kRule1 + "\n\r\n\r - " + kRule2,
                        QStringLiteral("1"),
                        QStringLiteral("Лице"),
                        kVid);
        // Shown and exposed so key and mouse events reach a laid-out viewport.
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        QTextEdit *edt = form().edt1();
        const QTextBlock block = blocks().at(line);
        if (byKeyboard) {
            edt->setFocus();
            // Down from the start walks the lines, as a person would.
            for (int i = 0; i < line; ++i)
                QTest::keyClick(edt, Qt::Key_Down);
            // With leading content, the caret must have reached the target block before Return is
            // pressed.
            if (leading)
                QCOMPARE(edt->document()->findBlock(edt->textCursor().position()).blockNumber(),
                         line);
            QTest::keyClick(edt, Qt::Key_Return);
        } else {
            // Aims the double click just left of the caret rectangle at the block's end, a point
            // within that line.
            QTextCursor at(block);
            at.movePosition(QTextCursor::EndOfBlock);
            const QRect r = edt->cursorRect(at);
            QTest::mouseDClick(edt->viewport(), Qt::LeftButton, {}, r.center() - QPoint(4, 0));
        }
        // The form hides only when a rule was activated; with 0 it stays open and reports 0.
        QCOMPARE(form().isVisible(), rule == 0);
        QCOMPARE(form().activatedRule(), rule);
        // result is only meaningful after the dialog closed, so it is checked only for a non-zero
        // rule.
        if (rule)
            QCOMPARE(form().result(), int(QDialog::Accepted));
    }

    void everyShowReplacesTheContent()
    {
        form().fill(" - " + kRule1, QStringLiteral("111"), QStringLiteral("Първо"), kVid);
        form().fill(" - " + kRule2, QStringLiteral("222"), QStringLiteral("Второ"), kVid);
        QVERIFY(!form().edt1()->toPlainText().contains(kRule1));
        QVERIFY(form().edt1()->toPlainText().contains(QStringLiteral("\"Второ\"")));
        // EIKstr keeps the number from the latest fill.
        QCOMPARE(form().EIKstr(), QStringLiteral("222"));
    }

    void personName_data()
    {
        QTest::addColumn<QString>("legalEntity");
        QTest::addColumn<QString>("naturalPerson");
        QTest::addColumn<QString>("shown");
        // The legal-entity name wins unless it is empty or only blanks, as the third row shows
        // with "   ".
        QTest::newRow("legal entity") << "Мебели ООД"
                                      << ""
                                      << "Мебели ООД";
        QTest::newRow("natural person") << ""
                                        << "Иван Петров"
                                        << "Иван Петров";
        QTest::newRow("blank legal entity") << "   "
                                            << "Иван Петров"
                                            << "Иван Петров";
    }
    void personName()
    {
        QFETCH(QString, legalEntity);
        QFETCH(QString, naturalPerson);
        // QTEST fetches the "shown" column and compares it with the call's result.
        QTEST(TfmGreshki::personName(legalEntity, naturalPerson), "shown");
    }

    void savesTheReportAsRtf()
    {
        form().fill(" - " + kRule1 + "\n\r\n\r - " + kRule2,
                    QStringLiteral("121212120"),
                    QStringLiteral("Мебели ООД"),
                    kVid);
        // One queued folder answer per save.
        m_dialogs.paths = {dir()};
        button("btnSave")->click();

        // The file name is "Greshki-", the number and ".rtf".
        const QString path = QDir(dir()).filePath(QStringLiteral("Greshki-121212120.rtf"));
        QCOMPARE(m_dialogs.texts(),
                 QStringList{kSaved + "\n\r\n\r" + QDir::toNativeSeparators(path)});
        QCOMPARE(m_dialogs.shown.at(0).icon, Dialogs::Icon::Information);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const RtfReader rtf(file.readAll());
        const QList<RtfParagraph> ps = rtf.paragraphs();
        // Seven paragraphs: three heading, empty, rule 1, empty, rule 2, matching the editor's
        // blocks.
        QCOMPARE(ps.size(), 7);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ps[i].alignment, RtfAlignment::Center);
            // Each heading paragraph is a single bold run.
            QVERIFY(ps[i].runs.size() == 1 && ps[i].runs[0].bold);
            QCOMPARE(ps[i].runs[0].pointSize, 12.0);
        }
        QCOMPARE(ps[0].text(), kHead1);
        QCOMPARE(ps[2].text(), kHead3);
        QCOMPARE(ps[3].text(), QString());
        QCOMPARE(ps[4].text(), " - " + kRule1);
        QCOMPARE(ps[4].alignment, RtfAlignment::Left);
        QVERIFY(!ps[4].runs[0].bold);
        QCOMPARE(ps[4].runs[0].pointSize, 10.0);
        QCOMPARE(ps[6].text(), " - " + kRule2);
    }

    // Another program reads the saved report: unrtf's HTML output carries every Cyrillic
    // letter as a character reference. (Its plain-text output cuts them to 8 bits in the
    // Debian release, so the HTML is what shows the file's text.)
    void anotherProgramReadsTheSavedReport()
    {
        // findExecutable searches the PATH; a missing unrtf fails the test rather than skipping
        // it.
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        QVERIFY2(!unrtf.isEmpty(), "unrtf is installed by the project's scripts");
        form().fill(" - " + kRule1 + "\n\r\n\r - " + kRule2,
                    QStringLiteral("121212120"),
                    QStringLiteral("Мебели ООД"),
                    kVid);
        m_dialogs.paths = {dir()};
        button("btnSave")->click();
        const QString path = QDir(dir()).filePath(QStringLiteral("Greshki-121212120.rtf"));

        QProcess p;
        p.start(unrtf, {QStringLiteral("--html"), path});
        // Gives unrtf up to 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QString html = QString::fromUtf8(p.readAllStandardOutput());
        // Each pass replaces the first numeric reference with one QChar and searches again from
        // the start until none remains; one QChar holds any Cyrillic letter.
        static const QRegularExpression ref(QStringLiteral("&#(\\d+);"));
        for (auto m = ref.match(html); m.hasMatch(); m = ref.match(html))
            html.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
        // kRule2 contains quotes, which the HTML carries as &quot;.
        html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        // Markup may split a line; compare the text alone.
        const QString text = QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
        for (const QString &expected :
             {kHead1, QStringLiteral("Мебели ООД"), kHead3, " - " + kRule1, " - " + kRule2})
            QVERIFY2(text.contains(expected.simplified()), qPrintable(expected));
    }

    void savingAgainOverwrites()
    {
        const QString path = QDir(dir()).filePath(QStringLiteral("Greshki-999.rtf"));
        form().fill(" - " + kRule1, QStringLiteral("999"), QStringLiteral("Първо"), kVid);
        // Two folder answers, one per click.
        m_dialogs.paths = {dir(), dir()};
        button("btnSave")->click();
        form().fill(" - " + kRule2, QStringLiteral("999"), QStringLiteral("Второ"), kVid);
        button("btnSave")->click();

        QCOMPARE(m_dialogs.shown.size(), 2);
        QCOMPARE(m_dialogs.shown.at(1).icon, Dialogs::Icon::Information);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = RtfReader(file.readAll()).plainText();
        QVERIFY(text.contains(kRule2));
        QVERIFY(!text.contains(kRule1));
        // Only one file exists, so the second save replaced the first rather than adding another.
        QCOMPARE(QDir(dir()).entryList(QDir::Files), QStringList{"Greshki-999.rtf"});
    }

    void cancellingTheFolderSavesNothing()
    {
        form().fill(" - " + kRule1, QStringLiteral("999"), QStringLiteral("Първо"), kVid);
        // An empty path is the cancel answer: no message and no file follow.
        m_dialogs.paths = {QString()};
        button("btnSave")->click();
        QVERIFY(m_dialogs.shown.isEmpty());
        QVERIFY(QDir(dir()).entryList(QDir::Files).isEmpty());
    }

    // Letters, digits and blanks must work; each reserved character, and a line feed, must make
    // the save fail.
    void unusableFileNameFails_data()
    {
        QTest::addColumn<QString>("eik");
        QTest::addColumn<bool>("usable");
        QTest::newRow("company number") << "121212120" << true;
        QTest::newRow("letters and blanks") << "БГ 12 ab" << true;
        QTest::newRow("slash") << "1212/12120" << false;
        QTest::newRow("backslash") << "..\\121212120" << false;
        QTest::newRow("colon") << "C:121" << false;
        QTest::newRow("star") << "12*" << false;
        QTest::newRow("question mark") << "12?" << false;
        QTest::newRow("quote") << "\"12\"" << false;
        QTest::newRow("angle brackets") << "<12>" << false;
        QTest::newRow("bar") << "1|2" << false;
        QTest::newRow("line feed") << "12\n" << false;
    }
    void unusableFileNameFails()
    {
        QFETCH(QString, eik);
        QFETCH(bool, usable);

        form().fill(" - " + kRule1, eik, QStringLiteral("Мебели ООД"), kVid);
        m_dialogs.paths = {dir()};
        button("btnSave")->click();

        QCOMPARE(m_dialogs.shown.size(), 1);
        if (usable) {
            QCOMPARE(m_dialogs.shown.at(0).icon, Dialogs::Icon::Information);
            // filePath builds the same path the save used.
            QVERIFY(QFile::exists(TfmGreshki::filePath(dir(), eik)));
        } else {
            QCOMPARE(m_dialogs.shown.at(0).icon, Dialogs::Icon::Error);
            QCOMPARE(m_dialogs.shown.at(0).text, kNotSaved);
            // A failed save leaves no file, hidden file or subfolder, so a slash in the number
            // creates no folder.
            QVERIFY(QDir(dir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            QVERIFY(QDir(dir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        }
    }

    void unwritableFolderFails()
    {
        form().fill(
            " - " + kRule1, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        // A folder inside the temporary one that was never created.
        m_dialogs.paths = {QDir(dir()).filePath(QStringLiteral("missing"))};
        button("btnSave")->click();
        // The report's words first, then the file and why.
        QCOMPARE(m_dialogs.shown.size(), 1);
        const QString text = m_dialogs.shown.at(0).text;
        // The message starts with kNotSaved and "\n\r", then names the file and the reason.
        QVERIFY2(text.startsWith(kNotSaved + "\n\r"), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Greshki-121212120.rtf")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Папката не съществува")), qPrintable(text));
        QCOMPARE(m_dialogs.shown.at(0).icon, Dialogs::Icon::Error);
    }

    void printing_data()
    {
        // outcome picks what the replacement print step does.
        QTest::addColumn<int>("outcome"); // 0 prints, 1 refuses, 2 throws
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("lastIcon");
        QTest::newRow("printed") << 0 << kPrinted << int(Dialogs::Icon::Information);
        QTest::newRow("printer refuses") << 1 << kNotPrinted << int(Dialogs::Icon::Error);
        QTest::newRow("printer fails") << 2 << kNotPrinted << int(Dialogs::Icon::Error);
    }
    void printing()
    {
        QFETCH(int, outcome);

        form().fill(
            " - " + kRule1, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        QString printedText;
        QString job;
        // The replacement step receives the document and job title and reports success as a bool;
        // a thrown exception must also end in kNotPrinted rather than escape the click.
        form().setPrintStep([&](const QTextDocument &doc, const QString &title) {
            printedText = doc.toPlainText();
            job = title;
            if (outcome == 2)
                throw std::runtime_error("printer gone");
            return outcome == 0;
        });
        button("btnPrint")->click();

        // Exactly two messages: the announcement, then the outcome.
        QCOMPARE(m_dialogs.shown.size(), 2);
        QCOMPARE(m_dialogs.shown.at(0).text, kWillPrint);
        QCOMPARE(m_dialogs.shown.at(0).icon, Dialogs::Icon::Information);
        QTEST(m_dialogs.shown.at(1).text, "last");
        QTEST(int(m_dialogs.shown.at(1).icon), "lastIcon");
        QCOMPARE(job, QStringLiteral("Greshki"));
        // The printed document carries the editor's text.
        QCOMPARE(printedText, form().edt1()->toPlainText());
        // The window and its content stay.
        QVERIFY(form().edt1()->toPlainText().endsWith(" - " + kRule1));
    }

    // On the default printer as the window does it, without the printing library: the
    // user is told the library is missing and that nothing was printed.
    void printingWithoutItsLibrary()
    {
        form().fill(
            " - " + kRule1, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        // Points the printing library at a name that isn't there, so loading fails during the
        // click.
        setPrintingLibrary(QStringLiteral("kesp-printing-missing.so"));
        form().setPrintStep(&TfmGreshki::printOnDefaultPrinter);
        button("btnPrint")->click();
        // Restored before any comparison, since a failed QCOMPARE returns from the test and would
        // leave the bad name for later tests.
        setPrintingLibrary(QStringLiteral("kesp-printing.so"));
        // Three messages: the announcement, the library message naming the file, then kNotPrinted.
        QCOMPARE(m_dialogs.texts(),
                 (QStringList{kWillPrint,
                              QStringLiteral("Модулът за печат kesp-printing-missing.so липсва или "
                                             "не може да бъде зареден. Инсталирайте програмата "
                                             "отново."),
                              kNotPrinted}));
        QVERIFY(form().edt1()->toPlainText().endsWith(" - " + kRule1));
    }

    void exitAndEscapeClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Изход") << false;
        QTest::newRow("Esc") << true;
    }
    void exitAndEscapeClose()
    {
        QFETCH(bool, escape);
        form().fill(
            " - " + kRule1, QStringLiteral("121212120"), QStringLiteral("Мебели ООД"), kVid);
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        // Both the button and Escape must emit rejected exactly once, hide the form and show no
        // message.
        QSignalSpy rejected(&form(), &QDialog::rejected);
        if (escape)
            QTest::keyClick(form().edt1(), Qt::Key_Escape);
        else
            button("btnExit")->click();
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!form().isVisible());
        QVERIFY(m_dialogs.shown.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestGreshki)
#include "tst_greshki.moc"
