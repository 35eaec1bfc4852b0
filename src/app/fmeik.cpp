/*
 * A modal dialog that starts a new document: the user picks declaration or notification and types
 * the obliged person's identifier. SelectDocument resets both fields, runs the dialog and reports
 * the choice. The caller then passes the new document to ImportDeklaracia or ImportUvedomlenie.
 * These read the identifier still left in edtEIK from that run and, when an earlier document with
 * it exists and the user agrees, carry its data over. The last instance built is reachable through
 * fmEIK() until it is destroyed.
 */
#include "fmeik.h"

#include "carryover.h"
#include "dialogs.h"
#include "rowsource.h"
#include "tdmmain.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kesp::app {

namespace {
// The instance fmEIK() returns: set at the end of each construction and cleared by that same
// instance's destructor.
TfmEIK *g_fmEIK = nullptr;

const QString kQuestionDeklaracia = QStringLiteral(
    "В системата има въведена декларация / уведомление зазадължено лице с този ЕИК / ЕГН. "
    "Желаете ли данните от нея да бъдат автоматично заредени в новия документ?");
const QString kQuestionUvedomlenie = QStringLiteral(
    "В системата има въведена декларация / уведомление за задължено лице с този ЕИК / ЕГН. "
    "Желаете ли данните от нея да бъдат автоматично заредени в новия документ?");

// Any answer other than Yes, including closing the box, counts as declining the carry-over.
bool wantsCarryOver(const QString &question)
{
    return dialogs().message(
               Dialogs::Icon::Question, question, Dialogs::Yes | Dialogs::No, Dialogs::Yes) ==
           Dialogs::Yes;
}
} // namespace

TfmEIK *fmEIK()
{
    return g_fmEIK;
}

TfmEIK::TfmEIK(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEIK"));
    setWindowTitle(QStringLiteral("Нова декларация или уведомление"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" Тип документ "), this);
    group->setObjectName(QStringLiteral("grpDocumentType"));
    auto *choices = new QHBoxLayout(group);
    rbDeklaracia = new QRadioButton(QStringLiteral("Декларация"), group);
    rbDeklaracia->setObjectName(QStringLiteral("rbDeklaracia"));
    rbUvedomlenie = new QRadioButton(QStringLiteral("Уведомление"), group);
    rbUvedomlenie->setObjectName(QStringLiteral("rbUvedomlenie"));
    // The group keeps exactly one of the two choices checked; their ids 0 and 1 are not read by
    // the code below.
    auto *buttons = new QButtonGroup(group);
    buttons->addButton(rbDeklaracia, 0);
    buttons->addButton(rbUvedomlenie, 1);
    choices->addWidget(rbDeklaracia);
    choices->addWidget(rbUvedomlenie);
    column->addWidget(group);

    auto *label = new QLabel(QStringLiteral("ЕИК / ЕГН на задълженото лице"), this);
    edtEIK = new QLineEdit(this);
    edtEIK->setObjectName(QStringLiteral("edtEIK"));
    label->setBuddy(edtEIK);
    column->addWidget(label);
    column->addWidget(edtEIK);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(
        QStringLiteral("Записване на данните в декларацията и затваряне на текущия прозорец."));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral(
        "Затваряне на текущия прозорец без записване на последните промени по декларацията."));
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    column->addLayout(row);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The width is fixed at 340 and the height is taken from the laid-out content, so the dialog
    // cannot be resized.
    setFixedSize(340, sizeHint().height());
    g_fmEIK = this;
}

TfmEIK::~TfmEIK()
{
    // Only clears the global while it still names this instance, so destroying an older dialog
    // leaves a newer one registered.
    if (g_fmEIK == this)
        g_fmEIK = nullptr;
}

void TfmEIK::setNotificationAvailable(bool available)
{
    // SelectDocument always checks rbDeklaracia, so while this is disabled the user cannot leave
    // the declaration choice and the result is never 2.
    rbUvedomlenie->setEnabled(available);
}

// Returns 0 when cancelled, 1 for a declaration and 2 for a notification; each call starts from an
// empty identifier.
int TfmEIK::SelectDocument()
{
    edtEIK->clear();
    rbDeklaracia->setChecked(true);
    edtEIK->setFocus();
    if (exec() != QDialog::Accepted)
        return 0;
    return rbUvedomlenie->isChecked() ? 2 : 1;
}

// True only when data was carried into the new declaration; an empty identifier returns false
// without writing anything.
bool TfmEIK::ImportDeklaracia(int newCode)
{
    const QSqlDatabase db = storage::dmMain()->database();
    const QString eik = edtEIK->text();
    if (eik.isEmpty())
        return false;
    // Asked before anything is written: no transaction waits on the user.
    const int source = storage::carryOverSourceForDeclaration(db, eik);
    // A source of 0 means no earlier document, and then the user is not asked.
    if (source && wantsCarryOver(kQuestionDeklaracia)) {
        storage::carryIntoDeclaration(db, newCode, source);
        return true;
    }
    // When nothing is carried over, the new declaration still gets the identifier typed.
    storage::setDeclarationIdentifier(db, newCode, eik);
    return false;
}

// Makes the same choice as ImportDeklaracia. Here the result goes into the given notification row:
// either the carried data or just I_EIK.
void TfmEIK::ImportUvedomlenie(storage::RowSource &notification)
{
    const QSqlDatabase db = storage::dmMain()->database();
    const QString eik = edtEIK->text();
    if (eik.isEmpty())
        return;
    const int source = storage::carryOverSourceForNotification(db, eik);
    if (source && wantsCarryOver(kQuestionUvedomlenie))
        storage::carryIntoNotification(db, notification, source);
    else
        notification.setValue(QStringLiteral("I_EIK"), eik);
}

} // namespace kesp::app
