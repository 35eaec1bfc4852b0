/*
 * Reads a stored document's head from the DEKLARACIA table, runs the rules engine over the stored
 * declaration, and builds the texts the export command shows. readDocumentHead and
 * checkDeclaration each query the database directly and throw DatabaseError when the key matches
 * nothing. The other functions are pure text builders.
 */
#include "exportcheck.h"

#include "database.h"
#include "declarationdocument.h"
#include "errors.h"
#include "tdmvalidacii.h"

#include <QSqlQuery>

namespace kesp::xml {

DocumentHead readDocumentHead(const QSqlDatabase &db, int code)
{
    QSqlQuery q = storage::exec(db,
                                QStringLiteral("select DOCUMENT_TYPE, GODINA, I_EIK, "
                                               "I_NAIMENOVANIE_UL, I_IMENA_FL from DEKLARACIA "
                                               "where DEKLARACIA_CODE = ?"),
                                {code});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Няма документ с код %1.").arg(code));
    DocumentHead head;
    head.code = code;
    // A null document type counts as 1, a declaration.
    head.documentType = q.value(0).isNull() ? 1 : q.value(0).toInt();
    head.year = q.value(1).toInt();
    head.eik = q.value(2).toString();
    const QString ul = q.value(3).toString();
    const QString fl = q.value(4).toString();
    // The two names differ on a blank entity name: name tests the trimmed text and lice tests it
    // untrimmed, so ul = "  " gives name = fl but lice = "  ".
    head.name = ul.trimmed().isEmpty() ? fl : ul;
    head.lice = ul.isEmpty() ? fl : ul;
    return head;
}

QString checkDeclaration(const QSqlDatabase &db, int code, rules::TdmValidacii &engine)
{
    storage::DeclarationDocument document(db);
    document.open(code);
    if (!document.exists())
        throw DatabaseError(QStringLiteral("Няма документ с код %1.").arg(code));
    // The engine gets a pointer to this local document, which ends at return.
    engine.setDocument(&document);
    QString errors;
    try {
        engine.CheckValidations(false, errors);
    } catch (...) {
        engine.setDeclaration(nullptr, nullptr);
        throw;
    }
    engine.setDeclaration(nullptr, nullptr);
    return errors;
}

QString proposedFileName(int documentType, const QString &eik)
{
    QString safe;
    // Drops control characters below 0x20 and the nine characters a file name cannot hold; type 1
    // with "12/34" gives "D1234.XML", and any other type gives a "U" name.
    for (const QChar ch : eik)
        if (ch.unicode() >= 0x20 && !QStringLiteral("<>:\"/\\|?*").contains(ch))
            safe += ch;
    return (documentType == 1 ? QStringLiteral("D") : QStringLiteral("U")) + safe +
           QStringLiteral(".XML");
}

QString yearQuestion(int documentType, int year)
{
    if (documentType == 1)
        return QStringLiteral("Моля да потвърдите, че желаете да създадете XML файл за текущо "
                              "маркираната в таблицата декларация - тя е за %1-та година и не "
                              "може да бъде подавана към ИА \"Главна инспекция по труда\"!")
            .arg(year);
    return QStringLiteral("Моля да потвърдите, че желаете да създадете XML файл за текущо "
                          "маркираното в таблицата уведомление - то е за %1-та година и не "
                          "може да бъде подавано към ИА \"Главна инспекция по труда\"!")
        .arg(year);
}

QString rulesNotMetWarning()
{
    return QStringLiteral("Не може да бъде генериран XML файл, тъй като някои от въведените в "
                          "нея данни не отговарят на правилата за коректност!");
}

} // namespace kesp::xml
