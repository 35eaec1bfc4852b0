// The register's XML commands as a user drives them: the button and the menu item.
#include "appmain.h"

#include "database.h"
#include "dialogs.h"
#include "documentregister.h"
#include "filingstate.h"
#include "filleddocument.h"
#include "fmdeklaracii.h"
#include "satisfyingdeclaration.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"
#include "xmlcommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace kesp;

namespace {

// Records the name the save dialog proposes as well.
class Boxes : public RecordingDialogs
{
public:
    // Each path handed to saveFileName, in call order; the tests read index 0 for the first export
    // and index 1 for the next.
    QStringList proposed;
    // Records the proposed path, then defers to RecordingDialogs, so the base class still supplies
    // the answer queued in `paths` and records the call as it would otherwise.
    QString saveFileName(const QString &title, const QString &path, const QString &filter) override
    {
        proposed << path;
        return RecordingDialogs::saveFileName(title, path, filter);
    }
};

// Returns an empty array when the file cannot be opened, so a file that was never written fails
// the later startsWith checks instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The exact first message shown for document 7. The company name holds typographic quotes, an
// ampersand and angle brackets, and the comparison is verbatim, so the name must appear as stored,
// with no escaping.
const QString kDeclarationInfo = QStringLiteral(
    "Ще бъде създаден файл в електронен формат за попълнената декларация на \"ЕТ „Иванов & син“ "
    "<ООД>\" с ЕИК/ЕГН 123456789.\n\r\n\rЗа да може бъде създаден файлът, е необходимо "
    "попълнената информация в декларацията да отговаря на всички заложени правила за "
    "коректност на данните.");

} // namespace

// Each test function gets a fresh database, data modules, window and dialog recorder from init,
// and cleanup tears them down in the reverse order.
class tst_XmlCommands : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Held by unique_ptr so that cleanup can destroy the window before the modules it was built
    // over.
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<rules::TdmValidacii> m_rules;
    std::unique_ptr<xml::TdmIE> m_ie;
    std::unique_ptr<app::TfmDeklaracii> m_window;
    Boxes m_boxes;
    // Four strings per showViolations call: the violation text, the EIK/EGN, the name and the kind
    // of document. A size of 4 therefore means exactly one call.
    QStringList m_violations;

    QSqlDatabase db() { return m_dm->database(); }
    app::DocumentRegister &reg() { return m_window->documentRegister(); }

    // Shows the window, waits until it is exposed, loads the register grid and selects the row
    // with `code`. It then requires the XML button to be enabled, because every export test clicks
    // it next.
    void showWith(int code)
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        reg().openGridData();
        QVERIFY(reg().selectCode(code));
        QVERIFY(m_window->btnGeneraetXML->isEnabled());
    }

