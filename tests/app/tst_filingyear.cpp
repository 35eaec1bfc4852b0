// The filing year as the whole program uses it, here fixed at 2026.
#include "appmain.h"

#include "database.h"
#include "dialogs.h"
#include "documentregister.h"
#include "filingyear.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "fmeik.h"
#include "fmuvedomlenieedit.h"
#include "printcommands.h"
#include "satisfyingdeclaration.h"
#include "tdmmain.h"
#include "xmlcommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kesp;

namespace {

// The filing year set for the whole test case. The expected years below are counted from it.
constexpr int kYear = 2026;

QSqlDatabase db()
{
    return storage::dmMain()->database();
}

// Reads the stored year of a document by its code. toInt gives 0 when no row matches.
int yearOf(int code)
{
    return storage::scalar(
               db(),
               QStringLiteral("select GODINA from DEKLARACIA where DEKLARACIA_CODE = ?"),
               {code})
        .toInt();
}

} // namespace

class TestFilingYear : public AppTest
{
    Q_OBJECT

    app::DocumentRegister &reg() { return window()->documentRegister(); }

    // "Създаване..." of a declaration for the identifier, closed with "OK".
    void createDeclaration(const QString &eik)
    {
        // onModal is set up before the click that opens the dialog, because the modal dialog
        // blocks until closed. The nested handler serves the editor that OK opens.
        onModal<app::TfmEIK>([eik](app::TfmEIK *dlg) {
            QTest::keyClicks(dlg->edtEIK, eik);
            onModal<declaration::TfmDeklaraciaEdit>([](declaration::TfmDeklaraciaEdit *editor) {
                QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btnOK")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnAdd, Qt::LeftButton);
    }

    // Keeps only the questions about a document of another year, so other reports the commands
    // show are not counted.
    QStringList yearQuestions() const
    {
        QStringList out;
        for (const QString &text : m_boxes.texts())
            if (text.contains(QStringLiteral("-та година и не може да бъде подаван")))
                out << text;
        return out;
    }

private slots:
    // Set once for the case and reset to 0 afterwards, so later test cases do not inherit it.
    void initTestCase() { setFilingYear(kYear); }
    void cleanupTestCase() { setFilingYear(0); }
    void init()
    {
        m_boxes = RecordingDialogs();
        // Each test starts a fresh program.
        startProgram();
        // Nothing modal past the questions: the checks' reports are only counted.
        app::xmlCommands().showViolations =
            [](const QString &, const QString &, const QString &, const QString &) {};
        window()->printCommands().showViolations =
            [](const QString &, const QString &, const QString &, const QString &) {};
    }
    void cleanup()
    {
        app::xmlCommands().showViolations = nullptr;
        stopProgram();
    }

    void newDocumentsAreForTheFilingYear()
    {
        createDeclaration(QStringLiteral("121212120"));
        const int code = reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt();
        QCOMPARE(yearOf(code), kYear);
        // The register's current row shows the same year as the table, so it was refreshed after
        // the save.
        QCOMPARE(reg().currentValue(QStringLiteral("GODINA")).toInt(), kYear);

        QString shownYear;
        onModal<app::TfmEIK>([&shownYear](app::TfmEIK *dlg) {
            QTest::mouseClick(dlg->rbUvedomlenie, Qt::LeftButton);
            QTest::keyClicks(dlg->edtEIK, QStringLiteral("131313131"));
            onModal<notification::TfmUvedomlenieEdit>(
                [&shownYear](notification::TfmUvedomlenieEdit *editor) {
                    // Read before Cancel, so the notification shows the year before anything is
                    // saved.
                    shownYear = editor->findChild<QLineEdit *>(QStringLiteral("edtGodina"))->text();
                    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btnCancel")),
                                      Qt::LeftButton);
                });
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnAdd, Qt::LeftButton);
        QCOMPARE(shownYear, QString::number(kYear));
    }

    void carryOverMovesOnOneYearAtMostToTheFilingYear_data()
    {
        QTest::addColumn<int>("sourceYear");
        QTest::addColumn<int>("newYear");
        // Carrying over adds one year, capped at the filing year: 2025 gives 2026, 2019 gives 2020
        // rather than 2026, and 2026 stays 2026.
        QTest::newRow("last year") << 2025 << kYear;
        QTest::newRow("an older year") << 2019 << 2020;
        QTest::newRow("this year") << kYear << kYear;
    }
    void carryOverMovesOnOneYearAtMostToTheFilingYear()
    {
        QFETCH(int, sourceYear);
        QFETCH(int, newYear);
        // An existing declaration, code 1, for the same identifier that createDeclaration types.
        storage::exec(db(),
                      QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, "
                                     "GODINA, I_EIK, I_NAIMENOVANIE_UL) values (1, 1, ?, "
                                     "'121212120', 'Пример ООД')"),
                      {sourceYear});
        // Reloads so the register sees the row inserted straight into the table.
        reg().openGridData();
        // Yes answers the question about taking data from the existing declaration.
        m_boxes.answers = {Dialogs::Yes};
        createDeclaration(QStringLiteral("121212120"));
        QVERIFY(m_boxes.texts().join(u'\n').contains(QStringLiteral("Желаете ли данните от нея")));
        const int code = reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt();
        // A new code shows the old row was copied, not edited in place.
        QVERIFY(code != 1);
        QCOMPARE(yearOf(code), newYear);
        QCOMPARE(storage::scalar(db(),
                                 QStringLiteral("select I_NAIMENOVANIE_UL from DEKLARACIA where "
                                                "DEKLARACIA_CODE = ?"),
                                 {code})
                     .toString(),
                 QStringLiteral("Пример ООД"));
    }

    void theYearListHoldsEveryYearPresentAndTheFilingYear()
    {
        // Only a 2025 declaration exists, yet the list must also offer 2026, the filing year,
        // after the "all" entry.
        test::writeSatisfyingDeclaration(db(), 1, {{QStringLiteral("GODINA"), 2025}});
        reg().openGridData();
        QStringList years;
        for (int i = 0; i < reg().cbGodina->count(); ++i)
            years << reg().cbGodina->itemText(i);
        QCOMPARE(years, (QStringList{QStringLiteral("< всички >"), "2025", "2026"}));

        // Choosing a year filters by it and stays chosen.
        reg().cbGodina->setCurrentText(QStringLiteral("2025"));
        reg().btnMyApplyFilterClick();
        QCOMPARE(reg().gridData().rowCount(), 1);
        QCOMPARE(reg().cbGodina->currentText(), QStringLiteral("2025"));
    }

    void exportAndPrintAskOnlyForAnotherYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("asked");
        QTest::newRow("the filing year") << kYear << QString();
        QTest::newRow("last year") << 2025 << QStringLiteral("2025");
    }
    void exportAndPrintAskOnlyForAnotherYear()
    {
        QFETCH(int, year);
        QFETCH(QString, asked);
        test::writeSatisfyingDeclaration(db(), 1, {{QStringLiteral("GODINA"), year}});
        reg().openGridData();
        QVERIFY(reg().selectCode(1));

        // Both commands run the same year check before their own work.
        for (QPushButton *command : {window()->btnGeneraetXML, window()->btnPrint}) {
            m_boxes = RecordingDialogs();
            // No to every question. A year question answered No ends the command.
            m_boxes.answers = {Dialogs::No, Dialogs::No, Dialogs::No};
            // No folder chosen and no preview: only the questions before them matter here.
            int checks = 0;
            // The stubbed check counts its calls and fails, so printing stops before any preview.
            window()->printCommands().checkDeclaration = [&checks](int, QString &) {
                ++checks;
                return false;
            };
            command->click();
            const QStringList questions = yearQuestions();
            if (asked.isEmpty()) {
                QVERIFY2(questions.isEmpty(), qPrintable(questions.join(u'\n')));
                // The command went on past the year: the export's information, the print's check.
                QVERIFY(!m_boxes.texts().isEmpty() || checks == 1);
            } else {
                QCOMPARE(questions.size(), 1);
                QVERIFY(
                    questions.first().contains(QStringLiteral("тя е за %1-та година").arg(asked)));
                // Only the year question was shown, because "No" ends the command.
                QCOMPARE(m_boxes.texts().size(), 1); // "No" ends the command
            }
        }
    }

    void openingAnOlderDeclarationNamesTheFilingYear()
    {
        test::writeSatisfyingDeclaration(
            db(), 1, {{QStringLiteral("GODINA"), 2025}, {QStringLiteral("DOCUMENT_TYPE"), 1}});
        reg().openGridData();
        QVERIFY(reg().selectCode(1));
        // The editor's Cancel handler is registered before openDocument opens it modally.
        onModal<declaration::TfmDeklaraciaEdit>([](declaration::TfmDeklaraciaEdit *editor) {
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btnCancel")),
                              Qt::LeftButton);
        });
        reg().openDocument();
        // value(0) gives an empty string when no box was shown, so the next check fails instead of
        // crashing.
        const QString note = m_boxes.texts().value(0);
        QVERIFY(note.startsWith(
            QStringLiteral("Отваряте за преглед и редактиране декларация за 2025-та година!")));
        QVERIFY(note.contains(QStringLiteral("валидна декларация за 2026-та година!")));
        // Guards that no fixed year appears in the note beside the two years checked above.
        QVERIFY(!note.contains(QStringLiteral("2010")));
    }
};

KESP_APP_TEST_MAIN(TestFilingYear)
#include "tst_filingyear.moc"
