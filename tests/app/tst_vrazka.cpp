// "Връзка с база от данни...": the user's choice of the file or a server database, kept
// for the next start without a password, and tried before it is kept.
#include "appmain.h"
#include "databaseconnection.h"
#include "fmvrazka.h"
#include "testserver.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace kesp;

class TestVrazka : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config;
    test::TestServer m_server;
    RecordingDialogs m_boxes;

    // Chooses in the dialog as a person would and presses OK; the dialog's result.
    bool choose(bool server, const QString &connection)
    {
        app::TfmVrazka dialog;
        bool accepted = false;
        onModal<app::TfmVrazka>([&](app::TfmVrazka *w) {
            (server ? w->rbSarvar : w->rbFail)->click();
            w->edtVrazka->setText(connection);
            w->btnOK->click();
            // A refusal leaves the dialog open: the user gives up.
            if (w->isVisible())
                w->btnCancel->click();
        });
        accepted = dialog.Choose();
        return accepted;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        setDialogs(&m_boxes);
    }
    void init()
    {
        QFile::remove(storage::rememberedConnectionFile());
        m_boxes.clear();
    }

    void aServerIsKeptAndTheFileIsTheDefault()
    {
        QString why;
        if (!test::TestServer::available(&why))
            QSKIP(qPrintable(why));
        QCOMPARE(storage::rememberedConnection(), QString());
        const QString server = m_server.delivered();
        QVERIFY(choose(true, server));
        QCOMPARE(storage::rememberedConnection(), server);
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown.first().text.contains(QStringLiteral("от следващото си стартиране")));

        // The dialog shows what is kept; the file again is an empty choice.
        QVERIFY(choose(false, QString()));
        QCOMPARE(storage::rememberedConnection(), QString());
    }

    void whatCannotBeKeptIsRefused_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a password in it") << "postgresql://kesp:тайна@localhost/kesp"
                                          << "Паролата не се запазва";
        QTest::newRow("a password as a setting") << "postgresql://localhost/kesp?password=x"
                                                 << "Паролата не се запазва";
        QTest::newRow("not a connection") << "/home/user/KESP.ddb"
                                          << "не е връзка със сървър";
        QTest::newRow("no such database") << "postgresql:///kesp_missing?host=/nonexistent-folder"
                                          << "не може да бъде отворена";
    }
    void whatCannotBeKeptIsRefused()
    {
        QFETCH(QString, connection);
        QFETCH(QString, reason);
        QVERIFY(!choose(true, connection));
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown.first().text.contains(reason),
                 qPrintable(m_boxes.shown.first().text));
        QVERIFY(!QFile::exists(storage::rememberedConnectionFile()));
    }
};

QTEST_MAIN(TestVrazka)
#include "tst_vrazka.moc"
