/*
 * Carries out the register's two XML commands on the main database. Export reads the stored
 * document head, asks before exporting a document whose year is not the filing year, checks it
 * against the declaration rules or the notification checks, then either asks for a path and writes
 * the file or lists the broken rules. Import asks for a file and hands it to the importer, turning
 * its Error into a message box. Both use the shared TdmIE when one exists, else a local one on the
 * same database, and both start their file dialogs in lastFolder.
 */
#include "xmlcommands.h"

#include "dialogs.h"
#include "errors.h"
#include "exportcheck.h"
#include "filingyear.h"
#include "fmgreshki.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "uvedomleniechecks.h"

#include <QDir>
#include <QFileInfo>

namespace kesp::app {

namespace {

// Used by both the open and the save dialog.
const QString kFilter = QStringLiteral("XML File (*.xml)");

// Notice shown before export: documentType 1 gets the declaration wording, any other value the
// notification wording, which adds when such a notice may be filed; both name the person and the
// EIK/EGN from the head.
QString information(const xml::DocumentHead &head)
{
    const QString who = QStringLiteral("\"%1\" с ЕИК/ЕГН %2.").arg(head.lice, head.eik);
    if (head.documentType == 1)
        return QStringLiteral("Ще бъде създаден файл в електронен формат за попълнената "
                              "декларация на ") +
               who +
               QStringLiteral("\n\r\n\rЗа да може бъде създаден файлът, е необходимо попълнената "
                              "информация в декларацията да отговаря на всички заложени правила "
                              "за коректност на данните.");
    return QStringLiteral("Ще бъде създаден файл в електронен формат за попълненoтo уведомление "
                          "на ") +
           who +
           QStringLiteral(
               "\n\r\n\rЗа да може бъде създаден файлът, е необходимо попълнената информация в "
               "уведомлението да отговаря на всички заложени правила за коректност на "
               "данните.\n\r\n\rУведомление, че няма промяна в обстоятелствата, подлежащи на "
               "деклариране, се подава само ако за задълженото лице вече има подадена "
               "декларация в съответната инспекция по труда. \n\r\n\rСъгласно §1 от "
               "Допълнителната разпоредба на Наредба № 3 от 23 февруари 2010 г., „промяна в "
               "обстоятелставата, подлежащи на деклариране” е промяна в декларираните "
               "обстоятелства по Раздел І, т. 1 и 2 (наименование и седалище и адрес на "
               "управление на ЮЛ и ФЛ); Раздел ІІ, т.7, 8 и 9 (основна и спомагателна дейност "
               "по КИД 2008, поделение и големина на предприятието); Раздел ІV, Част І, т. 22, "
               "24 (специфични работни места и опасности, създаващи риск), Част ІІ, т. 25 "
               "(лични предпазни средства), Част ІV, т. 33(работни места с видеодисплеи) от "
               "декларацията.”");
}

// %1 takes the word for the document, so both success messages share these signing instructions.
const QString kSigningHelp = QStringLiteral(
    "Ако желаете да подадете %1 през Интернет е необходимо да подпишете XML файла с "
    "универсален електронен подпис (УЕП), след което да го изпратите чрез сайта на ИА "
    "\"ГИТ\". Подписването трябва да стане с вграден/прикрепен към файла подпис (attached "
    "signature), като в резултат се създава файл с разширение P7M или P7S. Подписването на XML "
    "файла с УЕП можете да направите:\n\r- чрез предоставения Ви от Вашия доставчик на УЕП "
    "софтуер за подписване на електронни документи (за Банксервиз/B-Trust - Combo Lite; за "
    "Инфонотари - InfoNotary HotSpot; за Информационно обслужване/StampIT - DSTool; за Спектър "
    "- Spektar.Org-Tool), който също така е наличен за свободно изтегляне от Интернет сайта на "
    "съответния доставчик на удостоверителни услуги\n\rили\n\r- от менюто \"Инструменти\" - "
    "\"Подписване с УЕП\" в настоящия софтуер.");

// Message after a successful export, split on documentType the same way as information().
QString success(int documentType)
{
    if (documentType == 1)
        return QStringLiteral(
                   "XML файлът беше създаден успешно!\n\r\n\rАко желаете да подадете декларацията "
                   "на място е необходимо да запишете XML файла на електронен носител (дискета, "
                   "диск, флаш-памет) и заедно с отпечатаната на хартиен носител от този софтуер "
                   "декларация (надлежно подписана и подпечатана) да го подадете в съответната "
                   "дирекция \"Инспекция по труда\". Списък с адреси и телефони за контакт на "
                   "всички дирекции \"Инспекция по труда\" в страната може да видите от менюто "
                   "\"Помощ\".\n\r\n\r") +
               kSigningHelp.arg(QStringLiteral("декларацията"));
    return QStringLiteral(
               "XML файлът беше създаден успешно!\n\r\n\rАко желаете да подадете уведомлението на "
               "място е достатъчно да го подадете попълнено на хартиен носител (надлежно "
               "подписано и подпечатано) в съответната дирекция \"Инспекция по труда\". При "
               "подаване на уведомлението на място НЕ Е задължително то да се представя и в "
               "електронен вариант. Списък с адреси и телефони за контакт на всички дирекции "
               "\"Инспекция по труда\" в страната може да видите от менюто \"Помощ\".\n\r\n\r") +
           kSigningHelp.arg(QStringLiteral("уведомлението"));
}

} // namespace

// Function-local static: made on the first call, one for the whole process.
XmlCommands &xmlCommands()
{
    static XmlCommands instance;
    return instance;
}

void XmlCommands::btnGeneraetXMLClick(int code)
{
    const QSqlDatabase db = storage::dmMain()->database();
    // The document as stored now, not as the register last listed it.
    const xml::DocumentHead head = xml::readDocumentHead(db, code);
    // Declining the year question ends the command before any check runs.
    if (head.year != filingYear() &&
        !dialogs().confirm(xml::yearQuestion(head.documentType, head.year)))
        return;

    QString errors;
    // Declarations (type 1) are checked only when the rules engine is available; without it errors
    // stays empty and the export goes ahead. Every other type goes through the notification
    // checks.
    if (head.documentType == 1) {
        if (rules::TdmValidacii *engine = rules::dmValidacii())
            errors = xml::checkDeclaration(db, code, *engine);
    } else {
        errors = notification::CheckUvedomlenie(db, code);
    }
    // Shown whether or not the checks passed, before their outcome.
    dialogs().information(information(head));

    if (errors.isEmpty()) {
        // A bare name opens where file dialogs start: the documents folder, or the folder
        // the user chose before.
        const QString name = xml::proposedFileName(head.documentType, head.eik);
        // With no earlier folder the bare name is proposed; otherwise the name is joined to the
        // last folder written to.
        QString path =
            dialogs().saveFileName(QStringLiteral("Папка за запис на XML файл"),
                                   lastFolder.isEmpty() ? name : QDir(lastFolder).filePath(name),
                                   kFilter);
        // An empty path means the user cancelled; lastFolder stays as it was.
        if (path.isEmpty())
            return;
        // Only a name with no extension gets .xml: "report" becomes report.xml, "report.txt" stays
        // as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xml");
        // Remembered before the export, so the next save starts here even if writing fails.
        lastFolder = QFileInfo(path).absolutePath();
        xml::TdmIE own(db);
        // The local TdmIE serves only when no shared one exists and lives until the command
        // returns.
        xml::TdmIE &ie = xml::dmIE() ? *xml::dmIE() : own;
        // Success is reported only when ExportXML returns true; a false result shows nothing here.
        if (ie.ExportXML(code, path))
            dialogs().information(success(head.documentType));
        return;
    }

    dialogs().warning(xml::rulesNotMetWarning());
    const QString vid = head.documentType == 1 ? QStringLiteral("попълнената декларация")
                                               : QStringLiteral("попълненото уведомление");
    // The replaceable hook wins over the shared violations window, which wins over a window made
    // just for this call.
    if (showViolations) {
        showViolations(errors, head.eik, head.name, vid);
    } else if (declaration::TfmGreshki *shared = declaration::fmGreshki()) {
        shared->ShowWithErrors(errors, head.eik, head.name, vid);
    } else {
        declaration::TfmGreshki own;
        own.ShowWithErrors(errors, head.eik, head.name, vid);
    }
}

std::optional<int> XmlCommands::XML1Click()
{
    const QString path = dialogs().openFileName(QString(), lastFolder, kFilter);
    if (path.isEmpty())
        return std::nullopt;
    const QSqlDatabase db = storage::dmMain()->database();
    xml::TdmIE own(db);
    xml::TdmIE &ie = xml::dmIE() ? *xml::dmIE() : own;
    // Stays -1 unless ImportXML sets it, so a thrown Error yields -1 after its message is shown;
    // other exception types reach the caller.
    int code = -1;
    try {
        ie.ImportXML(path, true, code);
    } catch (const Error &e) {
        dialogs().error(e.message());
    }
    return code;
}

} // namespace kesp::app
