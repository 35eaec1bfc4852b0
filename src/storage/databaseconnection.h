#pragma once

#include <QString>

namespace kesp::storage {

// The database the user chose in "Връзка с база от данни...": empty for the file (the
// default), else a server's connection string. Kept per user in
// $XDG_CONFIG_HOME/KESP/database.conf, one line; never with a password.
QString rememberedConnection();
// The file behind it.
QString rememberedConnectionFile();
// Keeps the choice; an empty text returns to the file. A connection string that carries a
// password is refused (Error), since the program never stores one. Throws Error when the
// file cannot be written.
void rememberConnection(const QString &connection);
// True when the connection string carries a password.
bool carriesPassword(const QString &connection);

} // namespace kesp::storage
