/*
 * Runs the register's commands over several selected documents at once (checking, XML export,
 * signing and printing), and also edits one document's filing data. Each batch command reads the
 * chosen documents' heads through chosenHeads(), which also records their register order and EIKs.
 * It then asks all its questions before any work is done. Finally it hands a runner to run(),
 * which shows progress and shares a stop flag with the runner. run() then turns each result into a
 * summary line, sorts the lines back into register order and shows the summary. Export, signing
 * and printing return false only when fewer than two documents are selected.
 */
#include "batchcommands.h"

#include "batcheach.h"
#include "batchprogress.h"
#include "batchruns.h"
#include "declarationdocument.h"
#include "declarationform.h"
#include "dialogs.h"
#include "documentregister.h"
#include "errors.h"
#include "fileio.h"
#include "filingdialog.h"
#include "filingstate.h"
#include "filingyear.h"
#include "fmgreshki.h"
#include "notificationform.h"
#include "printing.h"
#include "printoutput.h"
#include "reportdata.h"
#include "signingparts.h"
#include "tdmmain.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace kesp::app {

namespace {

using Outcome = xml::BatchResult::Outcome;

// The main data module's connection, which every query and batch step in this file goes through.
QSqlDatabase database()
{
    return storage::dmMain()->database();
}

// Only the first letter is upper-cased; an empty text is returned unchanged.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A list of names as a message shows it: the first few, then an ellipsis.
QString someOf(const QStringList &names)
{
    // Five names give the first three joined by commas, followed by ", ..."; three or fewer give
    // them all with no ellipsis.
    return names.mid(0, 3).join(QStringLiteral(", ")) +
           (names.size() > 3 ? QStringLiteral(", ...") : QString());
}

} // namespace

BatchCommands::BatchCommands(DocumentRegister &documents, QWidget *window)
    : QObject(window)
    , m_documents(documents)
    , m_window(window)
{
    // The object is parented to the window, so it is deleted with it. The hooks below start with
    // the real summary dialog, printer choice and printing; run() and printSelection() call them
    // only through these members.
    setObjectName(QStringLiteral("batchCommands"));
    showSummary = [](BatchSummary &summary) { summary.exec(); };
    choosePrinter = [this] { return print::choosePrinter(m_window); };
    printJob = &BatchCommands::printOnPrinter;
}

bool BatchCommands::printOnPrinter(QPrinter &printer, const print::PrintJob &job)
{
    return print::printOnPrinter(printer, job);
}

