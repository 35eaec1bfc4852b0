// The office's spring as a person goes through it in the register: thirty employers,
// all chosen, their XML files written in one run, signed with one PIN on a SoftHSM2
// token, and the state of each document shown in the list.
#include "appmain.h"

#include "batchcommands.h"
#include "batchprogress.h"
#include "batchsummary.h"
#include "certificatedialog.h"
#include "certificatestore.h"
#include "database.h"
#include "datebox.h"
#include "documentregister.h"
#include "filingdialog.h"
#include "filingstate.h"
#include "filingyear.h"
#include "fmdeklaraciaedit.h"
#include "fmgreshki.h"
#include "identifiers.h"
#include "privatemounts.h"
#include "satisfyingdeclaration.h"
#include "signingfixture.h"
#include "tdmmain.h"

#include "printoutput.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace kesp;
using app::BatchLine;
using app::BatchSummary;

namespace {

// Before Qt starts a thread.
const bool g_privateMounts = test::enterPrivateMounts();

constexpr int kDocuments = 30;
// Every sixth document breaks a rule: 5 of the 30.
bool breaksRules(int code)
{
    return code % 6 == 0;
}

// Identifiers that pass their check, one per employer.
QStringList validEiks(int count)
{
    QStringList out;
    for (qint64 n = 131000000; out.size() < count; ++n)
        if (CheckEIK(QString::number(n)))
            out << QString::number(n);
    return out;
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// For a person to look at: with KESP_SHOTS=folder set (under a real display), the whole
// screen is saved there.
void grabScreen(const QString &name)
{
    const QString shots = qEnvironmentVariable("KESP_SHOTS");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(shots).filePath(name));
}

// What the summary of the next run shows; it is closed as the user closes it.
struct SummaryReader
{
    QList<BatchLine> lines;
    QString heading;
    bool shown = false;
    void arm(const QString &shot = QString())
    {
        shown = false;
        onModal<BatchSummary>([this, shot](BatchSummary *s) {
            shown = true;
            if (!shot.isEmpty())
                grabScreen(shot);
            lines = s->lines();
            heading = s->lblHeading->text();
            QTest::mouseClick(s->btnClose, Qt::LeftButton);
        });
    }
};

} // namespace

class TestBatchFlow : public AppTest
{
    Q_OBJECT

    SigningFixture m_fx;
    QStringList m_eiks;
    SummaryReader m_summary;

    QSqlDatabase db() { return storage::dmMain()->database(); }
    app::DocumentRegister &reg() { return window()->documentRegister(); }

