/*
 * Tests the online update check: how release numbers compare, how the server's reply is trimmed,
 * which HTTP answers bring up the new-version notice, the single request sent, and that a silent
 * or missing server shows nothing while the window stays usable. The program starts once for the
 * class with message boxes recorded, and the check's URL is pointed at a local HTTP server whose
 * reply each test sets. runCheck starts a check, waits for its finished signal and returns the
 * notice lines that a NoticeWatch gathered, closing each notice as it appears. Any recorded box is
 * then a failure.
 */
#include "appmain.h"

#include "dialogs.h"
#include "documentregister.h"
#include "fmdeklaracii.h"
#include "fmnewversion.h"
#include "localhttpserver.h"
#include "startup.h"
#include "testdb.h"
#include "updatecheck.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace kesp;
using app::TfmDeklaracii;
using app::TfmNewVersion;
using app::UpdateCheck;

// Watches for the new-version notice while a check runs: notes its first line and
// closes it as a user would.
class NoticeWatch
{
public:
    // Polls every 10 ms. A notice found as the active modal widget is read and closed through OK,
    // so a check that shows it never blocks the test. Polling stops when the watch goes out of
    // scope.
    NoticeWatch()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *w = qobject_cast<TfmNewVersion *>(QApplication::activeModalWidget());
            if (w && w->isVisible()) {
                lines.append(w->lblText->text());
                QTest::mouseClick(w->btnOK, Qt::LeftButton);
            }
        });
        m_poll.start(10);
    }
    QStringList lines;

