// The XML file from the command line: the same checks and texts as the program's commands.
#include "xmlcommand.h"

#include "dialogs.h"
#include "errors.h"
#include "exportcheck.h"
#include "filingyear.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "uvedomleniechecks.h"
#include "xmldocument.h"

#include <QTextStream>

using namespace kesp;

namespace {

// Returns 2 so that each caller can hand the usage exit code straight back.
int usage()
{
    QTextStream(stderr) << "Употреба:\n"
                           "  kesp-cli xml export ФАЙЛ_БД КОД ФАЙЛ_XML   запис на документа с "
                           "този код в XML файл\n"
                           "  kesp-cli xml import ФАЙЛ_БД ФАЙЛ_XML       нов документ от XML "
                           "файл; извежда кода му\n"
                           "  kesp-cli xml export ФАЙЛ_БД (--all | --year Г | КОД КОД…) ПАПКА "
                           "[--existing number|skip|overwrite]\n"
                           "                                             XML файлове на много "
                           "документи в папката\n";
    return 2;
}

// Every box goes to stderr, one line; questions are answered Yes.
class StderrDialogs : public RecordingDialogs
{
public:
    StderrDialogs()
    {
        // Each shown box becomes one stderr line: CRs are dropped and LFs become spaces, so
        // "a\r\nb" prints as "a b".
        onShown = [](const Shown &s) {
            QString line = s.text;
            line.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            QTextStream(stderr) << line << Qt::endl;
        };
    }
};

// The file is written only when no rule is broken: type 1 runs the declaration checks with a rules
// engine, any other type runs the notification checks, and any reported violation returns 1 before
// export.
int exportDocument(const QString &database, int code, const QString &file)
{
    storage::TdmMain dm(database);
    const QSqlDatabase db = dm.database();
    const xml::DocumentHead head = xml::readDocumentHead(db, code);
    // Shown, and answered Yes as the user may.
    if (head.year != filingYear())
        dialogs().confirm(xml::yearQuestion(head.documentType, head.year));
    QString errors;
    if (head.documentType == 1) {
        rules::TdmValidacii engine(db);
        engine.UpdatePravila();
        engine.UpdatePoletaPravila();
        errors = xml::checkDeclaration(db, code, engine);
    } else {
        errors = notification::CheckUvedomlenie(db, code);
    }
    if (!errors.isEmpty()) {
        // One violation a line: paragraph breaks are LF CR (LF CR LF CR between rules).
        QString list = errors;
        list.remove(QLatin1Char('\r'));
        list.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
        while (list.endsWith(QLatin1Char('\n')))
            list.chop(1);
        QTextStream(stderr) << xml::rulesNotMetWarning() << Qt::endl << list << Qt::endl;
        return 1;
    }
    xml::TdmIE ie(db);
    // The export's success maps to 0, its failure to 1.
    return ie.ExportXML(code, file) ? 0 : 1;
}

int importDocument(const QString &database, const QString &file)
{
    storage::TdmMain dm(database);
    xml::TdmIE ie(dm.database());
    // Starts at -1 and is printed exactly as ImportXML leaves it.
    int code = -1;
    ie.ImportXML(file, true, code);
    QTextStream(stdout) << code << Qt::endl;
    return 0;
}

} // namespace

int xmlCommand(const QStringList &args)
{
    // The recording dialogs live on this stack frame, so done() clears the global hook before
    // every return, including the error path, leaving no pointer to a dead object.
    StderrDialogs printing;
    setDialogs(&printing);
    const auto done = [](int rc) {
        setDialogs(nullptr);
        return rc;
    };
    try {
        // Only "export DB CODE FILE" (4 arguments) and "import DB FILE" (3) are handled here;
        // every other shape reaches usage().
        if (args.size() == 4 && args.at(0) == QLatin1String("export")) {
            bool ok = false;
            // A code that is not an integer, such as "12a", is a usage error (2), not a failure.
            const int code = args.at(2).toInt(&ok);
            if (!ok)
                return done(usage());
            return done(exportDocument(args.at(1), code, args.at(3)));
        }
        if (args.size() == 3 && args.at(0) == QLatin1String("import"))
            return done(importDocument(args.at(1), args.at(2)));
    } catch (const Error &e) {
        // A paragraph break of a message (LF CR) is one line break on a terminal.
        QTextStream(stderr) << QString(e.message()).remove(QLatin1Char('\r')) << Qt::endl;
        return done(1);
    }
    return done(usage());
}
