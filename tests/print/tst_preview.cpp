/*
 * Tests the preview window TfmPreview and the printing calls around it. initTestCase fills the
 * test database with declaration 1 and notification 2. init routes every message box and file
 * dialog to m_boxes through setDialogs, and cleanup clears that again, so each test reads what
 * would have been shown and answers save dialogs from m_boxes.paths. Saved PDFs are checked by
 * reading their first page back with pdftotext. The last tests load the printing library by name,
 * including a missing one, and show what the user is told.
 */
#include "dialogs.h"
#include "filleddeclaration.h"
#include "filleddocument.h"
#include "fmpreview.h"
#include "formpainter.h"
#include "notificationform.h"
#include "printcanvas.h"
#include "printing.h"
#include "printingparts.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace kesp;
using namespace kesp::print;

// The preview window: what it shows, its navigation and its PDF command.
class TestPreview : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<TdmReport> m_report;
    // Records each box shown and answers save dialogs from its paths list; replaced by a fresh one
    // before every test.
    RecordingDialogs m_boxes;

    // Expected page count: the job painted onto a recording canvas, where paint() returns the
    // number of sheets.
    static int sheets(const PrintJob &job)
    {
        RecordingCanvas canvas;
        return FormPainter(*job.form, *job.data).paint(canvas);
    }

    // Reads page 1 only (-f 1 -l 1) in content order (-raw) and strips all whitespace, so "Работен
    // вариант" compares as "Работенвариант".
    static QString firstPageText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", "-raw", pdf, "-"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput())
            .remove(QRegularExpression(QStringLiteral("\\s")));
    }

