/*
 * Runs the main window's print commands on the document selected in the register. The key comes
 * from the register's current row, and the document is read again from the database before
 * anything else happens. It is then either checked and printed, or printed as a working copy
 * without a check. The check, the violations window and the printing steps are replaceable
 * function members. The constructor fills them with defaults that reach the validation engine, the
 * notification checks, the report module and the notification editor. A stored type of 2 is
 * handled as a notification and any other type as a declaration.
 */
#include "printcommands.h"

#include "database.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "documentregister.h"
#include "errors.h"
#include "filingyear.h"
#include "fmgreshki.h"
#include "fmuvedomlenieedit.h"
#include "tdmmain.h"
#include "tdmreport.h"
#include "tdmvalidacii.h"
#include "uvedomleniechecks.h"

#include <memory>

namespace kesp::app {

namespace {

// Shown before the violations window when a declaration with violations is refused.
const QString kRefusedDeclaration = QStringLiteral(
    "Декларацията не може да бъде отпечатана, тъй като някои от въведените в нея данни не "
    "отговарят на правилата за коректност!");
// Shown before the violations window whenever a notification is refused.
const QString kRefusedNotification = QStringLiteral(
    "Уведомлението не може да бъде отпечатано, тъй като някои от въведените в него данни не "
    "отговарят на правилата за коректност!");
// Shown before a declaration's working copy is previewed.
const QString kWorkingVariant = QStringLiteral(
    "Ще бъде отпечатан работен вариант на текущо маркираната в\r\nтаблицата декларация - с "
    "частично попълнени данни и без\r\nнаправена проверка за коректност на "
    "информацията.\r\n\r\nВ този вариант тя НЕ може да бъде подадена в Дирекция\r\n\"Инспекция "
    "по труда\"!\r\n\r\nЗа да отпечатате декларацията във вид за подаване в Дирекция\r\n"
    "\"Инспекция по труда\", моля използвайте бутона \"Печат...\",\r\nкойто се намира в "
    "основния екран на системата най-долу под таблицата.");

// The document as stored now, not as the register's list last read it.
struct Stored
{
    int code = 0;
    // A null DOCUMENT_TYPE is read as 1; the commands treat only 2 as a notification.
    int type = 1;
    // Compared with filingYear() to decide whether the user must confirm; a null year reads as 0.
    int year = 0;
    QString eik;
    // Built by TfmGreshki::personName from the I_NAIMENOVANIE_UL and I_IMENA_FL columns, and
    // passed on to the violations window.
    QString name;
};

// Opens the document by its key on the main database and throws DatabaseError when no such row
// exists. A document deleted since the register was read therefore stops the command before any
// dialog or check.
Stored readStored(int code)
{
    storage::DeclarationDocument document(storage::dmMain()->database());
    document.open(code);
    if (!document.exists())
        throw DatabaseError(
            QStringLiteral("Декларация с код %1 не съществува в базата от данни.").arg(code));
    // Reads a column as text; a null value gives an empty string.
    const auto text = [&](const char *column) {
        return document.value(QLatin1String(column)).toString();
    };
    Stored s;
    s.code = code;
    const QVariant type = document.value(QStringLiteral("DOCUMENT_TYPE"));
    s.type = type.isNull() ? 1 : type.toInt();
    s.year = document.value(QStringLiteral("GODINA")).toInt(); // null counts as 0
    s.eik = text("I_EIK");
    s.name = declaration::TfmGreshki::personName(text("I_NAIMENOVANIE_UL"), text("I_IMENA_FL"));
    return s;
}

} // namespace

PrintCommands::PrintCommands(DocumentRegister &documents, QObject *parent)
    : QObject(parent)
    , m_documents(documents)
{
    // Each default set below can be replaced after construction, because the commands call them
    // only through these members.
    setObjectName(QStringLiteral("printCommands"));
    // Uses the shared validation module when it exists. Otherwise it builds a temporary one on the
    // document's database and loads its rules with UpdatePravila before checking.
    checkDeclaration = [](int code, QString &errors) {
        // Every rule, nothing marked, on the declaration as stored; no window opens.
        storage::DeclarationDocument document(storage::dmMain()->database());
        document.open(code);
        std::unique_ptr<rules::TdmValidacii> own;
        rules::TdmValidacii *engine = rules::dmValidacii();
        if (!engine) {
            own = std::make_unique<rules::TdmValidacii>(document.database());
            own->UpdatePravila();
            engine = own.get();
        }
        engine->setDocument(&document);
        const bool ok = engine->CheckValidations(false, errors);
        // Detached again because `document` is destroyed when the lambda returns, while a shared
        // engine outlives it.
        engine->setDocument(nullptr);
        return ok;
    };
    showViolations =
        [](const QString &errors, const QString &eik, const QString &name, const QString &kind) {
            // Uses the shared violations window when it exists, else a local one that lives only
            // for this call.
            if (declaration::TfmGreshki *window = declaration::fmGreshki()) {
                window->ShowWithErrors(errors, eik, name, kind);
            } else {
                declaration::TfmGreshki own;
                own.ShowWithErrors(errors, eik, name, kind);
            }
        };
    // Without the report module nothing is printed and no message appears.
    printDeclaration = [](int code, bool working) {
        if (print::TdmReport *report = print::dmReport())
            report->PrintReport(code, QString(), QString(), QString(), QString(), working);
    };
    checkNotification = [](int code, QString &errors) {
        // CheckUvedomlenie returns the violations as text; an empty text means the notification
        // passes.
        errors = notification::CheckUvedomlenie(storage::dmMain()->database(), code);
        return errors.isEmpty();
    };
    // Without the editor window neither of the notification's print defaults does anything.
    printNotification = [](int code, bool working) {
        if (notification::TfmUvedomlenieEdit *editor = notification::fmUvedomlenieEdit())
            editor->PrintItem(code, working);
    };
    printBlankNotification = [] {
        if (notification::TfmUvedomlenieEdit *editor = notification::fmUvedomlenieEdit())
            editor->PrintBlanka();
    };
    printBlankDeclaration = [] {
        if (print::TdmReport *report = print::dmReport())
            report->PrintBlanka();
    };
}

void PrintCommands::btnPrintClick()
{
    const QVariant selected = m_documents.currentValue(QStringLiteral("DEKLARACIA_CODE"));
    // With no current row the command does nothing.
    if (selected.isNull())
        return;
    // DatabaseError from reading the document again is not caught here; it reaches the caller.
    const Stored doc = readStored(selected.toInt());
    const bool notification = doc.type == 2;
    // Example: a document stored for one year while filingYear() returns another shows the
    // question with the stored year filled in. Declining ends the command with nothing printed.
    if (doc.year != filingYear()) {
        const QString question =
            notification
                ? QStringLiteral("Моля да потвърдите, че желаете да отпечатате текущо маркираното "
                                 "в таблицата уведомление - то е за %1-та година и не може да "
                                 "бъде подавано към ИА \"Главна инспекция по труда\"!")
                : QStringLiteral("Моля да потвърдите, че желаете да отпечатате текущо маркираната "
                                 "в таблицата декларация - тя е за %1-та година и не може да бъде "
                                 "подавана към ИА \"Главна инспекция по труда\"!");
        if (!dialogs().confirm(question.arg(doc.year)))
            return;
    }
    QString errors;
    if (!notification) {
        // A failed check with an empty error text prints nothing and shows nothing; only a failure
        // with text is reported.
        if (checkDeclaration(doc.code, errors)) {
            printDeclaration(doc.code, false);
        } else if (!errors.isEmpty()) {
            dialogs().warning(kRefusedDeclaration);
            showViolations(errors, doc.eik, doc.name, QStringLiteral("попълнената декларация"));
        }
        return;
    }
    // A notification prints only when the check passes and its error text is empty. Any other
    // result shows the refusal, even with empty text.
    if (checkNotification(doc.code, errors) && errors.isEmpty()) {
        // printNotification may be empty; the command then ends without a message.
        if (printNotification)
            printNotification(doc.code, false);
    } else {
        dialogs().warning(kRefusedNotification);
        showViolations(errors, doc.eik, doc.name, QStringLiteral("попълненото уведомление"));
    }
}

void PrintCommands::miRabotenVariantClick()
{
    // Working copies skip both the year question and every check.
    const QVariant selected = m_documents.currentValue(QStringLiteral("DEKLARACIA_CODE"));
    if (selected.isNull())
        return;
    const Stored doc = readStored(selected.toInt());
    if (doc.type == 2) {
        if (printNotification)
            printNotification(doc.code, true);
        return;
    }
    // The note comes before the declaration's preview; a notification's working copy prints with
    // no such note.
    dialogs().information(kWorkingVariant);
    printDeclaration(doc.code, true);
}

void PrintCommands::miPrintBlankaClick()
{
    // Called without an emptiness test, unlike the notification's blank below.
    printBlankDeclaration();
}

void PrintCommands::miPrintBlankaUvedomlenie()
{
    if (printBlankNotification)
        printBlankNotification();
}

} // namespace kesp::app
