/*
 * Gets a server database password into the process when the server asks for one.
 * obtainServerPassword tries a probe connection. Each time the server wants a password, it calls
 * the asker, stores the answer as the session password and tries again. The default asker is
 * TfmParola, a dialog that names the user and connection, shows an error line after a refusal, and
 * enables OK only while text is typed.
 */
#include "fmparola.h"

#include "database.h"
#include "errors.h"
#include "serverpassword.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace kesp::app {

namespace {

// The user the connection names, when it names one.
QString userOf(const QString &connection)
{
    const QUrl url(connection);
    if (!url.userName().isEmpty())
        return url.userName();
    return QUrlQuery(url).queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
}

} // namespace

TfmParola::TfmParola(const QString &connection, bool refused, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmParola"));
    setWindowTitle(QStringLiteral("Парола за базата от данни"));
    auto *layout = new QVBoxLayout(this);
    const QString user = userOf(connection);
    lblVrazka = new QLabel(
        user.isEmpty()
            ? QStringLiteral("Сървърът иска парола за базата от данни\n%1").arg(connection)
            : QStringLiteral("Сървърът иска парола на потребителя %1 за базата от данни\n%2")
                  .arg(user, connection),
        this);
    lblVrazka->setObjectName(QStringLiteral("lblVrazka"));
    lblVrazka->setWordWrap(true);
    lblGreshka =
        new QLabel(QStringLiteral("Паролата не е приета от сървъра. Въведете я отново."), this);
    lblGreshka->setObjectName(QStringLiteral("lblGreshka"));
    lblGreshka->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The error line appears only when the previous password was refused.
    lblGreshka->setVisible(refused);
    edtParola = new QLineEdit(this);
    edtParola->setObjectName(QStringLiteral("edtParola"));
    edtParola->setEchoMode(QLineEdit::Password);
    edtParola->setMinimumWidth(320);
    auto *hint = new QLabel(QStringLiteral("Паролата се пази само докато програмата работи и не "
                                           "се записва никъде."),
                            this);
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // OK starts disabled and is enabled by the textChanged handler only while the field is not
    // empty.
    btnOK->setEnabled(false);
    btnCancel = buttons->addButton(QStringLiteral("Отказ"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(lblVrazka);
    layout->addWidget(lblGreshka);
    layout->addWidget(new QLabel(QStringLiteral("Парола:"), this));
    layout->addWidget(edtParola);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    connect(edtParola, &QLineEdit::textChanged, this, [this](const QString &text) {
        btnOK->setEnabled(!text.isEmpty());
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtParola->setFocus();
}

std::optional<QString> TfmParola::Ask()
{
    // Empty text is treated like a cancel, so the result never holds an empty password.
    if (exec() != QDialog::Accepted || edtParola->text().isEmpty())
        return std::nullopt;
    return edtParola->text();
}

std::optional<QString> askPasswordInDialog(const QString &connection, bool refused)
{
    // The dialog lives on the stack only for this one question, with no parent.
    TfmParola dialog(connection, refused);
    return dialog.Ask();
}

bool obtainServerPassword(const QString &connection, const PasswordAsker &ask)
{
    // A fixed name for the probe connection, closed again at once when it opens.
    const QString name = QStringLiteral("kesp-password-check");
    // Repeats until a connection opens, the user cancels, or the opening fails in another way.
    for (;;) {
        try {
            storage::connectServer(connection, name);
            storage::closeDatabase(name);
            return true;
        } catch (const storage::PasswordNeededError &e) {
            // Passing refused lets the dialog show its error line on a second or later attempt.
            const std::optional<QString> password = ask(connection, e.refused());
            if (!password) {
                // On cancel the stored session password for this connection is cleared, so a
                // refused one is not kept.
                storage::setSessionPassword(connection, QString());
                return false;
            }
            // The new password is kept for this connection, and the next pass of the loop tries
            // it.
            storage::setSessionPassword(connection, *password);
        } catch (const Error &) {
            // Any other failure is the opening's to report, in its own words.
            return true;
        }
    }
}

} // namespace kesp::app
