/*
 * Picks the earliest earlier document of a person, found by EIK, and carries its data into a new
 * declaration or notification. For a declaration, carryIntoDeclaration writes into the database
 * inside one WriteTransaction: the DEKLARACIA row without the columns in kNotCopied, the
 * DEKLARACIA2 row, and each list's rows under new keys. For a notification, carryIntoNotification
 * only reads the database and sets chosen values on the given RowSource. A source code of 0 means
 * no earlier document was found.
 */
#include "carryover.h"

#include "columncatalogue.h"
#include "database.h"
#include "filingyear.h"
#include "rowsource.h"
#include "tablewriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::storage {

namespace {

// What a declaration does not take over from the earlier document.
const QStringList kNotCopied{QStringLiteral("DEKLARACIA_CODE"),
                             QStringLiteral("GODINA"),
                             QStringLiteral("VHODIASHT_NOMER"),
                             QStringLiteral("DEKLARACIA_DATA"),
                             QStringLiteral("I_OBLAST_CODE"),
                             QStringLiteral("I_GRAD_CODE"),
                             QStringLiteral("II_OBLAST_CODE"),
                             QStringLiteral("II_GRAD_CODE"),
                             QStringLiteral("I_OBSHTINA_CODE"),
                             QStringLiteral("II_OBSHTINA_CODE"),
                             QStringLiteral("UVED_PREDSTAVLIAVASHT")};

// The lists in the order they are carried over.
const QStringList kListsInCopyOrder{QStringLiteral("P2_11_CAS"),
                                    QStringLiteral("P2_4_CAS"),
                                    QStringLiteral("I_UPRAVLIAVASHTI"),
                                    QStringLiteral("II_PODRAZDELENIEA"),
                                    QStringLiteral("IV_POCHIVKI"),
                                    QStringLiteral("II_KID")};

// The earliest document of the person, the lowest year, then the earliest save; of one
// kind, or of either when documentType is 0.
int earliestDocument(const QSqlDatabase &db, const QString &eik, int documentType)
{
    // An empty EIK gives 0, the same as no match, so callers need only test the code.
    if (eik.isEmpty())
        return 0;
    // documentType is an int formatted into the query; 0 adds no filter, so any kind matches.
    const QString kind =
        documentType ? QStringLiteral(" and (DOCUMENT_TYPE = %1)").arg(documentType) : QString();
    // Ordering by GODINA and then DEKLARACIA_DATA with limit 1 gives the lowest year, and within
    // that year the earliest date.
    const QVariant code = scalar(db,
                                 QStringLiteral("select DEKLARACIA_CODE from DEKLARACIA where "
                                                "(I_EIK = ?)%1 order by GODINA, DEKLARACIA_DATA "
                                                "limit 1")
                                     .arg(kind),
                                 {eik});
    return code.isValid() && !code.isNull() ? code.toInt() : 0;
}

} // namespace

int carryOverSourceForDeclaration(const QSqlDatabase &db, const QString &eik)
{
    // An earlier declaration (type 1) wins; a type 2 document is the source only when the person
    // has no declaration.
    const int declaration = earliestDocument(db, eik, 1);
    return declaration ? declaration : earliestDocument(db, eik, 2);
}

int carryOverSourceForNotification(const QSqlDatabase &db, const QString &eik)
{
    return earliestDocument(db, eik, 0);
}

void setDeclarationIdentifier(const QSqlDatabase &db, int newCode, const QString &eik)
{
    WriteTransaction tx(db);
    updateRow(db, QStringLiteral("DEKLARACIA"), newCode, {{QStringLiteral("I_EIK"), eik}});
    tx.commit();
}