// Builds a per-document output name from the one the user chose, putting the identifier between
// the stem and the suffix. For example, /tmp/out.pdf with identifier "12 34" gives
// /tmp/out_12_34.pdf. If that name is in used or already on disk, /tmp/out_12_34_2.pdf follows,
// then _3, and so on.
QString BatchCommands::printFileName(const QString &chosen,
                                     const QString &identifier,
                                     const QSet<QString> &used)
{
    // The identifier goes into a file name: nothing in it may name another folder.
    QString id = identifier.trimmed();
    // Characters are replaced rather than dropped, so slashes, dots and spaces each become '_' and
    // no folder part survives.
    for (QChar &c : id)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    // A chosen name without a suffix keeps its whole file name as the stem, and nothing follows
    // the identifier.
    const QString stem =
        QDir(info.path()).filePath(suffix.isEmpty() ? info.fileName() : info.completeBaseName());
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString base = id.isEmpty() ? stem : stem + QLatin1Char('_') + id;
    QString name = base + dotSuffix;
    // Numbering starts at 2, the unnumbered name counting as the first. Names this run already
    // gave and files on disk are both skipped.
    for (int n = 2; used.contains(name) || QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(dotSuffix);
    return name;
}

// Turns one batch result into a summary line. A done result with a file says whether that file was
// signed (.p7m) or created. A done result without a file gives its check outcome. A rules
// violation lists the rules, and any other outcome gives its reason.
BatchLine BatchCommands::lineOf(const xml::BatchResult &r, const QString &eik)
{
    BatchLine line{eik, r.employer, r.done(), QString(), r.code};
    const QString file = QFileInfo(r.file).fileName();
    switch (r.outcome) {
    case Outcome::Done:
        if (!file.isEmpty())
            line.result = (file.endsWith(QStringLiteral(".p7m"), Qt::CaseInsensitive)
                               ? QStringLiteral("Подписан: ")
                               : QStringLiteral("Създаден: ")) +
                          file;
        else if (r.reason.isEmpty() || r.reason == QStringLiteral("без нарушения"))
            line.result = QStringLiteral("Отговаря на всички правила за коректност.");
        else
            line.result = capitalised(r.reason) + QLatin1Char('.');
        break;
    case Outcome::RulesViolated:
        line.result = BatchSummary::violations(r.violatedCount, r.firstRules);
        break;
    default:
        line.result = capitalised(r.reason);
        // The file name is added only when the reason does not already contain it.
        if (!file.isEmpty() && !line.result.contains(file))
            line.result += QStringLiteral(" (%1)").arg(file);
        break;
    }
    return line;
}

// Reads each selected document's head in selection order, and keeps that order and each code's EIK
// for run() and lineOf(). With fewer than two selected it returns nothing and leaves the previous
// order and EIKs as they were.
QList<BatchCommands::Head> BatchCommands::chosenHeads()
{
    QList<Head> heads;
    const QList<int> codes = m_documents.selectedCodes();
    if (codes.size() < 2)
        return heads;
    m_eikOf.clear();
    m_order = codes;
    for (int code : codes) {
        heads << xml::readDocumentHead(database(), code);
        m_eikOf.insert(code, heads.last().eik);
    }
    return heads;
}

// Asks once about documents that are not of the filing year, and returns false only on Cancel. Yes
// keeps them all; No moves each of them from heads into declined as a skipped line. For example,
// with 5 chosen and 2 of an earlier year, No leaves 3 in heads and 2 in declined.
bool BatchCommands::confirmYears(const QString &verb,
                                 QList<Head> &heads,
                                 QList<BatchLine> &declined)
{
    int other = 0;
    for (const Head &h : heads)
        other += h.year != filingYear() ? 1 : 0;
    // When every document is of the filing year, no question is asked.
    if (other == 0)
        return true;
    const Dialogs::Button answer = dialogs().message(
        Dialogs::Icon::Question,
        QStringLiteral("%1 от избраните %2 документа не са за %3-та година и не могат да бъдат "
                       "подавани към ИА \"Главна инспекция по труда\"!\n\r\n\rЖелаете ли да %4 "
                       "и за тях?\n\r\"Да\" - и за тях, \"Не\" - само за документите за %3-та "
                       "година.")
            .arg(other)
            .arg(heads.size())
            .arg(filingYear())
            .arg(verb),
        Dialogs::Yes | Dialogs::No | Dialogs::Cancel,
        Dialogs::No);
    if (answer == Dialogs::Cancel)
        return false;
    if (answer == Dialogs::Yes)
        return true;
    QList<Head> kept;
    for (const Head &h : heads) {
        if (h.year == filingYear())
            kept << h;
        else
            declined << BatchLine{
                h.eik,
                h.lice,
                false,
                QStringLiteral("Пропуснат: документът е за %1-та година.").arg(h.year),
                h.code};
    }
    heads = kept;
    return true;
}

// The runner gets a control holding the stop flag and a progress callback. The callback's number
// is 1-based, so step() receives it less one, and a false from step() sets the flag the runner
// checks.
void BatchCommands::run(const QString &title,
                        int count,
                        QList<BatchLine> lines,
                        const Runner &runner)
{
    QList<xml::BatchResult> results;
    // With nothing to run, no progress window appears, and the summary holds only the lines passed
    // in, such as skipped documents.
    if (count > 0) {
        std::atomic_bool stop{false};
        BatchProgress progress(title, count, m_window);
        progress.show();
        xml::BatchControl control;
        control.cancel = &stop;
        control.progress = [&](int number, int, const QString &employer) {
            if (!progress.step(number - 1, employer))
                stop = true;
        };
        results = runner(control);
    }
    QString ending;
    for (int i = 0; i < results.size(); ++i) {
        const xml::BatchResult &r = results.at(i);
        // The message gives the stop's 1-based place among all results; if several results were
        // marked, the last one's message stays.
        if (r.stoppedHere)
            ending = QStringLiteral("Прекъснато от потребителя: спряно преди документ %1 от %2 "
                                    "(%3); готовите дотук файлове са цели.")
                         .arg(i + 1)
                         .arg(results.size())
                         .arg(r.employer);
        // The EIK comes from the map chosenHeads() filled for this run.
        lines << lineOf(r, m_eikOf.value(r.code));
    }
    // Every document in its place in the register, whatever step left it out.
    std::stable_sort(lines.begin(), lines.end(), [this](const BatchLine &a, const BatchLine &b) {
        // A code missing from m_order gets index -1 and sorts first. The stable sort keeps lines
        // with equal places in the order they were added.
        return m_order.indexOf(a.code) < m_order.indexOf(b.code);
    });
    // Emitted before the summary is shown, so the register can bring document states up to date
    // first.
    emit statesChanged();
    BatchSummary summary(title, lines, ending, m_window);
    showSummary(summary);
}

// A single selected document is checked at once, without progress, and answered by a message box
// or the violations window. Two or more go through run(), and none does nothing.
void BatchCommands::checkSelection()
{
    const QList<int> codes = m_documents.selectedCodes();
    if (codes.size() == 1) {
        // One document: its violations window, as the editor's check shows it.
        const QList<xml::BatchResult> one = xml::checkMany(database(), codes);
        const Head h = xml::readDocumentHead(database(), codes.first());
        emit statesChanged();
        const xml::BatchResult &r = one.first();
        if (r.done()) {
            dialogs().information(
                QStringLiteral("Документът отговаря на всички правила за коректност."));
        } else if (r.outcome != Outcome::RulesViolated) {
            dialogs().error(capitalised(r.reason));
        } else {
            QString errors;
            for (const QString &text : r.firstRules)
                errors += (errors.isEmpty() ? QString() : QStringLiteral("\n\r\n\r")) +
                          QStringLiteral(" - ") + text;
            // The result carries only the first rules' texts and counts the rest: for example, 7
            // violated with 5 texts listed adds "и още 2.".
            if (r.violatedCount > r.firstRules.size())
                errors +=
                    QStringLiteral("\n\r\n\r и още %1.").arg(r.violatedCount - r.firstRules.size());
            const QString vid = h.documentType == 1 ? QStringLiteral("попълнената декларация")
                                                    : QStringLiteral("попълненото уведомление");
            // A shared violations window is used when one exists; otherwise a local one serves
            // this call only.
            if (declaration::TfmGreshki *shared = declaration::fmGreshki()) {
                shared->ShowWithErrors(errors, h.eik, h.name, vid);
            } else {
                declaration::TfmGreshki own;
                own.ShowWithErrors(errors, h.eik, h.name, vid);
            }
        }
        return;
    }
    const QList<Head> heads = chosenHeads();
    if (heads.isEmpty())
        return;
    QList<int> all;
    for (const Head &h : heads)
        all << h.code;
    // The runner captures all by reference, which holds because run() calls it before returning.
    run(QStringLiteral("Проверка"), int(all.size()), {}, [&](const xml::BatchControl &control) {
        return xml::checkMany(database(), all, control);
    });
}

// Asks about other years, the folder and clashing file names before anything is written. It
// returns true once two or more documents are chosen, even if the user cancels at a question.
bool BatchCommands::exportSelection()
{
    QList<Head> heads = chosenHeads();
    if (heads.isEmpty())
        return false;
    QList<BatchLine> lines;
    if (!confirmYears(QStringLiteral("създадете XML файл"), heads, lines))
        return true;
    const QString folder =
        dialogs().existingDirectory(QStringLiteral("Папка за запис на XML файлове"),
                                    lastFolder.isEmpty() ? QDir::homePath() : lastFolder);
    if (folder.isEmpty())
        return true;
    // Remembered so the next export's folder dialog opens here; until then the home folder is
    // offered.
    lastFolder = folder;

    QList<int> codes;
    for (const Head &h : heads)
        codes << h.code;
    xml::ExportOptions options;
    options.folder = folder;
    const QStringList taken =
        xml::takenNames(folder, xml::proposedFileNames(database(), codes).values());
    // With no clashing name, options.taken keeps its default and nothing is asked.
    if (!taken.isEmpty()) {
        // One question for the whole run; an earlier file is never replaced unasked.
        const Dialogs::Button answer = dialogs().message(
            Dialogs::Icon::Question,
            QStringLiteral("В папката вече има %1 файла с имената на избраните документи "
                           "(%2).\n\r\n\rДа бъдат ли заменени?\n\r\"Да\" - заменят се, \"Не\" - "
                           "новите файлове получават пореден номер в името.")
                .arg(taken.size())
                .arg(someOf(taken)),
            Dialogs::Yes | Dialogs::No | Dialogs::Cancel,
            Dialogs::No);
        if (answer == Dialogs::Cancel)
            return true;
        // Yes replaces the earlier files; No makes the export number the new file names instead.
        options.taken = answer == Dialogs::Yes ? xml::TakenName::Overwrite : xml::TakenName::Number;
    }
    run(QStringLiteral("Създаване на XML файлове"),
        int(codes.size()),
        lines,
        [&](const xml::BatchControl &control) {
            return xml::exportMany(database(), codes, options, control);
        });
    return true;
}

// Signs each selected document's XML file. Documents refused while the jobs are built become
// summary lines at once, and files that already have an envelope are re-signed or skipped after
// one question.
bool BatchCommands::signSelection()
{
    const QList<Head> heads = chosenHeads();
    if (heads.isEmpty())
        return false;
    QList<int> codes;
    for (const Head &h : heads)
        codes << h.code;
    // Each document's XML file as last written; one without a current file is listed.
    QList<xml::BatchResult> refused;
    QList<xml::SignJob> jobs = xml::signJobsForDocuments(database(), codes, &refused);
    QList<BatchLine> lines;
    for (const xml::BatchResult &r : refused)
        lines << lineOf(r, m_eikOf.value(r.code));

    QStringList signedBefore;
    // A job counts as signed before when the envelope path derived from its file exists; the
    // message names that file with ".p7m" added.
    for (const xml::SignJob &job : jobs)
        if (QFileInfo::exists(QString::fromStdString(xml::envelopePath(job.file.toStdString()))))
            signedBefore << QFileInfo(job.file).fileName() + QStringLiteral(".p7m");
    if (!signedBefore.isEmpty()) {
        const Dialogs::Button answer = dialogs().message(
            Dialogs::Icon::Question,
            QStringLiteral("%1 от файловете вече са подписани (%2).\n\r\n\rДа бъдат ли подписани "
                           "отново?\n\r\"Да\" - подписите се заменят, \"Не\" - тези файлове се "
                           "пропускат.")
                .arg(signedBefore.size())
                .arg(someOf(signedBefore)),
            Dialogs::Yes | Dialogs::No | Dialogs::Cancel,
            Dialogs::No);
        if (answer == Dialogs::Cancel)
            return true;
        // No removes from the jobs each one whose envelope exists, and lists it as skipped under
        // its envelope's name.
        if (answer == Dialogs::No) {
            QList<xml::SignJob> kept;
            for (const xml::SignJob &job : jobs) {
                const QString envelope =
                    QString::fromStdString(xml::envelopePath(job.file.toStdString()));
                if (!QFileInfo::exists(envelope))
                    kept << job;
                else
                    lines << BatchLine{m_eikOf.value(job.code),
                                       job.employer,
                                       false,
                                       QStringLiteral("Пропуснат: вече има подписан файл %1.")
                                           .arg(QFileInfo(envelope).fileName()),
                                       job.code};
            }
            jobs = kept;
        }
    }
    // One choice of certificate and one PIN for the whole run.
    const xml::KeyUnlocker unlock = [this] { return chooseSigningKey(m_window); };
    // The count passed to run() is that of the jobs left after the No answer, so the progress
    // matches what is signed.
    run(QStringLiteral("Подписване с УЕП"),
        int(jobs.size()),
        lines,
        [&](const xml::BatchControl &control) {
            return xml::signMany(jobs, unlock, control, database());
        });
    return true;
}

// Checks each chosen document and prints only those that pass. Output goes to the chosen printer
// or, when the printer writes to a file, to one PDF per document.
bool BatchCommands::printSelection()
{
    QList<Head> heads = chosenHeads();
    if (heads.isEmpty())
        return false;
    QList<BatchLine> lines;
    if (!confirmYears(QStringLiteral("отпечатате"), heads, lines))
        return true;
    // When there is no choosePrinter hook, or it returns null, the command ends with nothing run.
    const std::shared_ptr<QPrinter> printer = choosePrinter ? choosePrinter() : nullptr;
    if (!printer)
        return true;
    // Printed to a file, each document gets a file of its own: one file for all would
    // be written over by every job.
    const QString chosenFile = print::printerFileName(*printer);
    QSet<QString> usedFiles;
    QList<int> codes;
    QHash<int, Head> headOf;
    for (const Head &h : heads) {
        codes << h.code;
        headOf.insert(h.code, h);
    }
    // The check of each, then the printing of those that pass, as one run.
    run(QStringLiteral("Печат"), int(codes.size()), lines, [&](const xml::BatchControl &control) {
        QList<xml::BatchResult> results;
        // A copy of the control whose progress callback is replaced for each document, so the
        // check reports the document's place in the whole run.
        xml::BatchControl each = control;
        for (int i = 0; i < codes.size(); ++i) {
            const int code = codes.at(i);
            // Once stopped, every remaining document gets a Stopped result. Only the first is
            // marked stoppedHere; the rest just say they were not printed.
            if (control.cancel && control.cancel->load()) {
                xml::BatchResult r;
                r.code = code;
                r.employer = headOf.value(code).lice;
                r.outcome = Outcome::Stopped;
                r.stoppedHere = results.isEmpty() || results.last().outcome != Outcome::Stopped;
                r.reason = r.stoppedHere ? QStringLiteral("спряно тук: печатът беше прекъснат")
                                         : QStringLiteral("не е отпечатан: печатът беше "
                                                          "прекъснат");
                results << r;
                continue;
            }
            // Reports i + 1 of the total whatever numbers checkMany passes, since it checks one
            // code at a time.
            each.progress = [&](int, int, const QString &employer) {
                if (control.progress)
                    control.progress(i + 1, int(codes.size()), employer);
            };
            // A document that fails its check goes into the summary with that result and is not
            // printed.
            xml::BatchResult r = xml::checkMany(database(), {code}, each).first();
            if (r.done()) {
                const Head &h = headOf.value(code);
                bool printed = false;
                QString file;
                if (!chosenFile.isEmpty()) {
                    // The file is named by the document's EIK, or by its code when the EIK is
                    // empty. Adding the name to usedFiles makes a later document with the same EIK
                    // get a numbered name.
                    file = printFileName(
                        chosenFile, h.eik.isEmpty() ? QString::number(code) : h.eik, usedFiles);
                    usedFiles.insert(file);
                }
                // To a file, the PDF is written as every file of the program: whole or not
                // at all, a failure told (Error) and the next document printed.
                const auto out = [&](const print::PrintJob &job) {
                    if (file.isEmpty())
                        return printJob(*printer, job);
                    print::writePdf(file, job);
                    return true;
                };
                try {
                    // Type 2 is printed from notification data; any other type is opened and
                    // printed as a declaration.
                    if (h.documentType == 2) {
                        const print::ReportData data =
                            print::notificationData(database(), code, false);
                        printed = out(print::notificationJob(data, false));
                    } else {
                        storage::DeclarationDocument document(database());
                        document.open(code);
                        const print::ReportData data =
                            print::ReportData::load(document, print::InspectorateTexts{}, false);
                        print::PrintJob job;
                        job.form = &print::declarationForm();
                        // job only points at data, which lives until out() has returned within
                        // this block.
                        job.data = &data;
                        job.title = QStringLiteral("Декларация ") + h.eik;
                        printed = out(job);
                    }
                } catch (const Error &e) {
                    // A thrown Error leaves printed false and keeps its message, on one line, as
                    // the reason.
                    r.reason = xml::batch::oneLine(e.message());
                }
                if (printed) {
                    r.reason = QStringLiteral("отпечатан");
                    r.file = file;
                } else {
                    // A document that passed its check but did not print becomes a FileError, its
                    // reason being "не е отпечатан" with any error text appended.
                    r.outcome = Outcome::FileError;
                    r.reason = QStringLiteral("не е отпечатан") +
                               (r.reason.isEmpty() ? QString() : QStringLiteral(": ") + r.reason);
                }
            }
            results << r;
        }
        return results;
    });
    return true;
}

// Edits the current document's filing date and incoming number. The dialog opens with the stored
// values; accepting it with a valid date records them, and accepting it without one clears them.
void BatchCommands::filingData()
{
    const QVariant code = m_documents.currentValue(QStringLiteral("DEKLARACIA_CODE"));
    // With no current row there is nothing to edit.
    if (code.isNull())
        return;
    const Head h = xml::readDocumentHead(database(), code.toInt());
    const storage::FilingState state = storage::filingState(database(), h.code);
    FilingDialog d(m_window);
    d.setDocument(h.eik, h.lice);
    d.setValues(state.filedOn, state.incomingNumber);
    if (d.exec() != QDialog::Accepted)
        return;
    try {
        if (d.filed().isValid())
            storage::recordFiled(database(), h.code, d.filed(), d.number());
        else
            storage::clearFiled(database(), h.code);
    } catch (const Error &e) {
        // A storage failure is shown, and the states are still announced as changed below.
        dialogs().error(e.message());
    }
    emit statesChanged();
}

} // namespace kesp::app
