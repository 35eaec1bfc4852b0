/*
 * Edits one notification row in a modal window that is built on first use and registered as the
 * process-wide instance. AddItem and EditItem open the row through openRow, which also fills the
 * region, municipality and place look-ups, then run exec. The result decides whether the row's
 * unwritten changes are cancelled, and both methods close the row and the look-ups afterwards.
 * While the window is open, leaving a bound control, saving and showing it rerun the eight checks,
 * which fill the checks box and mark the failing controls. A change of region or municipality in
 * the row clears the codes below it and rereads their lists.
 */
#include "fmuvedomlenieedit.h"

#include "bindings.h"
#include "columncatalogue.h"
#include "database.h"
#include "datasetroutines.h"
#include "dialogs.h"
#include "errors.h"
#include "filingyear.h"
#include "listmodel.h"
#include "notificationform.h"
#include "printing.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "uvedomleniechecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesp::notification {

using declaration::CheckBinding;
using declaration::LineEditBinding;
using declaration::LookupBinding;
using storage::isEmptyValue;
using storage::ListModel;
using storage::RowSource;

namespace {

// Set at the end of the constructor, and cleared by the destructor only when it still points at
// the window being destroyed.
TfmUvedomlenieEdit *g_fmUvedomlenieEdit = nullptr;

constexpr int kNotificationType = 2;

const QString kCode = QStringLiteral("DEKLARACIA_CODE");
const QString kOblast = QStringLiteral("I_OBLAST_CODE");
const QString kObshtina = QStringLiteral("I_OBSHTINA_CODE");
const QString kGrad = QStringLiteral("I_GRAD_CODE");

const QString kNewCancel =
    QStringLiteral(" Сигурни ли сте, че искате да излезете без да запишете\n\rвъведените данни?");
const QString kEditCancel =
    QStringLiteral("Излизането с \"Отказ\" ще доведе до загуба на последните промени!\n\r\n\r"
                   "Сигурни ли сте, че желаете да излезете от прозореца?");
const QString kSibt =
    QStringLiteral("Възникна вътрешна грешка! Неправилно извикване на функцията SIBT!");

// Two empty values match, and an empty one never matches a filled one. Otherwise both compare as
// integers, so a code held as the text "5" and one held as 5 count as the same and start no
// cascade.
bool sameCode(const QVariant &a, const QVariant &b)
{
    if (isEmptyValue(a) || isEmptyValue(b))
        return isEmptyValue(a) == isEmptyValue(b);
    return a.toLongLong() == b.toLongLong();
}

// Each list gets the single column NAIMENOVANIE, left aligned, with an empty caption.
ListModel *makeList(const QSqlDatabase &db, const QString &name, const QString &sql, QObject *p)
{
    auto *list = new ListModel(db, p);
    list->setObjectName(name);
    list->setSql(sql);
    list->setColumns({{QStringLiteral("NAIMENOVANIE"), QString(), Qt::AlignLeft, {}}});
    return list;
}

} // namespace

// Builds the window on first request, so callers get usable controls; it returns nullptr before
// the window exists or after it is destroyed.
TfmUvedomlenieEdit *fmUvedomlenieEdit()
{
    if (g_fmUvedomlenieEdit)
        g_fmUvedomlenieEdit->ensureBuilt();
    return g_fmUvedomlenieEdit;
}

TfmUvedomlenieEdit *fmUvedomlenieEditInstance()
{
    return g_fmUvedomlenieEdit;
}

QColor TfmUvedomlenieEdit::markedColour()
{
    return QColor(255, 230, 242);
}

QColor TfmUvedomlenieEdit::validaciiColour()
{
    return QColor(255, 255, 210);
}

