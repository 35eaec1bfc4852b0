// The comparison window: the verdict and the differences of two declarations, reached from
// the register and from the editor, its command that makes the document called for, and
// its printed and saved forms.
#include "appmain.h"

#include "comparisonpairs.h"
#include "database.h"
#include "documentregister.h"
#include "filleddocument.h"
#include "fmdeklaraciaedit.h"
#include "fmsravniavane.h"
#include "fmuvedomlenieedit.h"
#include "printoutput.h"
#include "rtfreader.h"
#include "runprogram.h"
#include "tablewriter.h"
#include "tdmmain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace kesp;

namespace {

// The verdict for a pair without differences; notificationMadeFromTheRegister also expects it.
const QString kNoChanges =
    QStringLiteral("Няма промени в декларираните обстоятелства — може да се подаде уведомление");

// The differences as the tree shows them, one line per field under its page and item.
QStringList treeLines(QTreeWidget *tree)
{
    // Walks the tree three levels deep (page, item, field row) and makes one tab-joined line per
    // field row: page, item, field, old value, new value. The dash the tree shows for an absent
    // value becomes an empty field, so expected lines can leave it empty. A page or item without
    // field rows gives no line.
    QStringList out;
    for (int p = 0; p < tree->topLevelItemCount(); ++p) {
        QTreeWidgetItem *page = tree->topLevelItem(p);
        for (int i = 0; i < page->childCount(); ++i) {
            QTreeWidgetItem *item = page->child(i);
            for (int r = 0; r < item->childCount(); ++r) {
                QTreeWidgetItem *row = item->child(r);
                const auto shown = [&](int c) {
                    return row->text(c) == QStringLiteral("—") ? QString() : row->text(c);
                };
                out << QStringList{page->text(0), item->text(0), row->text(0), shown(1), shown(2)}
                           .join(QLatin1Char('\t'));
            }
        }
    }
    return out;
}

} // namespace

// Each test starts the program in init and stops it in cleanup. init also replaces the recorded
// boxes, so no test sees boxes, queued paths or answers from another.
class TestSravniavane : public AppTest
{
    Q_OBJECT

    QSqlDatabase db() const { return storage::dmMain()->database(); }

private slots:
    void init()
    {
        m_boxes = RecordingDialogs();
        startProgram();
    }
    void cleanup() { stopProgram(); }

    void showsTheDifferences_data() { test::addComparisonPairRows(); }
    void showsTheDifferences()
    {
        QFETCH(int, pair);
        const test::ComparisonPair &p = test::comparisonPairs().at(pair);
        // The pair is written as codes 1 and 2; openFor(2) takes 2 as the later declaration and
        // finds 1 as the one before it.
        test::writeComparisonPair(db(), p, 1, 2);
        app::TfmSravniavane w(db());
        w.createHook = [](int, int) { return -1; };
        QVERIFY(w.openFor(2));
        QCOMPARE(w.beforeCode(), 1);
        QCOMPARE(w.afterCode(), 2);
        QCOMPARE(treeLines(w.tvRazliki), p.expected);
        const qsizetype n = p.expected.size();
        // One wording for no differences, a singular one for exactly one, and a counted plural
        // otherwise; for example, three differences give "Има 3 промени — необходима е нова
        // декларация".
        QCOMPARE(w.lblVerdict->text(),
                 n == 0   ? kNoChanges
                 : n == 1 ? QStringLiteral("Има 1 промяна — необходима е нова декларация")
                          : QStringLiteral("Има %1 промени — необходима е нова декларация").arg(n));
        // For a person to look at, under a real display.
        if (const QString shots = qEnvironmentVariable("KESP_SHOTS"); !shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(QStringLiteral("%1/i35-window-%2.png").arg(shots).arg(pair));
        }
        // The create button's caption follows the same split: a notification when nothing changed,
        // a new declaration otherwise.
        QCOMPARE(w.btnCreate->text(),
                 p.expected.isEmpty() ? QStringLiteral("&Създаване на уведомление...")
                                      : QStringLiteral("&Създаване на нова декларация..."));
    }

