/*
 * Lets the user choose between the database file on this computer and a PostgreSQL server
 * connection, and keeps that choice for the next start. Choose fills the two radio buttons and the
 * edit from the remembered connection and runs the dialog modally. btnOKClick, wired to OK,
 * test-opens a server connection under a name of its own before it is kept, and accepts only once
 * it is kept. An empty connection string stands for the local file throughout. The edit follows
 * the server button through the toggled connection.
 */
#include "fmvrazka.h"

#include "database.h"
#include "databaseconnection.h"
#include "dialogs.h"
#include "errors.h"
#include "fmparola.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kesp::app {

TfmVrazka::TfmVrazka(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmVrazka"));
    setWindowTitle(QStringLiteral("Връзка с база от данни"));
    auto *layout = new QVBoxLayout(this);
    rbFail = new QRadioButton(QStringLiteral("Файл на този компютър (KESP.ddb)"), this);
    rbFail->setObjectName(QStringLiteral("rbFail"));
    rbSarvar = new QRadioButton(QStringLiteral("База от данни на сървър PostgreSQL"), this);
    rbSarvar->setObjectName(QStringLiteral("rbSarvar"));
    // A QButtonGroup is exclusive by default, so checking one of the two radio buttons unchecks
    // the other.
    auto *group = new QButtonGroup(this);
    group->addButton(rbFail);
    group->addButton(rbSarvar);
    edtVrazka = new QLineEdit(this);
    edtVrazka->setObjectName(QStringLiteral("edtVrazka"));
    edtVrazka->setPlaceholderText(QStringLiteral("postgresql://сървър/база?user=потребител"));
    edtVrazka->setMinimumWidth(420);
    auto *hint = new QLabel(QStringLiteral("Връзка във вида postgresql://сървър[:порт]/база или "
                                           "service=име. Паролата не се запазва: тя се взема от "
                                           "файла ~/.pgpass или от файла на услугата."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(rbFail);
    layout->addWidget(rbSarvar);
    layout->addWidget(edtVrazka);
    layout->addWidget(hint);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = buttons->addButton(QStringLiteral("Отказ"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // toggled carries the new checked state, so the edit is enabled exactly while the server
    // button is checked.
    connect(rbSarvar, &QRadioButton::toggled, edtVrazka, &QWidget::setEnabled);
    connect(btnOK, &QPushButton::clicked, this, &TfmVrazka::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfmVrazka::Choose()
{
    const QString now = storage::rememberedConnection();
    // An empty remembered connection means the file was chosen, so the server button and the edit
    // start off.
    rbSarvar->setChecked(!now.isEmpty());
    rbFail->setChecked(now.isEmpty());
    edtVrazka->setText(now);
    // Needed besides the toggled connection: when the file is chosen, the server button stays
    // unchecked, toggled never fires, and the edit would stay enabled.
    edtVrazka->setEnabled(!now.isEmpty());
    // True only when btnOKClick reached accept(); Cancel, closing the window and a failed check
    // all give false.
    return exec() == QDialog::Accepted;
}

void TfmVrazka::btnOKClick()
{
    // The file choice is stored as an empty string. Trimming means an edit holding only spaces
    // also counts as the file.
    const QString connection = rbSarvar->isChecked() ? edtVrazka->text().trimmed() : QString();
    try {
        if (!connection.isEmpty()) {
            // Such strings go through rememberConnection before any password prompt or test open,
            // so whatever it does with them, including an Error caught below, happens first.
            if (storage::carriesPassword(connection) || !storage::isServerName(connection)) {
                // The same words as when it is kept.
                storage::rememberConnection(connection);
            }
            // Tried before it is kept: a choice that cannot be opened would stop the next
            // start.
            // A password the server wants is asked here, as at start.
            if (!obtainServerPassword(connection)) {
                // A refused or cancelled password leaves the dialog open with the focus back on
                // the connection, and nothing new is kept.
                edtVrazka->setFocus();
                return;
            }
            // The test uses a name of its own and closes it on both paths, so the check leaves no
            // open connection behind.
            const QString name = QStringLiteral("kesp-connection-check");
            try {
                storage::openDatabase(connection, name);
            } catch (...) {
                // Closed before rethrowing, so an Error still reaches the handler below and the
                // dialog stays open.
                storage::closeDatabase(name);
                throw;
            }
            storage::closeDatabase(name);
        }
        // Reached for a server only after the test open succeeded; the file choice is kept without
        // any check.
        storage::rememberConnection(connection);
    } catch (const Error &e) {
        dialogs().error(e.message());
        edtVrazka->setFocus();
        return;
    }
    // The database the program is running with is not switched here; the message says the choice
    // applies from the next start.
    dialogs().information(
        QStringLiteral("Изборът е запазен. Програмата ще работи с %1 от следващото си "
                       "стартиране.")
            .arg(connection.isEmpty() ? QStringLiteral("файла на този компютър")
                                      : QStringLiteral("базата от данни %1").arg(connection)));
    accept();
}

} // namespace kesp::app