private slots:
    // Assigning a new Boxes drops the answers, paths and texts queued by the previous test or data
    // row. setDialogs runs before the window is built so that every dialog goes to the recorder.
    void init()
    {
        m_boxes = Boxes();
        setDialogs(&m_boxes);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_rules = std::make_unique<rules::TdmValidacii>();
        m_ie = std::make_unique<xml::TdmIE>();
        m_window = std::make_unique<app::TfmDeklaracii>();
        m_violations.clear();
        // xmlCommands() keeps state across tests. Clearing the remembered folder makes each test's
        // first export propose the bare file name.
        app::xmlCommands().lastFolder.clear();
        // Replaces the violation display with a recorder, so a refused export can be checked
        // without a window appearing.
        app::xmlCommands().showViolations = [this](const QString &text,
                                                   const QString &eik,
                                                   const QString &lice,
                                                   const QString &vid) {
            m_violations << text << eik << lice << vid;
        };
    }
    // showViolations is cleared first because the lambda captures `this`. The objects are then
    // released in the reverse order of init, and the dialogs are unset last.
    void cleanup()
    {
        app::xmlCommands().showViolations = nullptr;
        m_window.reset();
        m_ie.reset();
        m_rules.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // Document 7 breaks the correctness rules. Only the announcement and the refusal are shown,
    // the save dialog is never opened, and the filing stage stays Working.
    void declarationBreakingRulesIsNotWritten()
    {
        test::insertFullDeclaration(db(), 7);
        showWith(7);
        // A path is queued anyway, so the check that never.xml is absent would catch a save dialog
        // that was opened and written to.
        m_boxes.paths << m_files.path(QStringLiteral("never.xml"));
        m_window->btnGeneraetXML->click();

        QCOMPARE(m_boxes.texts(),
                 (QStringList{kDeclarationInfo,
                              QStringLiteral("Не може да бъде генериран XML файл, тъй като някои "
                                             "от въведените в нея данни не отговарят на "
                                             "правилата за коректност!")}));
        QVERIFY(m_boxes.proposed.isEmpty());
        QVERIFY(!QFile::exists(m_files.path(QStringLiteral("never.xml"))));
        QCOMPARE(storage::filingState(db(), 7).stage, storage::FilingStage::Working);
        QCOMPARE(m_violations.size(), 4);
        // The violation text is a list of lines that each start with " - ". Only the first prefix
        // is checked here, since the rules it breaks are not listed.
        QVERIFY(m_violations[0].startsWith(QStringLiteral(" - ")));
        QCOMPARE(m_violations.mid(1),
                 (QStringList{QStringLiteral("123456789"),
                              QStringLiteral("ЕТ „Иванов & син“ <ООД>"),
                              QStringLiteral("попълнената декларация")}));
    }

    // Document 5 satisfies every rule. Two messages appear: the announcement and the success note,
    // whose wording for in-person filing is checked at both ends.
    void declarationMeetingEveryRuleIsWritten()
    {
        test::writeSatisfyingDeclaration(db(), 5);
        showWith(5);
        const QString chosen = m_files.path(QStringLiteral("D.xml"));
        m_boxes.paths << chosen;
        m_window->btnGeneraetXML->click();

        const QStringList texts = m_boxes.texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts[0].startsWith(QStringLiteral(
            "Ще бъде създаден файл в електронен формат за попълнената декларация на \"")));
        QVERIFY(texts[1].startsWith(
            QStringLiteral("XML файлът беше създаден успешно!\n\r\n\rАко желаете да подадете "
                           "декларацията на място е необходимо да запишете XML файла")));
        QVERIFY(texts[1].endsWith(QStringLiteral(
            "\n\rили\n\r- от менюто \"Инструменти\" - \"Подписване с УЕП\" в настоящия софтуер.")));
        QVERIFY(m_violations.isEmpty());
        // The EIK is read back from the stored record because the proposed name is built from it:
        // "D" + EIK + ".XML".
        const QString eik =
            storage::scalar(db(), QStringLiteral("select I_EIK from DEKLARACIA")).toString();
        // The first export proposes the bare name, which the dialog opens in the documents
        // folder (or the one chosen before), never the home folder; the next one the folder
        // chosen now.
        QCOMPARE(m_boxes.proposed.value(0), QStringLiteral("D%1.XML").arg(eik));
        const QByteArray bytes = readAll(chosen);
        // The file starts with a UTF-8 byte order mark, then the XML declaration, ROOT and the
        // first declaration's code. Its end below is CRLF-terminated.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT>"
                                 "<DEKLARACIA><DEKLARACIA_CODE>5</DEKLARACIA_CODE>"));
        QVERIFY(bytes.endsWith("</DEKLARACIA></ROOT>\r\n"));
        // One document's export is recorded as a batch export is: the file and its bytes.
        const storage::FilingState state = storage::filingState(db(), 5);
        // A written export moves the document to the Xml stage and stores the absolute path and
        // the SHA-256 of the exact bytes on disk.
        QCOMPARE(state.stage, storage::FilingStage::Xml);
        QCOMPARE(state.xmlPath, QFileInfo(chosen).absoluteFilePath());
        QCOMPARE(state.xmlFileSha256, storage::sha256Hex(bytes));
        // The second click is answered with an empty path. Only the name it proposes is checked,
        // and it now sits in the folder chosen by the first export.
        m_boxes.paths << QString();
        m_window->btnGeneraetXML->click();
        QCOMPARE(
            m_boxes.proposed.value(1),
            QDir(QFileInfo(chosen).absolutePath()).filePath(QStringLiteral("D%1.XML").arg(eik)));
    }

    // Per the question text, the notification may be filed only for 2010. Any other year asks for
    // confirmation first, and declining writes nothing.
    void notificationIsWritten_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("written");
        QTest::newRow("filing year: no question") << 2010 << true << true;
        QTest::newRow("another year, confirmed") << 2011 << true << true;
        QTest::newRow("another year, declined") << 2011 << false << false;
    }
    void notificationIsWritten()
    {
        QFETCH(int, year);
        QFETCH(bool, confirm);
        QFETCH(bool, written);
        test::insertNotification(db(), 12);
        showWith(12);
        // The register still lists 2010: the command reads the stored document again.
        storage::exec(db(), QStringLiteral("update DEKLARACIA set GODINA = ?"), {year});
        // The answer is queued even for 2010, where no question is asked and the answer is left
        // unused.
        m_boxes.answers << (confirm ? Dialogs::Yes : Dialogs::No);
        const QString chosen = m_files.path(QStringLiteral("уведомление"));
        m_boxes.paths << chosen;
        m_window->btnGeneraetXML->click();

        const QStringList texts = m_boxes.texts();
        // Walks the recorded texts in order. The confirmation question occupies the first slot
        // only when the year is not 2010.
        int next = 0;
        if (year != 2010) {
            QCOMPARE(texts.value(next++),
                     QStringLiteral("Моля да потвърдите, че желаете да създадете XML файл за "
                                    "текущо маркираното в таблицата уведомление - то е за "
                                    "2011-та година и не може да бъде подавано към ИА \"Главна "
                                    "инспекция по труда\"!"));
        }
        // A declined confirmation ends the command: no further messages appear and the save dialog
        // never opens.
        if (!written) {
            QCOMPARE(texts.size(), next);
            QVERIFY(m_boxes.proposed.isEmpty());
            return;
        }
        QVERIFY(texts.value(next++).startsWith(
            QStringLiteral("Ще бъде създаден файл в електронен формат за попълненoтo уведомление "
                           "на \"„Строй Инвест“ ООД\" с ЕИК/ЕГН 123456786.\n\r\n\r")));
        QVERIFY(texts.value(next++).startsWith(
            QStringLiteral("XML файлът беше създаден успешно!\n\r\n\rАко желаете да подадете "
                           "уведомлението на място")));
        QCOMPARE(texts.size(), next);
        // Notifications are proposed as "U" + EIK + ".XML", where declarations use "D".
        QCOMPARE(m_boxes.proposed.value(0), QStringLiteral("U123456786.XML"));
        // A name typed without an extension gets ".xml".
        QByteArray bytes = readAll(chosen + QStringLiteral(".xml"));
        // The file carries the year written by the update, not the year the grid showed.
        QVERIFY(bytes.contains("<GODINA>" + QByteArray::number(year) + "</GODINA>"));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT>"));
    }

    // Clearing the phone makes the notification fail its own checks. The refusal message is the
    // same as for declarations, and the violation names the required field.
    void notificationFailingItsChecksIsNotWritten()
    {
        test::insertNotification(db(), 12);
        storage::exec(db(), QStringLiteral("update DEKLARACIA set I_TELEFON = null"));
        showWith(12);
        m_boxes.paths << m_files.path(QStringLiteral("never.xml"));
        m_window->btnGeneraetXML->click();
        const QStringList texts = m_boxes.texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[1],
                 QStringLiteral("Не може да бъде генериран XML файл, тъй като някои от "
                                "въведените в нея данни не отговарят на правилата за коректност!"));
        QVERIFY(m_boxes.proposed.isEmpty());
        QCOMPARE(m_violations.size(), 4);
        QCOMPARE(m_violations[0], QStringLiteral(" - Полето \"Тел. / Факс\" е задължително!"));
        QCOMPARE(m_violations.mid(1),
                 (QStringList{QStringLiteral("123456786"),
                              QStringLiteral("„Строй Инвест“ ООД"),
                              QStringLiteral("попълненото уведомление")}));
    }

    // Importing the golden declaration shows no message, adds a second register row and selects
    // it; its code, 13, follows the existing 12.
    void importFromTheMenuListsTheNewDocument()
    {
        test::insertNotification(db(), 12);
        showWith(12);
        QVERIFY(m_window->miImportXML->isEnabled());
        m_boxes.paths << QStringLiteral(KESP_XML_GOLDEN "/declaration_full.xml");
        m_window->miImportXML->trigger();
        QVERIFY(m_boxes.texts().isEmpty());
        QCOMPARE(reg().gridData().rowCount(), 2);
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 13);
    }

    // An import with a non-integer GODINA shows one message: the format's message followed by the
    // element, its caption, the line and the bad value. Neither the grid nor the table gains a
    // row.
    void failedImportSaysSoAndChangesNothing()
    {
        test::insertNotification(db(), 12);
        showWith(12);
        const QString bad = m_files.path(QStringLiteral("bad.xml"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<ROOT><DEKLARACIA><GODINA>x</GODINA></DEKLARACIA></ROOT>");
        f.close();
        m_boxes.paths << bad;
        m_window->miImportXML->trigger();
        // The format's message, then what is wrong and where.
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral(
                     "Подадения файл не отговаря на изисквнията заелектронен формат!\n\r"
                     "Елемент GODINA („Година“), ред 1: „x“ не е цяло число.")});
        QCOMPARE(reg().gridData().rowCount(), 1);
        QCOMPARE(storage::scalar(db(), QStringLiteral("select count(*) from DEKLARACIA")).toInt(),
                 1);
    }
};

KESP_APP_TEST_MAIN(tst_XmlCommands)
#include "tst_xmlcommands.moc"
