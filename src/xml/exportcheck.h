#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kesp::rules {
class TdmValidacii;
}

namespace kesp::xml {

// The facts of a stored document that the export command shows and decides by.
struct DocumentHead
{
    int code = -1;
    int documentType = 1; // 1 declaration, 2 notification
    int year = 0;         // a null year counts as 0
    QString eik;
    QString name; // the legal entity's name when not blank, else the person's names
    QString lice; // the register's display name: the entity's name, else the person's
};

// Reads the head of the document with that key from the database, not from a list that
// may be stale. Throws DatabaseError when there is none.
DocumentHead readDocumentHead(const QSqlDatabase &db, int code);

// Every rule, without marking, over the declaration as stored; the texts of the violated
// rules, empty when none is violated. The engine is left without a declaration.
QString checkDeclaration(const QSqlDatabase &db, int code, rules::TdmValidacii &engine);

// The proposed file name: "D" (declaration) or "U" (notification), the identifier without
// the characters a file name cannot hold, and ".XML".
QString proposedFileName(int documentType, const QString &eik);

// The question asked before writing a document that is not for the filing year.
QString yearQuestion(int documentType, int year);

// The warning shown instead of the save dialog while rules are violated.
QString rulesNotMetWarning();

} // namespace kesp::xml
