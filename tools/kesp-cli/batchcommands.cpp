/*
 * Runs check or XML export over many documents of one database file from the command line.
 * parseSelection splits the arguments into the file, the choice of documents and what follows
 * them. batchCheck and batchExport validate that split, then hand runOn a function that does the
 * batch work. runOn opens the file, turns --all or --year into a code list, installs handlers that
 * set a shared stop flag the batch reads through BatchControl, and passes the results to report.
 * Every failure to start goes through cannotRun, so the exit code is always 0, 1 or 2.
 */
#include "batchcommands.h"

#include "batchruns.h"
#include "dialogs.h"
#include "errors.h"
#include "tdmmain.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <csignal>

namespace kesp::cli {

namespace {

// Exit codes: every document done, at least one refused by summarize, or nothing run at all.
constexpr int kAllDone = 0;
constexpr int kSomeRefused = 1;
constexpr int kCannotRun = 2;

// Set by the signal handler and read by the batch through BatchControl::cancel; atomic because a
// signal handler writes it. Nothing here clears it, so a stop holds for the rest of the process.
std::atomic_bool g_stop{false};

// Ctrl+C ends the document under way and leaves the rest, each said so.
void stopBetweenDocuments(int)
{
    g_stop = true;
}

// Codes stay empty under --all and --year, and year stays 0 unless --year was given; a non-empty
// error means the other fields are not to be used.
struct Selection
{
    QString database;
    QList<int> codes;
    int year = 0;
    bool all = false;
    QStringList rest; // what follows the selection
    QString error;
};

// DB, then --all, --year Y or codes; codes are read up to the first argument that is not one.
Selection parseSelection(const QStringList &args)
{
    Selection s;
    if (args.isEmpty()) {
        s.error = QStringLiteral("Посочете файла на базата от данни.");
        return s;
    }
    s.database = args.first();
    qsizetype i = 1;
    if (i < args.size() && args.at(i) == QLatin1String("--all")) {
        s.all = true;
        ++i;
    } else if (i < args.size() && args.at(i) == QLatin1String("--year")) {
        bool ok = false;
        // A missing value or a non-number leaves ok false, and zero or negative years are refused
        // too.
        s.year = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
        if (!ok || s.year <= 0) {
            s.error = QStringLiteral("--year изисква година.");
            return s;
        }
        i += 2;
    } else {
        // Example: "db 12 15 out" reads codes 12 and 15 and stops at "out", which becomes rest.
        for (; i < args.size(); ++i) {
            bool ok = false;
            const int code = args.at(i).toInt(&ok);
            if (!ok)
                break;
            s.codes << code;
        }
        if (s.codes.isEmpty()) {
            s.error = QStringLiteral("Посочете --all, --year ГОДИНА или кодове на документи.");
            return s;
        }
    }
    // For export, rest holds the folder and any --existing option; check refuses anything left
    // here.
    s.rest = args.mid(i);
    return s;
}

int cannotRun(const QString &why)
{
    // Carriage returns are dropped so the message ends in a single line break.
    QTextStream(stderr) << QString(why).remove(QLatin1Char('\r')) << Qt::endl;
    return kCannotRun;
}

// Prints every result and the count; the exit code that goes with them.
int report(const QList<xml::BatchResult> &results)
{
    QTextStream out(stdout);
    for (const xml::BatchResult &r : results)
        out << r.code << '\t' << r.text() << '\n';
    const xml::BatchSummary summary = xml::summarize(results);
    out << xml::summaryText(summary) << Qt::endl;
    // Exit 1 as soon as summarize counts any refused document, even when others succeeded.
    return summary.refused ? kSomeRefused : kAllDone;
}

// Opens the file (its upgrade's boxes go to standard error) and runs the batch on it.
int runOn(const Selection &s,
          const std::function<QList<xml::BatchResult>(
              const QSqlDatabase &, const QList<int> &, const xml::BatchControl &)> &run)
{
    RecordingDialogs quiet;
    quiet.onShown = [](const RecordingDialogs::Shown &shown) {
        QString line = shown.text;
        line.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextStream(stderr) << line << Qt::endl;
    };
    // Boxes shown while opening or upgrading go to standard error, keeping standard output for
    // results. done unregisters the local dialogs on both the normal and the error path, before
    // they go out of scope.
    setDialogs(&quiet);
    const auto done = [](int rc) {
        setDialogs(nullptr);
        return rc;
    };
    try {
        storage::TdmMain dm(s.database);
        const QSqlDatabase db = dm.database();
        // An explicit code list is used as given; otherwise documentCodes is asked with the year,
        // which stays 0 under --all.
        const QList<int> codes = s.codes.isEmpty() ? xml::documentCodes(db, s.year) : s.codes;
        xml::BatchControl control;
        control.cancel = &g_stop;
        // Handlers are installed only around the batch itself, so a signal while opening the file
        // still has its default effect, and the default comes back after the run.
        std::signal(SIGINT, stopBetweenDocuments);
        std::signal(SIGTERM, stopBetweenDocuments);
        const QList<xml::BatchResult> results = run(db, codes, control);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        return done(report(results));
    } catch (const Error &e) {
        return done(cannotRun(e.message()));
    }
}

} // namespace

std::optional<int> batchCheck(const QStringList &args)
{
    // "check DB CODE" is the single-document form.
    if (args.size() == 2 && !args.at(1).startsWith(QLatin1String("--")))
        return std::nullopt;
    const Selection s = parseSelection(args);
    if (!s.error.isEmpty())
        return cannotRun(s.error);
    if (!s.rest.isEmpty())
        return cannotRun(QStringLiteral("Непознат аргумент „%1“.").arg(s.rest.first()));
    return runOn(
        s, [](const QSqlDatabase &db, const QList<int> &codes, const xml::BatchControl &control) {
            return xml::checkMany(db, codes, control);
        });
}

std::optional<int> batchExport(const QStringList &args)
{
    // "xml export DB CODE FILE" is the single-document form.
    if (args.size() == 3 && !args.at(1).startsWith(QLatin1String("--")))
        return std::nullopt;
    const Selection s = parseSelection(args);
    if (!s.error.isEmpty())
        return cannotRun(s.error);
    xml::ExportOptions options;
    QStringList rest = s.rest;
    // Example: rest "out --existing skip" sets Skip and removes both words, leaving the folder
    // alone in rest.
    if (const qsizetype i = rest.indexOf(QStringLiteral("--existing")); i >= 0) {
        const QString how = i + 1 < rest.size() ? rest.at(i + 1) : QString();
        if (how == QLatin1String("number"))
            options.taken = xml::TakenName::Number;
        else if (how == QLatin1String("skip"))
            options.taken = xml::TakenName::Skip;
        else if (how == QLatin1String("overwrite"))
            options.taken = xml::TakenName::Overwrite;
        else
            return cannotRun(QStringLiteral("--existing приема number, skip или overwrite."));
        rest.remove(i, 2);
    }
    if (rest.size() != 1)
        return cannotRun(QStringLiteral("Посочете една папка за XML файловете."));
    options.folder = rest.first();
    // The folder must already exist; nothing here creates it.
    if (!QFileInfo(options.folder).isDir())
        return cannotRun(QStringLiteral("Папката „%1“ не съществува.")
                             .arg(QDir::toNativeSeparators(options.folder)));
    return runOn(
        s, [&](const QSqlDatabase &db, const QList<int> &codes, const xml::BatchControl &control) {
            return xml::exportMany(db, codes, options, control);
        });
}

} // namespace kesp::cli
