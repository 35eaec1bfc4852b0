#pragma once

#include "xmldocument.h"

#include <QSqlDatabase>

namespace kesp::xml {

// Reads the document with that key, both rows and its six lists, for writing a file.
// Throws DatabaseError when there is no such document or the database fails.
XmlDocument loadDocument(const QSqlDatabase &db, int code);

// Stores a file's content as a new document with new keys, all in one transaction:
// either every row is written or none. Returns the new document's key.
int storeNewDocument(const QSqlDatabase &db, const XmlDocument &document);

} // namespace kesp::xml
