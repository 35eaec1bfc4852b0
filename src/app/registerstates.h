#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class QComboBox;
class QTableView;

namespace kesp::app {

class RegisterList;

// The register's column "Състояние": where each document stands on its way to the
// inspectorate, read from the filing state for the rows on screen in one query, after
// the list has been painted, and for every row only when a filter or a sort needs them.
class RegisterStates : public QObject
{
    Q_OBJECT
public:
    // The stages in their order, as the column shows them.
    static QString text(int stage);
    static QStringList texts();

    // The field the list answers for the column and the filter.
    static QString field() { return QStringLiteral("_SASTOIANIE"); }

    // Reads the stages of the given documents (every document that has one when codes
    // is empty); a document not named in the answer is "Работен".
    using Reader = std::function<QHash<int, int>(const QList<int> &codes)>;

    RegisterStates(RegisterList &list, QObject *parent = nullptr);

    void setReader(Reader reader);
    // The reader over the filing state of a database.
    static Reader filingStateReader(const QSqlDatabase &db);
    void setGrid(QTableView *grid, int column);

    // The document's state, or null while it is not read yet (a read is then arranged).
    QVariant stateOf(int code);
    // Forgets what was read: the states are read again when next shown.
    void forget();
    // Reads the rows now on screen; reads every row.
    void readShown();
    void readAll();

private:
    void arrangeRead();

    RegisterList &m_list;
    Reader m_reader;
    QPointer<QTableView> m_grid;
    int m_column = -1;
    QHash<int, int> m_states;
    bool m_all = false;
    bool m_arranged = false;
};

} // namespace kesp::app
