// What the export writes, the import reads back: random documents (from a fixed start, so a failure
// can be repeated) go export, import, export again; both files and both documents agree.
#include "database.h"
#include "declarationdocument.h"
#include "tablewriter.h"
#include "tdmie.h"
#include "testdb.h"
#include "xmldocument.h"
#include "xmlstore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace kesp;
using namespace kesp::xml;
using storage::ColumnDef;
using storage::ColumnType;

namespace {

// Pieces a text is made of: Latin and Cyrillic letters, characters outside the basic
// plane, markup, tabs and every kind of line break. A CR LF is one character once stored.
const QStringList kPieces{
    QStringLiteral("a"),  QStringLiteral("Z"),    QStringLiteral("7"),  QStringLiteral("ж"),
    QStringLiteral("Щ"),  QStringLiteral("ѝ"),    QStringLiteral("😀"),  QStringLiteral("𝄞"),
    QStringLiteral("<"),  QStringLiteral("&"),    QStringLiteral(">"),  QStringLiteral("\""),
    QStringLiteral("'"),  QStringLiteral(" "),    QStringLiteral("\t"), QStringLiteral("\n"),
    QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("€"),  QStringLiteral("]]>")};

class Generator
{
public:
    explicit Generator(quint32 start)
        : m_random(start)
    {
    }

    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // A text of at most `limit` characters as stored (0: a memo), often exactly at it.
    QString text(int limit)
    {
        const int most = limit > 0 ? limit : 400;
        const int length = chance(35) ? most : 1 + below(most);
        QString out;
        int count = 0;
        while (count < length) {
            QString piece = kPieces.at(below(int(kPieces.size())));
            if (count + width(piece) > length)
                piece = QStringLiteral("b");
            // A CR just before a LF would make one break of two pieces.
            if (piece.startsWith(QLatin1Char('\n')) && out.endsWith(QLatin1Char('\r')))
                piece = QStringLiteral("c");
            out += piece;
            count += width(piece);
        }
        return out;
    }

    // Characters a piece stores as: a CR LF is one line break, an emoji one character.
    static int width(const QString &piece)
    {
        return piece == QLatin1String("\r\n") || piece.at(0).isHighSurrogate() ? 1
                                                                               : int(piece.size());
    }

    int integer()
    {
        static const int edges[] = {
            std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, -1, 1, 2010};
        return chance(40) ? edges[below(int(std::size(edges)))] : int(m_random.generate());
    }

    QVariant value(const ColumnDef &c)
    {
        switch (c.type) {
        case ColumnType::Integer:
            return integer();
        case ColumnType::YesNo:
            return chance(50);
        case ColumnType::DateTime:
            return QDateTime(QDate(1900 + below(200), 1 + below(12), 1 + below(28)),
                             QTime(below(24), below(60), below(60)),
                             Qt::UTC);
        case ColumnType::Double:
            return share();
        case ColumnType::Text:
        case ColumnType::Memo:
            return text(c.type == ColumnType::Text ? c.length : 0);
        case ColumnType::Blob:
            break;
        }
        return {};
    }

    // A share of the rest breaks, 0.000001 to 50, often at the ends.
    double share()
    {
        switch (below(4)) {
        case 0:
            return 0.000001;
        case 1:
            return 50.0;
        default:
            return 0.000001 * std::pow(10.0, m_random.generateDouble() * 7.7);
        }
    }

private:
    QRandomGenerator m_random;
};

// The keys aside: every key element of the file left out.
QString withoutKeys(const QByteArray &file)
{
    static const QRegularExpression keys(
        QStringLiteral("<(DEKLARACIA_CODE|I_UPRAVLIAVASHT_CODE|II_KID_CODE|II_PODRAZDELENIE_CODE|"
                       "POCHIVKA_CODE|P1_CAS_CODE)>-?[0-9]+</\\1>"));
    return QString::fromUtf8(file).remove(keys);
}

// Two documents read from the database agree but for their keys; a share is compared at
// the single precision the file carries.
QString difference(const XmlDocument &a, const XmlDocument &b)
{
    const auto differ = [](const ColumnDef &c, const QVariant &x, const QVariant &y) {
        if (x.isNull() || y.isNull())
            return x.isNull() != y.isNull();
        if (c.type == ColumnType::Double)
            return float(x.toDouble()) != float(y.toDouble());
        return x != y;
    };
    for (const ColumnElement &e : columnElements()) {
        const QVariant x = a.values.value(e.name()), y = b.values.value(e.name());
        if (differ(*e.column, x, y))
            return QStringLiteral("%1: %2 / %3").arg(e.name(), x.toString(), y.toString());
    }
    for (int l = 0; l < ListCount; ++l) {
        const ListElement &list = listElements()[l];
        if (a.lists[l].size() != b.lists[l].size())
            return QStringLiteral("%1: %2 / %3 rows")
                .arg(list.element)
                .arg(a.lists[l].size())
                .arg(b.lists[l].size());
        for (int r = 0; r < a.lists[l].size(); ++r)
            for (size_t i = 2; i < list.children.size(); ++i) {
                const ListChild &c = list.children[i];
                const QVariant &x = a.lists[l].value(r, qsizetype(i)),
                               &y = b.lists[l].value(r, qsizetype(i));
                if (differ(*c.column, x, y))
                    return QStringLiteral("%1 row %2 %3: %4 / %5")
                        .arg(list.element)
                        .arg(r + 1)
                        .arg(c.name(), x.toString(), y.toString());
            }
    }
    return {};
}

} // namespace

