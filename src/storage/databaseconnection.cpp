/*
 * Keeps the user's choice of a database server in a one-line file under the user's configuration
 * folder. rememberedConnection reads that line back and treats anything that is not a server name
 * as the default file. rememberConnection checks the text before writing it: it must be a server
 * name or empty, and it must carry no password.
 */
#include "databaseconnection.h"

#include "database.h"
#include "errors.h"
#include "filewriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace kesp::storage {

QString rememberedConnectionFile()
{
    // The variable is used only when it holds an absolute path. When it is unset or relative, for
    // example "cfg", the file goes under ~/.config instead.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!folder.startsWith(QLatin1Char('/')))
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QStringLiteral("/KESP/database.conf");
}

QString rememberedConnection()
{
    QFile f(rememberedConnectionFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    // Anything but a server's name means the file.
    return isServerName(line) ? line : QString();
}

bool carriesPassword(const QString &connection)
{
    // This catches the key=value form, such as "service=x password=y".
    if (connection.contains(QLatin1String("password="), Qt::CaseInsensitive))
        return true;
    const QUrl url(connection);
    return !url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password"));
}

void rememberConnection(const QString &connection)
{
    // An empty text is allowed and is written as a lone newline. It reads back as empty, which
    // means the file.
    const QString text = connection.trimmed();
    if (!text.isEmpty() && !isServerName(text))
        throw Error(QStringLiteral("\"%1\" не е връзка със сървър на база от данни. Въведете "
                                   "я във вида postgresql://сървър/база или service=име.")
                        .arg(text));
    if (carriesPassword(text))
        throw Error(QStringLiteral("Паролата не се запазва от програмата. Махнете я от "
                                   "връзката и я запишете във файла ~/.pgpass или във файла "
                                   "на услугата (pg_service.conf)."));
    const QString file = rememberedConnectionFile();
    // The result of mkpath is not checked here. A folder that cannot be made shows up as the error
    // from writeWholeFile.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString error = writeWholeFile(file, (text + QLatin1Char('\n')).toUtf8());
    if (!error.isEmpty())
        throw Error(
            QStringLiteral("Изборът не може да бъде запазен във файла %1: %2").arg(file, error));
}

} // namespace kesp::storage
