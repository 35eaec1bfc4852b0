// The password of a server database asked at start: a masked field, kept in memory only,
// asked again when wrong; without it the program works on the file. kesp-cli takes the
// password as libpq does and never asks when no one is at a terminal.
#include "appmain.h"
#include "database.h"
#include "databaseconnection.h"
#include "fmparola.h"
#include "serverpassword.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kesp;

namespace {

// The user the test server asks a password of: its connection string and password.
struct PasswordUser
{
    QString connection;
    QString password;
};

PasswordUser passwordUser()
{
    QFile f(QFileInfo(qEnvironmentVariable("KESP_TEST_PG_FILE"))
                .dir()
                .filePath(QStringLiteral("password")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return {lines.value(0).trimmed(), lines.value(1).trimmed()};
}

} // namespace

class TestParola : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_config;
    test::TestServer m_server;
    PasswordUser m_user;
    QString m_database; // a program database, reached as the password user

private slots:
    void initTestCase()
    {
        QString why;
        if (!test::TestServer::available(&why))
            QSKIP(qPrintable(why));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // Neither a password file nor the variable may answer for the user here.
        qputenv("PGPASSFILE", QFile::encodeName(m_config.filePath(QStringLiteral("no-pgpass"))));
        qunsetenv("PGPASSWORD");
        m_user = passwordUser();
        QVERIFY2(!m_user.password.isEmpty(), "the test server made no user with a password");
        const QUrl own(m_server.delivered());
        QUrl url(m_user.connection);
        url.setPath(own.path());
        m_database = url.toString();
    }
    void init() { storage::setSessionPassword(m_database, QString()); }

    // The answers the user gives in turn (none: Cancel), and what the dialog was told.
    void askedUntilAccepted_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<bool>>("refusedShown");
        QTest::addColumn<bool>("connected");
        const QString right = passwordUser().password;
        QTest::newRow("the right one") << QStringList{right} << QList<bool>{false} << true;
        QTest::newRow("a wrong one, then the right one")
            << QStringList{QStringLiteral("грешна"), right} << QList<bool>{false, true} << true;
        QTest::newRow("cancelled") << QStringList{QString()} << QList<bool>{false} << false;
        QTest::newRow("wrong, then cancelled")
            << QStringList{QStringLiteral("x"), QString()} << QList<bool>{false, true} << false;
    }
    void askedUntilAccepted()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<bool>, refusedShown);
        QFETCH(bool, connected);
        QList<bool> shown;
        const bool ok = app::obtainServerPassword(
            m_database, [&](const QString &connection, bool refused) -> std::optional<QString> {
                // The dialog names the database, never a password.
                if (connection != m_database)
                    return std::nullopt;
                const QString answer = answers.value(int(shown.size()));
                shown << refused;
                if (answer.isEmpty())
                    return std::nullopt;
                return answer;
            });
        QCOMPARE(ok, connected);
        QCOMPARE(shown, refusedShown);
        if (connected) {
            // The opening that follows uses the password kept for the session.
            const QString name = QStringLiteral("kesp-parola-open");
            QSqlDatabase db = storage::openDatabase(m_database, name);
            QVERIFY(db.isOpen());
            db = QSqlDatabase();
            storage::closeDatabase(name);
        } else {
            QVERIFY_THROWS_EXCEPTION(
                storage::PasswordNeededError,
                storage::connectServer(m_database, QStringLiteral("kesp-parola-gone")));
        }
        // Nothing of it is written to the user's configuration.
        QVERIFY(!QFile::exists(storage::rememberedConnectionFile()));
    }

    // A wrong or missing password is told as such, and the message never holds it.
    void theFailureNamesThePasswordNotItsText()
    {
        storage::setSessionPassword(m_database, QStringLiteral("тайна-грешна"));
        try {
            storage::openDatabase(m_database, QStringLiteral("kesp-parola-wrong"));
            QFAIL("a wrong password was accepted");
        } catch (const storage::PasswordNeededError &e) {
            QVERIFY(e.refused());
            QVERIFY2(e.message().contains(QStringLiteral("паролата")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("тайна-грешна")));
        }
        storage::setSessionPassword(m_database, QString());
        try {
            storage::openDatabase(m_database, QStringLiteral("kesp-parola-none"));
            QFAIL("a connection without a password was accepted");
        } catch (const storage::PasswordNeededError &e) {
            QVERIFY(!e.refused());
        }
    }

    // libpq's own sources of a password are used first: nobody is asked.
    void theVariableAnswersFirst()
    {
        qputenv("PGPASSWORD", m_user.password.toUtf8());
        bool asked = false;
        const bool ok = app::obtainServerPassword(m_database, [&](const QString &, bool) {
            asked = true;
            return std::optional<QString>();
        });
        qunsetenv("PGPASSWORD");
        QVERIFY(ok);
        QVERIFY(!asked);
    }

    void theDialogMasksAndWaitsForAPassword()
    {
        app::TfmParola dialog(m_database, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.edtParola->echoMode(), QLineEdit::Password);
        QVERIFY(!dialog.btnOK->isEnabled());
        QVERIFY(dialog.lblGreshka->isVisible());
        QVERIFY(dialog.lblVrazka->text().contains(QStringLiteral("kesp_password")));
        QTest::keyClicks(dialog.edtParola, QStringLiteral("tajna"));
        QVERIFY(dialog.btnOK->isEnabled());
        if (const QString shots = qEnvironmentVariable("KESP_SHOTS"); !shots.isEmpty())
            dialog.grab().save(QDir(shots).filePath(QStringLiteral("password-dialog.png")));
        dialog.edtParola->clear();
        QVERIFY(!dialog.btnOK->isEnabled());

        app::TfmParola first(m_database, false);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(!first.lblGreshka->isVisible());
    }

    // Not at a terminal, kesp-cli asks nothing: without a password it fails at once and
    // says why; with PGPASSWORD it works.
    void theCommandLineTakesThePasswordAsLibpqDoes()
    {
        QProcess cli;
        cli.setStandardInputFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PGPASSWORD"));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(KESP_CLI),
                  {QStringLiteral("db"), QStringLiteral("upgrade"), m_database});
        QVERIFY(cli.waitForFinished(30000));
        QVERIFY(cli.exitCode() != 0);
        const QString said = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("парола")), qPrintable(said));

        env.insert(QStringLiteral("PGPASSWORD"), m_user.password);
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(KESP_CLI),
                  {QStringLiteral("db"), QStringLiteral("upgrade"), m_database});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    }
};

KESP_APP_TEST_MAIN(TestParola)
#include "tst_parola.moc"