private:
    QTimer m_poll;
};

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<app::Startup> m_startup;
    RecordingDialogs m_boxes;
    LocalHttpServer m_server;

    TfmDeklaracii *window() const { return app::fmDeklaracii(); }
    UpdateCheck &check() const { return window()->updateCheck(); }

    // Runs one check against the local server and waits until it is over.
    QStringList runCheck()
    {
        NoticeWatch watch;
        // The spy is made before OnlineUpdate so a check that ends quickly cannot emit finished
        // unseen.
        QSignalSpy over(&check(), &UpdateCheck::finished);
        window()->OnlineUpdate();
        // If the check does not end within 20 s, a line that no test expects is returned, so the
        // comparison fails with a readable reason.
        if (!over.wait(20'000))
            return {QStringLiteral("the check did not end")};
        // The notice is queued after the check's end.
        QTest::qWait(100);
        return watch.lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Boxes are recorded before startup, so any shown while the program starts are caught too.
        setDialogs(&m_boxes);
        m_startup = std::make_unique<app::Startup>();
        QVERIFY(m_startup->run(m_files.delivered()));
        QVERIFY(window());
        QVERIFY(app::fmNewVersion());
        check().setUrl(m_server.url(QStringLiteral("/kesp_update/updateclient.txt")));
    }
    void cleanupTestCase()
    {
        m_startup.reset();
        setDialogs(nullptr);
    }

    void releaseNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "2.11.0.1040"
                              << "2.11.0.1040" << false;
        QTest::newRow("greater build") << "2.11.0.1041"
                                       << "2.11.0.1040" << true;
        QTest::newRow("greater minor, smaller build") << "2.12.0.1"
                                                      << "2.11.0.1040" << true;
        QTest::newRow("numbers, not text: 10 after 9") << "2.11.0.10400"
                                                       << "2.11.0.9999" << true;
        QTest::newRow("older") << "2.10.0.900"
                               << "2.11.0.1040" << false;
        QTest::newRow("three parts") << "2.12.0"
                                     << "2.11.0.1040" << false;
        QTest::newRow("five parts") << "2.12.0.1.1"
                                    << "2.11.0.1040" << false;
        QTest::newRow("part over 16 bits") << "2.70000.0.0"
                                           << "2.11.0.1040" << false;
        QTest::newRow("blank inside") << "2.12. 0.1"
                                      << "2.11.0.1040" << false;
        QTest::newRow("sign") << "+3.0.0.0"
                              << "2.11.0.1040" << false;
        QTest::newRow("empty") << ""
                               << "2.11.0.1040" << false;
        QTest::newRow("own version unknown") << "2.11.0.1040"
                                             << "" << true;
    }
    void releaseNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, own);
        QFETCH(bool, newer);
        QCOMPARE(UpdateCheck::isNewerRelease(text, own), newer);
    }

    void serverTextIsTrimmed()
    {
        QCOMPARE(UpdateCheck::serverText(" \t2.12.0.1100\r\n\x1A\x00"),
                 QStringLiteral("2.12.0.1100"));
        // A reply of only a line break leaves nothing.
        QCOMPARE(UpdateCheck::serverText("\r\n"), QString());
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("notices");
        const QString newer =
            QStringLiteral("Налична е нова версия на софтуера КЕСП+ (2.12.0.1100).");
        QTest::newRow("same version with a line break")
            << 200 << QByteArray("2.11.0.1040\r\n") << QStringList();
        QTest::newRow("newer") << 200 << QByteArray("2.12.0.1100") << QStringList{newer};
        QTest::newRow("newer, with blanks and a line break")
            << 200 << QByteArray("  2.12.0.1100\n") << QStringList{newer};
        QTest::newRow("older") << 200 << QByteArray("2.10.0.900") << QStringList();
        QTest::newRow("empty body") << 200 << QByteArray() << QStringList();
        QTest::newRow("garbage") << 200 << QByteArray("<html><b>2.12.0.1100</b></html>")
                                 << QStringList();
        QTest::newRow("2 MiB body")
            << 200 << QByteArray("2.12.0.1100") + QByteArray(2 << 20, ' ') << QStringList();
        // "2.12.0.1100" is 11 bytes. With 1013 blanks the body is 1024 bytes and counts; with 1014
        // it is 1025 and the whole reply is ignored, as is a 2 MiB one.
        QTest::newRow("just over 1 KiB")
            << 200 << QByteArray("2.12.0.1100") + QByteArray(1014, ' ') << QStringList();
        QTest::newRow("1 KiB exactly")
            << 200 << QByteArray("2.12.0.1100") + QByteArray(1013, ' ') << QStringList{newer};
        // Any status but 200 is ignored, even when the body names a newer version.
        QTest::newRow("HTTP 500") << 500 << QByteArray("2.12.0.1100") << QStringList();
        QTest::newRow("HTTP 404") << 404 << QByteArray("2.12.0.1100") << QStringList();
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, notices);
        // Sets the status and body the server gives to the next request.
        m_server.answer(status, body);
        m_boxes.clear();
        QCOMPARE(runCheck(), notices);
        // Silent: no message of any kind.
        QVERIFY(m_boxes.shown.isEmpty());
    }

    void oneGetWithTheHeaders()
    {
        // The request list is emptied first so the check must have made exactly one request. The
        // header lookup below ignores case in names and takes the trimmed value after the colon.
        m_server.requests.clear();
        m_server.answer(200, "2.11.0.1040");
        QCOMPARE(runCheck(), QStringList());
        QCOMPARE(m_server.requests.size(), 1);
        const QList<QByteArray> head = m_server.requests.first().split('\n');
        QCOMPARE(head.first().trimmed(), QByteArray("GET /kesp_update/updateclient.txt HTTP/1.1"));
        const auto header = [&](const QByteArray &name) {
            for (const QByteArray &line : head)
                if (line.toLower().startsWith(name.toLower() + ':'))
                    return line.mid(name.size() + 1).trimmed();
            return QByteArray();
        };
        QCOMPARE(header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(header("Accept"), QByteArray("text/html, */*"));
        QCOMPARE(header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    }

    void silentServerIsGivenUpAndTheWindowIsUsableMeanwhile()
    {
        // The server accepts the connection and never replies, so only the time limit ends the
        // check.
        m_server.neverAnswer();
        m_boxes.clear();
        // The build's limit is ten seconds; a shorter one keeps the test short.
        check().setTimeLimit(2000);
        // Showing the window is what starts the check here, so it is hidden first to make the show
        // below begin one.
        if (window()->isVisible())
            window()->hide();
        NoticeWatch watch;
        QSignalSpy over(&check(), &UpdateCheck::finished);
        window()->show();
        // Shown, asking, and nothing modal holds the window up.
        QVERIFY(check().isRunning());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(window()->btnAdd->isEnabled());
        QVERIFY(window()->documentRegister().gridData().isOpen());
        // The 2 s limit must end the check well within this 10 s wait.
        QVERIFY(over.wait(10'000));
        QVERIFY(!check().isRunning());
        QTest::qWait(50);
        QVERIFY(watch.lines.isEmpty());
        QVERIFY(m_boxes.shown.isEmpty());
        // The build's limit is put back so later tests are not cut short.
        check().setTimeLimit(UpdateCheck::kTimeLimitMs);
    }

    void noServerIsSilent()
    {
        // A port nobody listens on.
        QTcpServer closed;
        // Listening and then closing again yields a local port with no listener, so the connection
        // is refused at once.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        check().setUrl(
            QUrl(QStringLiteral("http://127.0.0.1:%1/kesp_update/updateclient.txt").arg(port)));
        m_boxes.clear();
        QCOMPARE(runCheck(), QStringList());
        QVERIFY(m_boxes.shown.isEmpty());
        // The local server's URL is restored for the tests after this one.
        check().setUrl(m_server.url(QStringLiteral("/kesp_update/updateclient.txt")));
    }

    void noticeWindow()
    {
        TfmNewVersion *w = app::fmNewVersion();
        QCOMPARE(w->windowTitle(), QStringLiteral("Нова версия"));
        QCOMPARE(
            w->lblText2->text(),
            QStringLiteral("Можете да изтеглите от Интернет актуалната версия от тази връзка:"));
        QCOMPARE(w->JvLabel1->text(), TfmNewVersion::downloadPage().toString());
        QVERIFY(TfmNewVersion::downloadPage().path().endsWith(QStringLiteral("/bg/page/423")));
        QCOMPARE(w->JvLabel1->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w->JvLabel1->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));

        // A click on the link opens the page; OK closes the window.
        QList<QUrl> opened;
        // openUrl is replaced so a click on the link is recorded instead of opening a browser.
        w->openUrl = [&](const QUrl &url) { opened.append(url); };
        // Queued with a zero delay so the clicks run inside the modal loop that ShowSpecial
        // enters; ShowSpecial returns once OK has closed the window.
        QTimer::singleShot(0, w, [w] {
            QTest::mouseClick(w->JvLabel1, Qt::LeftButton);
            QTest::mouseClick(w->btnOK, Qt::LeftButton);
        });
        // Markup from the server is shown as text.
        w->ShowSpecial(QStringLiteral("<b>x</b>"));
        QCOMPARE(opened, QList<QUrl>{TfmNewVersion::downloadPage()});
        // The server's markup comes out as plain text, not rendered.
        QCOMPARE(w->lblText->textFormat(), Qt::PlainText);
        QVERIFY(!w->isVisible());
    }
};

KESP_APP_TEST_MAIN(TestUpdateCheck)
#include "tst_update.moc"