TfmUvedomlenieEdit::TfmUvedomlenieEdit(QWidget *parent, Build build)
    : BuiltOnFirstUse(parent)
    , m_bindings(std::make_unique<declaration::BindingSet>())
{
    // Without the data module the queries start on a default, invalid connection; openRow rebinds
    // them to the current one before each use.
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    m_qryDataEdit = new RowSource(db, QStringLiteral("DEKLARACIA"), this);
    m_qryDataEdit->setObjectName(QStringLiteral("qryDataEdit"));
    showReport = [](const print::PrintJob &job) {
        print::showPreview(job, QApplication::activeWindow());
    };
    m_qryDataEdit->setSql(
        QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = :PK_CODE"));
    m_qryOblasti = makeList(
        db,
        QStringLiteral("qryOblasti"),
        QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from OBLASTI order by NAIMENOVANIE"),
        this);
    m_qryObshtina =
        makeList(db,
                 QStringLiteral("qryObshtina"),
                 QStringLiteral("select OBSHTINA_CODE, NAIMENOVANIE from OBSHTINI "
                                "where OBLAST_CODE = :OBLAST_CODE order by NAIMENOVANIE"),
                 this);
    m_qryGradove = makeList(db,
                            QStringLiteral("qryGradove"),
                            QStringLiteral("select GRAD_CODE, NAIMENOVANIE from GRADOVE where "
                                           "OBLAST_CODE = :OBLAST_CODE and OBSHTINA_CODE = "
                                           ":OBSHTINA_CODE order by NAIMENOVANIE"),
                            this);

    setObjectName(QStringLiteral("fmUvedomlenieEdit"));
    // With any other Build value the controls wait for ensureBuilt.
    if (build == Build::Now)
        ensureBuilt();
    g_fmUvedomlenieEdit = this;
}

void TfmUvedomlenieEdit::buildControls()
{
    buildWindow();
    connectCascade();
}

TfmUvedomlenieEdit::~TfmUvedomlenieEdit()
{
    // The pointer is cleared only when it still names this window, so a newer window that
    // registered in the meantime stays reachable.
    if (g_fmUvedomlenieEdit == this)
        g_fmUvedomlenieEdit = nullptr;
    // Bindings go before the controls they watch; no focus event may reach them after.
    for (QWidget *w : findChildren<QWidget *>())
        w->removeEventFilter(this);
    m_bindings.reset();
}

void TfmUvedomlenieEdit::updateNameStates()
{
    // Example: a company name alone leaves only its own field enabled and disables the personal
    // names and the foreigner box; with both fields empty, all three are enabled.
    const bool ul = !m_imeUL->text().isEmpty();
    const bool fl = !m_imenaFL->text().isEmpty();
    // One name or the other. A row that holds both (carried over from a declaration) keeps
    // both open, so that the wrong one can be erased.
    m_imeUL->setEnabled(!fl || ul);
    m_imenaFL->setEnabled(!ul || fl);
    m_chujdenec->setEnabled(!ul || fl);
}

// --- Look-ups and their cascade -------------------------------------------------------------

void TfmUvedomlenieEdit::connectCascade()
{
    connect(m_qryDataEdit,
            &RowSource::valueChanged,
            this,
            [this](const QString &column, const QVariant &old, const QVariant &now) {
                // Rewriting the same code, or replacing one empty value with another, changes
                // nothing below it.
                if (sameCode(old, now))
                    return;
                if (column.compare(kOblast, Qt::CaseInsensitive) == 0) {
                    // The lower codes are cleared before the lists are reread, so no list is read
                    // with a municipality or place that belongs to the old region.
                    clearColumn(kObshtina);
                    clearColumn(kGrad);
                    rereadMunicipalities();
                    rereadPlaces();
                } else if (column.compare(kObshtina, Qt::CaseInsensitive) == 0) {
                    clearColumn(kGrad);
                    rereadPlaces();
                }
            });
}

void TfmUvedomlenieEdit::clearColumn(const QString &column)
{
    // Writes only while the row is being edited, and only when there is a value to clear, so a
    // browsed row is never changed and an empty code is not rewritten.
    if (storage::isEditing(m_qryDataEdit) && !m_qryDataEdit->value(column).isNull())
        m_qryDataEdit->setValue(column, QVariant());
}

void TfmUvedomlenieEdit::rereadMunicipalities()
{
    // The row's own region once it is open (an empty one gives an empty list); until then
    // the one the register remembered.
    const QVariant oblast =
        m_qryDataEdit->isOpen() ? m_qryDataEdit->value(kOblast) : QVariant(viIOblast);
    storage::SetParamValue(*m_qryObshtina, QStringLiteral("OBLAST_CODE"), oblast);
    storage::RefreshQuery(*m_qryObshtina);
}

void TfmUvedomlenieEdit::rereadPlaces()
{
    const bool open = m_qryDataEdit->isOpen();
    // Uses the same fallback as rereadMunicipalities, for both parameters of the place list.
    storage::SetParamValue(*m_qryGradove,
                           QStringLiteral("OBLAST_CODE"),
                           open ? m_qryDataEdit->value(kOblast) : QVariant(viIOblast));
    storage::SetParamValue(*m_qryGradove,
                           QStringLiteral("OBSHTINA_CODE"),
                           open ? m_qryDataEdit->value(kObshtina) : QVariant(viIObshtina));
    storage::RefreshQuery(*m_qryGradove);
}

void TfmUvedomlenieEdit::closeLookups()
{
    m_qryOblasti->close();
    m_qryObshtina->close();
    m_qryGradove->close();
}

void TfmUvedomlenieEdit::openRow(int code)
{
    // Closed first, so the new key and connection take effect on the next read.
    m_qryDataEdit->close();
    const QSqlDatabase db = storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
    if (db.isValid()) {
        m_qryDataEdit->setDatabase(db);
        m_qryOblasti->setDatabase(db);
        m_qryObshtina->setDatabase(db);
        m_qryGradove->setDatabase(db);
    }
    // The region list has no parameter, so it is read once and stays open until closeLookups.
    if (!m_qryOblasti->isOpen())
        m_qryOblasti->open();
    // This first pass runs while the row is closed, so it uses the register's region and
    // municipality; the second pass, after the row is read, uses the row's own codes.
    rereadMunicipalities();
    rereadPlaces();
    m_qryDataEdit->setParam(QStringLiteral("PK_CODE"), code);
    storage::RefreshQuery(*m_qryDataEdit);
    rereadMunicipalities();
    rereadPlaces();
}

// --- Operations ------------------------------------------------------------------------------

void TfmUvedomlenieEdit::AddItem(int &PKCode)
{
    ensureBuilt();
    // Set before anything can throw, so a caller that catches the error still sees -1.
    PKCode = -1;
    RowSource *rows = m_qryDataEdit;
    try {
        openRow(-1);
        rows->append();
        // Yes/no columns start as false rather than null. The other defaults follow: the filing
        // year and document type 2.
        for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(rows->table()))
            if (c->type == storage::ColumnType::YesNo && rows->hasField(c->columnName()))
                rows->setValue(c->columnName(), false);
        rows->setValue(QStringLiteral("GODINA"), filingYear());
        rows->setValue(QStringLiteral("DOCUMENT_TYPE"), kNotificationType);
        if (importHook)
            importHook(*rows);
    } catch (...) {
        rows->close();
        closeLookups();
        throw;
    }
    // The key is taken when the row is first written, inside that write, so that another
    // program on the same file cannot take it as well.
    ZapisanoFlag = false;
    QString discarded;
    // Fills the checks box for the new row before the window opens.
    CheckUvedomlenieNoTExt(discarded);
    const int result = exec();
    // Example: pressing Запис and then Отказ gives Rejected with ZapisanoFlag set, so the edits
    // made after the last write are cancelled and the written row's key is returned. Pressing
    // Отказ without Запис cancels the insert and leaves -1.
    if (result == Accepted || ZapisanoFlag) {
        if (result != Accepted)
            rows->cancel();
        const QVariant key = rows->value(kCode);
        PKCode = key.isNull() ? -1 : key.toInt();
    } else {
        rows->cancel();
    }
    rows->close();
    closeLookups();
}

