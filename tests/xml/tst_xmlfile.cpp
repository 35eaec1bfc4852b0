// Export to the exact bytes of the format, import as a new document, all or nothing.
#include "database.h"
#include "dialogs.h"
#include "enginefixtures.h"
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

#include <sys/stat.h>

using namespace kesp;
using namespace kesp::xml;

namespace {

// Unlike the CLI test's helper, an unreadable file stops the whole run with qFatal instead of
// returning an empty array.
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
    // Stops the run on a failed open or a short write. Truncate makes sure no bytes of an older,
    // longer file remain past the new end.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray golden(const QString &name)
{
    // Reads a reference file from the KESP_XML_GOLDEN folder; an unreadable one stops the run.
    return readAll(QStringLiteral(KESP_XML_GOLDEN "/") + name);
}

// Where two byte strings part, with some context, for a readable failure.
QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype i = 0;
    // Walks to the first unequal byte, or to the end of the shorter array.
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    // An empty result means the arrays are equal. When one array is a prefix of the other, i is
    // the shorter length, and the difference is reported at that byte.
    if (i == actual.size() && i == expected.size())
        return {};
    // The context starts up to 60 bytes before the difference and spans 140 bytes. A difference at
    // byte 100 shows bytes 40 to 179 of each side; one at byte 10 starts at byte 0.
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    return QStringLiteral("at byte %1\n actual:   …%2\n expected: …%3")
        .arg(i)
        .arg(QString::fromUtf8(actual.mid(from, 140)), QString::fromUtf8(expected.mid(from, 140)));
}

} // namespace

// Drives TdmIE directly on a fresh copy of KESP.ddb. RecordingDialogs is installed so every
// message the export or import would show is collected in m_dialogs.shown and can be checked.
class tst_XmlFile : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    QString m_path;
    QSqlDatabase m_db;
    RecordingDialogs m_dialogs;
    // Created in init after the connection is open, and reset in cleanup before the connection is
    // closed.
    std::unique_ptr<TdmIE> m_ie;

    // Text of every row, taken before and after a refused import or a failed store to show that
    // the database did not change.
    QString dump() const { return test::everyRow(m_path); }

    // Returns the written path, or an empty string when ExportXML reports failure, so callers only
    // need to check isEmpty.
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
        // With true as the second argument, the tests show that a refusal throws FormatError. Only
        // a return of 1 counts as success here, with the new document key written to code; any
        // other result gives -1.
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
        // Table and key names are pasted into the SQL text, and only the document code is bound.
        // Keys come back sorted, so the lists for two documents pair rows by position.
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
        // The test is skipped, not failed, when xmllint is not installed. QSKIP ends the calling
        // test function at this point, after its earlier checks have passed.
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QSKIP("xmllint is not installed");
        QProcess p;
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        QVERIFY(p.waitForFinished(30000));
        // --noout prints nothing for a well-formed file. A nonzero exit shows xmllint's stderr as
        // the failure text.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

