// The commands of kesp-cli that work on database files: building and upgrading them,
// checking documents (declarations against the rules, notifications by their own
// checks) and their XML files, with no window. kesp-cli hands these commands over to
// this program, so that signing in a batch does not load Qt.
#include "backup.h"
#include "batchcommands.h"
#include "checknotification.h"
#include "databasecopy.h"
#include "dataloader.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "diffcommand.h"
#include "errors.h"
#include "quietqt.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "usage.h"
#include "xmlcommand.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace kesp;

namespace {

// Exit codes of "check".
constexpr int kNoneViolated = 0;
constexpr int kSomeViolated = 1;
constexpr int kCannotCheck = 2;

int usage()
{
    QTextStream(stderr) << cli::kUsage;
    return 2;
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Prints every box the upgrade would show, one line each.
class PrintingDialogs : public RecordingDialogs
{
public:
    PrintingDialogs()
    {
        onShown = [](const Shown &s) { QTextStream(stdout) << oneLine(s.text) << Qt::endl; };
    }
};

int database(const QString &command, const QString &file, const QStringList &args)
{
    PrintingDialogs printing;
    setDialogs(&printing);
    try {
        if (command == QLatin1String("build")) {
            QString data = QStringLiteral(KESP_DATA_DIR);
            const qsizetype i = args.indexOf(QStringLiteral("--data"));
            if (i > 0 && i + 1 < args.size())
                data = args.at(i + 1);
            storage::buildDeliveredDatabase(file, data);
            return 0;
        }
        if (command == QLatin1String("backup") && args.size() == 4) {
            storage::backupDatabase(file, args.at(3));
            return 0;
        }
        if (command == QLatin1String("copy") &&
            (args.size() == 4 || (args.size() == 5 && args.at(4) == QLatin1String("--append")))) {
            // Both are opened as at a start, so both have this release's structure.
            storage::TdmMain from(file);
            storage::TdmMain to(args.at(3));
            const storage::CopySummary copied =
                storage::copyDatabase(from.database(), to.database(), args.size() == 5);
            QTextStream(stdout) << QStringLiteral("Копирани документи: %1").arg(copied.documents)
                                << Qt::endl;
            return 0;
        }
        if (command == QLatin1String("upgrade")) {
            storage::TdmMain dm(file);
            return dm.upgradeFailed() ? 1 : 0;
        }
    } catch (const Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return usage();
}

// Every rule over one stored declaration, nothing marked: each violated rule as
// "code<TAB>text" on standard output.
int check(const QString &file, const QString &codeText)
{
    bool isNumber = false;
    const int code = codeText.toInt(&isNumber);
    if (!isNumber)
        return usage();

    // The boxes an upgrade on opening would show go to standard error, so that standard
    // output holds nothing but the violated rules.
    RecordingDialogs quiet;
    quiet.onShown = [](const RecordingDialogs::Shown &s) {
        QTextStream(stderr) << oneLine(s.text) << Qt::endl;
    };
    setDialogs(&quiet);
    try {
        storage::TdmMain dm(file);
        // A notification has its own eight checks instead of the rule catalogue.
        QTextStream notificationOut(stdout);
        if (const std::optional<int> rc =
                cli::checkNotification(dm.database(), code, notificationOut))
            return *rc;
        storage::DeclarationDocument document(dm.database());
        document.open(code);
        if (!document.exists())
            throw DatabaseError(
                QStringLiteral("Декларация с код %1 не съществува в базата от данни.").arg(code));
        rules::TdmValidacii engine(dm.database());
        engine.UpdatePravila();
        engine.setDocument(&document);
        const QList<rules::FieldRuleList::Entry> violated = engine.violatedRules();
        QTextStream out(stdout);
        for (const auto &v : violated)
            out << v.rule << '\t' << oneLine(v.text) << '\n';
        out.flush();
        return violated.isEmpty() ? kNoneViolated : kSomeViolated;
    } catch (const Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return kCannotCheck;
    }
}

} // namespace

int main(int argc, char **argv)
{
    cli::keepQtNotesOffStandardError();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 2 && args.at(0) == QLatin1String("xml") &&
        args.at(1) == QLatin1String("export"))
        if (const std::optional<int> rc = cli::batchExport(args.mid(2)))
            return *rc;
    if (!args.isEmpty() && args.at(0) == QLatin1String("xml"))
        return xmlCommand(args.mid(1));
    if (!args.isEmpty() && args.at(0) == QLatin1String("diff"))
        return diffCommand(args.mid(1));
    if (args.size() == 3 && args.at(0) == QLatin1String("check") &&
        !args.at(2).startsWith(QLatin1String("--")))
        return check(args.at(1), args.at(2));
    if (args.size() > 2 && args.at(0) == QLatin1String("check"))
        return *cli::batchCheck(args.mid(1));
    if (args.size() < 3 || args.at(0) != QLatin1String("db"))
        return usage();
    return database(args.at(1), args.at(2), args);
}
