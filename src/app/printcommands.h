#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kesp::app {

class DocumentRegister;

// The main window's print commands: "Печат..." after the document's check, the working
// variant without a check, and the blank forms. The document is read again by its key
// before anything is checked or printed; printing writes nothing.
class PrintCommands : public QObject
{
    Q_OBJECT
public:
    explicit PrintCommands(DocumentRegister &documents, QObject *parent = nullptr);

    void btnPrintClick();
    void miRabotenVariantClick();
    void miPrintBlankaClick();
    void miPrintBlankaUvedomlenie();

    // A declaration's rules, run on the document as stored; true when none is violated.
    std::function<bool(int code, QString &errors)> checkDeclaration;
    // The violations window: errors, identifier, name, kind of document.
    std::function<void(const QString &, const QString &, const QString &, const QString &)>
        showViolations;
    // The report's preview of a declaration (a working copy when `working`) and of the blank.
    std::function<void(int code, bool working)> printDeclaration;
    std::function<void()> printBlankDeclaration;

    // The notification's eight checks on the stored document, and its printed forms
    // (through the notification editor's window).
    std::function<bool(int code, QString &errors)> checkNotification;
    std::function<void(int code, bool working)> printNotification;
    std::function<void()> printBlankNotification;

private:
    DocumentRegister &m_documents;
};

} // namespace kesp::app