bool TfmUvedomlenieEdit::EditItem(int PKCode)
{
    ensureBuilt();
    RowSource *rows = m_qryDataEdit;
    try {
        openRow(PKCode);
        // A code with no row raises a DatabaseError, and the catch below then closes everything.
        if (rows->isEmpty())
            throw DatabaseError(
                QStringLiteral("Уведомление с код %1 не съществува в базата от данни.")
                    .arg(PKCode));
        rows->edit();
    } catch (...) {
        rows->close();
        closeLookups();
        throw;
    }
    ZapisanoFlag = false;
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
    // Only OK keeps the edits; any other result cancels whatever Запис has not yet written.
    const bool ok = exec() == Accepted;
    if (!ok)
        rows->cancel();
    rows->close();
    closeLookups();
    return ok;
}

void TfmUvedomlenieEdit::DeleteItem(int PKCode)
{
    const QSqlDatabase db = m_qryDataEdit->database();
    // Read straight from the database; a missing row returns without asking.
    const QVariantMap row = storage::readRow(db, QStringLiteral("DEKLARACIA"), PKCode);
    if (row.isEmpty())
        return;
    // Null columns read as empty text.
    const auto text = [&](const char *column) {
        const QVariant v = row.value(QLatin1String(column));
        return v.isNull() ? QString() : v.toString();
    };
    // The personal names are preferred; when they are blank, the company name is used instead.
    QString name = text("I_IMENA_FL");
    if (name.trimmed().isEmpty())
        name = text("I_NAIMENOVANIE_UL");
    const QString question = QStringLiteral("Сигурни ли сте, че желаете да изтриете "
                                            "уведомлението на \"%1\" с ЕИК %2?")
                                 .arg(name, text("I_EIK"));
    if (!dialogs().confirm(question))
        return;
    // Whatever else carries the code goes with it, in one transaction.
    storage::deleteDocument(db, PKCode);
}

