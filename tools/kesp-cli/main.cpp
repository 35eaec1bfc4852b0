// Command-line companion of the program: builds and upgrades database files.
#include "dataloader.h"
#include "dialogs.h"
#include "errors.h"
#include "signcommands.h"
#include "tdmmain.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

using namespace kesp;

namespace {

int usage()
{
    QTextStream(stderr)
        << "Употреба:\n"
           "  kesp-cli db build ФАЙЛ [--data ПАПКА]   нов файл с доставяните данни\n"
           "  kesp-cli db upgrade ФАЙЛ                обновяване на съществуващ файл\n"
           "  kesp-cli sign ФАЙЛ (--p12 P12 | --token ЕТИКЕТ) [--pin-file Ф] [--module SO]\n"
           "                                          подписване с УЕП в ФАЙЛ.p7m\n"
           "  kesp-cli verify ФАЙЛ.p7m [--CAfile PEM]  проверка на подписан файл\n";
    return 2;
}

// Prints every box the upgrade would show, one line each.
class PrintingDialogs : public RecordingDialogs
{
public:
    PrintingDialogs()
    {
        onShown = [](const Shown &s) {
            QString line = s.text;
            line.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            QTextStream(stdout) << line << Qt::endl;
        };
    }
};

} // namespace

int main(int argc, char **argv)
{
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
    if (args.size() < 3 || args.at(0) != QLatin1String("db"))
        return usage();

    PrintingDialogs printing;
    setDialogs(&printing);
    const QString command = args.at(1);
    const QString file = args.at(2);
    try {
        if (command == QLatin1String("build")) {
            QString data = QStringLiteral(KESP_DATA_DIR);
            const qsizetype i = args.indexOf(QStringLiteral("--data"));
            if (i > 0 && i + 1 < args.size())
                data = args.at(i + 1);
            storage::buildDeliveredDatabase(file, data);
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
