#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>

namespace kesp::notification {

// The notification's own eight checks. They never pass through the rule catalogue: each is
// a fixed demand with a fixed text, evaluated over the stored columns of one notification.
// Nothing here touches a widget, so the editor, printing, export and the command line all
// use the same code.

struct UvedomlenieCheck
{
    int number;           // 1..8, the order the texts appear in
    QString listText;     // the text of the list variant (printing, export)
    QString screenText;   // the text of the editor's box (differs for check 2)
    QStringList controls; // the editor's controls coloured when the check fails
};

// The eight checks in their order.
const std::array<UvedomlenieCheck, 8> &uvedomlenieChecks();

// The identifier check of the notification: 9 or 13 characters pass CheckEIK, 10 pass
// CheckEGN. A foreigner's 10-digit number that passes CheckLNCh is accepted as well when
// the person is marked as a foreigner.
bool CheckEIKEGN(const QString &EIK, bool chujdenec = false);

// Which of the eight checks pass for a notification row (column name → value; names are
// matched without regard to case, a missing column counts as empty).
std::array<bool, 8> evaluateUvedomlenie(const QVariantMap &row);

// The list variant: the texts of the failed checks in order, joined by LF CR; empty when
// all pass.
QString CheckUvedomlenie(const QVariantMap &row);

// Reads the notification with that key from the file and checks what is stored there, not
// what a list may have shown earlier. Throws DatabaseError when there is no such document.
QString CheckUvedomlenie(const QSqlDatabase &db, int code);

// The columns a notification consists of, in the table's order (besides its key).
const QStringList &uvedomlenieColumns();

} // namespace kesp::notification
