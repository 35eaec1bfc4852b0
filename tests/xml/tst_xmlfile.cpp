// Export to the exact bytes of the format, import as a new document, all or nothing.
#include "database.h"
#include "dialogs.h"
#include "exportcheck.h"
#include "filleddocument.h"
#include "opendeclaration.h"
#include "tdmie.h"
#include "testdb.h"
#include "xmldocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace kesp;
using namespace kesp::xml;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray golden(const QString &name)
{
    return readAll(QStringLiteral(KESP_XML_GOLDEN "/") + name);
}

// Where two byte strings part, with some context, for a readable failure.
QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    if (i == actual.size() && i == expected.size())
        return {};
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    return QStringLiteral("at byte %1\n actual:   …%2\n expected: …%3")
        .arg(i)
        .arg(QString::fromUtf8(actual.mid(from, 140)), QString::fromUtf8(expected.mid(from, 140)));
}

} // namespace

class tst_XmlFile : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    QString m_path;
    QSqlDatabase m_db;
    RecordingDialogs m_dialogs;
    std::unique_ptr<TdmIE> m_ie;

    QString dump() const
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {m_path, QStringLiteral(".dump")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("sqlite3 .dump failed");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QString exported(int code, const QString &name)
    {
        const QString file = m_files.path(name);
        if (!m_ie->ExportXML(code, file))
            return {};
        return file;
    }

    int imported(const QString &file)
    {
        int code = -1;
        if (m_ie->ImportXML(file, true, code) != 1)
            return -1;
        return code;
    }

    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        return storage::scalar(m_db, sql, params);
    }

    QList<int> keys(const QString &table, const QString &key, int code)
    {
        QList<int> out;
        QSqlQuery q =
            storage::exec(m_db,
                          QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ? order by %1")
                              .arg(key, table),
                          {code});
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    void xmllintAccepts(const QString &file)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QSKIP("xmllint is not installed");
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

private slots:
    void init()
    {
        m_path = m_files.delivered(QStringLiteral("KESP.ddb"));
        m_db = storage::openDatabase(m_path, QStringLiteral("xml"));
        m_ie = std::make_unique<TdmIE>(m_db);
        m_dialogs.clear();
        setDialogs(&m_dialogs);
    }
    void cleanup()
    {
        m_ie.reset();
        m_db = QSqlDatabase();
        storage::closeDatabase(QStringLiteral("xml"));
        setDialogs(nullptr);
    }

    void exportMatchesHandWrittenFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("goldenFile");
        QTest::newRow("declaration with nothing filled") << "empty" << 3 << "declaration_empty.xml";
        QTest::newRow("declaration with every column and every list")
            << "full" << 7 << "declaration_full.xml";
        QTest::newRow("notification") << "notification" << 12 << "notification.xml";
    }
    void exportMatchesHandWrittenFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, goldenFile);
        if (kind == QLatin1String("empty"))
            test::insertEmptyDeclaration(m_db, code);
        else if (kind == QLatin1String("full"))
            test::insertFullDeclaration(m_db, code);
        else
            test::insertNotification(m_db, code);

        const QString file = exported(code, goldenFile);
        QVERIFY(!file.isEmpty());
        const QString difference = firstDifference(readAll(file), golden(goldenFile));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(QProcess::execute(QStringLiteral("cmp"),
                                   {file, QStringLiteral(KESP_XML_GOLDEN "/") + goldenFile}),
                 0);
        QVERIFY(m_dialogs.shown.isEmpty());
        xmllintAccepts(file);
    }

    void proposedFileName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("eik");
        QTest::addColumn<QString>("name");
        QTest::newRow("declaration") << 1 << "123456789"
                                     << "D123456789.XML";
        QTest::newRow("notification") << 2 << "123456789"
                                      << "U123456789.XML";
        QTest::newRow("characters a file name cannot hold") << 2 << "12/34:5*"
                                                            << "U12345.XML";
        QTest::newRow("every one of them") << 1 << "a<b>c|d?\"e\\f\tg"
                                           << "Dabcdefg.XML";
        QTest::newRow("no identifier") << 1 << ""
                                       << "D.XML";
    }
    void proposedFileName()
    {
        QFETCH(int, type);
        QFETCH(QString, eik);
        QFETCH(QString, name);
        QCOMPARE(xml::proposedFileName(type, eik), name);
    }

    void exportReplacesAnExistingFile()
    {
        test::insertEmptyDeclaration(m_db, 3);
        const QString file = m_files.path(QStringLiteral("D.XML"));
        writeAll(file, QByteArray(100000, 'x'));
        QVERIFY(m_ie->ExportXML(3, file));
        QCOMPARE(readAll(file), golden(QStringLiteral("declaration_empty.xml")));
    }

    void exportToAnUnwritablePlaceSaysSoAndLeavesNothing()
    {
        test::insertEmptyDeclaration(m_db, 3);
        const QString file = m_files.path(QStringLiteral("no such folder/D.XML"));
        QVERIFY(!m_ie->ExportXML(3, file));
        QCOMPARE(m_dialogs.shown.size(), 1);
        const QString text = m_dialogs.shown.at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Error Saving File\n\r")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Папката не съществува")), qPrintable(text));
        QVERIFY(!QFile::exists(file));
    }

    void exportOfAMissingDocumentFails()
    {
        const QString file = m_files.path(QStringLiteral("missing.xml"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_ie->ExportXML(99, file));
        QVERIFY(!QFile::exists(file));
    }

    // Export, import, export: the same file but for the keys and what the format cannot
    // carry (an empty text comes back as no text).
    void roundTrip()
    {
        test::insertFullDeclaration(m_db, 7);
        const QString first = exported(7, QStringLiteral("first.xml"));
        const int code = imported(first);
        QCOMPARE(code, 8);
        const QString second = exported(code, QStringLiteral("second.xml"));

        const QByteArray firstBytes = readAll(first);
        QVERIFY(firstBytes.startsWith("\xEF\xBB\xBF"));
        QString expected = QString::fromUtf8(firstBytes.mid(3));
        expected.replace(QStringLiteral("<DEKLARACIA_CODE>7</DEKLARACIA_CODE>"),
                         QStringLiteral("<DEKLARACIA_CODE>8</DEKLARACIA_CODE>"));
        expected.remove(QStringLiteral("<I_IMENA_FL></I_IMENA_FL>"));
        const QList<QPair<QString, QString>> lists{{"I_UPRAVLIAVASHTI", "I_UPRAVLIAVASHT_CODE"},
                                                   {"II_KID", "II_KID_CODE"},
                                                   {"II_PODRAZDELENIEA", "II_PODRAZDELENIE_CODE"},
                                                   {"IV_POCHIVKI", "POCHIVKA_CODE"},
                                                   {"P2_4_CAS", "P1_CAS_CODE"},
                                                   {"P2_11_CAS", "P1_CAS_CODE"}};
        for (const auto &[table, key] : lists) {
            const QList<int> before = keys(table, key, 7);
            const QList<int> after = keys(table, key, code);
            QCOMPARE(after.size(), before.size());
            // Each old key occurs once in the file: replace in the element's own row.
            for (int i = 0; i < before.size(); ++i) {
                QVERIFY(!before.contains(after[i]));
                const QString element = QStringLiteral("<%1>%2</%1>").arg(key);
                QCOMPARE(expected.count(element.arg(before[i])), 1);
                expected.replace(element.arg(before[i]), element.arg(after[i]));
            }
        }
        const QString difference =
            firstDifference(readAll(second), "\xEF\xBB\xBF" + expected.toUtf8());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // What the database holds after the trip.
        QCOMPARE(
            value("select IV_3_TEHN_SREDSTVA from DEKLARACIA where DEKLARACIA_CODE = 8").toString(),
            QStringLiteral("ред 1\r\nред 2\r\nред 3\r\nкрай"));
        QCOMPARE(
            value("select I_NAIMENOVANIE_UL from DEKLARACIA where DEKLARACIA_CODE = 8").toString(),
            QStringLiteral("ЕТ „Иванов & син“ <ООД>"));
        QVERIFY(value("select I_IMENA_FL from DEKLARACIA where DEKLARACIA_CODE = 8").isNull());
        QCOMPARE(
            value("select DEKLARACIA_DATA from DEKLARACIA where DEKLARACIA_CODE = 8").toString(),
            QStringLiteral("2011-03-05 14:07:09"));
        QCOMPARE(value("select count(*) from DEKLARACIA2 where DEKLARACIA_CODE = 8").toInt(), 1);
        QCOMPARE(value("select count(*) from II_KID where DEKLARACIA_CODE = 8 "
                       "and IS_NOMENKLATURA is null")
                     .toInt(),
                 2);
        QCOMPARE(value("select count(*) from II_KID where DEKLARACIA_CODE = 8 and KID_CODE = 0 "
                       "and KID_TEKST = '' and KID_KOD = ''")
                     .toInt(),
                 1);
        QCOMPARE(value("select IS_PODAVASHT from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = 8 "
                       "and TIP_DLAJNOST is null")
                     .toInt(),
                 0);
        QCOMPARE(value("select PROCENT from IV_POCHIVKI where DEKLARACIA_CODE = 8 "
                       "and BROI_RABOTESHTI = 3")
                     .toDouble(),
                 double(33.3f));
        xmllintAccepts(second);
    }

    void importingTwiceGivesTwoDocuments()
    {
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, golden(QStringLiteral("declaration_full.xml")));
        QCOMPARE(imported(file), 1);
        QCOMPARE(imported(file), 2);
        QCOMPARE(value("select count(*) from IV_POCHIVKI").toInt(), 6);
        QCOMPARE(keys("IV_POCHIVKI", "POCHIVKA_CODE", 2), (QList<int>{4, 5, 6}));
    }

    void importedValues_data()
    {
        QTest::addColumn<QString>("deklaracia");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("no type: a declaration") << ""
                                                << "DOCUMENT_TYPE" << QVariant(1);
        QTest::newRow("a notification") << "<DOCUMENT_TYPE>2</DOCUMENT_TYPE>"
                                        << "DOCUMENT_TYPE" << QVariant(2);
        QTest::newRow("negative kept") << "<GODINA>-7</GODINA>"
                                       << "GODINA" << QVariant(-7);
        QTest::newRow("empty element is no value") << "<I_EIK></I_EIK><I_EIK>2</I_EIK>"
                                                   << "I_EIK" << QVariant();
        QTest::newRow("empty-element tag is no value") << "<GODINA/>"
                                                       << "GODINA" << QVariant();
        QTest::newRow("first of two elements counts")
            << "<GODINA>2010</GODINA><GODINA>2011</GODINA>"
            << "GODINA" << QVariant(2010);
        QTest::newRow("date read day first") << "<I_DATA>05.03.11 10:00:00</I_DATA>"
                                             << "I_DATA" << QVariant("0011-03-05 10:00:00");
        QTest::newRow("impossible date is the zero date")
            << "<I_DATA>31.02.2011</I_DATA>"
            << "I_DATA" << QVariant("1899-12-30 00:00:00");
        QTest::newRow("boolean") << "<III_13>true</III_13>"
                                 << "III_13" << QVariant(1);
        QTest::newRow("escaped markup") << "<I_ULICA>&lt;a&gt; &amp; &#1041;</I_ULICA>"
                                        << "I_ULICA" << QVariant("<a> & Б");
        QTest::newRow("CDATA") << "<I_ULICA><![CDATA[<x>]]></I_ULICA>"
                               << "I_ULICA" << QVariant("<x>");
        QTest::newRow("lone LF stored as CR LF") << "<IV_3_TEHN_SREDSTVA>a\nb</IV_3_TEHN_SREDSTVA>"
                                                 << "IV_3_TEHN_SREDSTVA" << QVariant("a\r\nb");
        QTest::newRow("head elements are not columns")
            << "<REGION_CODE>5</REGION_CODE><PRIEMANE_TIP>3</PRIEMANE_TIP><NEW_THING>x</NEW_THING>"
            << "GODINA" << QVariant();
        QTest::newRow("second table") << "<P5_AKUM_LAMPI>true</P5_AKUM_LAMPI>"
                                      << "P5_AKUM_LAMPI" << QVariant(1);
    }
    void importedValues()
    {
        QFETCH(QString, deklaracia);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file,
                 "<?xml version=\"1.0\"?><ROOT><DEKLARACIA><DEKLARACIA_CODE>5</DEKLARACIA_CODE>" +
                     deklaracia.toUtf8() + "</DEKLARACIA></ROOT>");
        const int code = imported(file);
        QCOMPARE(code, 1);
        const QString table = column.startsWith(QLatin1String("P5")) ? "DEKLARACIA2" : "DEKLARACIA";
        const QVariant got =
            value(QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ?").arg(column, table),
                  {code});
        QCOMPARE(got.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(got.toString(), stored.toString());
    }

    void subdivisionsUnderAnotherNameAreNone()
    {
        QByteArray bytes = golden(QStringLiteral("declaration_full.xml"));
        bytes.replace("II_PORDRAZDELENIA", "II_PODRAZDELENIA");
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, bytes);
        const int code = imported(file);
        QCOMPARE(value("select count(*) from II_PODRAZDELENIEA where DEKLARACIA_CODE = ?", {code})
                     .toInt(),
                 0);
        QCOMPARE(value("select count(*) from II_KID where DEKLARACIA_CODE = ?", {code}).toInt(), 2);
    }

    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        const QByteArray full = golden(QStringLiteral("declaration_full.xml"));
        const auto doc = [](const QByteArray &inside) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>" + inside +
                   "</DEKLARACIA></ROOT>";
        };

        QByteArray noKidCode = full;
        noKidCode.replace("<KID_CODE>0</KID_CODE>", "");
        QTest::newRow("activity without KID_CODE after good lists") << noKidCode << 4;
        QByteArray subdivisionWithoutProvince = full;
        subdivisionWithoutProvince.replace("<OBLAST_CODE>22</OBLAST_CODE>", "");
        QTest::newRow("subdivision without OBLAST_CODE") << subdivisionWithoutProvince << 4;
        QByteArray restWithoutCount = full;
        restWithoutCount.replace("<BROI_RABOTESHTI>7</BROI_RABOTESHTI>", "");
        QTest::newRow("rest break without a count") << restWithoutCount << 4;
        QByteArray twice = full;
        twice.replace("</DEKLARACIA></ROOT>",
                      "</DEKLARACIA><DEKLARACIA><GODINA>2010</GODINA></DEKLARACIA></ROOT>");
        QTest::newRow("two documents") << twice << 6;
        QTest::newRow("billion laughs")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY a \"hahahahaha\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                          "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                          "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
                          "<ROOT><DEKLARACIA><IV_3_TEHN_SREDSTVA>&i;</IV_3_TEHN_SREDSTVA>"
                          "</DEKLARACIA></ROOT>")
            << 4;
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY x SYSTEM "
                          "\"file:///etc/passwd\">]><ROOT><DEKLARACIA><I_ULICA>&x;</I_ULICA>"
                          "</DEKLARACIA></ROOT>")
            << 4;
        QTest::newRow("undeclared entity") << doc("<I_ULICA>&x;</I_ULICA>") << 4;
        QTest::newRow("17 MiB") << doc("<IV_3_TEHN_SREDSTVA>" + QByteArray(17 << 20, 'a') +
                                       "</IV_3_TEHN_SREDSTVA>")
                                << 4;
        QTest::newRow("no document") << QByteArray("<ROOT></ROOT>") << 4;
        QTest::newRow("another root")
            << QByteArray("<DECLARATION><DEKLARACIA/></DECLARATION>") << 4;
        QTest::newRow("cut short") << full.left(full.size() / 2) << 4;
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 not a file of ours") << 4;
        QTest::newRow("empty file") << QByteArray() << 4;
        QTest::newRow("unknown document type") << doc("<DOCUMENT_TYPE>3</DOCUMENT_TYPE>") << 4;
        QTest::newRow("integer beyond 32 bits") << doc("<GODINA>2147483648</GODINA>") << 4;
        QTest::newRow("integer with letters") << doc("<GODINA>20x0</GODINA>") << 4;
        QTest::newRow("text longer than its column") << doc("<I_EIK>12345678901234</I_EIK>") << 4;
        QTest::newRow("unreadable share")
            << doc("<IV_POCHIVKI><PROCENT>1,2,3</PROCENT><BROI_RABOTESHTI>1</BROI_RABOTESHTI>"
                   "</IV_POCHIVKI>")
            << 4;
        QTest::newRow("unreadable boolean") << doc("<III_13>yes</III_13>") << 4;
        QTest::newRow("element inside a value") << doc("<GODINA><b>1</b></GODINA>") << 4;
        QTest::newRow("unknown element nested deep")
            << doc("<X>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) +
                   "</X>")
            << 4;
    }
    void refusedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        test::insertFullDeclaration(m_db, 7);
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, bytes);
        const QString before = dump();

        int code = 0;
        try {
            m_ie->ImportXML(file, true, code);
            QFAIL("the file was accepted");
        } catch (const FormatError &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("Подадения файл не отговаря на изисквнията заелектронен формат!"));
        }
        QCOMPARE(code, -1);
        QCOMPARE(m_ie->ImportXML(file, false, code), result);
        QCOMPARE(code, -1);
        QCOMPARE(dump(), before);
    }

    void missingFileIsRefused()
    {
        int code = 0;
        QCOMPARE(m_ie->ImportXML(m_files.path(QStringLiteral("none.xml")), false, code), 4);
        QCOMPARE(code, -1);
    }

    // A failure while storing (here: the database refuses the write) leaves nothing.
    void failedStoreChangesNothing()
    {
        test::insertFullDeclaration(m_db, 7);
        storage::exec(m_db,
                      QStringLiteral("create trigger refuse before insert on P2_4_CAS "
                                     "begin select raise(abort, 'refused'); end"));
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, golden(QStringLiteral("declaration_full.xml")));
        const QString before = dump();
        int code = 0;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_ie->ImportXML(file, true, code));
        QCOMPARE(code, -1);
        QCOMPARE(dump(), before);
    }
};

QTEST_GUILESS_MAIN(tst_XmlFile)
#include "tst_xmlfile.moc"