private slots:
    void initTestCase()
    {
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        // Code 1 is the declaration and code 2 the notification that later tests print.
        test::insertFilledDeclaration(m_dm->database(), 1);
        test::insertNotification(m_dm->database(), 2);
        m_report = std::make_unique<TdmReport>(m_dm->database());
    }
    void init()
    {
        // A fresh recorder each time, so shown boxes and unused paths never carry over between
        // tests.
        m_boxes = RecordingDialogs();
        setDialogs(&m_boxes);
    }
    void cleanup() { setDialogs(nullptr); }

    void showsEverySheetAtActualSize()
    {
        const PrintJob job = m_report->declarationJob(1, {}, false);
        TfmPreview preview(job);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.pageCount(), sheets(job));
        QCOMPARE(preview.preview()->zoomFactor(), 1.0);
        QCOMPARE(preview.currentPage(), 1);
        preview.goToPage(3);
        QCOMPARE(preview.currentPage(), 3);
        preview.goToPage(preview.pageCount() + 1); // past the end: stays
        QCOMPARE(preview.currentPage(), 3);
        preview.zoomIn();
        QVERIFY(preview.preview()->zoomFactor() > 1.0);
        preview.actualSize();
        QCOMPARE(preview.preview()->zoomFactor(), 1.0);

        // The screenshot is taken only when KESP_SHOTS names a folder.
        const QString shots = qEnvironmentVariable("KESP_SHOTS");
        if (!shots.isEmpty()) {
            preview.resize(900, 1000);
            preview.goToPage(1);
            QTest::qWait(50);
            preview.grab().save(shots + QStringLiteral("/preview.png"));
        }
    }

    void pdfCarriesTheWatermarkExactlyForAWorkingCopy_data()
    {
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("notification");
        QTest::newRow("working copy") << true << false;
        QTest::newRow("print") << false << false;
        QTest::newRow("notification, working copy") << true << true;
        QTest::newRow("notification") << false << true;
    }
    void pdfCarriesTheWatermarkExactlyForAWorkingCopy()
    {
        QFETCH(bool, working);
        QFETCH(bool, notification);
        // The notification data is loaded in every row but used only when notification is true.
        const ReportData notice = notificationData(m_dm->database(), 2, working);
        TfmPreview preview(notification ? notificationJob(notice, working)
                                        : m_report->declarationJob(1, {}, working));
        // The bools format as 1 or 0, so a working copy of the declaration is saved as
        // "saved10.pdf".
        const QString path =
            m_files.path(QStringLiteral("saved%1%2.pdf").arg(working).arg(notification));
        // The save dialog will answer with this path.
        m_boxes.paths = {path};
        preview.actPdf->trigger();
        // One confirmation, naming the file written.
        QCOMPARE(
            m_boxes.texts(),
            QStringList{
                QStringLiteral("Файлът \"%1\" е записан.").arg(QDir::toNativeSeparators(path))});
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Information);
        QVERIFY(QFile::exists(path));
        // The watermark text starts page 1 exactly when the copy is a working one.
        QCOMPARE(firstPageText(path).startsWith(QStringLiteral("Работенвариант")), working);
    }

    // Quotes are dropped, "/" and ":" become "_", and a title with only dots and quotes left falls
    // back to "Справка.pdf".
    void proposedPdfNameIsOneFileNamedByTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "Декларация - бланка"
                               << "Декларация - бланка.pdf";
        QTest::newRow("quoted name") << "Регионални дирекции \"Инспекция по труда\""
                                     << "Регионални дирекции Инспекция по труда.pdf";
        QTest::newRow("slash and colon") << "ЕТ \"Иван\" 1/2: бележки"
                                         << "ЕТ Иван 1_2_ бележки.pdf";
        QTest::newRow("hidden or empty") << "..\"\""
                                         << "Справка.pdf";
    }
    void proposedPdfNameIsOneFileNamedByTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        // Records the path proposed to the save dialog, then answers like the base recorder.
        struct Boxes : RecordingDialogs
        {
            QStringList proposed;
            QString saveFileName(const QString &t, const QString &path, const QString &f) override
            {
                proposed << path;
                return RecordingDialogs::saveFileName(t, path, f);
            }
        } boxes;
        setDialogs(&boxes);
        PrintJob job = TdmReport::blankJob();
        job.title = title;
        TfmPreview preview(job);
        // An empty answer cancels the save.
        boxes.paths = {QString()};
        preview.actPdf->trigger();
        QCOMPARE(boxes.proposed, QStringList{proposed});
        // Points dialogs back at m_boxes before the local recorder goes out of scope.
        setDialogs(&m_boxes);
    }

    void cancelledSaveWritesNothing()
    {
        TfmPreview preview(TdmReport::blankJob());
        m_boxes.paths = {QString()};
        preview.actPdf->trigger();
        // A cancelled save shows no box at all.
        QVERIFY(m_boxes.shown.isEmpty());
    }

    void unwritableFileIsReported()
    {
        TfmPreview preview(TdmReport::blankJob());
        // The folder does not exist, so writing must fail.
        const QString path = m_files.path(QStringLiteral("missing/folder/x.pdf"));
        m_boxes.paths = {path};
        preview.actPdf->trigger();
        // The file, then why.
        QCOMPARE(m_boxes.shown.size(), 1);
        const QString text = m_boxes.shown.first().text;
        // The message names the file first, then "\n\r", then the reason.
        QVERIFY2(
            text.startsWith(QStringLiteral("Файлът \"%1\" не може да бъде записан.\n\r").arg(path)),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Папката не съществува")), qPrintable(text));
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Error);
    }

    // As the windows show it: the preview from the printing library, loaded with the
    // first use, its boxes going to the program's dialogs.
    void previewComesFromTheLibrary()
    {
        const QString pdf = m_files.path(QStringLiteral("loaded.pdf"));
        int pages = 0;
        bool seen = false;
        // A zero-delay timer fires only once an event loop runs, here the modal loop of the
        // preview that showPreview opens. It saves a PDF from that preview and rejects it, which
        // lets showPreview return; if no modal preview is active, seen stays false.
        QTimer::singleShot(0, this, [&] {
            auto *preview = qobject_cast<TfmPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            seen = true;
            pages = preview->pageCount();
            m_boxes.paths = {pdf};
            preview->actPdf->trigger();
            preview->reject();
        });
        showPreview(TdmReport::blankJob(), nullptr);
        QVERIFY(seen);
        QCOMPARE(pages, sheets(TdmReport::blankJob()));
        QVERIFY(QFile(pdf).size() > 0);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Information);
        QVERIFY(m_boxes.shown.first().text.contains(QDir::toNativeSeparators(pdf)));
    }

    // Without its library the program says so and goes on: nothing shown, nothing
    // printed, no crash.
    void missingLibraryIsTold_data()
    {
        QTest::addColumn<int>("use");
        QTest::newRow("preview") << 0;
        QTest::newRow("print dialog") << 1;
        QTest::newRow("printing a job") << 2;
    }
    void missingLibraryIsTold()
    {
        QFETCH(int, use);
        // Names a library file that is not there; the usual name is set again before the checks
        // below.
        setPrintingLibrary(QStringLiteral("kesp-printing-missing.so"));
        bool shown = false;
        // Any modal window that appears is closed and noted; none may appear.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                shown = true;
                w->close();
            }
        });
        QPrinter printer;
        // 0 opens the preview, 1 the print dialog, anything else prints the blank job directly.
        switch (use) {
        case 0:
            showPreview(TdmReport::blankJob(), nullptr);
            break;
        case 1:
            QVERIFY(!choosePrinter(nullptr));
            break;
        default:
            QVERIFY(!printOnPrinter(printer, TdmReport::blankJob()));
        }
        setPrintingLibrary(QStringLiteral("kesp-printing.so"));
        QVERIFY(!shown);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Error);
        // Exactly one error box, naming the library that could not be loaded.
        QCOMPARE(m_boxes.shown.first().text,
                 QStringLiteral("Модулът за печат kesp-printing-missing.so липсва или не може да "
                                "бъде зареден. Инсталирайте програмата отново."));
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