    void nothingToCompareWith_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Code 1 has no earlier declaration for its EIK, and code 6 is a notification; either way
        // openFor returns false after exactly one box.
        QTest::newRow("the first declaration")
            << 1
            << "Няма по-ранна декларация на задълженото лице с ЕИК / ЕГН 123456789, с която да "
               "се сравни избраната.";
        QTest::newRow("a notification")
            << 6 << "Избраният документ е уведомление. Сравняват се само декларации.";
    }
    void nothingToCompareWith()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        test::insertFullDeclaration(db(), 1);
        test::insertNotification(db(), 6);
        app::TfmSravniavane w(db());
        QVERIFY(!w.openFor(code));
        QCOMPARE(m_boxes.texts(), QStringList{message});
    }

    // From the register's menu: no change, so the notification is made from the later
    // declaration at once, without the carry-over question, and selected in the list.
    void notificationMadeFromTheRegister()
    {
        // The first pair has no differences, so Create leads straight to the notification editor.
        test::writeComparisonPair(db(), test::comparisonPairs().front(), 1, 2);
        app::DocumentRegister &reg = window()->documentRegister();
        reg.openGridData();
        QVERIFY(reg.selectCode(2));
        QVERIFY(window()->miSravniavane->isEnabled());
        QString verdict;
        // The editor's handler is registered inside the comparison window's handler, before Create
        // is clicked, because Create opens the editor modally while the window's own modal loop is
        // still running.
        onModal<app::TfmSravniavane>([&](app::TfmSravniavane *w) {
            verdict = w->lblVerdict->text();
            onModal<notification::TfmUvedomlenieEdit>([](notification::TfmUvedomlenieEdit *e) {
                QTest::mouseClick(e->btnOK(), Qt::LeftButton);
            });
            QTest::mouseClick(w->btnCreate, Qt::LeftButton);
        });
        window()->miSravniavane->trigger();
        QCOMPARE(verdict, kNoChanges);
        QCOMPARE(m_boxes.texts(), QStringList());
        // The new notification is row 3, of document type 2, carrying the company data of
        // declaration 2, and the register moves its selection to it.
        const QVariantMap made = storage::readRow(db(), "DEKLARACIA", 3);
        QCOMPARE(made.value("DOCUMENT_TYPE").toInt(), 2);
        QCOMPARE(made.value("I_EIK").toString(), QStringLiteral("123456789"));
        QCOMPARE(made.value("I_NAIMENOVANIE_UL").toString(),
                 storage::readRow(db(), "DEKLARACIA", 2).value("I_NAIMENOVANIE_UL").toString());
        QCOMPARE(reg.currentValue("DEKLARACIA_CODE").toInt(), 3);
    }

    // From the editor: the values not yet saved count.
    void editorComparesItsUnsavedValues()
    {
        // The change is made on the editor's document without saving, so the one difference found
        // can only come from the unsaved value.
        test::writeComparisonPair(db(), test::comparisonPairs().front(), 1, 2);
        declaration::TfmDeklaraciaEdit *editor = declaration::fmDeklaraciaEditInstance();
        QStringList lines;
        bool hasCreate = true;
        onModal<declaration::TfmDeklaraciaEdit>([&](declaration::TfmDeklaraciaEdit *e) {
            e->document().setValue("I_LK_DLAJNOST", QStringLiteral("Счетоводител"));
            onModal<app::TfmSravniavane>([&](app::TfmSravniavane *w) {
                lines = treeLines(w->tvRazliki);
                hasCreate = w->btnCreate->isVisible();
                w->reject();
            });
            QTest::mouseClick(e->findChild<QPushButton *>("btnSravniavane"), Qt::LeftButton);
            // Answers the question Cancel raises because of the unsaved change.
            m_boxes.answers = {Dialogs::Yes};
            QTest::mouseClick(e->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
        });
        // EditItem(2) opens the editor modally on declaration 2; both handlers above run inside
        // it.
        editor->EditItem(2);
        QCOMPARE(
            lines,
            QStringList{QStringLiteral("Раздел І\t4. Лице за контакти\tДлъжност\t") +
                        storage::readRow(db(), "DEKLARACIA", 1).value("I_LK_DLAJNOST").toString() +
                        QStringLiteral("\tСчетоводител")});
        // Opened from the editor, the window offers no create button.
        QVERIFY(!hasCreate);
    }

    // The same differences printed (PDF through the form painter) and saved as RTF.
    void printedAndSaved()
    {
        const test::ComparisonPair &pair = test::comparisonPairs().at(3); // activities
        test::writeComparisonPair(db(), pair, 1, 2);
        app::TfmSravniavane w(db());
        QVERIFY(w.openFor(2));

        const QString rtf = m_files.path("Sravnenie.rtf");
        // Answers the save dialog, so the RTF lands in the test's files folder.
        m_boxes.paths = {rtf};
        w.btnSaveRtf->click();
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = RtfReader(f.readAll()).plainText();
        QVERIFY2(text.contains(w.lblVerdict->text()), qPrintable(text));
        // A removed row shows its old value before the arrow and a dash after it; an added row
        // shows the reverse.
        QVERIFY(text.contains("Премахнат ред: 10.71; Производство на хляб → —"));
        QVERIFY(text.contains("Добавен ред: — → 62.01; Компютърно програмиране"));

        // The PDF is made from the window's report definition and data through the form painter,
        // then turned back into text by pdftotext. simplified() joins the words, so a phrase
        // broken across lines in the PDF still matches.
        const print::Form form = print::listReportForm(w.reportDefinition());
        const print::ListData data = w.reportData();
        print::PrintJob job;
        job.form = &form;
        job.data = &data;
        const QString pdf = m_files.path("Sravnenie.pdf");
        print::writePdf(pdf, job);
        test::keepForLooking(pdf);
        const test::ProgramRun r = test::runProgram("pdftotext", {pdf, "-"});
        QCOMPARE(r.exitCode, 0);
        const QString printed = QString(r.out).simplified();
        for (const QString &part : {QStringLiteral("Сравняване с предходна декларация"),
                                    w.lblVerdict->text(),
                                    QStringLiteral("Компютърно програмиране"),
                                    QStringLiteral("Производство на хляб")})
            QVERIFY2(printed.contains(part), qPrintable(part));
    }
};

KESP_APP_TEST_MAIN(TestSravniavane)
#include "tst_sravniavane.moc"
