#pragma once

#include "batchsummary.h"
#include "exportcheck.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

class QWidget;

namespace kesp::xml {
struct BatchControl;
struct BatchResult;
} // namespace kesp::xml

namespace kesp::print {
struct PrintJob;
}

namespace kesp::app {

class DocumentRegister;

// The register's commands over many chosen documents: check, XML files and signing, each
// run with a progress window and ended by one summary of every document. With one
// document chosen the single-document command acts instead.
class BatchCommands : public QObject
{
    Q_OBJECT
public:
    BatchCommands(DocumentRegister &documents, QWidget *window);

    // "Проверка": one document's violations window, or a run over many.
    void checkSelection();
    // Each returns false when fewer than two documents are chosen.
    bool exportSelection();
    bool signSelection();
    // "Печат...": the printer chosen once, then every document that meets its rules
    // printed as its own job; those that do not are listed with their rules.
    bool printSelection();
    // The filing date and the incoming number of the current document.
    void filingData();

    // Chooses the printer once for a run (the print dialog); null when cancelled. Then
    // prints one document's job on it; false when it was not printed. A printer that
    // prints to a file gets instead a PDF file of its own for each document (see
    // printFileName), written whole or not at all as the program's every file.
    std::function<std::shared_ptr<QPrinter>()> choosePrinter;
    std::function<bool(QPrinter &, const print::PrintJob &)> printJob;
    // What printJob does unless replaced: the job's pages on the printer, no margins.
    static bool printOnPrinter(QPrinter &printer, const print::PrintJob &job);

    // The file of one document when the printer prints to the file `chosen`: its name
    // with "_" and the document's identifier added before the extension, numbered
    // ("_2", "_3", ...) when a file of that name exists or the run has used it already.
    static QString
    printFileName(const QString &chosen, const QString &identifier, const QSet<QString> &used);

    // Shows the summary at the end of a run; modal by default.
    std::function<void(BatchSummary &)> showSummary;
    // The folder the folder dialog starts in: the one last written to.
    QString lastFolder;

    // One document's line of the summary, from what the run made of it.
    static BatchLine lineOf(const xml::BatchResult &result, const QString &eik);

signals:
    // A run or an entry moved the filing state of some documents.
    void statesChanged();

private:
    using Head = xml::DocumentHead;
    using Runner = std::function<QList<xml::BatchResult>(const xml::BatchControl &)>;

    QList<Head> chosenHeads();
    // Asks once about the documents not of the filing year; false when the user
    // cancelled. Those declined are listed as not done.
    bool confirmYears(const QString &verb, QList<Head> &heads, QList<BatchLine> &declined);
    // Runs behind a progress window, then shows the summary of every document.
    void run(const QString &title, int count, QList<BatchLine> lines, const Runner &runner);

    DocumentRegister &m_documents;
    QWidget *m_window;
    QHash<int, QString> m_eikOf; // of the documents of the run
    QList<int> m_order;          // the run's documents in the register's order
};

} // namespace kesp::app
