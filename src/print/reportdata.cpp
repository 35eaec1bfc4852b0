#include "reportdata.h"

#include "database.h"
#include "declarationform.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::print {

namespace {

QList<ReportData::Row>
readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = storage::exec(db, sql, params);
    QList<ReportData::Row> rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        ReportData::Row row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toUpper(), r.value(i));
        rows.append(row);
    }
    return rows;
}

// The date of the declaration as the form prints it: "dd.mm.yyyy г.".
QVariant formDate(const QVariant &stored)
{
    if (stored.isNull())
        return stored;
    QDateTime t = QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(stored.toString(), Qt::ISODate);
    if (!t.isValid())
        return stored;
    return t.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" г.");
}

const QString kReport1 = QStringLiteral(
    "select D.*, O1.NAIMENOVANIE as _I_OBLAST_IME, O2.NAIMENOVANIE as _II_OBLAST_IME, "
    "G1.NAIMENOVANIE as _I_GRAD_IME, G2.NAIMENOVANIE as _II_GRAD_IME, "
    "S1.NAIMENOVANIE as _I_OBSHTINA, S2.NAIMENOVANIE as _II_OBSHTINA "
    "from DEKLARACIA D "
    "left join OBLASTI O1 on O1.OBLAST_CODE = D.I_OBLAST_CODE "
    "left join OBLASTI O2 on O2.OBLAST_CODE = D.II_OBLAST_CODE "
    "left join GRADOVE G1 on G1.GRAD_CODE = D.I_GRAD_CODE "
    "left join GRADOVE G2 on G2.GRAD_CODE = D.II_GRAD_CODE "
    "left join OBSHTINI S1 on S1.OBSHTINA_CODE = D.I_OBSHTINA_CODE "
    "left join OBSHTINI S2 on S2.OBSHTINA_CODE = D.II_OBSHTINA_CODE "
    "where D.DEKLARACIA_CODE = ?");

// The lists in the database's order, which is the order of their keys.
struct ListQuery
{
    const QString &source;
    const char *sql;
};
const ListQuery kLists[] = {
    {sources::UprPredst,
     "select I_UPRAVLIAVASHT_CODE, IMENA, DLAJNOST, TELEFON, EMAIL, TIP_DLAJNOST "
     "from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = ? order by I_UPRAVLIAVASHT_CODE"},
    {sources::KID,
     "select II_KID_CODE, KID_TEKST, KID_KOD, KID_CODE from II_KID "
     "where DEKLARACIA_CODE = ? order by II_KID_CODE"},
    {sources::Podrazdelenia,
     "select II_PODRAZDELENIE_CODE, NAIMENOVANIE, BROI_NAETI_LICA, ADRES, DEINOST_KID, "
     "RAKOVODITEL from II_PODRAZDELENIEA where DEKLARACIA_CODE = ? order by II_PODRAZDELENIE_CODE"},
    {sources::Pochivki,
     "select POCHIVKA_CODE, PROCENT, BROI_RABOTESHTI from IV_POCHIVKI "
     "where DEKLARACIA_CODE = ? order by POCHIVKA_CODE"},
    {sources::P2_4_CAS,
     "select P1_CAS_CODE, CAS_NOMER, CAS_HIM_AGENT, BROI from P2_4_CAS "
     "where DEKLARACIA_CODE = ? order by P1_CAS_CODE"},
    {sources::P2_11_CAS,
     "select P1_CAS_CODE, CAS_NOMER, CAS_HIM_AGENT, BROI from P2_11_CAS "
     "where DEKLARACIA_CODE = ? order by P1_CAS_CODE"},
};

const QString kPodavasht =
    QStringLiteral("select I_UPRAVLIAVASHT_CODE, IMENA from I_UPRAVLIAVASHTI "
                   "where DEKLARACIA_CODE = ? and IS_PODAVASHT <> 0 and I_UPRAVLIAVASHT_CODE <> ? "
                   "order by I_UPRAVLIAVASHT_CODE");

} // namespace

ReportData
ReportData::load(const QSqlDatabase &db, int code, const InspectorateTexts &texts, bool watermark)
{
    ReportData d;
    d.sources.insert(sources::IAGID1, readRows(db, kReport1, {code}));
    for (Row &row : d.sources[sources::IAGID1])
        row.insert(QStringLiteral("DEKLARACIA_DATA"),
                   formDate(row.value(QStringLiteral("DEKLARACIA_DATA"))));
    d.sources.insert(sources::IAGID2,
                     readRows(db,
                              QStringLiteral("select * from DEKLARACIA2 where DEKLARACIA_CODE = ?"),
                              {code}));
    for (const ListQuery &q : kLists)
        d.sources.insert(q.source, readRows(db, QString::fromLatin1(q.sql), {code}));

    // The first filer signs under the signature line; the others get a line each.
    const QList<Row> filers = readRows(db, kPodavasht, {code, -1});
    int first = 0;
    if (!filers.isEmpty()) {
        d.variables.insert(QStringLiteral("Podavasht"),
                           filers.first().value(QStringLiteral("IMENA")).toString());
        first = filers.first().value(QStringLiteral("I_UPRAVLIAVASHT_CODE")).toInt();
    }
    d.sources.insert(sources::Podavashti, readRows(db, kPodavasht, {code, first}));

    const Row row2 = d.sources.value(sources::IAGID2).value(0);
    for (int n = 1; n <= 5; ++n) {
        const QVariant flag = row2.value(QStringLiteral("P%1_PRIL_E_POPULNENO").arg(n));
        d.variables.insert(QStringLiteral("PrintPril%1").arg(n),
                           !flag.isNull() && flag.toInt() != 0 ? QStringLiteral("1")
                                                               : QStringLiteral("0"));
    }
    d.variables.insert(QStringLiteral("RabotenVariant"),
                       watermark ? QStringLiteral("1") : QStringLiteral("0"));
    d.variables.insert(QStringLiteral("DIT"), texts.DIT);
    d.variables.insert(QStringLiteral("DekVhodNO"), texts.DekVhodNO);
    d.variables.insert(QStringLiteral("PrilNO"), texts.PrilNO);
    d.variables.insert(QStringLiteral("DlujnostnoLice"), texts.DlujnostnoLice);
    return d;
}

int ReportData::rowCount(const QString &source) const
{
    return int(sources.value(source).size());
}

QVariant ReportData::value(const QString &source, int row, const QString &column) const
{
    const auto it = sources.constFind(source);
    if (it == sources.constEnd() || row < 0 || row >= it->size())
        return {};
    return it->at(row).value(column.toUpper());
}

QString ReportData::variable(const QString &name) const
{
    return variables.value(name);
}

} // namespace kesp::print