class tst_XmlRoundTrip : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    QSqlDatabase m_db;

    // A random document with every value in the form the program stores what the user
    // enters (the storage layer's own conversion), written by the import's inserts: the
    // storage layer's row-by-row writes would take most of the test's time. Children that
    // the format always writes are always set here: a null one comes back as its default
    // by design (an activity's null code as 0, say), which is no loss of a value.
    XmlDocument randomDocument(Generator &g)
    {
        const auto entered = [](const QString &table, const ColumnDef &c, const QVariant &v) {
            return c.isText() ? storage::toStored(table, c.columnName(), v) : v;
        };
        XmlDocument doc;
        for (const ColumnElement &e : columnElements()) {
            const bool type = e.name() == QLatin1String("DOCUMENT_TYPE");
            if (!type && g.chance(20))
                continue;
            const QVariant v = type ? QVariant(1 + g.below(2)) : g.value(*e.column);
            doc.values.insert(e.name(), entered(e.column->tableName(), *e.column, v));
        }
        for (int l = 0; l < ListCount; ++l) {
            const ListElement &list = listElements()[l];
            const int rows = g.below(4);
            for (int r = 0; r < rows; ++r) {
                QVariant *row = doc.lists[l].appendRow();
                for (size_t i = 2; i < list.children.size(); ++i) {
                    const ListChild &c = list.children[i];
                    if (c.presence == Presence::IfSet && g.chance(20))
                        continue;
                    row[i] = entered(list.table, *c.column, g.value(*c.column));
                }
            }
        }
        return doc;
    }

private slots:
    void init()
    {
        m_db = storage::openDatabase(m_files.delivered(QStringLiteral("KESP.ddb")),
                                     QStringLiteral("roundtrip"));
        // Thousands of small commits: waiting for the disk after each would only cost time.
        storage::exec(m_db,
                      m_db.driverName() == QLatin1String("QPSQL")
                          ? QStringLiteral("set synchronous_commit = off")
                          : QStringLiteral("pragma synchronous = off"));
    }
    void cleanup()
    {
        m_db = QSqlDatabase();
        storage::closeDatabase(QStringLiteral("roundtrip"));
    }

    void exportImportExport()
    {
        constexpr int kDocuments = 2000;
        Generator g(20261213);
        InsertStatementsPtr statements;
        storage::DeclarationDocument reading(m_db);
        TdmIE ie(m_db);
        int refused = 0;
        for (int n = 0; n < kDocuments; ++n) {
            const int code = storeNewDocument(m_db, randomDocument(g), statements);
            const XmlDocument stored = loadDocument(reading, code);
            const QByteArray first = writeXml(stored);
            int again = -1;
            try {
                if (n % 100 == 0) {
                    // Now and then through the files, as the user does it.
                    const QString file = m_files.path(QStringLiteral("trip.xml"));
                    QVERIFY(ie.ExportXML(code, file));
                    QFile f(file);
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    QCOMPARE(f.readAll(), first);
                    QCOMPARE(ie.ImportXML(file, true, again), 1);
                } else {
                    again = storeNewDocument(m_db, readXml(first), statements);
                }
            } catch (const FormatError &e) {
                ++refused;
                qWarning("document %d refused: %s", n, qPrintable(e.message()));
                continue;
            }
            const XmlDocument back = loadDocument(reading, again);
            const QByteArray second = writeXml(back);
            QVERIFY2(withoutKeys(second) == withoutKeys(first),
                     qPrintable(QStringLiteral("document %1: the files differ").arg(n)));
            const QString rows = difference(stored, back);
            QVERIFY2(rows.isEmpty(),
                     qPrintable(QStringLiteral("document %1: %2").arg(n).arg(rows)));
        }
        QCOMPARE(refused, 0);
    }
};

QTEST_GUILESS_MAIN(tst_XmlRoundTrip)
#include "tst_xmlroundtrip.moc"
