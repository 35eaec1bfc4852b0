#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kesp::app {

// The password of a server database, asked at start when libpq found none for it. The
// program keeps it in memory only.
class TfmParola : public QDialog
{
    Q_OBJECT
public:
    // `refused` tells that the last password given was not accepted.
    TfmParola(const QString &connection, bool refused, QWidget *parent = nullptr);

    // The password typed, or none when the user cancelled.
    std::optional<QString> Ask();

    QLabel *lblVrazka = nullptr;
    QLabel *lblGreshka = nullptr;
    QLineEdit *edtParola = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Asks for a password: the connection and whether the last one was refused; none when the
// user cancelled.
using PasswordAsker =
    std::function<std::optional<QString>(const QString &connection, bool refused)>;
// The dialog above.
std::optional<QString> askPasswordInDialog(const QString &connection, bool refused);

// Makes sure the server can be reached with a password when it wants one: while the
// server refuses the connection for its password, asks for it and keeps it for this
// process. True when a connection could be made (or failed for another reason, which the
// opening itself reports); false when the user cancelled.
bool obtainServerPassword(const QString &connection,
                          const PasswordAsker &ask = askPasswordInDialog);

} // namespace kesp::app
