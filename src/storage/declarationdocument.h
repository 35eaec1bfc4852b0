#pragma once

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <QVariantMap>

#include <array>

namespace kesp::storage {

class RowSource;

// One declaration as a unit of data: its two rows (DEKLARACIA and DEKLARACIA2, one
// document code) and its six detail lists. No widget is involved: the editor window owns
// one and shows it; XML export, printing and kesp-cli open one on their own.
//
// Reading a stored declaration without any window:
//
//     DeclarationDocument doc(db);
//     doc.open(code);                       // both rows, browsing
//     if (!doc.exists()) ...                // no DEKLARACIA row with that code
//     doc.value("I_EIK");                   // any column of either row, typed
//     for (const DetailListDef &l : DeclarationDocument::detailLists())
//         for (const QVariantMap &row : doc.detailRows(l.kind)) ...
//
// The rules run over it through rules::TdmValidacii::setDocument (see tdmvalidacii.h):
// they see the two rows as they stand, unsaved edits included, and the lists as stored.
//
// Editing: openForEditing(code) or create(); setValue(); save() or cancel(). Failures throw
// (kesp::Error and its kinds) and leave the rows open with the user's values.
class DeclarationDocument : public QObject
{
    Q_OBJECT
public:
    // The six lists, in the order the editor shows them.
    enum class DetailKind { Upravliavashti, Kid, Podrazdelenia, Pochivki, HimAg, Muta };

    struct DetailListDef
    {
        DetailKind kind;
        const char *name;  // the list's query name (qryUpravliavashti, ...)
        const char *table; // the detail table
        const char *key;   // its key column
        const char *sql;   // its statement, parameter :DEKLARACIA_CODE
        // Where the form shows the list: its page and item, as the editor captions them.
        const char *page = "";
        const char *item = "";
        // The columns that tell one row from another to a person, in order of preference:
        // the first one filled names the row (a typed-in agent may have no CAS number).
        const char *naturalKey = "";
    };
    static const std::array<DetailListDef, 6> &detailLists();
    static const DetailListDef &detailList(DetailKind kind);

    // A copy of both rows' values (upper-case column names), for the automatic save.
    struct Snapshot
    {
        QVariantMap first;
        QVariantMap second;
        bool isEmpty() const { return first.isEmpty(); }
    };

    explicit DeclarationDocument(const QSqlDatabase &db, QObject *parent = nullptr);
    ~DeclarationDocument() override;

    QSqlDatabase database() const { return m_db; }

    // --- Opening and closing ---------------------------------------------------------

    // Opens both rows for browsing; a code with no declaration leaves them open and empty
    // (see exists()). Anything open before is closed first.
    void open(int code);
    // Opens both rows for editing. Throws DatabaseError with the user's message when no
    // declaration has that code; a declaration that lost its second row gets it back
    // empty (written at once).
    void openForEditing(int code);
    // Writes a new declaration: both rows with the defaults of a new one (every yes/no
    // false, the filing year, the counts of item 10 zero), its code taken inside the write.
    // The rows are left open on the new record; returns the new code. Nothing of it is
    // left behind when it fails.
    int create();
    // Both open rows into editing.
    void edit();
    void close();

    bool isOpen() const;
    // True when the first row holds a record.
    bool exists() const;
    // Both rows are being edited (or inserted).
    bool isEditing() const;
    bool isModified() const;

    // --- Values ----------------------------------------------------------------------

    // DEKLARACIA_CODE of the open first row (null when none).
    QVariant code() const;
    // Any column of either row, typed by the column catalogue; null while its row is
    // closed and for a column neither table has.
    QVariant value(const QString &column) const;
    // Stores a value into the row that holds the column (starting an edit when browsing).
    // Throws ValueError for a column neither row has.
    void setValue(const QString &column, const QVariant &value);
    // The row that holds a column (the first one for the code both share); nullptr for a
    // column neither table has.
    RowSource *rowsOfColumn(const QString &column) const;
    // Which row holds a column, by the catalogue: 0 for DEKLARACIA (the code both share
    // included), 1 for DEKLARACIA2, -1 for neither.
    static int rowOfColumn(const QString &column);
    RowSource &first() const { return *m_first; }
    RowSource &second() const { return *m_second; }
    // The name a list or message shows for the obliged person: the company's name, or the
    // person's names when there is none (or the other way round with personFirst).
    QString ownerName(bool personFirst = false) const;

    // --- The lists -------------------------------------------------------------------

    // The rows of one list of the open declaration, read afresh from the database, typed
    // by the catalogue, in key order. Empty while no declaration is open.
    QList<QVariantMap> detailRows(DetailKind kind) const;

    // --- Saving, cancelling, deleting ------------------------------------------------

    // Writes both rows in one transaction (taking a code first when the rows have none)
    // and goes on editing. On failure nothing is written and the rows keep the values
    // the user entered; while they are put back isRestoring() is true.
    void save();
    // Drops the changes not yet saved.
    void cancel();
    // Deletes every row of one list of the open declaration and writes the given columns
    // of its rows as they stand now, in one transaction; those columns then count as saved,
    // so cancelling the other changes never pairs them with rows that are gone.
    void deleteListStoring(DetailKind kind, const QStringList &columns);
    // Deletes a declaration with both rows and all its list rows, in one transaction.
    static void remove(const QSqlDatabase &db, int code);

    bool isRestoring() const { return m_restoring; }

    // --- Automatic saving ------------------------------------------------------------

    Snapshot snapshot() const;
    // Writes the changed columns with the values they had in the snapshot, so a user
    // action still in progress is saved whole or not at all; the save time and the
    // quote-stripped address texts are written too. The document must have its code.
    void saveSnapshot(const Snapshot &before);

    // One more than the largest code in use (1 for an empty file). Take it inside a write.
    int newCode();

signals:
    // Just before a row is opened (its parameter already set).
    void rowsAboutToOpen(kesp::storage::RowSource *rows);

private:
    void openRow(RowSource *rows, int code);
    void insertDefaults(RowSource *rows);
    void beforePost();
    void postBoth(bool takeCode);

    QSqlDatabase m_db;
    RowSource *m_first;
    RowSource *m_second;
    RowSource *m_maxCode;
    bool m_restoring = false;
};

} // namespace kesp::storage