void TfmUvedomlenieEdit::PrintItem(int PKCode, bool Watermark)
{
    const print::ReportData data =
        print::notificationData(m_qryDataEdit->database(), PKCode, Watermark);
    // With showReport unset, the data is still read but nothing is shown.
    if (showReport)
        showReport(print::notificationJob(data, Watermark));
}

void TfmUvedomlenieEdit::PrintBlanka()
{
    if (showReport)
        showReport(print::blankNotificationJob());
}

bool TfmUvedomlenieEdit::CheckEIKEGN(const QString &EIK, bool chujdenec)
{
    return notification::CheckEIKEGN(EIK, chujdenec);
}

QVariantMap TfmUvedomlenieEdit::rowValues() const
{
    // A closed row gives an empty map, on which every check fails.
    QVariantMap out;
    if (!m_qryDataEdit->isOpen())
        return out;
    for (const QString &f : m_qryDataEdit->fieldNames())
        out.insert(f.toUpper(), m_qryDataEdit->value(f));
    return out;
}

void TfmUvedomlenieEdit::CheckUvedomlenieNoTExt(QString &result)
{
    const std::array<bool, 8> passed = evaluateUvedomlenie(rowValues());
    m_edtValidacii->clear();
    QTextCursor cursor(m_edtValidacii->document());
    // Result i belongs to uvedomlenieChecks()[i]; passed lines are drawn in black and failed ones
    // in red.
    for (std::size_t i = 0; i < passed.size(); ++i) {
        const UvedomlenieCheck &check = uvedomlenieChecks()[i];
        QTextCharFormat format;
        format.setForeground(passed[i] ? QColor(0, 0, 0) : QColor(255, 0, 0));
        // A new block goes before every line but the first, so the box has no empty first line.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(check.screenText, format);
        for (const QString &name : check.controls)
            colourControl(control(name), !passed[i]);
    }
    // Scrolls back to the first check after the rebuild.
    m_edtValidacii->moveCursor(QTextCursor::Start);
    result.clear();
}

void TfmUvedomlenieEdit::colourControl(QWidget *w, bool marked)
{
    if (!w)
        return;
    QPalette p = w->palette();
    // The base colour recorded in m_normalBase for this control wins; without one, the application
    // palette's base colour for the widget is used.
    const QColor normal = m_normalBase.value(w, QApplication::palette(w).color(QPalette::Base));
    p.setColor(QPalette::Base, marked ? markedColour() : normal);
    // A closed drop-down list paints its face with the button colour.
    if (w->inherits("QComboBox"))
        p.setColor(QPalette::Button,
                   marked ? markedColour() : QApplication::palette(w).color(QPalette::Button));
    w->setPalette(p);
    w->setProperty("marked", marked);
    w->update();
}