private slots:
    void init()
    {
        // Each test gets a fresh delivered copy, opened under the connection name "xml". The
        // dialog recorder is emptied and installed before any export or import.
        m_path = m_files.delivered(QStringLiteral("KESP.ddb"));
        m_db = storage::openDatabase(m_path, QStringLiteral("xml"));
        m_ie = std::make_unique<TdmIE>(m_db);
        m_dialogs.clear();
        setDialogs(&m_dialogs);
    }
    void cleanup()
    {
        // TdmIE and the QSqlDatabase handle are released before closeDatabase removes the named
        // connection. Removing a connection that is still referenced makes Qt warn that it is in
        // use.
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
        // The exported bytes contain the document key (roundTrip rewrites <DEKLARACIA_CODE>), so
        // each code must be the one written into its golden file.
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
        // Any kind other than "empty" or "full" inserts a notification.
        if (kind == QLatin1String("empty"))
            test::insertEmptyDeclaration(m_db, code);
        else if (kind == QLatin1String("full"))
            test::insertFullDeclaration(m_db, code);
        else
            test::insertNotification(m_db, code);

        const QString file = exported(code, goldenFile);
        QVERIFY(!file.isEmpty());
        // firstDifference points to where the files part. cmp then checks the same pair byte for
        // byte with an external tool, where exit 0 means the files are identical.
        const QString difference = firstDifference(readAll(file), golden(goldenFile));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(QProcess::execute(QStringLiteral("cmp"),
                                   {file, QStringLiteral(KESP_XML_GOLDEN "/") + goldenFile}),
                 0);
        // A successful export shows no dialog at all.
        QVERIFY(m_dialogs.shown.isEmpty());
        xmllintAccepts(file);
    }

    void proposedFileName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("eik");
        QTest::addColumn<QString>("name");
        // Type 1 gives the prefix D and type 2 gives U. The identifier follows with the characters
        // a file name cannot hold dropped, then ".XML". For example, "12/34:5*" loses '/', ':' and
        // '*' and gives "U12345.XML"; an empty identifier gives "D.XML".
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
        // The old file is 100000 bytes, far longer than the export, so any leftover tail would
        // make the comparison with the golden file fail.
        writeAll(file, QByteArray(100000, 'x'));
        QVERIFY(m_ie->ExportXML(3, file));
        QCOMPARE(readAll(file), golden(QStringLiteral("declaration_empty.xml")));
    }

    void exportToAnUnwritablePlaceSaysSoAndLeavesNothing()
    {
        test::insertEmptyDeclaration(m_db, 3);
        // The folder does not exist. The failure must come as exactly one dialog, starting with
        // "Error Saving File" and "\n\r" and naming the missing folder, and no file must appear.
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
        // A missing document key makes ExportXML throw DatabaseError instead of returning false,
        // and no file is created.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_ie->ExportXML(99, file));
        QVERIFY(!QFile::exists(file));
    }

    // A stored text with a character XML cannot carry (left by an earlier version or another
    // program) is not written short of it: the export names the field and writes no file.
    void exportNamesAFieldTheFileCannotCarry_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("character");
        // The literal is split after \x01 because a hex escape takes every hex digit that follows:
        // "a\x01b" would be the single character U+001B after the a. The field column gives the
        // name as the message shows it, with its label in „“ where there is one and, for a list
        // row, its row and table.
        QTest::newRow("control character in a text") << "update DEKLARACIA set I_ULICA = ?"
                                                     << QStringLiteral("a\x01"
                                                                       "b")
                                                     << "I_ULICA („Улица“)"
                                                     << "U+0001";
        QTest::newRow("vertical tab in a memo") << "update DEKLARACIA set IV_3_TEHN_SREDSTVA = ?"
                                                << QStringLiteral("a\x0b") << "IV_3_TEHN_SREDSTVA"
                                                << "U+000B";
        QTest::newRow("unit separator in a list row")
            << "update I_UPRAVLIAVASHTI set IMENA = ? where I_UPRAVLIAVASHT_CODE = 12"
            << QStringLiteral("\x1f")
            << "IMENA („Име, презиме, фамилия“) на ред 2 от I_UPRAVLIAVASHTI"
            << "U+001F";
    }
    void exportNamesAFieldTheFileCannotCarry()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, character);
        test::insertFullDeclaration(m_db, 7);
        // Written past the program's own checks, as another program could.
        storage::exec(m_db, sql, {text});
        const QString file = m_files.path(QStringLiteral("unfit.xml"));
        // ExportXML must throw an Error whose message names the field and the character as U+ with
        // four hex digits. If it returns instead, the test fails.
        try {
            m_ie->ExportXML(7, file);
            QFAIL("the file was written");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Полето %1 съдържа знак %2, който XML файлът не може да "
                                    "съдържа. Поправете текста; файлът не е създаден.")
                         .arg(field, character));
        }
        QVERIFY(!QFile::exists(file));
    }

    // Export, import, export: the same file but for the keys and what the format cannot
    // carry (an empty text comes back as no text).
    void roundTrip()
    {
        test::insertFullDeclaration(m_db, 7);
        const QString first = exported(7, QStringLiteral("first.xml"));
        // The import takes the next document key, 8 here, one past the 7 just inserted.
        const int code = imported(first);
        QCOMPARE(code, 8);
        const QString second = exported(code, QStringLiteral("second.xml"));

        const QByteArray firstBytes = readAll(first);
        // The export begins with the UTF-8 byte order mark. It is stripped before decoding and
        // added back for the final comparison.
        QVERIFY(firstBytes.startsWith("\xEF\xBB\xBF"));
        QString expected = QString::fromUtf8(firstBytes.mid(3));
        expected.replace(QStringLiteral("<DEKLARACIA_CODE>7</DEKLARACIA_CODE>"),
                         QStringLiteral("<DEKLARACIA_CODE>8</DEKLARACIA_CODE>"));
        // The first export writes an empty element for the empty I_IMENA_FL. After the trip the
        // column is NULL (checked below), and the second export writes no element for it at all.
        expected.remove(QStringLiteral("<I_IMENA_FL></I_IMENA_FL>"));
        // Each list table paired with its key column. P2_4_CAS and P2_11_CAS share the key name
        // P1_CAS_CODE, and the import gives every list row a new key.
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
                // A new key must never equal an old one, and each old key must occur once in the
                // text. Otherwise a replacement could hit another row's element or a key already
                // replaced.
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
            QStringLiteral("ред 1\nред 2\nред 3\nкрай"));
        QCOMPARE(
            value("select I_NAIMENOVANIE_UL from DEKLARACIA where DEKLARACIA_CODE = 8").toString(),
            QStringLiteral("ЕТ „Иванов & син“ <ООД>"));
        QVERIFY(value("select I_IMENA_FL from DEKLARACIA where DEKLARACIA_CODE = 8").isNull());
        QCOMPARE(
            value("select DEKLARACIA_DATA from DEKLARACIA where DEKLARACIA_CODE = 8").toString(),
            QStringLiteral("2011-03-05 14:07:09"));
        // The import creates exactly one DEKLARACIA2 row for the document.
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
        // The share is compared with 33.3 rounded to float and widened, not with the double 33.3.
        // So the stored value keeps single precision.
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
        // The test inserts no document, so the two imports get keys 1 and 2. The golden file has
        // three rest breaks, so six rows exist after both imports, and the second document's
        // breaks continue at 4, 5 and 6 instead of starting over.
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
        // Each row gives the inside of one DEKLARACIA element, the column to read, and the value
        // expected there; an empty QVariant means NULL.
        QTest::newRow("no type: a declaration") << ""
                                                << "DOCUMENT_TYPE" << QVariant(1);
        QTest::newRow("a notification") << "<DOCUMENT_TYPE>2</DOCUMENT_TYPE>"
                                        << "DOCUMENT_TYPE" << QVariant(2);
        QTest::newRow("negative kept") << "<GODINA>-7</GODINA>"
                                       << "GODINA" << QVariant(-7);
        // The first I_EIK is empty and wins over the second, so the column stays NULL.
        QTest::newRow("empty element is no value") << "<I_EIK></I_EIK><I_EIK>2</I_EIK>"
                                                   << "I_EIK" << QVariant();
        QTest::newRow("empty-element tag is no value") << "<GODINA/>"
                                                       << "GODINA" << QVariant();
        QTest::newRow("first of two elements counts")
            << "<GODINA>2010</GODINA><GODINA>2011</GODINA>"
            << "GODINA" << QVariant(2010);
        // The date is read as day.month.year, and the two-digit year is kept as year 11, stored as
        // 0011-03-05.
        QTest::newRow("date read day first") << "<I_DATA>05.03.11 10:00:00</I_DATA>"
                                             << "I_DATA" << QVariant("0011-03-05 10:00:00");
        // 31 February does not exist, so the zero date 1899-12-30 00:00:00 is stored instead of an
        // error.
        QTest::newRow("impossible date is the zero date")
            << "<I_DATA>31.02.2011</I_DATA>"
            << "I_DATA" << QVariant("1899-12-30 00:00:00");
        QTest::newRow("boolean") << "<III_13>true</III_13>"
                                 << "III_13" << QVariant(1);
        QTest::newRow("escaped markup") << "<I_ULICA>&lt;a&gt; &amp; &#1041;</I_ULICA>"
                                        << "I_ULICA" << QVariant("<a> & Б");
        QTest::newRow("CDATA") << "<I_ULICA><![CDATA[<x>]]></I_ULICA>"
                               << "I_ULICA" << QVariant("<x>");
        // Every line break is stored as one LF, as the file reads it back.
        QTest::newRow("lone LF stored as LF") << "<IV_3_TEHN_SREDSTVA>a\nb</IV_3_TEHN_SREDSTVA>"
                                              << "IV_3_TEHN_SREDSTVA" << QVariant("a\nb");
        QTest::newRow("CR LF stored as LF") << "<I_ULICA>a\r\nb\rc</I_ULICA>"
                                            << "I_ULICA" << QVariant("a\nb\nc");
        QTest::newRow("written CR stored as LF") << "<I_ULICA>a&#13;b&#13;&#10;c</I_ULICA>"
                                                 << "I_ULICA" << QVariant("a\nb\nc");
        QTest::newRow("tab kept") << "<I_ULICA>a\tb</I_ULICA>"
                                  << "I_ULICA" << QVariant("a\tb");
        QTest::newRow("leading zeros") << "<GODINA>0000000002011</GODINA>"
                                       << "GODINA" << QVariant(2011);
        QTest::newRow("negative with leading zeros") << "<GODINA>-000000000001</GODINA>"
                                                     << "GODINA" << QVariant(-1);
        // The literal 2147483648 does not fit in int, so the expected value is built as long long.
        // It is compared as text below, so the type makes no difference.
        QTest::newRow("smallest 32-bit integer") << "<GODINA>-2147483648</GODINA>"
                                                 << "GODINA" << QVariant(-2147483648LL);
        QTest::newRow("largest, zeros ahead") << "<GODINA>00000002147483647</GODINA>"
                                              << "GODINA" << QVariant(2147483647);
        // The identifier holds 13 characters: 13 emoji are 26 UTF-16 units and still fit.
        QTest::newRow("characters counted, not UTF-16 units")
            << "<I_EIK>" + QString("😀").repeated(13) + "</I_EIK>"
            << "I_EIK" << QVariant(QString("😀").repeated(13));
        // Shares are written with a decimal comma. A point is also read, as the next-but-one row
        // shows.
        QTest::newRow("share in plain decimals")
            << "<IV_POCHIVKI><PROCENT>0,000000999999997475243</PROCENT>"
               "<BROI_RABOTESHTI>1</BROI_RABOTESHTI></IV_POCHIVKI>"
            << "PROCENT" << QVariant(0.000000999999997475243);
        QTest::newRow("share with an exponent, as earlier files wrote it")
            << "<IV_POCHIVKI><PROCENT>9,99999997475243E-7</PROCENT>"
               "<BROI_RABOTESHTI>1</BROI_RABOTESHTI></IV_POCHIVKI>"
            << "PROCENT" << QVariant(9.99999997475243e-7);
        QTest::newRow("share with a point") << "<IV_POCHIVKI><PROCENT>12.5</PROCENT>"
                                               "<BROI_RABOTESHTI>1</BROI_RABOTESHTI></IV_POCHIVKI>"
                                            << "PROCENT" << QVariant(12.5);
        // Shares are read to the nearest double, whatever way the digits are read.
        const auto share = [](const char *name, const QString &text, double value) {
            QTest::newRow(name) << "<IV_POCHIVKI><PROCENT>" + text +
                                       "</PROCENT><BROI_RABOTESHTI>1</BROI_RABOTESHTI>"
                                       "</IV_POCHIVKI>"
                                << "PROCENT" << QVariant(value);
        };
        share("share of a tenth", "0,1", 0.1);
        share("share, negative", "-0,75", -0.75);
        // Spaces around the number are ignored.
        share("share with blanks around", " 7,3 ", 7.3);
        share("share of 15 significant digits", "12345,6789012345", 12345.6789012345);
        share("share of 17 significant digits", "1234567,8912345678", 1234567.8912345678);
        share("share of 23 decimals", "0,00000000000000000000012", 1.2e-22);
        share("share with leading zeros", "0007,5", 7.5);
        // Head elements and an unknown element are passed over without error, and GODINA stays
        // NULL.
        QTest::newRow("head elements are not columns")
            << "<REGION_CODE>5</REGION_CODE><PRIEMANE_TIP>3</PRIEMANE_TIP><NEW_THING>x</NEW_THING>"
            << "GODINA" << QVariant();
        // Columns starting with P5 live in DEKLARACIA2.
        QTest::newRow("second table") << "<P5_AKUM_LAMPI>true</P5_AKUM_LAMPI>"
                                      << "P5_AKUM_LAMPI" << QVariant(1);
    }
    void importedValues()
    {
        QFETCH(QString, deklaracia);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        const QString file = m_files.path(QStringLiteral("in.xml"));
        // The smallest accepted file: a ROOT holding one DEKLARACIA with only the row's elements
        // after the key.
        writeAll(file,
                 "<?xml version=\"1.0\"?><ROOT><DEKLARACIA><DEKLARACIA_CODE>5</DEKLARACIA_CODE>" +
                     deklaracia.toUtf8() + "</DEKLARACIA></ROOT>");
        const int code = imported(file);
        // The file carries key 5, but the import assigns 1. The key written in the file is not
        // used as the new document's key.
        QCOMPARE(code, 1);
        // Picks the table from the column name: P5 columns live in DEKLARACIA2, PROCENT in
        // IV_POCHIVKI, and everything else in DEKLARACIA.
        const QString table = column.startsWith(QLatin1String("P5")) ? "DEKLARACIA2"
                              : column == QLatin1String("PROCENT")   ? "IV_POCHIVKI"
                                                                     : "DEKLARACIA";
        const QVariant got =
            value(QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ?").arg(column, table),
                  {code});
        // NULL must match NULL. Doubles are compared exactly, printing 17 digits on failure; other
        // values are compared as text so that int and long long agree.
        QCOMPARE(got.isNull(), stored.isNull());
        if (stored.typeId() == QMetaType::Double)
            QVERIFY2(got.toDouble() == stored.toDouble(),
                     qPrintable(QString::number(got.toDouble(), 'g', 17)));
        else if (!stored.isNull())
            QCOMPARE(got.toString(), stored.toString());
    }

    void subdivisionsUnderAnotherNameAreNone()
    {
        QByteArray bytes = golden(QStringLiteral("declaration_full.xml"));
        // The golden file names its subdivision list II_PORDRAZDELENIA. Under the other spelling
        // the rows are skipped, not refused: the import still succeeds and stores the two
        // activities.
        bytes.replace("II_PORDRAZDELENIA", "II_PODRAZDELENIA");
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, bytes);
        const int code = imported(file);
        QCOMPARE(value("select count(*) from II_PODRAZDELENIEA where DEKLARACIA_CODE = ?", {code})
                     .toInt(),
                 0);
        QCOMPARE(value("select count(*) from II_KID where DEKLARACIA_CODE = ?", {code}).toInt(), 2);
    }

    // Every file the import refuses leaves the database as it was. The message opens with
    // the format's words, then says what is wrong: the element, its line and the reason.
    void refusedFileChangesNothing_data()
    {
        // The source column picks what the import reads: a file of the given bytes, a FIFO,
        // /dev/zero, or a path with no file.
        QTest::addColumn<QString>("source"); // a file of these bytes, "fifo", "device", "missing"
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("setupSql");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason"); // %1 stands for the file's path
        // result is what ImportXML returns when told not to throw: 4 for most rows and 6 for two
        // documents. setupSql is run before the import.
        const QByteArray full = golden(QStringLiteral("declaration_full.xml"));
        const auto doc = [](const QByteArray &inside) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>" + inside +
                   "</DEKLARACIA></ROOT>";
        };
        const auto file = [](const char *name, const QByteArray &bytes) -> QTestData & {
            // Starts a row for a file of these bytes with no setup SQL. The caller appends the
            // result and the reason.
            return QTest::newRow(name) << QStringLiteral("file") << bytes << QString();
        };
        const auto year = [](const char *text) {
            return QStringLiteral("Елемент GODINA („Година“), ред 1: %1 е извън границите на цяло "
                                  "число (от -2147483648 до 2147483647).")
                .arg(QLatin1String(text));
        };

        QByteArray noKidCode = full;
        noKidCode.replace("<KID_CODE>0</KID_CODE>", "");
        // The reason names the element, its row in the list, the table and the file line. Lists
        // that parsed fine before the error are still not stored.
        file("activity without KID_CODE after good lists", noKidCode)
            << 4 << "Елемент KID_CODE на ред 2 от II_KID, ред 4: липсва цяло число.";
        QByteArray subdivisionWithoutProvince = full;
        subdivisionWithoutProvince.replace("<OBLAST_CODE>22</OBLAST_CODE>", "");
        file("subdivision without OBLAST_CODE", subdivisionWithoutProvince)
            << 4
            << "Елемент OBLAST_CODE („Област“) на ред 2 от II_PORDRAZDELENIA, ред 4: липсва цяло "
               "число.";
        QByteArray restWithoutCount = full;
        restWithoutCount.replace("<BROI_RABOTESHTI>7</BROI_RABOTESHTI>", "");
        file("rest break without a count", restWithoutCount)
            << 4
            << "Елемент BROI_RABOTESHTI („Брой работещи“) на ред 3 от IV_POCHIVKI, ред 4: липсва "
               "цяло число.";
        QByteArray twice = full;
        twice.replace("</DEKLARACIA></ROOT>",
                      "</DEKLARACIA><DEKLARACIA><GODINA>2010</GODINA></DEKLARACIA></ROOT>");
        // A second DEKLARACIA is refused at its own line, with return value 6 instead of 4.
        file("two documents", twice)
            << 6 << "Ред 4: файлът съдържа повече от един елемент DEKLARACIA.";
        // Each entity repeats the one before it ten times. Any DTD is refused, so none of them is
        // ever expanded.
        file("billion laughs",
             "<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY a \"hahahahaha\">"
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
            << 4 << "Ред 1: файлът съдържа DTD или ентитет, които форматът не допуска.";
        // Refused by the same DTD rule, so the file the entity names is never opened.
        file("external entity",
             "<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY x SYSTEM "
             "\"file:///etc/passwd\">]><ROOT><DEKLARACIA><I_ULICA>&x;</I_ULICA>"
             "</DEKLARACIA></ROOT>")
            << 4 << "Ред 1: файлът съдържа DTD или ентитет, които форматът не допуска.";
        // Without a DTD an undeclared entity is a well-formedness error. The parser's own text is
        // wrapped with the line and column.
        file("undeclared entity", doc("<I_ULICA>&x;</I_ULICA>"))
            << 4 << "Ред 1, знак 68: файлът не е правилно оформен XML (Entity 'x' not declared.).";
        // 17 << 20 bytes of text is 17 MiB, over the 16 MiB limit on the file.
        file("17 MiB",
             doc("<IV_3_TEHN_SREDSTVA>" + QByteArray(17 << 20, 'a') + "</IV_3_TEHN_SREDSTVA>"))
            << 4 << "Файлът е по-голям от 16 MiB.";
        file("no document", "<ROOT></ROOT>") << 4 << "Файлът не съдържа елемент DEKLARACIA.";
        file("another root", "<DECLARATION><DEKLARACIA/></DECLARATION>")
            << 4 << "Ред 1: основният елемент е DECLARATION, а трябва да е ROOT.";
        file("cut short", full.left(full.size() / 2))
            << 4
            << "Ред 4, знак 1849: файлът не е правилно оформен XML (Premature end of document.).";
        file("not XML", "PK\x03\x04 not a file of ours")
            << 4 << "Ред 1, знак 1: файлът не е правилно оформен XML (Start tag expected.).";
        file("empty file", QByteArray()) << 4 << "Файлът е празен.";
        file("unknown document type", doc("<DOCUMENT_TYPE>3</DOCUMENT_TYPE>"))
            << 4
            << "Елемент DOCUMENT_TYPE, ред 1: непознат вид документ 3 (1 е декларация, 2 – "
               "уведомление).";
        // Values beyond 32 bits are refused with the range in the message, whatever their length.
        file("integer beyond 32 bits", doc("<GODINA>2147483648</GODINA>"))
            << 4 << year("2147483648");
        file("13-digit integer", doc("<GODINA>9999999999999</GODINA>"))
            << 4 << year("9999999999999");
        file("20-digit integer", doc("<GODINA>99999999999999999999</GODINA>"))
            << 4 << year("99999999999999999999");
        // Leading zeros do not stretch the range: 4294967296 is 2^32.
        file("leading zeros, beyond 32 bits", doc("<GODINA>0000000004294967296</GODINA>"))
            << 4 << year("0000000004294967296");
        file("negative, beyond 32 bits", doc("<GODINA>-2147483649</GODINA>"))
            << 4 << year("-2147483649");
        file("13-digit integer in a list row",
             doc("<II_KID><KID_CODE>1</KID_CODE></II_KID>"
                 "<II_KID><KID_CODE>0000000000000000012345678901</KID_CODE></II_KID>"))
            << 4
            << "Елемент KID_CODE на ред 2 от II_KID, ред 1: 0000000000000000012345678901 е извън "
               "границите на цяло число (от -2147483648 до 2147483647).";
        file("integer with letters", doc("<GODINA>20x0</GODINA>"))
            << 4 << "Елемент GODINA („Година“), ред 1: „20x0“ не е цяло число.";
        file("a sign alone", doc("<GODINA>-</GODINA>"))
            << 4 << "Елемент GODINA („Година“), ред 1: „-“ не е цяло число.";
        file("text longer than its column", doc("<I_EIK>12345678901234</I_EIK>"))
            << 4
            << "Елемент I_EIK („ЕИК / ЕГН“), ред 1: текстът е твърде дълъг: 14 знака при допустими "
               "най-много 13.";
        // Fourteen emoji count as 14 characters, one over the limit, even though each is four
        // bytes.
        file("emoji past the limit", doc("<I_EIK>" + QByteArray("😀").repeated(14) + "</I_EIK>"))
            << 4
            << "Елемент I_EIK („ЕИК / ЕГН“), ред 1: текстът е твърде дълъг: 14 знака при допустими "
               "най-много 13.";
        // Characters XML 1.0 cannot carry, written or as references.
        file("U+FFFE in a text", doc("<I_ULICA>a\xEF\xBF\xBE</I_ULICA>"))
            << 4 << "Ред 1: знакът U+FFFE не е разрешен в XML файл.";
        file("U+FFFE as a reference", doc("<I_ULICA>a&#xFFFE;</I_ULICA>"))
            << 4
            << "Ред 1, знак 74: файлът не е правилно оформен XML (Invalid character reference.).";
        file("control character as a reference", doc("<I_ULICA>a&#1;</I_ULICA>"))
            << 4
            << "Ред 1, знак 70: файлът не е правилно оформен XML (Invalid character reference.).";
        file("unreadable share",
             doc("<IV_POCHIVKI><PROCENT>1,2,3</PROCENT><BROI_RABOTESHTI>1</BROI_RABOTESHTI>"
                 "</IV_POCHIVKI>"))
            << 4
            << "Елемент PROCENT („% от работното време“) на ред 1 от IV_POCHIVKI, ред 1: „1,2,3“ "
               "не е число.";
        // 1E39 is beyond the largest float, about 3.4E38, so it is refused as not a number.
        file("share beyond single precision",
             doc("<IV_POCHIVKI><PROCENT>1E39</PROCENT><BROI_RABOTESHTI>1</BROI_RABOTESHTI>"
                 "</IV_POCHIVKI>"))
            << 4
            << "Елемент PROCENT („% от работното време“) на ред 1 от IV_POCHIVKI, ред 1: „1E39“ не "
               "е "
               "число.";
        file("unreadable boolean", doc("<IS_CHUJDENEC>yes</IS_CHUJDENEC>"))
            << 4 << "Елемент IS_CHUJDENEC („Чужденец“), ред 1: „yes“ не е true или false.";
        file("element inside a value", doc("<GODINA><b>1</b></GODINA>"))
            << 4 << "Елемент GODINA („Година“), ред 1: стойността съдържа елемент b.";
        // Nesting deeper than 32 levels is refused even inside an element the import does not
        // know.
        file("unknown element nested deep",
             doc("<X>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) +
                 "</X>"))
            << 4 << "Ред 1: елементите са вложени по-дълбоко от 32 нива.";
        // The format is UTF-8: another declared encoding would garble every Cyrillic text.
        file("windows-1251 declared, no byte order mark",
             "<?xml version=\"1.0\" encoding=\"windows-1251\"?><ROOT><DEKLARACIA>"
             "<I_NAIMENOVANIE_UL>Фирма</I_NAIMENOVANIE_UL></DEKLARACIA></ROOT>")
            << 4 << "Ред 1: непознато кодиране „windows-1251“; форматът е UTF-8.";
        file("ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ROOT/>")
            << 4 << "Ред 1: непознато кодиране „ISO-8859-1“; форматът е UTF-8.";
        // UTF-16 LE with its byte order mark. The length 16 is passed because the bytes contain
        // NULs.
        file("UTF-16", QByteArray("\xFF\xFE<\0R\0O\0O\0T\0/\0>\0", 16))
            << 4 << "Файлът не е в кодиране UTF-8.";
        // A FIFO with no writer and a device are refused as not regular files, so neither is read.
        // %1 becomes the path.
        QTest::newRow("FIFO with no writer")
            << "fifo" << QByteArray() << QString() << 4 << "„%1“ не е обикновен файл.";
        QTest::newRow("a device") << "device" << QByteArray() << QString() << 4
                                  << "„%1“ не е обикновен файл.";
        QTest::newRow("missing file")
            << "missing" << QByteArray() << QString() << 4 << "Файлът „%1“ не съществува.";
        // A new key must stay within 32 bits; the database holds the largest key there is.
        QTest::newRow("document key at 2147483647")
            << "file" << full
            << "insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE) values (2147483647, 1)" << 4
            << "Новите ключове на таблица DEKLARACIA биха надхвърлили 2147483647; документът не "
               "е записан.";
        QTest::newRow("activity key at 2147483647")
            << "file" << full
            << "insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE) "
               "values (2147483647, 7, 1)"
            << 4
            << "Новите ключове на таблица II_KID биха надхвърлили 2147483647; документът не е "
               "записан.";
        // Key 2147483646 leaves room for one more activity, but the golden file has two, so the
        // whole document is refused.
        QTest::newRow("room for one activity key of two")
            << "file" << full
            << "insert into II_KID (II_KID_CODE, DEKLARACIA_CODE, KID_CODE) "
               "values (2147483646, 7, 1)"
            << 4
            << "Новите ключове на таблица II_KID биха надхвърлили 2147483647; документът не е "
               "записан.";
    }
    void refusedFileChangesNothing()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, setupSql);
        QFETCH(int, result);
        QFETCH(QString, reason);
        // Document 7 is there so the dump holds rows that must stay unchanged; the II_KID setup
        // rows refer to it.
        test::insertFullDeclaration(m_db, 7);
        if (!setupSql.isEmpty())
            storage::exec(m_db, setupSql);
        QString file = m_files.path(QStringLiteral("in.xml"));
        if (source == QLatin1String("file"))
            writeAll(file, bytes);
        else if (source == QLatin1String("missing"))
            file = m_files.path(QStringLiteral("absent.xml"));
        else if (source == QLatin1String("fifo")) {
            file = m_files.path(QStringLiteral("fifo.xml"));
            // Makes a FIFO that only the owner can read and write, with no writer attached.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (source == QLatin1String("device"))
            file = QStringLiteral("/dev/zero");
        const QString before = dump();

        int code = 0;
        try {
            // With throwing on, a refusal raises FormatError. Its message is formatMessage, then
            // "\n\r", then the reason with the path filled in.
            m_ie->ImportXML(file, true, code);
            QFAIL("the file was accepted");
        } catch (const FormatError &e) {
            const QString expected =
                FormatError::formatMessage() + QStringLiteral("\n\r") +
                (reason.contains(QLatin1String("%1")) ? reason.arg(file) : reason);
            QVERIFY2(
                e.message() == expected,
                qPrintable(
                    QStringLiteral("\n got:      %1\n expected: %2").arg(e.message(), expected)));
        }
        // code is set to -1 even when the call throws.
        QCOMPARE(code, -1);
        // The same file with throwing off returns the expected result and again leaves code at -1.
        QCOMPARE(m_ie->ImportXML(file, false, code), result);
        QCOMPARE(code, -1);
        QCOMPARE(dump(), before);
    }

    void missingFileIsRefused()
    {
        int code = 0;
        // A missing file with throwing off returns 4 and sets code to -1.
        QCOMPARE(m_ie->ImportXML(m_files.path(QStringLiteral("none.xml")), false, code), 4);
        QCOMPARE(code, -1);
    }

    // A failure while storing (here: the database refuses the write) leaves nothing.
    // Long lists are stored many rows to a statement: the rows keep the file's order, their
    // values and consecutive keys across every statement and the rows left over.
    void manyRowsKeepTheirOrderAndValues()
    {
        test::insertFullDeclaration(m_db, 7);
        // New list keys continue one past the largest key already in each table.
        const int firstBreak = value("select max(POCHIVKA_CODE) + 1 from IV_POCHIVKI").toInt();
        const int firstAgent = value("select max(P1_CAS_CODE) + 1 from P2_4_CAS").toInt();
        constexpr int kRows = 70;
        const QByteArray bytes = manyRows(kRows);
        const QString file = m_files.path(QStringLiteral("in.xml"));
        writeAll(file, bytes);
        const int code = imported(file);
        QVERIFY(code > 0);

        QSqlQuery q = storage::exec(m_db,
                                    QStringLiteral("select POCHIVKA_CODE, PROCENT, BROI_RABOTESHTI "
                                                   "from IV_POCHIVKI where DEKLARACIA_CODE = ? "
                                                   "order by POCHIVKA_CODE"),
                                    {code});
        int n = 0;
        for (; q.next(); ++n) {
            QCOMPARE(q.value(0).toInt(), firstBreak + n);
            // The shares (n + 1) / 4 are exact in binary, so they can be compared exactly.
            QCOMPARE(q.value(1).toDouble(), (n + 1) / 4.0);
            QCOMPARE(q.value(2).toInt(), 1000 + n);
        }
        QCOMPARE(n, kRows);
        q = storage::exec(m_db,
                          QStringLiteral("select P1_CAS_CODE, CAS_HIM_AGENT, BROI from P2_4_CAS "
                                         "where DEKLARACIA_CODE = ? order by P1_CAS_CODE"),
                          {code});
        for (n = 0; q.next(); ++n) {
            QCOMPARE(q.value(0).toInt(), firstAgent + n);
            QCOMPARE(q.value(1).toString(), QStringLiteral("Агент %1").arg(n + 1));
            QCOMPARE(q.value(2).toInt(), n + 1);
        }
        QCOMPARE(n, kRows);
    }

    void failedStoreChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("every agent refused")
            << "P2_4_CAS"
            << "" << golden(QStringLiteral("declaration_full.xml"));
        // Inside the second of several rows stored by one statement.
        QTest::newRow("the 40th of 70 rest breaks refused")
            << "IV_POCHIVKI"
            << "new.BROI_RABOTESHTI = 1039" << manyRows(70);
    }
    void failedStoreChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, condition);
        QFETCH(QByteArray, file);
        test::insertFullDeclaration(m_db, 7);
        test::refuseInserts(m_db, table, condition);
        const QString path = m_files.path(QStringLiteral("in.xml"));
        writeAll(path, file);
        const QString before = dump();
        int code = 0;
        // The store error comes out as DatabaseError, code stays -1, and the dump matches the one
        // taken before.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_ie->ImportXML(path, true, code));
        QCOMPARE(code, -1);
        QCOMPARE(dump(), before);
    }

