/*
 * Writes a declaration or notification, filled from a database or blank, to a PDF file without a
 * screen. runPdfCommand either builds a blank job or reads the stored document's type. Unless
 * --working is given, it runs violations first; when any check fails, refuse prints the failures
 * and no file is written. Type 2 prints through the notification job and type 1 through
 * TdmReport's declaration job.
 */
#include "pdfcommand.h"

#include "database.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "errors.h"
#include "notificationform.h"
#include "printoutput.h"
#include "quietqt.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "tdmvalidacii.h"
#include "uvedomleniechecks.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace kesp;

namespace {

int pdfUsage()
{
    QTextStream(stderr) << "Употреба:\n"
                           "  kesp-cli pdf ФАЙЛ КОД ИЗХОД.pdf [--working]    попълнена декларация "
                           "или уведомление\n"
                           "  kesp-cli pdf --blank declaration ИЗХОД.pdf      непопълнена "
                           "декларация\n"
                           "  kesp-cli pdf --blank notification ИЗХОД.pdf     непопълнено "
                           "уведомление\n";
    return 2;
}

// The violated rules of a document as the print command checks them before a final print
// (every rule of a declaration, the fixed checks of a notification); empty when none.
QString violations(const QSqlDatabase &db, int code, int type)
{
    // Type 2 is a notification, whose fixed checks take the place of the rule catalogue.
    if (type == 2)
        return notification::CheckUvedomlenie(db, code);
    storage::DeclarationDocument document(db);
    document.open(code);
    rules::TdmValidacii engine(db);
    engine.UpdatePravila();
    engine.setDocument(&document);
    QString errors;
    engine.CheckValidations(false, errors);
    // The engine is detached before the local document is destroyed on return.
    engine.setDocument(nullptr);
    return errors;
}

// Refuses the final print, as the program's "Печат..." does: the warning and the rules,
// one a line, on standard error.
int refuse(int type, const QString &errors)
{
    QString list = errors;
    list.remove(QLatin1Char('\r'));
    // Example: "A\r\n\r\nB\r\n" loses its carriage returns, its blank line and its trailing break,
    // so "A" and "B" print on two lines.
    list.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    while (list.endsWith(QLatin1Char('\n')))
        list.chop(1);
    QTextStream(stderr)
        << (type == 2 ? QStringLiteral("Уведомлението не може да бъде отпечатано, тъй като "
                                       "някои от въведените в него данни не отговарят на "
                                       "правилата за коректност!")
                      : QStringLiteral("Декларацията не може да бъде отпечатана, тъй като "
                                       "някои от въведените в нея данни не отговарят на "
                                       "правилата за коректност!"))
        << Qt::endl
        << list << Qt::endl;
    // Exit code 1, the same as a failed opening; usage errors give 2.
    return 1;
}

} // namespace

int runPdfCommand(int argc, char **argv)
{
    // Writing a PDF needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    cli::keepQtNotesOffStandardError();
    QGuiApplication app(argc, argv);
    // Skips the program name and the word pdf, so the arguments start at the file or at --blank.
    const QStringList args = app.arguments().mid(2);

    RecordingDialogs quiet;
    setDialogs(&quiet);
    try {
        if (args.size() == 3 && args.at(0) == QLatin1String("--blank")) {
            if (args.at(1) == QLatin1String("declaration"))
                print::writePdf(args.at(2), print::TdmReport::blankJob());
            else if (args.at(1) == QLatin1String("notification"))
                print::writePdf(args.at(2), print::blankNotificationJob());
            else
                return pdfUsage();
            return 0;
        }
        const bool working = args.size() == 4 && args.at(3) == QLatin1String("--working");
        if (args.size() != 3 && !working)
            return pdfUsage();
        bool isNumber = false;
        const int code = args.at(1).toInt(&isNumber);
        if (!isNumber)
            return pdfUsage();
        storage::TdmMain dm(args.at(0));
        const QVariant type = storage::scalar(
            dm.database(),
            QStringLiteral(
                "select coalesce(DOCUMENT_TYPE, 1) from DEKLARACIA where DEKLARACIA_CODE = ?"),
            {code});
        if (type.isNull())
            throw Error(
                QStringLiteral("Документ с код %1 не съществува в базата от данни.").arg(code));
        // Types other than 1 and 2 are refused before any check or printing.
        if (type.toInt() != 1 && type.toInt() != 2)
            throw Error(QStringLiteral("Документът с код %1 не е декларация.").arg(code));
        // A final copy only of a document that passes its checks; a working copy always.
        if (!working) {
            const QString errors = violations(dm.database(), code, type.toInt());
            if (!errors.isEmpty())
                return refuse(type.toInt(), errors);
        }
        if (type.toInt() == 2) {
            // working reaches both the data and the job, so the working copy is marked in both.
            const print::ReportData data = print::notificationData(dm.database(), code, working);
            print::writePdf(args.at(2), print::notificationJob(data, working));
            return 0;
        }
        print::TdmReport report(dm.database());
        print::writePdf(args.at(2), report.declarationJob(code, {}, working));
        return 0;
    } catch (const Error &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
}
