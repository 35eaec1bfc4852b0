#pragma once

#include "dialogs.h"
#include "pkcs11module.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kesp::xml {
struct StoreEntry;
}

namespace kesp::xml {
class CertificateStore;
class SigningKey;
} // namespace kesp::xml

namespace kesp::app {

// The personal certificate store as the user sees it: the certificates with a key
// on the tokens and in imported PKCS#12 files, the PIN or password, and the way to
// add a token's module or import a file. OK unlocks the chosen key.
// It lives in the signing library (kesp-signing.so) with the crypto, which the program
// loads with its first signing; its message boxes are those of the caller's process, so
// `boxes` defaults to the caller's dialogs().
class CertificateDialog : public QDialog
{
    Q_OBJECT
public:
    CertificateDialog(xml::CertificateStore &store,
                      QWidget *parent = nullptr,
                      Dialogs &boxes = dialogs());
    ~CertificateDialog() override;

    // Shows the dialog over the user's own store; null when the user cancelled.
    static std::unique_ptr<xml::SigningKey> choose(QWidget *parent, Dialogs &boxes = dialogs());
    // Asked before the last PIN try of the token is spent.
    static QString finalTryQuestion(const std::string &tokenLabel);

    // The unlocked key after OK.
    std::unique_ptr<xml::SigningKey> takeKey();

    // Asks the password of a PKCS#12 file being imported; nothing when cancelled.
    std::function<std::optional<QString>(const QString &file)> askPassword;

    QTreeWidget *lvCertificates = nullptr;
    QLineEdit *edtPin = nullptr;
    QLabel *lblEmpty = nullptr;
    QLabel *lblDetails = nullptr;  // the chosen certificate, in full
    QLabel *lblPinState = nullptr; // what the token says of its PIN, before any try
    QPushButton *btnAddModule = nullptr;
    QPushButton *btnImportP12 = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    enum Column { ColSubject, ColIssuer, ColFrom, ColTo, ColContainer, ColState, ColumnCount };

public slots:
    void accept() override;

private:
    void fill();
    void updateButtons();
    void addModuleClick();
    void importP12Click();
    void removeClick();
    const xml::StoreEntry *chosenEntry() const;
    // The added module or imported file the entry comes from; empty for the
    // modules p11-kit knows.
    std::string removableSource(const xml::StoreEntry &entry) const;

    xml::CertificateStore &m_store;
    Dialogs &m_boxes;
    std::unique_ptr<xml::SigningKey> m_key;
    // The PIN state of the chosen entry, read when the choice changes or a try
    // failed, not at every key typed.
    int m_stateOf = -1;
    xml::PinState m_pinState = xml::PinState::Ok;
    // The key of the file just imported: its password was typed once already.
    std::unique_ptr<xml::SigningKey> m_importedKey;
    std::string m_importedPath;
};

} // namespace kesp::app
