#pragma once

#include "xmlstore.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace kesp::xml {

// Export of one document to its XML file and import of a file as a new document.
class TdmIE : public QObject
{
    Q_OBJECT
public:
    // The process-wide instance: uses the connection of dmMain().
    explicit TdmIE(QObject *parent = nullptr);
    // One on its own connection (tests, the command-line tool).
    explicit TdmIE(const QSqlDatabase &db, QObject *parent = nullptr);
    ~TdmIE() override;

    // Writes the document with that key to FileName, replacing any file of that name.
    // The file appears whole or not at all (OutputFile). On a failed write shows "Error
    // Saving File" with the file and the reason, and gives false; database failures throw.
    bool ExportXML(int DeklaraciaCode, const QString &FileName);

    // Reads FileName as a new document with new keys, in one transaction: on any failure
    // nothing is stored. Gives 1 with the new key in viDeklaraciaPKCode (-1 until then).
    // A file that is not of the format throws FormatError with IsRaiseExceptions, else
    // gives 4 (6 for a file with several documents). Database failures throw.
    int ImportXML(const QString &FileName, bool IsRaiseExceptions, int &viDeklaraciaPKCode);

private:
    QSqlDatabase database() const;

    QSqlDatabase m_db;
    bool m_useMainDatabase = false;
    // Kept between exports and imports on one connection (never on the main one).
    void forgetStatementsOfOtherConnection(const QSqlDatabase &db);
    InsertStatementsPtr m_statements;
    std::unique_ptr<storage::DeclarationDocument> m_document;
    QString m_statementsConnection;
};

// The process-wide instance (created once at start-up).
TdmIE *dmIE();

} // namespace kesp::xml