    // Answers the certificate dialog of the next signing: the signer's row and the PIN.
    void answerPin()
    {
        onModal<app::CertificateDialog>(
            [](app::CertificateDialog *d) {
                const auto rows =
                    d->lvCertificates->findItems(QString::fromUtf8(SigningFixture::kSignerName),
                                                 Qt::MatchExactly,
                                                 app::CertificateDialog::ColSubject);
                QVERIFY(!rows.isEmpty());
                d->lvCertificates->setCurrentItem(rows.first());
                QTest::keyClicks(d->edtPin, QString::fromLatin1(SigningFixture::kPin));
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
            },
            1000);
    }
    // The documents the register lists under a state, through the filter as a user sets it.
    QList<int> listedAs(const QString &state)
    {
        reg().cbSastoianie->setCurrentText(state);
        QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton);
        QList<int> codes;
        for (int r = 0; r < reg().gridData().rowCount(); ++r)
            codes << reg().gridData().value(r, QStringLiteral("DEKLARACIA_CODE")).toInt();
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    // What the column shows on the rows on screen, once the list has painted.
    QStringList shownStates()
    {
        QTableView *grid = reg().grid();
        grid->viewport()->repaint();
        QTest::qWait(20);
        QStringList out;
        for (int r = 0; r < reg().gridData().rowCount() && grid->rowAt(0) >= 0; ++r)
            if (grid->visualRect(reg().gridData().index(r, 7)).intersects(grid->viewport()->rect()))
                out << reg().gridData().index(r, 7).data().toString();
        return out;
    }
    QList<int> validCodes() const
    {
        QList<int> out;
        for (int code = 1; code <= kDocuments; ++code)
            if (!breaksRules(code))
                out << code;
        return out;
    }
    // Every envelope in the folder passes openssl's check against the test root.
    void verifyEnvelopes(const QString &dir, int expected)
    {
        const QStringList envelopes = QDir(dir).entryList({QStringLiteral("*.p7m")}, QDir::Files);
        QCOMPARE(envelopes.size(), expected);
        for (const QString &name : envelopes) {
            QByteArray log;
            const QString path = QDir(dir).filePath(name);
            QCOMPARE(m_fx.run(QStringLiteral("openssl"),
                              {QStringLiteral("cms"),
                               QStringLiteral("-verify"),
                               QStringLiteral("-binary"),
                               QStringLiteral("-inform"),
                               QStringLiteral("DER"),
                               QStringLiteral("-in"),
                               path,
                               QStringLiteral("-CAfile"),
                               m_fx.rootPem(),
                               QStringLiteral("-out"),
                               m_fx.path(QStringLiteral("content.xml"))},
                              &log),
                     0);
            QVERIFY2(log.contains("Verification successful"), log.constData());
            QCOMPARE(readAll(m_fx.path(QStringLiteral("content.xml"))), readAll(path.chopped(4)));
        }
        // Nothing half written stays behind.
        QCOMPARE(QDir(dir).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void chooseAll()
    {
        QTableView *grid = reg().grid();
        grid->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    }
    QString folder(const QString &name)
    {
        const QString path = m_fx.path(name);
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_fx.path(QStringLiteral("config"))));
        xml::CertificateStore(xml::CertificateStore::defaultSettingsFile(), false)
            .addModule(m_fx.softhsmModule().toStdString());
        startProgram();
        m_eiks = validEiks(kDocuments);
        for (int code = 1; code <= kDocuments; ++code) {
            QVariantMap changes{
                {QStringLiteral("GODINA"), filingYear()},
                {QStringLiteral("I_EIK"), m_eiks.at(code - 1)},
                {QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Фирма %1 ООД").arg(code)}};
            if (breaksRules(code))
                changes.insert(QStringLiteral("I_LK_IMENA"), QVariant());
            test::writeSatisfyingDeclaration(db(), code, changes);
        }
        reg().openGridData();
        QCOMPARE(reg().gridData().rowCount(), kDocuments);
    }
    void init() { m_boxes = RecordingDialogs(); }
    void cleanupTestCase() { stopProgram(); }

    // "Проверка": on one document its violations window or a box that it passes; on many,
    // the summary with each document's result.
    void checkOfOneAndOfMany()
    {
        QVERIFY(reg().selectCode(6));
        QString report;
        onModal<declaration::TfmGreshki>([&report](declaration::TfmGreshki *w) {
            report = w->edt1()->toPlainText();
            w->reject();
        });
        window()->miProverka->trigger();
        QVERIFY2(report.contains(QStringLiteral("Фирма 6 ООД")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("\n - Раздел І, т. 4 - Полето \"Име, презиме, "
                                                "фамилия\" на лицето за контакти е задължително.")),
                 qPrintable(report));

        QVERIFY(reg().selectCode(7));
        window()->miProverka->trigger();
        QCOMPARE(
            m_boxes.texts(),
            QStringList{QStringLiteral("Документът отговаря на всички правила за коректност.")});

        chooseAll();
        m_summary.arm();
        window()->miProverka->trigger();
        QVERIFY(m_summary.shown);
        QCOMPARE(m_summary.lines.size(), kDocuments);
        for (const BatchLine &line : m_summary.lines) {
            const int code = int(m_eiks.indexOf(line.eik)) + 1;
            QCOMPARE(line.done, !breaksRules(code));
            if (line.done)
                QCOMPARE(line.result, QStringLiteral("Отговаря на всички правила за коректност."));
        }
        // Checked and passed: "Проверен" until the files are written.
        QCOMPARE(listedAs(QStringLiteral("Проверен")), validCodes());
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
    }

    // All thirty chosen, one folder: the 25 that meet the rules are written, the 5 others
    // are listed with their rules; no question, no box but the summary.
    void exportOfThirty()
    {
        chooseAll();
        QCOMPARE(reg().selectedCodes().size(), kDocuments);
        const QString out = folder(QStringLiteral("xml"));
        m_boxes.paths << out;
        m_summary.arm(QStringLiteral("i34-summary-xml.png"));
        QTest::mouseClick(window()->btnGeneraetXML, Qt::LeftButton);
        QVERIFY(m_summary.shown);
        QCOMPARE(m_boxes.texts(), QStringList());

        QCOMPARE(m_summary.lines.size(), kDocuments);
        QStringList written;
        for (const BatchLine &line : m_summary.lines) {
            const int code = int(m_eiks.indexOf(line.eik)) + 1;
            QVERIFY(code > 0);
            QCOMPARE(line.done, !breaksRules(code));
            if (line.done) {
                QCOMPARE(line.result, QStringLiteral("Създаден: D%1.XML").arg(line.eik));
                written << QStringLiteral("D%1.XML").arg(line.eik);
            } else {
                QVERIFY2(line.result.startsWith(
                             QStringLiteral("Не отговаря на правилата за коректност (")),
                         qPrintable(line.result));
                QVERIFY2(line.result.contains(QStringLiteral("\n - ")), qPrintable(line.result));
            }
        }
        QCOMPARE(written.size(), 25);
        written.sort();
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), written);
        QVERIFY(m_summary.heading.startsWith(
            QStringLiteral("Създаване на XML файлове: 25 от 30 документа - готови, 5 - не.")));
        QCOMPARE(listedAs(QStringLiteral("XML")), validCodes());
    }

