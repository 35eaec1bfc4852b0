/*
 * Tests RowSource, the editable row buffer over one table's query, together with the free routines
 * used with it. init builds a fresh TdmMain on a delivered file for every test, and cleanup
 * destroys it. Sources follow the order setSql, setParam, open; then append or edit (or a setValue
 * while browsing), and finally post or cancel, moving between the Insert, Edit and Browse states.
 * The cases cover typing on post, writing only changed columns, the next key, change signals,
 * length limits, read-only computed columns, reopening after the table or connection changed,
 * repeated parameters, required fields with trimming, and a field dump split over several boxes.
 */
#include "database.h"
#include "datasetroutines.h"
#include "dialogs.h"
#include "errors.h"
#include "listmodel.h"
#include "rowsource.h"
#include "schema.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QTest>

using namespace kesp;
using namespace kesp::storage;

class TestRowSource : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Created by init and reset by cleanup, so no test sees another test's connection.
    std::unique_ptr<TdmMain> m_dm;
    QSqlDatabase db() const { return m_dm->database(); }

    // A source on DEKLARACIA limited to one key through the PK_CODE parameter; a key with no row
    // gives an empty source to append into.
    std::unique_ptr<RowSource> declaration(int code)
    {
        auto rows = std::make_unique<RowSource>(db(), QStringLiteral("DEKLARACIA"));
        rows->setSql(QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = :PK_CODE"));
        rows->setParam(QStringLiteral("PK_CODE"), code);
        rows->open();
        return rows;
    }

private slots:
    void init() { m_dm = std::make_unique<TdmMain>(m_files.delivered()); }
    void cleanup() { m_dm.reset(); }

    void insertEditCancelRoundTrip()
    {
        auto rows = declaration(1);
        // Key 1 has no row yet, so the source opens empty.
        QVERIFY(rows->isEmpty());
        rows->append();
        QCOMPARE(rows->state(), RowSource::State::Insert);
        rows->setValue(QStringLiteral("DEKLARACIA_CODE"), 1);
        rows->setValue(QStringLiteral("GODINA"), QStringLiteral("2010"));
        rows->setValue(QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Стъклени изделия ООД"));
        rows->setValue(QStringLiteral("I_SAMOSTO_NAEMAT_RAB"), true);
        // isModified is true from the first setValue until post, and false again after it.
        QVERIFY(rows->isModified());
        rows->post();
        QCOMPARE(rows->state(), RowSource::State::Browse);
        QVERIFY(!rows->isModified());

        // Typed the way the column stores it, whatever was given.
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2010));
        // A refresh rereads from the database, so the values checked next were really stored, not
        // just kept in the buffer.
        RefreshQuery(*rows);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                 QStringLiteral("Стъклени изделия ООД"));
        QCOMPARE(rows->value(QStringLiteral("I_SAMOSTO_NAEMAT_RAB")), QVariant(true));

        // Setting a value while browsing starts an edit; cancel drops it.
        rows->setValue(QStringLiteral("GODINA"), 2011);
        QCOMPARE(rows->state(), RowSource::State::Edit);
        rows->cancel();
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2010));
        RefreshQuery(*rows);
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2010));

        // Only the changed column is written: another writer's change to a different column
        // survives.
        rows->edit();
        rows->setValue(QStringLiteral("GODINA"), 2011);
        // This writes I_EMAIL behind the source's back while the source still holds the old value
        // in its buffer. If post wrote every column, it would put the old value back and the
        // combined text below would not match.
        exec(db(), QStringLiteral("update DEKLARACIA set I_EMAIL = 'office@example.bg'"));
        rows->post();
        QCOMPARE(scalar(db(), QStringLiteral("select GODINA || ' ' || I_EMAIL from DEKLARACIA"))
                     .toString(),
                 QStringLiteral("2011 office@example.bg"));
    }

    void newRowGetsTheNextKey()
    {
        // With 41 the only key, the post that leaves DEKLARACIA_CODE unset must give the new row
        // 42.
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (41)"));
        // Key 0 matches nothing, so the source starts empty and append adds the only buffered row.
        auto rows = declaration(0);
        rows->append();
        rows->setValue(QStringLiteral("GODINA"), 2010);
        rows->post();
        QCOMPARE(rows->value(QStringLiteral("DEKLARACIA_CODE")), QVariant(42));
    }

    void changesAreAnnouncedBeforeAndAfterStoring()
    {
        exec(db(),
             QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA) values (1, 2009)"));
        auto rows = declaration(1);
        RowSource *r = rows.get();
        QStringList log;
        connect(r,
                &RowSource::valueAboutToChange,
                this,
                [&](const QString &c, const QVariant &o, const QVariant &n) {
                    // Each entry also records what value() returns at that moment. This is how the
                    // log shows 2009 still stored before the change and 2010 stored after it.
                    log << QStringLiteral("before %1 %2->%3 stored=%4")
                               .arg(c, o.toString(), n.toString(), r->value(c).toString());
                });
        connect(r,
                &RowSource::valueChanged,
                this,
                [&](const QString &c, const QVariant &o, const QVariant &n) {
                    log << QStringLiteral("after %1 %2->%3 stored=%4")
                               .arg(c, o.toString(), n.toString(), r->value(c).toString());
                });
        r->setValue(QStringLiteral("GODINA"), 2010);
        QCOMPARE(log,
                 QStringList({QStringLiteral("before GODINA 2009->2010 stored=2009"),
                              QStringLiteral("after GODINA 2009->2010 stored=2010")}));
    }

    void tooLongTextIsRefusedOnPostAndNothingStored()
    {
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (1)"));
        auto rows = declaration(1);
        // The text is 52 letters against a 50-letter limit. setValue while browsing starts an edit
        // and accepts it; the limit is enforced only on post.
        rows->setValue(QStringLiteral("I_LK_DLAJNOST"),
                       QStringLiteral("Главен специалист по безопасност и здраве при работа"));
        rows->setValue(QStringLiteral("GODINA"), 2010);
        try {
            rows->post();
            QFAIL("the text was stored");
        } catch (const ValueError &e) {
            // The message names the column by its label, not by its database name.
            QVERIFY2(e.message().contains(QStringLiteral("„Длъжност“")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("50")));
        }
        // The edit is still there to correct; the file has neither value.
        QCOMPARE(rows->state(), RowSource::State::Edit);
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2010));
        // GODINA, a valid value, was not stored either: the whole post is refused, not just the
        // offending column.
        QVERIFY(scalar(db(), QStringLiteral("select GODINA from DEKLARACIA")).isNull());
    }

    // A save of the same columns runs the statement prepared for them before and skips
    // lengths already counted: neither may outlive a change of the file, nor a text typed
    // after the count.
    void aRepeatedSaveOfTheSameColumnsSeesWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("second");
        // Any other value is the length the refusal message must name.
        QTest::addColumn<int>("limit"); // 0: stored
        QTest::newRow("connection opened again") << "connection"
                                                 << "Техник" << 0;
        QTest::newRow("column narrowed") << "narrowed"
                                         << "Техник" << 5;
        // The 101 letters exceed the column's 100. checkLengths runs while the short value is set,
        // then the long one replaces it, so a count kept from before would let it through.
        QTest::newRow("text typed after the count") << "typed" << QString(101, u'я') << 100;
    }
    void aRepeatedSaveOfTheSameColumnsSeesWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, second);
        QFETCH(int, limit);
        const QString table = QStringLiteral("DEKLARACIA2");
        const QString column = QStringLiteral("IV_6_DRUGI_TEKST");
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (1)"));
        exec(db(), QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (1)"));
        // A source with no parameters on the single DEKLARACIA2 row. The first post saves only
        // IV_6_DRUGI_TEKST, the same column the second save changes.
        RowSource rows(db(), table);
        rows.setSql(QStringLiteral("select * from DEKLARACIA2 where DEKLARACIA_CODE = 1"));
        rows.open();
        rows.setValue(column, QStringLiteral("Инж"));
        rows.post();

        if (change == QLatin1String("connection")) {
            // Closing the shared connection drops whatever was prepared on it; after reopening,
            // the next post must prepare its statement again.
            QSqlDatabase connection = db();
            connection.close();
            QVERIFY(connection.open());
        } else if (change == QLatin1String("narrowed")) {
            // After this the column allows 5 letters. "Техник" has 6, so it must be refused
            // although the same column was saved before.
            WriteTransaction tx(db());
            alterColumnType(db(), table, column, QStringLiteral("text(5)"));
            tx.commit();
        }
        rows.setValue(column, QStringLiteral("Инж"));
        if (change == QLatin1String("typed"))
            rows.checkLengths();
        rows.setValue(column, second);
        // limit 0 means the second text is expected to be stored.
        if (limit == 0) {
            rows.post();
        } else {
            // Refused by the program's own check, which names the column and its length.
            try {
                rows.post();
                QFAIL("the text was stored");
            } catch (const ValueError &e) {
                QVERIFY2(e.message().contains(column), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("най-много %1.").arg(limit)),
                         qPrintable(e.message()));
            }
            QCOMPARE(rows.state(), RowSource::State::Edit);
        }
        // The file holds the second text only when it was stored; after a refusal it still has
        // "Инж" from the first save.
        QCOMPARE(
            scalar(db(), QStringLiteral("select IV_6_DRUGI_TEKST from DEKLARACIA2")).toString(),
            limit == 0 ? second : QStringLiteral("Инж"));
    }

    void computedColumnsAreReadOnly()
    {
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (1)"));
        exec(db(),
             QStringLiteral("insert into II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE, "
                            "DEKLARACIA_CODE, OBLAST_CODE) values (1, 1, 2)"));
        // The source writes to II_PODRAZDELENIEA, while _OBLAST_NAIMENOVANIE comes from the joined
        // OBLASTI. Setting the joined field throws ValueError at once, not on post.
        RowSource rows(db(), QStringLiteral("II_PODRAZDELENIEA"));
        rows.setSql(QStringLiteral(
            "select p.*, o.NAIMENOVANIE as _OBLAST_NAIMENOVANIE from II_PODRAZDELENIEA p "
            "left outer join OBLASTI o on (o.OBLAST_CODE = p.OBLAST_CODE) where DEKLARACIA_CODE = "
            ":DEKLARACIA_CODE"));
        rows.setParam(QStringLiteral("DEKLARACIA_CODE"), 1);
        rows.open();
        QCOMPARE(rows.value(QStringLiteral("_OBLAST_NAIMENOVANIE")).toString(),
                 QStringLiteral("Бургас"));
        QVERIFY_THROWS_EXCEPTION(
            ValueError, rows.setValue(QStringLiteral("_OBLAST_NAIMENOVANIE"), QStringLiteral("х")));
        // The table's own column still takes an edit and posts after the refused one.
        rows.setValue(QStringLiteral("NAIMENOVANIE"), QStringLiteral("Цех 2"));
        rows.post();
        QCOMPARE(
            scalar(db(), QStringLiteral("select NAIMENOVANIE from II_PODRAZDELENIEA")).toString(),
            QStringLiteral("Цех 2"));
    }

    // The statement is prepared once and run again at every opening: an opening after
    // the table gained a column, or after the connection was closed and opened again,
    // still reads the table as it now is and still writes.
    void aReopenedSourceReadsTheTableAsItNowIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("column added") << "column";
        QTest::newRow("connection opened again") << "connection";
    }
    void aReopenedSourceReadsTheTableAsItNowIs()
    {
        QFETCH(QString, change);
        exec(db(),
             QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA) values (1, 2009)"));
        auto rows = declaration(1);
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2009));
        // Before the change the source has no ZABELEZHKA field.
        QVERIFY(!rows->hasField(QStringLiteral("ZABELEZHKA")));

        if (change == QLatin1String("column")) {
            exec(db(), QStringLiteral("alter table DEKLARACIA add column ZABELEZHKA varchar(20)"));
            exec(db(), QStringLiteral("update DEKLARACIA set ZABELEZHKA = 'нова'"));
        } else {
            QSqlDatabase connection = db();
            connection.close();
            QVERIFY(connection.open());
        }
        // GODINA is changed from outside the source, so only a rerun of the query can show 2010.
        exec(db(), QStringLiteral("update DEKLARACIA set GODINA = 2010"));
        RefreshQuery(*rows);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->value(QStringLiteral("GODINA")), QVariant(2010));
        // The field appears only on the row where the table gained it.
        QCOMPARE(rows->hasField(QStringLiteral("ZABELEZHKA")), change == QLatin1String("column"));
        if (change == QLatin1String("column"))
            QCOMPARE(rows->value(QStringLiteral("ZABELEZHKA")).toString(), QStringLiteral("нова"));

        // Posting afterwards shows that writing also works on the changed table or the reopened
        // connection.
        rows->setValue(QStringLiteral("I_EIK"), QStringLiteral("121212121"));
        rows->post();
        QCOMPARE(scalar(db(), QStringLiteral("select I_EIK from DEKLARACIA")).toString(),
                 QStringLiteral("121212121"));
    }

    void aRepeatedParameterIsSetEverywhereAndARowFoundByKey()
    {
        for (int code : {1, 2, 3})
            exec(db(),
                 QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA) values (%1, %2)")
                     .arg(code)
                     .arg(2008 + code));
        RowSource rows(db(), QStringLiteral("DEKLARACIA"));
        // Y occurs twice as a parameter and once inside a quoted literal, which must stay plain
        // text. Keys 1 to 3 hold years 2009 to 2011. With Y = 2010 only keys 2 and 3 pass; with Y
        // null the "is null" test lets all three through.
        rows.setSql(QStringLiteral(
            "select * from DEKLARACIA where (cast(:Y as integer) is null or GODINA >= :Y) "
            "and cast(GODINA as varchar(4)) <> ':Y' order by DEKLARACIA_CODE"));
        SetParamValue(rows, QStringLiteral("Y"), 2010);
        rows.open();
        QCOMPARE(rows.rowCount(), 2);
        SetParamValue(rows, QStringLiteral("Y"), QVariant());
        RefreshQuery(rows);
        QCOMPARE(rows.rowCount(), 3);
        // locate moves to the row with the key and returns false when no row has it, as for 9.
        QVERIFY(rows.locate(QStringLiteral("DEKLARACIA_CODE"), 3));
        QCOMPARE(rows.value(QStringLiteral("GODINA")), QVariant(2011));
        QVERIFY(!rows.locate(QStringLiteral("DEKLARACIA_CODE"), 9));
    }

    void requiredFieldsAndTrimming()
    {
        exec(db(), QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (1)"));
        RowSource rows(db(), QStringLiteral("I_UPRAVLIAVASHTI"));
        rows.setSql(QStringLiteral("select * from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = :D"));
        rows.setParam(QStringLiteral("D"), 1);
        rows.open();
        // DLAJNOST is made required before IMENA.
        rows.setRequired(QStringLiteral("DLAJNOST"), QStringLiteral("Длъжност"));
        rows.setRequired(QStringLiteral("IMENA"), QStringLiteral("Име, презиме, фамилия"));
        rows.append();
        rows.setValue(QStringLiteral("DEKLARACIA_CODE"), 1);
        rows.setValue(QStringLiteral("IMENA"), QStringLiteral("   "));
        rows.setValue(QStringLiteral("DLAJNOST"), QStringLiteral("  управител   "));
        rows.setValue(QStringLiteral("TELEFON"), QStringLiteral("  02 123"));
        // Field order decides, not the order the requirements were given in.
        try {
            CheckRequiredFields(rows);
            QFAIL("an empty required field passed");
        } catch (const ValueError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Полето 'Име, презиме, фамилия' трябва да има стойност!"));
        }
        // The failed check still trimmed first, cutting trailing spaces and keeping leading ones.
        // The blank IMENA became null, DLAJNOST lost only its tail, and TELEFON, which has no
        // trailing spaces, kept its value.
        QVERIFY(rows.value(QStringLiteral("IMENA")).isNull());
        QCOMPARE(rows.value(QStringLiteral("DLAJNOST")).toString(), QStringLiteral("  управител"));
        QCOMPARE(rows.value(QStringLiteral("TELEFON")).toString(), QStringLiteral("  02 123"));
        rows.setValue(QStringLiteral("IMENA"), QStringLiteral("Мария Иванова"));
        CheckRequiredFields(rows);
        rows.post();
    }

    void showFieldValuesFortyToABox()
    {
        // A query of exactly 80 fields: two full boxes and a last one with the title only.
        QStringList cols;
        // Even-numbered fields carry their own number and odd ones null, which the box shows as
        // Null.
        for (int i = 0; i < 80; ++i)
            cols << QStringLiteral("%1 as F%2")
                        .arg(i % 2 ? QStringLiteral("null") : QString::number(i))
                        .arg(i);
        RowSource rows(db(), QStringLiteral("DEKLARACIA"));
        rows.setSql(QStringLiteral("select %1").arg(cols.join(QLatin1Char(','))));
        rows.open();
        QCOMPARE(rows.fieldNames().size(), 80);
        RecordingDialogs boxes;
        setDialogs(&boxes);
        ShowFieldValues(rows, QStringLiteral("Проба"));
        setDialogs(nullptr);
        // 80 fields at 40 per box fill two boxes, and a third holding only the title follows.
        QCOMPARE(boxes.shown.size(), 3);
        QCOMPARE(boxes.shown.at(2).text, QStringLiteral("Проба :\n\r\n\r"));
        QVERIFY(boxes.shown.at(1).text.startsWith(QStringLiteral("Проба :\n\r\n\rF40 = 40\n\r")));
        QVERIFY(boxes.shown.at(0).text.startsWith(
            QStringLiteral("Проба :\n\r\n\rF0 = 0\n\rF1 = Null\n\r")));
        // The line ending occurs twice after the title, then once per field: 42 in a full box.
        QCOMPARE(boxes.shown.at(0).text.count(QStringLiteral("\n\r")), 2 + 40);
    }
};

QTEST_GUILESS_MAIN(TestRowSource)
#include "tst_rowsource.moc"
