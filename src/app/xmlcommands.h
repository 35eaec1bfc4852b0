#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kesp::app {

// The register's XML commands: "Създай XML файл..." and "Импортиране на декларация от XML...".
class XmlCommands
{
public:
    // The document with that key, checked and written where the user chooses.
    void btnGeneraetXMLClick(int code);
    // Asks for a file and imports it; nothing when no file was chosen, else the new
    // document's key or -1 after a failure (its message shown). The caller refreshes the
    // register after success and failure alike.
    std::optional<int> XML1Click();

    // Shows the violated rules; the shared violations window unless replaced (tests).
    std::function<void(
        const QString &text, const QString &eik, const QString &lice, const QString &vid)>
        showViolations;
    // The folder the save dialog starts in: the one last written to.
    QString lastFolder;
};

// The process-wide instance the main window uses.
XmlCommands &xmlCommands();

} // namespace kesp::app
