#pragma once

#include "xmldocument.h"

#include <QSqlDatabase>

#include <memory>

namespace kesp::storage {
class DeclarationDocument;
}

namespace kesp::xml {

// Reads the document with that key, both rows and its six lists, for writing a file.
// Throws DatabaseError when there is no such document or the database fails.
XmlDocument loadDocument(const QSqlDatabase &db, int code);
// The same through a document object kept by the caller, whose prepared statements then
// serve the next export on its connection.
XmlDocument loadDocument(storage::DeclarationDocument &document, int code);

// The prepared statements of the import, kept between imports on one connection.
class InsertStatements;
struct InsertStatementsDeleter
{
    void operator()(InsertStatements *p) const;
};
using InsertStatementsPtr = std::unique_ptr<InsertStatements, InsertStatementsDeleter>;

// Stores a file's content as a new document with new keys, all in one transaction:
// either every row is written or none. Returns the new document's key. The statements
// are made on first use and kept for the next document on the same connection. A new key
// that would pass 2147483647 refuses the document with FormatError.
int storeNewDocument(const QSqlDatabase &db,
                     const XmlDocument &document,
                     InsertStatementsPtr &statements);

} // namespace kesp::xml