    // The thirty chosen again, "Подписване с УЕП...": one certificate dialog, one PIN, the 25
    // files signed, the 5 without a file listed; the register shows them "Подписан", and an
    // edit takes one back to "Работен".
    void signingOfTheTwentyFive()
    {
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        chooseAll();
        answerPin();
        // The progress window, caught in the middle of the run.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll] {
            auto *p = qobject_cast<app::BatchProgress *>(QApplication::activeModalWidget());
            if (p && p->lblCount->text().startsWith(QStringLiteral("12 от"))) {
                poll->stop();
                grabScreen(QStringLiteral("i34-progress.png"));
            }
        });
        poll->start(1);
        m_summary.arm(QStringLiteral("i34-summary-sign.png"));
        window()->miPodpisvane->trigger();
        poll->deleteLater();
        QVERIFY(m_summary.shown);
        QCOMPARE(m_boxes.texts(), QStringList());
        QCOMPARE(m_summary.lines.size(), kDocuments);
        int signedCount = 0;
        for (const BatchLine &line : m_summary.lines) {
            if (line.done) {
                ++signedCount;
                QCOMPARE(line.result, QStringLiteral("Подписан: D%1.XML.p7m").arg(line.eik));
            } else {
                QCOMPARE(line.result, QStringLiteral("Няма създаден XML файл"));
            }
        }
        QCOMPARE(signedCount, 25);
        verifyEnvelopes(m_fx.path(QStringLiteral("xml")), 25);

        QCOMPARE(listedAs(QStringLiteral("Подписан")), validCodes());
        const QStringList shown = shownStates();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, QStringList(shown.size(), QStringLiteral("Подписан")));

        // One of them edited through its editor: "Работен" again.
        const int edited = validCodes().first();
        QVERIFY(reg().selectCode(edited));
        onModal<declaration::TfmDeklaraciaEdit>([](declaration::TfmDeklaraciaEdit *e) {
            auto *street = e->control<QLineEdit>(QStringLiteral("edtIStreet"));
            street->setFocus();
            street->selectAll();
            QTest::keyClicks(street, QStringLiteral("Rakovski"));
            QTest::mouseClick(e->btnOK(), Qt::LeftButton);
        });
        QTest::mouseClick(window()->btnEdit, Qt::LeftButton);
        QList<int> rest = validCodes();
        rest.removeOne(edited);
        QCOMPARE(listedAs(QStringLiteral("Подписан")), rest);
        QVERIFY(listedAs(QStringLiteral("Работен")).contains(edited));

        // Another one filed: its date typed with dots and the incoming number, from the menu.
        const int filed = rest.first();
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        QVERIFY(reg().selectCode(filed));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        onModal<app::FilingDialog>([yesterday](app::FilingDialog *d) {
            QTest::keyClicks(d->edtFiled->lineEdit(),
                             yesterday.toString(QStringLiteral("dd.MM.yyyy")));
            QTest::keyClicks(d->edtNumber, QStringLiteral("IT-15/1"));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        window()->miPodavane->trigger();
        QCOMPARE(listedAs(QStringLiteral("Подаден")), QList<int>{filed});
        const storage::FilingState state = storage::filingState(db(), filed);
        QCOMPARE(state.filedOn, yesterday);
        QCOMPARE(state.incomingNumber, QStringLiteral("IT-15/1"));

        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        grabScreen(QStringLiteral("i34-register.png"));
    }

    // "Печат..." on all thirty: the printer chosen once, the 25 printed each as a job of its
    // own, the 5 listed with their rules.
    void printOfThirty()
    {
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        chooseAll();
        app::BatchCommands &batch = window()->batchCommands();
        int chosen = 0;
        QStringList printed;
        batch.choosePrinter = [&chosen] {
            ++chosen;
            return std::make_shared<QPrinter>();
        };
        batch.printJob = [&](QPrinter &, const print::PrintJob &job) {
            // Painted for real, into a PDF, as the printer would get it.
            QPdfWriter pdf(m_fx.path(QStringLiteral("job.pdf")));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            if (print::paintJob(pdf, job) < 1)
                return false;
            printed << job.title;
            return true;
        };
        m_summary.arm();
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QVERIFY(m_summary.shown);
        QCOMPARE(chosen, 1);
        QCOMPARE(printed.size(), 25);
        int done = 0;
        for (const BatchLine &line : m_summary.lines) {
            const int code = int(m_eiks.indexOf(line.eik)) + 1;
            QCOMPARE(line.done, !breaksRules(code));
            if (line.done) {
                ++done;
                QCOMPARE(line.result, QStringLiteral("Отпечатан."));
                QVERIFY(printed.contains(QStringLiteral("Декларация ") + line.eik));
            } else {
                QVERIFY(line.result.startsWith(
                    QStringLiteral("Не отговаря на правилата за коректност (")));
            }
        }
        QCOMPARE(done, 25);
    }

    // "Печат..." on all thirty with a printer that prints to a PDF file: each of the 25
    // gets a file of its own named by its identifier, a file already there is kept and the
    // document's file numbered instead.
    void printOfThirtyToFiles()
    {
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        chooseAll();
        const QDir out(folder(QStringLiteral("printed")));
        const QString firstEik = m_eiks.at(validCodes().first() - 1);
        const QString taken = out.filePath(QStringLiteral("печат_%1.pdf").arg(firstEik));
        QVERIFY(writeAll(taken, "someone else's file"));
        app::BatchCommands &batch = window()->batchCommands();
        batch.choosePrinter = [&out] {
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out.filePath(QStringLiteral("печат.pdf")));
            return printer;
        };
        batch.printJob = &app::BatchCommands::printOnPrinter;
        m_summary.arm();
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QVERIFY(m_summary.shown);

        QCOMPARE(readAll(taken), QByteArray("someone else's file"));
        QVERIFY(!out.exists(QStringLiteral("печат.pdf")));
        QStringList expected;
        for (int code : validCodes()) {
            const QString eik = m_eiks.at(code - 1);
            expected << (eik == firstEik ? QStringLiteral("печат_%1_2.pdf").arg(eik)
                                         : QStringLiteral("печат_%1.pdf").arg(eik));
        }
        for (const QString &name : expected) {
            const QByteArray pdf = readAll(out.filePath(name));
            QVERIFY2(pdf.startsWith("%PDF-"), qPrintable(name));
        }
        QCOMPARE(out.entryList(QDir::Files).size(), expected.size() + 1);
        for (const BatchLine &line : m_summary.lines) {
            const int code = int(m_eiks.indexOf(line.eik)) + 1;
            if (breaksRules(code))
                continue;
            QVERIFY(line.done);
            QCOMPARE(line.result,
                     QStringLiteral("Създаден: ") + expected.at(validCodes().indexOf(code)));
        }
    }

    // "Печат..." to PDF files on a disk that fills up on the way: the files that fit are
    // whole, the others are not there at all, not even in part, and the summary says of
    // each why; the run goes on to its last document.
    void printToFilesOnAFullDisk()
    {
        if (!g_privateMounts)
            QSKIP("No mount namespace here: no small filesystem can be mounted.");
        // Room for two files and a half, as large as those printed before.
        qint64 largest = 0;
        const QDir printed(m_fx.path(QStringLiteral("printed")));
        for (const QFileInfo &f : printed.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            largest = qMax(largest, f.size());
        QVERIFY(largest > 0);
        const QString small = folder(QStringLiteral("small disk"));
        QVERIFY(test::mountSmallDisk(small, (largest * 5 / 2 + 1023) / 1024));
        const auto unmount = qScopeGuard([&small] { test::unmountSmallDisk(small); });

        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        chooseAll();
        app::BatchCommands &batch = window()->batchCommands();
        batch.choosePrinter = [&small] {
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QDir(small).filePath(QStringLiteral("печат.pdf")));
            return printer;
        };
        m_summary.arm();
        QTest::mouseClick(window()->btnPrint, Qt::LeftButton);
        QVERIFY(m_summary.shown);

        QCOMPARE(m_summary.lines.size(), kDocuments);
        QStringList written;
        int failed = 0;
        for (const BatchLine &line : m_summary.lines) {
            const int code = int(m_eiks.indexOf(line.eik)) + 1;
            const QString name = QStringLiteral("печат_%1.pdf").arg(line.eik);
            if (breaksRules(code)) {
                QVERIFY(line.result.startsWith(
                    QStringLiteral("Не отговаря на правилата за коректност (")));
            } else if (line.done) {
                QCOMPARE(line.result, QStringLiteral("Създаден: ") + name);
                written << name;
            } else {
                ++failed;
                QVERIFY2(line.result.contains(QStringLiteral("не може да бъде записан")) &&
                             line.result.contains(QStringLiteral("свободно място")) &&
                             line.result.contains(name),
                         qPrintable(line.result));
            }
        }
        QVERIFY(!written.isEmpty());
        QVERIFY(failed > 0);
        QCOMPARE(written.size() + failed, validCodes().size());
        // On the disk: the whole files, nothing else.
        QStringList there = QDir(small).entryList(QDir::Files | QDir::Hidden);
        there.sort();
        written.sort();
        QCOMPARE(there, written);
        for (const QString &name : written) {
            const QByteArray pdf = readAll(QDir(small).filePath(name));
            QVERIFY2(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"), qPrintable(name));
        }
    }

    // The file of one document of a run printed to a file.
    void printFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::newRow("identifier before the extension")
            << "out.pdf"
            << "131000001" << none << none << "out_131000001.pdf";
        QTest::newRow("a name with dots keeps them")
            << "my.report.pdf"
            << "131000001" << none << none << "my.report_131000001.pdf";
        QTest::newRow("no extension") << "out"
                                      << "131000001" << none << none << "out_131000001";
        QTest::newRow("a file there is not written over")
            << "out.pdf"
            << "7" << QStringList{"out_7.pdf"} << none << "out_7_2.pdf";
        QTest::newRow("two documents of one identifier")
            << "out.pdf"
            << "7" << none << QStringList{"out_7.pdf"} << "out_7_2.pdf";
        QTest::newRow("both, numbered on")
            << "out.ps"
            << "7" << QStringList{"out_7_2.ps"} << QStringList{"out_7.ps"} << "out_7_3.ps";
        QTest::newRow("no folder from the identifier")
            << "out.pdf"
            << "../a/b" << none << none << "out____a_b.pdf";
    }
    void printFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, identifier);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, used);
        QFETCH(QString, expected);
        const QDir dir(folder(QStringLiteral("names-%1")
                                  .arg(QTest::currentDataTag())
                                  .replace(QLatin1Char(' '), QLatin1Char('-'))));
        for (const QString &name : existing)
            QVERIFY(writeAll(dir.filePath(name), "x"));
        QSet<QString> usedPaths;
        for (const QString &name : used)
            usedPaths.insert(dir.filePath(name));
        QCOMPARE(app::BatchCommands::printFileName(dir.filePath(chosen), identifier, usedPaths),
                 dir.filePath(expected));
    }

    // Cancel in the middle of a signing run: what was signed is whole, nothing is half
    // written, and the summary says where it stopped.
    void cancelInTheMiddleOfSigning()
    {
        reg().btnMyClear->click();
        reg().btnMyApplyFilter->click();
        // Fresh files in a folder of their own.
        chooseAll();
        const QString out = folder(QStringLiteral("again"));
        m_boxes.paths << out;
        m_summary.arm();
        QTest::mouseClick(window()->btnGeneraetXML, Qt::LeftButton);
        QVERIFY(m_summary.shown);

        chooseAll();
        answerPin();
        // Cancel pressed while the fifth document is under way.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll] {
            auto *p = qobject_cast<app::BatchProgress *>(QApplication::activeModalWidget());
            if (p && p->lblCount->text().startsWith(QStringLiteral("5 от"))) {
                poll->stop();
                QTest::mouseClick(p->btnCancel, Qt::LeftButton);
            }
        });
        poll->start(1);
        m_summary.arm();
        window()->miPodpisvane->trigger();
        poll->deleteLater();
        QVERIFY(m_summary.shown);

        int signedCount = 0;
        for (const BatchLine &line : m_summary.lines)
            signedCount += line.done ? 1 : 0;
        QVERIFY2(signedCount >= 5 && signedCount < 25, qPrintable(QString::number(signedCount)));
        QVERIFY2(m_summary.heading.contains(
                     QStringLiteral("Прекъснато от потребителя: спряно преди документ %1 от 25")
                         .arg(signedCount + 1)),
                 qPrintable(m_summary.heading));
        verifyEnvelopes(out, signedCount);
    }
};

KESP_APP_TEST_MAIN(TestBatchFlow)
#include "tst_batch_flow.moc"
