/*
 * Writes batches of declarations, one per employer. Each starts from the satisfying declaration
 * and changes only its identifier and name, and the trailing ones also get year 1990. All of them
 * go in one write transaction that is committed after the loop.
 */
#include "documentbatch.h"

#include "database.h"
#include "identifiers.h"
#include "satisfyingdeclaration.h"

namespace kesp::test {

QString validEik(int n)
{
    int found = -1;
    // Counts the candidates that pass CheckEIK from a fixed start, so each n always maps to the
    // same identifier.
    for (qint64 candidate = 121000000;; ++candidate) {
        const QString eik = QString::number(candidate);
        if (CheckEIK(eik) && ++found == n)
            return eik;
    }
}

QList<int> writeDocumentBatch(const QSqlDatabase &db, int valid, int breaking)
{
    QList<int> broken;
    storage::WriteTransaction tx(db);
    for (int i = 0; i < valid + breaking; ++i) {
        const int code = i + 1;
        QVariantMap changes{
            {QStringLiteral("I_EIK"), validEik(i)},
            {QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Строител %1 ООД").arg(code)}};
        if (i >= valid) {
            changes.insert(QStringLiteral("GODINA"), 1990);
            broken << code;
        }
        writeSatisfyingDeclaration(db, code, changes);
    }
    tx.commit();
    return broken;
}

} // namespace kesp::test
