#include "databaselocation.h"

#include "database.h"
#include "errors.h"
#include "filewriting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace kesp::storage {

namespace {

const QString kFileName = QStringLiteral("KESP.ddb");

QString fileIn(const QString &dir)
{
    return dir.isEmpty() ? QString() : QDir(dir).filePath(kFileName);
}

// The owner's write bit is asked as well: a privileged user passes every access test.
bool writable(const QFileInfo &fi)
{
    return fi.isWritable() && (fi.permissions() & QFileDevice::WriteOwner);
}

// Why a file that exists cannot be used in place.
QString notWritableReason(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return QStringLiteral("това не е обикновен файл.");
    if (!fi.isReadable())
        return QStringLiteral("няма достъп до файла.");
    if (!writable(fi))
        return QStringLiteral("файлът е само за четене.");
    return QStringLiteral("в папката му не може да се записва.");
}

// SQLite needs to write its journal beside the file, so the folder counts as well.
bool usableInPlace(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isFile() && writable(fi) && writable(QFileInfo(fi.absolutePath()));
}

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw DatabaseOpenError(openFailureMessage(path, reason));
}

// The reason a delivered file cannot serve as the source of the user's copy, or empty.
// Opened read-only and immutable: a file in a read-only folder gets no journal files.
QString deliveredFault(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable())
        return QStringLiteral("файлът не може да бъде прочетен.");
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("файлът не може да бъде прочетен.");
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return QStringLiteral("файлът не е база от данни на КЕСП+.");
    }

    static int counter = 0;
    const QString connection = QStringLiteral("kesp-delivered-%1").arg(++counter);
    QString fault;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
        url.setQuery(QStringLiteral("mode=ro&immutable=1"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            fault = QStringLiteral("файлът не може да бъде прочетен.");
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
                q.value(0).toString() != QLatin1String("ok"))
                fault = QStringLiteral("файлът е повреден.");
            else if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = "
                                            "'table' and name = 'DEKLARACIA'")) ||
                     !q.next() || q.value(0).toInt() != 1)
                fault = QStringLiteral("файлът не е база от данни на КЕСП+.");
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return fault;
}

} // namespace

DatabasePlaces DatabasePlaces::ofThisProgram()
{
    DatabasePlaces places;
    places.programDir = QCoreApplication::applicationDirPath();
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty())
        places.userDataDir = QDir(dataHome).filePath(QStringLiteral("KESP"));
    places.deliveredDir = QDir::cleanPath(places.programDir + QStringLiteral("/../share/kesp"));
    return places;
}

DatabaseChoice chooseDatabase(const DatabasePlaces &places)
{
    const QString beside = fileIn(places.programDir);
    if (usableInPlace(beside))
        return {beside, {}, {}};

    const QString own = fileIn(places.userDataDir);
    // A file beside the program that cannot be written is never passed over in silence: the
    // user's data would fork without notice.
    QString notice;
    if (!beside.isEmpty() && QFileInfo::exists(beside) && !own.isEmpty())
        notice = QStringLiteral("Файлът с данните до програмата %1 не може да бъде променян: %2\n\r"
                                "Програмата работи с файла %3 и записва промените само в него.")
                     .arg(QDir::toNativeSeparators(beside),
                          notWritableReason(beside),
                          QDir::toNativeSeparators(own));
    if (!own.isEmpty() && QFileInfo::exists(own))
        return {own, {}, notice};

    // The first start: a read-only file beside the program (a copy on a read-only medium),
    // else the one the package installed.
    QString source;
    for (const QString &candidate : {beside, fileIn(places.deliveredDir)}) {
        if (!candidate.isEmpty() && QFileInfo::exists(candidate)) {
            source = candidate;
            break;
        }
    }
    if (source.isEmpty()) {
        // An installed copy misses its delivered file; a build misses the one beside it.
        const bool installed =
            !places.deliveredDir.isEmpty() && QFileInfo(places.deliveredDir).isDir();
        refuse(installed ? fileIn(places.deliveredDir) : beside,
               missingFileReason(installed ? fileIn(places.deliveredDir) : beside));
    }
    if (const QString fault = deliveredFault(source); !fault.isEmpty())
        refuse(source, fault);
    if (own.isEmpty())
        refuse(beside, QStringLiteral("не е известна папка за данните на потребителя."));
    return {own, source, notice};
}

QString prepareDatabase(const DatabasePlaces &places, QString *notice)
{
    const DatabaseChoice choice = chooseDatabase(places);
    if (notice)
        *notice = choice.notice;
    if (choice.copyFrom.isEmpty())
        return choice.path;

    const auto cannotCopy = [&](const QString &why) {
        refuse(choice.path,
               QStringLiteral("файлът не може да бъде създаден като копие на %1: %2")
                   .arg(QDir::toNativeSeparators(choice.copyFrom), why));
    };

    // The documents of one person: the folder is theirs alone.
    const QString folder = QFileInfo(choice.path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            cannotCopy(QStringLiteral("папката %1 не може да бъде създадена.")
                           .arg(QDir::toNativeSeparators(folder)));
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QFile source(choice.copyFrom);
    if (!source.open(QIODevice::ReadOnly))
        cannotCopy(QStringLiteral("няма достъп до файла за четене."));
    // Written under another name, readable by the user alone, and renamed when complete, so
    // a broken copy is never taken for the user's file at the next start. Another start of
    // the program may have made the file meanwhile, and that one is as good: never replaced.
    OutputFile copy(localPath(choice.path), OutputFile::Mode::Private, OutputFile::Replace::Never);
    if (copy.open()) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty()) {
                copy.fail(EIO);
                break;
            }
            if (!copy.write(chunk.constData(), std::size_t(chunk.size())))
                break;
        }
    }
    if (!copy.commit() && !(copy.errorNumber() == EEXIST && QFileInfo::exists(choice.path)))
        cannotCopy(outputError(copy));
    return choice.path;
}

} // namespace kesp::storage
