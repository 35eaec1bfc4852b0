// Command-line companion of the program: builds and upgrades database files and checks
// documents (declarations against the rules, notifications by their own checks), with no
// window.
#include "backup.h"
#include "checknotification.h"
#include "dataloader.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "errors.h"
#include "signcommands.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "xmlcommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

using namespace kesp;

namespace {

// Exit codes of "check".
constexpr int kNoneViolated = 0;
constexpr int kSomeViolated = 1;
constexpr int kCannotCheck = 2;

int usage()
{
    QTextStream(stderr)
        << "Употреба:\n"
           "  kesp-cli db build ФАЙЛ [--data ПАПКА]   нов файл с доставяните данни\n"
           "  kesp-cli db upgrade ФАЙЛ                обновяване на съществуващ файл\n"
           "  kesp-cli check ФАЙЛ КОД                 нарушените правила на декларацията\n"
           "                                          (за уведомление: неизпълнените проверки)\n"
           "  kesp-cli db backup ФАЙЛ КОПИЕ           копие, докато програмата работи\n"
           "  kesp-cli sign ФАЙЛ (--p12 P12 | --token ЕТИКЕТ) [--pin-file Ф] [--module SO]\n"
           "                                          подписване с УЕП в ФАЙЛ.p7m\n"
           "  kesp-cli verify ФАЙЛ.p7m [--CAfile PEM]  проверка на подписан файл\n"

           "  kesp-cli xml export|import …            XML файл на документ\n"
           "  kesp-cli pdf ФАЙЛ КОД ИЗХОД.pdf [--working]\n"
           "  kesp-cli pdf --blank declaration|notification ИЗХОД.pdf\n";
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
        if (command == QLatin1String("upgrade")) {
            storage::TdmMain dm(file);
            return 0;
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

// "kesp-cli pdf …" is carried out by kesp-cli-pdf, beside this program or, installed,
// in the libexec folder; it gets the same arguments.
int runPdfProgram(char **argv)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    for (const char *place : {"kesp-cli-pdf", "../libexec/kesp/kesp-cli-pdf"}) {
        const std::string program = dir + place;
        if (access(program.c_str(), X_OK) == 0) {
            argv[0] = const_cast<char *>(program.c_str());
            execv(program.c_str(), argv);
            break;
        }
    }
    QTextStream(stderr) << "Програмата за отпечатване kesp-cli-pdf липсва или не може да бъде "
                           "стартирана. Инсталирайте програмата отново."
                        << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "pdf") == 0)
        return runPdfProgram(argv);
    // Signing needs no application object, whose start-up would cost about as much
    // as signing a large file; these commands are meant for batches.
    if (argc > 1 && (!std::strcmp(argv[1], "sign") || !std::strcmp(argv[1], "verify"))) {
        QStringList rest;
        for (int i = 2; i < argc; ++i)
            rest << QString::fromLocal8Bit(argv[i]);
        const int rc = argv[1][0] == 's' ? cli::sign(rest) : cli::verify(rest);
        return rc == 2 && (argv[1][0] == 's' || rest.isEmpty()) ? usage() : rc;
    }

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.at(0) == QLatin1String("xml"))
        return xmlCommand(args.mid(1));
    if (args.size() == 3 && args.at(0) == QLatin1String("check"))
        return check(args.at(1), args.at(2));
    if (args.size() < 3 || args.at(0) != QLatin1String("db"))
        return usage();
    return database(args.at(1), args.at(2), args);
}
