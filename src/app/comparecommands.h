#pragma once

class QWidget;

namespace kesp::storage {
class DeclarationDocument;
}

namespace kesp::app {

class DocumentRegister;

// "Сравняване с предходна...": the comparison window for the register's selected
// document; its command makes the notification or the new declaration through the
// register's editors and selects it.
void compareSelectedDocument(DocumentRegister &documents, QWidget *parent);

// The same for the declaration open in the editor, unsaved values included; no document
// is made from there.
void compareOpenDeclaration(const storage::DeclarationDocument &document, QWidget *parent);

// Makes a document of the kind (1 declaration, 2 notification) through the register's
// editor, carrying document `source` over without asking; its code or -1.
int createFromDocument(DocumentRegister &documents, int kind, int source);

} // namespace kesp::app
