#pragma once

#include "errors.h"

#include <QSqlDatabase>
#include <QString>

namespace kesp::storage {

// The server refused a connection for its password: none was found (libpq's password
// file, its service file and PGPASSWORD had none for it), or the one given was wrong.
class PasswordNeededError : public DatabaseOpenError
{
public:
    PasswordNeededError(const QString &message, bool refused)
        : DatabaseOpenError(message)
        , m_refused(refused)
    {
    }
    // True when a password was given and the server did not accept it.
    bool refused() const { return m_refused; }

private:
    bool m_refused;
};

// A password the user typed for a server, kept in this process's memory only and used by
// every connection made by that connection string from then on; an empty one forgets it.
void setSessionPassword(const QString &connection, const QString &password);
QString sessionPassword(const QString &connection);

enum class PasswordProblem { None, Missing, Refused };
// Why a connection that failed to open did: asks the server again through libpq with the
// same settings. None when the failure was not the password's.
PasswordProblem passwordProblem(const QSqlDatabase &db);

} // namespace kesp::storage