void carryIntoDeclaration(const QSqlDatabase &db, int newCode, int source)
{
    WriteTransaction tx(db);
    const QVariantMap earlier = readRow(db, QStringLiteral("DEKLARACIA"), source);
    // A missing source returns before any write, so tx is never committed.
    if (earlier.isEmpty())
        return;
    QVariantMap first;
    // Going over the catalogue's columns rather than the row's keys copies only the columns the
    // catalogue knows.
    for (const ColumnDef *c : ColumnCatalogue::columns(QStringLiteral("DEKLARACIA"))) {
        const QString name = c->columnName();
        if (!kNotCopied.contains(name) && earlier.contains(name))
            first.insert(name, earlier.value(name));
    }
    // Place codes only where the earlier document had them: an empty code stays empty.
    for (const char *col : {"I_OBLAST_CODE", "I_OBSHTINA_CODE", "I_GRAD_CODE"})
        if (!earlier.value(QLatin1String(col)).isNull())
            first.insert(QLatin1String(col), earlier.value(QLatin1String(col)));
    // The year is carried forward from the earlier one, and DOCUMENT_TYPE is forced to 1, so even
    // a type 2 source gives a declaration.
    first.insert(QStringLiteral("GODINA"),
                 carriedOverYear(earlier.value(QStringLiteral("GODINA")).toInt()));
    first.insert(QStringLiteral("DOCUMENT_TYPE"), 1);

    const int earlierCode = earlier.value(QStringLiteral("DEKLARACIA_CODE")).toInt();
    const QVariantMap earlier2 = readRow(db, QStringLiteral("DEKLARACIA2"), earlierCode);
    if (!earlier2.isEmpty()) {
        QVariantMap second = earlier2;
        // The key is dropped so the update keeps newCode instead of writing the earlier code into
        // the new row.
        second.remove(QStringLiteral("DEKLARACIA_CODE"));
        updateRow(db, QStringLiteral("DEKLARACIA2"), newCode, second);
        // The II_ place codes come from the earlier DEKLARACIA row, but they are copied only when
        // that document had a DEKLARACIA2 row.
        for (const char *col : {"II_OBLAST_CODE", "II_OBSHTINA_CODE", "II_GRAD_CODE"})
            if (!earlier.value(QLatin1String(col)).isNull())
                first.insert(QLatin1String(col), earlier.value(QLatin1String(col)));
    }
    updateRow(db, QStringLiteral("DEKLARACIA"), newCode, first);

    for (const QString &table : kListsInCopyOrder) {
        const QString key = ColumnCatalogue::keyColumn(table);
        QSqlQuery q = exec(db,
                           QStringLiteral("select * from %1 where DEKLARACIA_CODE = ? order by %2")
                               .arg(table, key),
                           {earlierCode});
        // All rows are read before any insert, so the inserts into the same table never run while
        // this select is still stepping.
        QList<QVariantMap> rows;
        while (q.next())
            rows << currentRecord(table, q);
        // Reading in key order keeps the earlier order: rows with keys 7 and 9 are inserted in
        // that order and get ascending new keys.
        for (QVariantMap row : rows) {
            row.remove(key); // a new key, max + 1
            row.insert(QStringLiteral("DEKLARACIA_CODE"), newCode);
            insertRow(db, table, row);
        }
    }
    tx.commit();
}

void carryIntoNotification(const QSqlDatabase &db, RowSource &notification, int source)
{
    const QVariantMap earlier = readRow(db, QStringLiteral("DEKLARACIA"), source);
    if (earlier.isEmpty())
        return;
    // GODINA is set here and again below; the later setValue is the one that stays.
    for (const char *col : {"GODINA",
                            "I_NAIMENOVANIE_UL",
                            "I_IMENA_FL",
                            "I_EIK",
                            "I_POSHTENSKI_KOD",
                            "I_JILISHTEN_KOMPLEKS",
                            "I_ULICA",
                            "I_ULICA_NOMER",
                            "I_BLOK_NO",
                            "I_BLOK_VHOD",
                            "I_BLOK_ETAJ",
                            "I_BLOK_APARTAMENT",
                            "I_TELEFON",
                            "I_EMAIL",
                            "IS_CHUJDENEC"})
        notification.setValue(QLatin1String(col), earlier.value(QLatin1String(col)));

    const QVariant representative = earlier.value(QStringLiteral("UVED_PREDSTAVLIAVASHT"));
    // The earlier document's representative is kept when there is one. Otherwise the name comes
    // from the first I_UPRAVLIAVASHTI row marked IS_PODAVASHT, by lowest code, and only a valid
    // result is written.
    if (!representative.isNull() && !representative.toString().isEmpty()) {
        notification.setValue(QStringLiteral("UVED_PREDSTAVLIAVASHT"), representative);
    } else {
        const QVariant signer =
            scalar(db,
                   QStringLiteral("select IMENA from I_UPRAVLIAVASHTI where IS_PODAVASHT = 1 "
                                  "and DEKLARACIA_CODE = ? order by I_UPRAVLIAVASHT_CODE limit 1"),
                   {earlier.value(QStringLiteral("DEKLARACIA_CODE"))});
        if (signer.isValid())
            notification.setValue(QStringLiteral("UVED_PREDSTAVLIAVASHT"), signer);
    }
    // An empty place code stays empty: a 0 would pass as "filled".
    for (const char *col : {"I_OBLAST_CODE", "I_OBSHTINA_CODE", "I_GRAD_CODE"})
        notification.setValue(QLatin1String(col), earlier.value(QLatin1String(col)));
    notification.setValue(QStringLiteral("GODINA"),
                          carriedOverYear(earlier.value(QStringLiteral("GODINA")).toInt()));
}

} // namespace kesp::storage
