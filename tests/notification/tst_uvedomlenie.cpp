/*
 * Checks the eight notification rules against the texts T1 to T8 in four ways: CheckUvedomlenie on
 * a map of columns, CheckUvedomlenie on the row stored under a code, cli::checkNotification
 * writing to a stream, and the editor's validation box and pink controls. One data module and one
 * editor live for the whole run, created in initTestCase after dialogs go to m_boxes. The editor
 * test needs a fixed order: store the row as code 1, register onModal, then call EditItem(1),
 * which blocks until the action clicks Cancel.
 */
#include "checknotification.h"
#include "database.h"
#include "dialogs.h"
#include "errors.h"
#include "fmuvedomlenieedit.h"
#include "modal.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"
#include "uvedomleniechecks.h"

#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace kesp;
using notification::TfmUvedomlenieEdit;

namespace {

// The texts as the notification shows them, written out here once.
const QString T1 = QStringLiteral(
    " - Въведеният \"ЕИК / ЕГН\" трябва да отговаря на формулата за проверка на коректност!");
// T2Screen differs from T2 by one missing space, and the checks test expects the editor to show
// T2Screen while the list gives T2.
const QString T2 = QStringLiteral(
    " - Задължително е попълването на \"Име / наименование на задълженото лице\" - в едно от "
    "двете полета (за физическо или юридическо лице съответно)!");
const QString T2Screen = QStringLiteral(
    " - Задължително е попълването на \"Име / наименование на задълженото лице\" - в едно от "
    "двете полета (за физическо или юридическолице съответно)!");
const QString T3 = QStringLiteral(
    " - Поне едно от двете полета \"Ж.К.\" и \"Улица\" в секцията \"Седалище и адрес на "
    "управление\" трябва да бъде попълнено");
const QString T4 = QStringLiteral(" - Полетата \"Област\", \"Община\" и \"Град\" са задължителни!");
const QString T5 = QStringLiteral(" - Полетато \"Пощенски Код\" е задължително!");
const QString T6 = QStringLiteral(
    " -  Поне едно от двете полета \"№\" и \"Блок\" в секцията \"Седалище и адрес на "
    "управление\" трябва да бъде попълнено!");
const QString T7 = QStringLiteral(" - Полето \"Тел. / Факс\" е задължително!");
const QString T8 = QStringLiteral(" - Полето \"Управляващ и представляващ дружеството, "
                                  "организацията, търговеца\" е задължително!");

const QString kCompany = QStringLiteral("121212121"); // a valid company number
const QString kEgn = QStringLiteral("7501020018");    // a valid personal number
const QString kLnch = QStringLiteral("1000000001");   // a foreigner's number, no valid date

// A notification that passes every check.
QVariantMap complete()
{
    // The "everything filled" data row expects no failed check, so every other row is this map
    // with a few columns changed.
    return {
        {QStringLiteral("DOCUMENT_TYPE"), 2},
        {QStringLiteral("GODINA"), 2010},
        {QStringLiteral("IS_CHUJDENEC"), false},
        {QStringLiteral("I_EIK"), kCompany},
        {QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Плод ООД")},
        {QStringLiteral("I_OBLAST_CODE"), 3},
        {QStringLiteral("I_OBSHTINA_CODE"), 302},
        {QStringLiteral("I_GRAD_CODE"), 182},
        {QStringLiteral("I_POSHTENSKI_KOD"), 9154},
        {QStringLiteral("I_ULICA"), QStringLiteral("Приморска")},
        {QStringLiteral("I_ULICA_NOMER"), QStringLiteral("5")},
        {QStringLiteral("I_TELEFON"), QStringLiteral("052 123 456")},
        {QStringLiteral("UVED_PREDSTAVLIAVASHT"), QStringLiteral("Иван Петров")},
    };
}

// Returns a copy of row with each key of changes set. A key given the value null stays in the map
// with an invalid QVariant, and rows such as "no postal code" show the checks take that as empty.
QVariantMap with(QVariantMap row, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A default, invalid QVariant that blanks a column in the rows below.
const QVariant null;

} // namespace

class TestUvedomlenie : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Owns the data module that db() and store() use; it exists only between initTestCase and
    // cleanupTestCase.
    std::unique_ptr<storage::TdmMain> m_dm;
    // One editor is reused by every row of checks and is built after the data module.
    std::unique_ptr<TfmUvedomlenieEdit> m_editor;
    RecordingDialogs m_boxes;

    // Valid only after initTestCase has created m_dm.
    QSqlDatabase db() const { return m_dm->database(); }

    // Stores the row as notification 1 (replacing one stored before).
    void store(const QVariantMap &values)
    {
        // Deleting first keeps code 1 unique, so EditItem(1) and the lookups by code 1 find
        // exactly this row.
        storage::exec(db(), QStringLiteral("delete from DEKLARACIA"));
        QVariantMap row = values;
        row.insert(QStringLiteral("DEKLARACIA_CODE"), 1);
        storage::insertRow(db(), QStringLiteral("DEKLARACIA"), row);
    }

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Set before the editor exists, so every dialog it raises goes to m_boxes; cleanupTestCase
        // clears it only after the editor is gone.
        setDialogs(&m_boxes);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_editor = std::make_unique<TfmUvedomlenieEdit>();
    }
    void cleanupTestCase()
    {
        // Torn down in reverse order of creation: editor, then data module, then the dialog hook.
        m_editor.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // Both variants over the same rows: the list for printing and export, and the
    // editor's box with all eight lines, the failed ones red and their controls pink.
    void checks_data()
    {
        QTest::addColumn<QVariantMap>("row");
        // The 1-based numbers of the checks that should fail, in the order of T1 to T8; an empty
        // list means the row passes.
        QTest::addColumn<QList<int>>("failed");

        const QVariantMap all = complete();
        const QVariantMap presetOnly{{QStringLiteral("DOCUMENT_TYPE"), 2},
                                     {QStringLiteral("GODINA"), 2010},
                                     {QStringLiteral("IS_CHUJDENEC"), false}};
        QTest::newRow("everything filled") << all << QList<int>{};
        // With only the preset columns every field is empty, so all eight checks fail, including
        // check 1 on the missing identifier.
        QTest::newRow("only the preset columns")
            << presetOnly << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("personal number")
            << with(all, {{QStringLiteral("I_EIK"), kEgn}}) << QList<int>{};
        QTest::newRow("personal number with a wrong check digit")
            << with(all, {{QStringLiteral("I_EIK"), QStringLiteral("7501020011")}})
            << QList<int>{1};
        // A nine-digit company number passes check 1 even with a natural person's name, and
        // I_IMENA_FL alone satisfies check 2.
        QTest::newRow("company number for a natural person")
            << with(all,
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), null},
                     {QStringLiteral("I_IMENA_FL"), QStringLiteral("Иван Иванов")}})
            << QList<int>{};
        QTest::newRow("foreigner's number without Чужденец")
            << with(all, {{QStringLiteral("I_EIK"), kLnch}}) << QList<int>{1};
        QTest::newRow("foreigner's number with Чужденец")
            << with(all,
                    {{QStringLiteral("I_EIK"), kLnch},
                     {QStringLiteral("IS_CHUJDENEC"), true},
                     {QStringLiteral("I_NAIMENOVANIE_UL"), null},
                     {QStringLiteral("I_IMENA_FL"), QStringLiteral("John Smith")}})
            << QList<int>{};
        // "1000000002" passes neither as a personal number nor as a foreigner's number, so
        // Чужденец does not save it.
        QTest::newRow("neither number, with Чужденец")
            << with(all,
                    {{QStringLiteral("I_EIK"), QStringLiteral("1000000002")},
                     {QStringLiteral("IS_CHUJDENEC"), true}})
            << QList<int>{1};
        QTest::newRow("identifier of eleven digits")
            << with(all, {{QStringLiteral("I_EIK"), QStringLiteral("12121212100")}})
            << QList<int>{1};
        QTest::newRow("names of blanks only")
            << with(all,
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("   ")},
                     {QStringLiteral("I_IMENA_FL"), QStringLiteral(" ")}})
            << QList<int>{2};
        // Blanks in I_ULICA are accepted while blanks in I_JILISHTEN_KOMPLEKS are not, as the next
        // row shows with check 3.
        QTest::newRow("street of blanks only counts")
            << with(all, {{QStringLiteral("I_ULICA"), QStringLiteral("  ")}}) << QList<int>{};
        QTest::newRow("housing estate of blanks only does not")
            << with(all,
                    {{QStringLiteral("I_ULICA"), null},
                     {QStringLiteral("I_JILISHTEN_KOMPLEKS"), QStringLiteral("  ")}})
            << QList<int>{3};
        QTest::newRow("housing estate instead of the street")
            << with(all,
                    {{QStringLiteral("I_ULICA"), null},
                     {QStringLiteral("I_JILISHTEN_KOMPLEKS"), QStringLiteral("Чайка")}})
            << QList<int>{};
        QTest::newRow("no municipality")
            << with(all, {{QStringLiteral("I_OBSHTINA_CODE"), null}}) << QList<int>{4};
        QTest::newRow("no postal code")
            << with(all, {{QStringLiteral("I_POSHTENSKI_KOD"), null}}) << QList<int>{5};
        QTest::newRow("block instead of the number")
            << with(all,
                    {{QStringLiteral("I_ULICA_NOMER"), null},
                     {QStringLiteral("I_BLOK_NO"), QStringLiteral("12")}})
            << QList<int>{};
        // One row can fail two checks: no street fails 3 and a blank number with no block fails 6,
        // listed in ascending order.
        QTest::newRow("neither street nor number")
            << with(all,
                    {{QStringLiteral("I_ULICA"), null},
                     {QStringLiteral("I_ULICA_NOMER"), QStringLiteral(" ")}})
            << QList<int>{3, 6};
        QTest::newRow("telephone of blanks")
            << with(all, {{QStringLiteral("I_TELEFON"), QStringLiteral("  ")}}) << QList<int>{7};
        QTest::newRow("no representative")
            << with(all, {{QStringLiteral("UVED_PREDSTAVLIAVASHT"), null}}) << QList<int>{8};
    }
    void checks()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QList<int>, failed);
        // Indexed by n - 1, so failed number 1 picks T1.
        const QString listTexts[] = {T1, T2, T3, T4, T5, T6, T7, T8};
        const QString screenTexts[] = {T1, T2Screen, T3, T4, T5, T6, T7, T8};

        QStringList expected;
        for (int n : failed)
            expected << listTexts[n - 1];
        // The list form joins the failing texts with "\n\r"; a passing row gives an empty string
        // because the join of no texts is empty.
        QCOMPARE(notification::CheckUvedomlenie(row), expected.join(QStringLiteral("\n\r")));

        // The same row stored and shown in the editor.
        store(row);
        QStringList lines;
        QList<bool> red;
        QStringList pink;
        // Registered before EditItem because EditItem runs the modal loop and returns only after
        // the window closes; the action runs from inside that loop.
        test::onModal<TfmUvedomlenieEdit>([&](TfmUvedomlenieEdit *editor) {
            for (QTextBlock b = editor->edtValidacii()->document()->begin(); b.isValid();
                 b = b.next()) {
                lines << b.text();
                // A line counts as red only if its first fragment's foreground is exactly 255, 0,
                // 0.
                red << (b.begin().fragment().charFormat().foreground().color() ==
                        QColor(255, 0, 0));
            }
            // The controls coloured themselves, not the parts inside them that inherit it.
            for (QWidget *w : editor->findChildren<QWidget *>())
                if (w->testAttribute(Qt::WA_SetPalette) &&
                    w->palette().color(QPalette::Base) == QColor(255, 230, 242))
                    pink << w->objectName();
            // Cancel closes the editor, so EditItem(1) returns false below.
            QTest::mouseClick(editor->btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!m_editor->EditItem(1));
        // The box always holds all eight lines, failed or not; only their colour changes.
        QCOMPARE(lines, QStringList(std::begin(screenTexts), std::end(screenTexts)));
        QList<bool> expectedRed(8, false);
        QStringList expectedPink;
        for (int n : failed) {
            expectedRed[n - 1] = true;
            // Every control tied to a failing check in uvedomlenieChecks() should be pink, and no
            // others.
            expectedPink << notification::uvedomlenieChecks()[n - 1].controls;
        }
        QCOMPARE(red, expectedRed);
        // findChildren returns widgets in its own order, so both lists are sorted before
        // comparing.
        pink.sort();
        expectedPink.sort();
        QCOMPARE(pink, expectedPink);
    }

    // CheckUvedomlenie(db, code) reads the row at call time: after the update it reports T7 at
    // once, and code 99 has no row, so it throws DatabaseError.
    void printAndExportReadTheStoredRow()
    {
        store(complete());
        QCOMPARE(notification::CheckUvedomlenie(db(), 1), QString());
        // Changed behind any list that showed it: the check sees the change.
        storage::exec(db(), QStringLiteral("update DEKLARACIA set I_TELEFON = null"));
        QCOMPARE(notification::CheckUvedomlenie(db(), 1), T7);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, notification::CheckUvedomlenie(db(), 99));
    }

    void commandLineCheck()
    {
        store(with(complete(),
                   {{QStringLiteral("I_TELEFON"), null},
                    {QStringLiteral("UVED_PREDSTAVLIAVASHT"), null}}));
        QString text;
        QTextStream out(&text);
        // With failing checks the command returns 1 and writes each failing text on its own line
        // ending in '\n'.
        QCOMPARE(cli::checkNotification(db(), 1, out), std::optional<int>(1));
        QCOMPARE(text, T7 + QLatin1Char('\n') + T8 + QLatin1Char('\n'));
        storage::exec(db(),
                      QStringLiteral("update DEKLARACIA set I_TELEFON = '1', "
                                     "UVED_PREDSTAVLIAVASHT = 'А'"));
        // After filling both fields the row passes and the command returns 0.
        QCOMPARE(cli::checkNotification(db(), 1, out), std::optional<int>(0));
        // A declaration is the rule catalogue's to check.
        storage::exec(db(), QStringLiteral("update DEKLARACIA set DOCUMENT_TYPE = 1"));
        // Rows with DOCUMENT_TYPE 1 are not checked here and give std::nullopt instead of a
        // result.
        QCOMPARE(cli::checkNotification(db(), 1, out), std::nullopt);
        // Code 5 has no row, which throws DatabaseError rather than returning a value.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, cli::checkNotification(db(), 5, out));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUvedomlenie)
#include "tst_uvedomlenie.moc"