private:
    // A declaration with `rows` rest breaks (share (i + 1) / 4, 1000 + i workers) and as many
    // agents ("Агент i + 1", i + 1 workers).
    static QByteArray manyRows(int rows)
    {
        // Shares are written with a comma: i = 0 gives "0,25" and i = 3 gives "1". Each agent's
        // number is also its worker count, because %1 fills both places.
        QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><DEKLARACIA>"
                           "<DOCUMENT_TYPE>1</DOCUMENT_TYPE>";
        for (int i = 0; i < rows; ++i)
            bytes +=
                QStringLiteral("<IV_POCHIVKI><PROCENT>%1</PROCENT>"
                               "<BROI_RABOTESHTI>%2</BROI_RABOTESHTI></IV_POCHIVKI>")
                    .arg(QString::number((i + 1) / 4.0).replace(QLatin1Char('.'), QLatin1Char(',')))
                    .arg(1000 + i)
                    .toUtf8();
        for (int i = 0; i < rows; ++i)
            bytes += QStringLiteral("<P2_4_CAS><CAS_HIM_AGENT>Агент %1</CAS_HIM_AGENT>"
                                    "<BROI>%1</BROI></P2_4_CAS>")
                         .arg(i + 1)
                         .toUtf8();
        return bytes + "</DEKLARACIA></ROOT>";
    }
};

QTEST_GUILESS_MAIN(tst_XmlFile)
#include "tst_xmlfile.moc"