// --- Saving and closing ------------------------------------------------------------------------

void TfmUvedomlenieEdit::save()
{
    RowSource *rows = m_qryDataEdit;
    // Pending input from the controls is written into the row before its state is checked.
    m_bindings->commitAll();
    if (!storage::isEditing(rows))
        return;
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds: 10:15:42.731 is stored as 10:15:42.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    rows->setValue(QStringLiteral("DEKLARACIA_DATA"), now);
    // A new row gets max + 1 inside the write; a failed write leaves it without a key and
    // keeps everything the user entered.
    rows->post();
    // Editing resumes at once, so the window stays usable and a later cancel drops only what
    // changed after this write.
    rows->edit();
}

void TfmUvedomlenieEdit::btnSaveClick()
{
    try {
        save();
        // Set only when save returns without an error; the checks are rerun either way.
        ZapisanoFlag = true;
    } catch (const Error &e) {
        showError(e.message());
    }
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
}

void TfmUvedomlenieEdit::btnOKClick()
{
    // Saved before the window closes: a failure keeps the window and the input.
    try {
        save();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    closeWindow(Accepted);
}

bool TfmUvedomlenieEdit::confirmCancel()
{
    RowSource *rows = m_qryDataEdit;
    // In a new row only columns other than yes/no count as input, since AddItem fills those with
    // false.
    if (rows->state() == RowSource::State::Insert) {
        bool anyValue = false;
        for (const storage::ColumnDef *c : storage::ColumnCatalogue::columns(rows->table()))
            if (c->type != storage::ColumnType::YesNo && rows->hasField(c->columnName()) &&
                !rows->value(c->columnName()).isNull())
                anyValue = true;
        return !anyValue || dialogs().confirm(kNewCancel);
    }
    // An unchanged edited row, or a row in any other state, closes without a question.
    if (rows->state() == RowSource::State::Edit && rows->isModified())
        return dialogs().confirm(kEditCancel);
    return true;
}

void TfmUvedomlenieEdit::reject()
{
    // A hidden window, or one being closed by closeWindow, is rejected at once without committing
    // or asking.
    if (!isVisible() || m_closing) {
        QDialog::reject();
        return;
    }
    try {
        m_bindings->commitAll();
    } catch (const Error &) {
        // An input the row refuses is dropped with the rest.
    }
    // A "No" keeps the window open with the input as it is.
    if (!confirmCancel())
        return;
    closeWindow(Rejected);
}

void TfmUvedomlenieEdit::closeWindow(int result)
{
    // While this is set, reject and the focus-out handler let the closing pass without committing
    // or checking.
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TfmUvedomlenieEdit::showError(const QString &message)
{
    dialogs().error(message);
}

void TfmUvedomlenieEdit::ShowInfoButtonText(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    // Anything but a button is refused with the internal-error message; with infoHook unset, a
    // click does nothing.
    if (!button)
        throw Error(kSibt);
    if (infoHook)
        infoHook(button->property("infoCode").toInt());
}

void TfmUvedomlenieEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show coming from the window system, such as a restore from minimised, keeps the position
    // and skips the checks.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QString discarded;
    CheckUvedomlenieNoTExt(discarded);
    // Focus goes to edtIzhNomer only when a control of that name exists.
    if (QWidget *w = control(QStringLiteral("edtIzhNomer")))
        w->setFocus(Qt::OtherFocusReason);
}

bool TfmUvedomlenieEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving an input control writes it and runs the checks again; the foreigner check
    // box does not take part.
    if (event->type() == QEvent::FocusOut && m_bindings && isVisible() && !m_closing) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (declaration::Binding *b = w ? m_bindings->byControl(w) : nullptr) {
            // A refused value is reported and the checks still run; focus is never held back,
            // since the event always goes on to QDialog.
            try {
                b->commit();
            } catch (const Error &e) {
                showError(e.message());
            }
            QString discarded;
            CheckUvedomlenieNoTExt(discarded);
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kesp::notification
