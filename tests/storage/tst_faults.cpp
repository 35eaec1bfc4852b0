// What the storage does when the file or another program gets in the way: a row deleted
// by another copy of the program, locks, a full disk, damaged or missing structure, texts
// at their length limits, and whether the file alone holds every save.
#include "characterlimitvalidator.h"
#include "characters.h"
#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "errors.h"
#include "opendeclaration.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace kesp;
using namespace kesp::storage;

namespace {

// Name of a second connection on the same file. It acts as another copy of the program that
// deletes rows or holds locks under the first.
const QString kOther = QStringLiteral("other-copy");

// The bytes SQLite holds for a text, as UTF-8.
QByteArray storedBytes(const QSqlDatabase &db, const QString &sql)
{
    // The SQL is meant to select hex(...), so the bytes arrive without any text decoding. fromHex
    // turns them back into the raw stored bytes.
    return QByteArray::fromHex(scalar(db, sql).toByteArray());
}

// Valid only when decoding reports no error and re-encoding gives back exactly the same bytes. Any
// sequence the decoder rejects or replaces fails.
bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError() && decoded.toUtf8() == bytes;
}

// Builds count copies of one emoji. Each copy is one character but two UTF-16 units, so emoji(50)
// has size() 100.
QString emoji(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
    return s;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<TdmMain> m_dm;
    // Records the boxes the storage would show. init installs it as the dialog sink and cleanup
    // removes it.
    RecordingDialogs m_boxes;

    QSqlDatabase db() { return m_dm->database(); }
    // Passing false fetches the connection init already opened, without opening it again.
    QSqlDatabase other() { return QSqlDatabase::database(kOther, false); }

private slots:
    void init()
    {
        // Dialogs are redirected before the data module is built, so any box shown while the file
        // opens is recorded too.
        setDialogs(&m_boxes);
        m_boxes.clear();
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        openDatabase(m_dm->path(), kOther);
    }
    void cleanup()
    {
        closeDatabase(kOther);
        m_dm.reset();
        setDialogs(nullptr);
    }

    // Two copies of the program on one file: the second deletes, the first saves.
    void aSaveAfterAnotherCopyDeletedIsRefused_data()
    {
        // table may start with "new " or "remove ", meaning append a list row or remove the
        // existing one instead of editing. deletedByOther says whether the other copy deletes the
        // whole document or only the list rows.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("deletedByOther");
        QTest::addColumn<QString>("expected");
        const QString document = QStringLiteral("документът е изтрит");
        const QString row = QStringLiteral("редът е изтрит");
        QTest::newRow("declaration, document deleted") << "DEKLARACIA"
                                                       << "document" << document;
        QTest::newRow("second row, document deleted") << "DEKLARACIA2"
                                                      << "document" << document;
        QTest::newRow("list row, document deleted") << "I_UPRAVLIAVASHTI"
                                                    << "document" << document;
        QTest::newRow("list row, row deleted") << "I_UPRAVLIAVASHTI"
                                               << "row" << row;
        QTest::newRow("new list row, document deleted") << "new I_UPRAVLIAVASHTI"
                                                        << "document" << document;
        QTest::newRow("list row removed, row deleted") << "remove I_UPRAVLIAVASHTI"
                                                       << "row" << row;
    }
    // Opens rows of declaration 7, lets the other connection delete under them, then writes
    // through the stale RowSource. The write must throw RowGoneError naming the deletion and the
    // file path, emit no posted signal, and keep what was typed.
    void aSaveAfterAnotherCopyDeletedIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, deletedByOther);
        QFETCH(QString, expected);
        test::insertEmptyDeclaration(db(), 7);
        insertRow(db(),
                  QStringLiteral("I_UPRAVLIAVASHTI"),
                  {{QStringLiteral("I_UPRAVLIAVASHT_CODE"), 3},
                   {QStringLiteral("DEKLARACIA_CODE"), 7},
                   {QStringLiteral("IMENA"), QStringLiteral("Иван Иванов")}});

        const bool adding = table.startsWith(QLatin1String("new "));
        const bool removing = table.startsWith(QLatin1String("remove "));
        // Keeps the last word, so "new I_UPRAVLIAVASHTI" becomes I_UPRAVLIAVASHTI.
        table = table.section(QLatin1Char(' '), -1);
        auto rows = std::make_unique<RowSource>(db(), table);
        rows->setSql(
            QStringLiteral("select * from %1 where DEKLARACIA_CODE = :PK_CODE").arg(table));
        rows->setParam(QStringLiteral("PK_CODE"), 7);
        rows->open();
        // Each table holds exactly one row for code 7, so the rows are read while they still
        // exist.
        QCOMPARE(rows->rowCount(), 1);

        // deleteDocument removes declaration 7 with its rows. The other branch empties only the
        // list table and leaves the declaration in place.
        if (deletedByOther == QLatin1String("document"))
            deleteDocument(other(), 7);
        else
            exec(other(), QStringLiteral("delete from I_UPRAVLIAVASHTI"));

        const QString typed = QStringLiteral("Петър Петров");
        const QString column = table == QLatin1String("I_UPRAVLIAVASHTI")
                                   ? QStringLiteral("IMENA")
                                   : QStringLiteral("I_TELEFON");
        // The second row is written in a number column instead, with 12, which is read back below
        // as the text "12".
        const QString writable =
            table == QLatin1String("DEKLARACIA2") ? QStringLiteral("IV_6_OBSHT_BROI") : column;
        if (adding) {
            rows->append();
            rows->setValue(QStringLiteral("DEKLARACIA_CODE"), 7);
        }
        if (!removing)
            rows->setValue(writable,
                           table == QLatin1String("DEKLARACIA2") ? QVariant(12) : QVariant(typed));
        bool posted = false;
        connect(rows.get(), &RowSource::posted, this, [&] { posted = true; });
        try {
            if (removing)
                rows->remove();
            else
                rows->post();
            // Reaching this line means no exception was thrown, which the test treats as a
            // failure.
            QFAIL("the write was reported as done");
        } catch (const RowGoneError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_dm->path())),
                     qPrintable(e.message()));
            // The message is in the program's own words; the engine's foreign-key wording must not
            // show through.
            QVERIFY(!e.message().contains(QLatin1String("FOREIGN KEY")));
        }
        QVERIFY(!posted);
        // A removal has no typed value to keep, so state and value are checked only after an edit
        // or an insert.
        if (!removing) {
            // The row keeps what was typed, for the window to show.
            QVERIFY(rows->state() == RowSource::State::Edit ||
                    rows->state() == RowSource::State::Insert);
            QCOMPARE(rows->value(writable).toString(),
                     table == QLatin1String("DEKLARACIA2") ? QStringLiteral("12") : typed);
        }
        // Nothing came back into the file.
        QCOMPARE(
            scalar(db(), QStringLiteral("select count(*) from %1").arg(table)).toInt(),
            deletedByOther == QLatin1String("row") && table == QLatin1String("DEKLARACIA") ? 1 : 0);
    }

    // Deleting a document the other connection already deleted throws RowGoneError instead of
    // quietly doing nothing.
    void deletingADocumentAnotherCopyDeletedSaysSo()
    {
        test::insertEmptyDeclaration(db(), 5);
        deleteDocument(other(), 5);
        QVERIFY_THROWS_EXCEPTION(RowGoneError, deleteDocument(db(), 5));
    }

    // Each row gives a fault to provoke, the statement that must then fail, advice expected on the
    // first line of the message, and words from the engine's error expected anywhere in it.
    void engineFailuresSpeakToTheUser_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("engineWords");
        QTest::newRow("locked") << "locked"
                                << "update DEKLARACIA set I_TELEFON = '1'"
                                << "Затворете другата програма"
                                << "locked";
        QTest::newRow("disk full") << "full"
                                   << "insert into INFO_BUTONI (INFO_BUTON_CODE, INFO_TEXT_BLOB) "
                                      "values (999, zeroblob(1000000))"
                                   << "Освободете място"
                                   << "full";
        QTest::newRow("missing table") << "table"
                                       << "select * from IV_POCHIVKI"
                                       << "липсва таблица"
                                       << "no such table";
    }
    void engineFailuresSpeakToTheUser()
    {
        QFETCH(QString, fault);
        QFETCH(QString, statement);
        QFETCH(QString, advice);
        QFETCH(QString, engineWords);
        test::insertEmptyDeclaration(db(), 1);
        if (fault == QLatin1String("locked")) {
            // The other connection takes the write lock at once. The 50 ms busy timeout makes the
            // update fail quickly instead of waiting long for the lock.
            exec(other(), QStringLiteral("BEGIN IMMEDIATE"));
            exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        } else if (fault == QLatin1String("full")) {
            const int pages = scalar(db(), QStringLiteral("PRAGMA page_count")).toInt();
            // Capping the file at its current page count makes an insert that needs new pages fail
            // as a full disk.
            scalar(db(), QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
        } else {
            // The table disappears under this connection, which then meets a missing table on its
            // next select.
            exec(other(), QStringLiteral("drop table IV_POCHIVKI"));
        }
        try {
            exec(db(), statement);
            QFAIL("the statement ran");
        } catch (const DatabaseError &e) {
            // The message may split into at most two pieces on "\n\r". The first must carry the
            // advice and the file path; the engine's words may be in either piece.
            const QStringList lines = e.message().split(QStringLiteral("\n\r"));
            QVERIFY2(lines.size() <= 2, qPrintable(e.message()));
            QVERIFY2(lines.at(0).contains(advice), qPrintable(e.message()));
            QVERIFY2(lines.at(0).contains(QDir::toNativeSeparators(m_dm->path())),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(engineWords, Qt::CaseInsensitive),
                     qPrintable(e.message()));
            // Never the statement.
            for (const char *word : {"update ", "insert ", "select ", "zeroblob"})
                QVERIFY2(!e.message().contains(QLatin1String(word), Qt::CaseInsensitive),
                         qPrintable(e.message()));
        }
        // Ends the other connection's transaction so it no longer holds the write lock when
        // cleanup closes it.
        if (fault == QLatin1String("locked"))
            exec(other(), QStringLiteral("ROLLBACK"));
    }

    // Overwrites part of a separate copy of the file, then reads every catalogued table until one
    // fails. Whether the failure comes on opening or on reading, the message must call the file
    // damaged, advise a backup and name the path.
    void aDamagedFileIsNamedAsDamaged()
    {
        const QString path = m_files.delivered(QStringLiteral("damaged.ddb"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Past the first page, which holds the list of tables.
            f.seek(4096 * 2);
            // Fills 40 blocks of 4096 bytes, from offset 8192 onward, with one repeated byte.
            f.write(QByteArray(4096 * 40, '\xA5'));
        }
        QString message;
        try {
            TdmMain dm(path);
            for (const QString &t : ColumnCatalogue::tables()) {
                QSqlQuery q(dm.database());
                // Every row is stepped through, because damage may surface only when a damaged
                // page is actually read.
                if (q.exec(QStringLiteral("select * from %1").arg(t)))
                    while (q.next()) {
                    }
                if (q.lastError().isValid()) {
                    // The first failing table's error becomes the message, and the loop stops
                    // there.
                    message = engineFailureMessage(dm.database(), q.lastError());
                    break;
                }
            }
        } catch (const Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("повреден")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("резервно копие")), qPrintable(message));
        QVERIFY(message.contains(QDir::toNativeSeparators(path)));
    }

    // Lengths count characters, not UTF-16 units. 50 emoji are 100 units but only 50 characters,
    // so they fit, while any 51st character is refused.
    void lengthsCountCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("50 emoji") << emoji(50) << true;
        QTest::newRow("51 emoji") << emoji(51) << false;
        QTest::newRow("49 letters and an emoji") << QString(49, QChar(u'Ж')) + emoji(1) << true;
        QTest::newRow("50 letters and an emoji") << QString(50, QChar(u'Ж')) + emoji(1) << false;
    }
    void lengthsCountCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // I_TELEFON is TEXT(50).
        QVariantMap values{{QStringLiteral("DEKLARACIA_CODE"), 1},
                           {QStringLiteral("I_TELEFON"), text}};
        if (accepted) {
            // An accepted text reads back unchanged, every emoji intact.
            insertRow(db(), QStringLiteral("DEKLARACIA"), values);
            QCOMPARE(scalar(db(), QStringLiteral("select I_TELEFON from DEKLARACIA")).toString(),
                     text);
        } else {
            try {
                // A refused insert throws ValueError, whose message states the length, 51
                // characters, and leaves the table empty.
                insertRow(db(), QStringLiteral("DEKLARACIA"), values);
                QFAIL("a text of 51 characters was stored");
            } catch (const ValueError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("51 знака")), qPrintable(e.message()));
            }
            QCOMPARE(scalar(db(), QStringLiteral("select count(*) from DEKLARACIA")).toInt(), 0);
        }
    }

    // A paste that reaches the limit in the middle of an emoji.
    void aPasteAtTheLimitStoresValidText_data()
    {
        // characterLimit chooses between the character-counting validator and a plain maxLength of
        // 50 UTF-16 units.
        QTest::addColumn<bool>("characterLimit");
        QTest::addColumn<QString>("expected");
        const QString start = QString(49, QChar(u'Ж'));
        // Counting characters keeps one whole emoji of the two.
        QTest::newRow("edit limited in characters") << true << start + emoji(1);
        // An edit limited in UTF-16 units keeps half of one, which is not stored.
        QTest::newRow("edit limited in units") << false << start;
    }
    // With 49 letters typed and two emoji pasted, there is room for one character. Counting
    // characters admits one whole emoji. A 50-unit limit keeps only the first half of one, which
    // the storage drops, leaving the 49 letters.
    void aPasteAtTheLimitStoresValidText()
    {
        QFETCH(bool, characterLimit);
        QFETCH(QString, expected);
        QLineEdit edit;
        if (characterLimit) {
            // The expected result holds 49 letters and one emoji, which is 51 units, so the
            // maxLength from unitsFor(50) must allow at least that many.
            edit.setMaxLength(CharacterLimitValidator::unitsFor(50));
            edit.setValidator(new CharacterLimitValidator(50, &edit));
        } else {
            edit.setMaxLength(50);
        }
        edit.setText(QString(49, QChar(u'Ж')));
        // Moves the cursor to the end without selecting, so the paste appends after the letters.
        edit.end(false);
        QGuiApplication::clipboard()->setText(emoji(2));
        edit.paste();
        // Either way the edit holds at most 50 characters. The two cases differ only in the bytes
        // that are stored.
        QVERIFY(characterCount(edit.text()) <= 50);

        test::insertEmptyDeclaration(db(), 1);
        auto row = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), 1);
        row->setValue(QStringLiteral("I_TELEFON"), edit.text());
        row->post();
        const QByteArray bytes = storedBytes(
            db(), QStringLiteral("select hex(cast(I_TELEFON as blob)) from DEKLARACIA"));
        QVERIFY2(isValidUtf8(bytes), bytes.toHex().constData());
        QCOMPARE(QString::fromUtf8(bytes), expected);
    }

    // A text enters in the form the file carries and reads back: characters XML cannot
    // carry are dropped on paste and on storing, every line break is stored as one LF.
    void textsAreStoredAsTheFileCarriesThem_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("controls dropped, tab kept")
            << "I_ULICA" << QStringLiteral("a\u0001b\u000Bc\td") << QStringLiteral("abc\td");
        QTest::newRow("U+FFFE and U+FFFF dropped")
            << "I_ULICA" << QStringLiteral("a\uFFFEb\uFFFF") << QStringLiteral("ab");
        QTest::newRow("CR LF and a lone CR stored as LF")
            << "I_ULICA" << QStringLiteral("a\r\nb\rc\nd") << QStringLiteral("a\nb\nc\nd");
        QTest::newRow("memo breaks stored as LF")
            << "IV_3_TEHN_SREDSTVA" << QStringLiteral("ред 1\r\nред 2\r")
            << QStringLiteral("ред 1\nред 2\n");
        // 50 characters with the breaks counted once each: within I_ULICA's limit.
        QTest::newRow("a break is one character of the limit")
            << "I_ULICA"
            << QString(25, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("x\r\n"))
            << QString(25, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("x\n"));
    }
    // Posts through a row opened on declaration 1, then reads the column back with plain SQL, so
    // the check sees what the file holds rather than the row's own value.
    void textsAreStoredAsTheFileCarriesThem()
    {
        QFETCH(QString, column);
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        test::insertEmptyDeclaration(db(), 1);
        auto row = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), 1);
        row->setValue(column, entered);
        row->post();
        QCOMPARE(scalar(db(), QStringLiteral("select %1 from DEKLARACIA").arg(column)).toString(),
                 stored);
    }

    // The validator filters pasted text too: U+0001, U+FFFE and U+001F go while the emoji stays
    // whole, leaving "abc" and the emoji.
    void aPasteDropsWhatTheFileCannotCarry()
    {
        QLineEdit edit;
        edit.setMaxLength(CharacterLimitValidator::unitsFor(50));
        edit.setValidator(new CharacterLimitValidator(50, &edit));
        QGuiApplication::clipboard()->setText(QStringLiteral("a\u0001b\uFFFEc\u001F") + emoji(1));
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("abc") + emoji(1));
    }

    void theMainFileAloneHoldsEverySave()
    {
        test::insertEmptyDeclaration(db(), 1);
        auto row = test::openDeclarationRow(db(), QStringLiteral("DEKLARACIA"), 1);
        row->setValue(QStringLiteral("I_TELEFON"), QStringLiteral("052 600 700"));
        row->post();
        // The program still runs, its connection open: copy the main file alone.
        QVERIFY(!QFile::exists(m_dm->path() + QStringLiteral("-wal")));
        // With no -wal file beside the main file, no part of the save waits in a write-ahead log,
        // so copying the main file alone must carry it.
        const QString copy = m_files.path(QStringLiteral("copy.ddb"));
        QVERIFY(QFile::copy(m_dm->path(), copy));
        // scalarOn opens the copy by its own path, so the value must come from the copied file.
        QCOMPARE(
            test::scalarOn(copy, QStringLiteral("select I_TELEFON from DEKLARACIA")).toString(),
            QStringLiteral("052 600 700"));
    }

    void theMainFileAloneHoldsASaveAfterACrash()
    {
        const QString path = m_dm->path();
        // The child process acts as another copy of the program. It opens its own connection,
        // saves declaration 9 and leaves without closing anything.
        const pid_t pid = fork();
        if (pid == 0) {
            // Another copy of the program saves and dies at once, closing nothing.
            int code = 1;
            try {
                QSqlDatabase c = openDatabase(path, QStringLiteral("crashing"));
                test::insertEmptyDeclaration(c, 9);
                exec(c,
                     QStringLiteral("update DEKLARACIA set I_TELEFON = '02 981 11 11' where "
                                    "DEKLARACIA_CODE = 9"));
                code = 0;
            } catch (...) {
            }
            // _exit skips destructors and exit handlers, so the connection is never closed, as in
            // a crash. The exit code tells only whether the save itself went through.
            _exit(code);
        }
        QVERIFY(pid > 0);
        int status = -1;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // A non-zero status means the child's save threw, and then the checks below would prove
        // nothing.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Neither a write-ahead log nor a rollback journal may remain beside the file after the
        // abrupt exit, so the copy below misses nothing.
        for (const char *beside : {"-wal", "-journal"})
            QVERIFY2(!QFile::exists(path + QLatin1String(beside)), beside);
        const QString copy = m_files.path(QStringLiteral("after-crash.ddb"));
        QVERIFY(QFile::copy(path, copy));
        QCOMPARE(test::scalarOn(copy,
                                QStringLiteral("select I_TELEFON from DEKLARACIA where "
                                               "DEKLARACIA_CODE = 9"))
                     .toString(),
                 QStringLiteral("02 981 11 11"));
    }

    // Another copy holds the write lock while a second TdmMain opens the file. A current file must
    // still open. A first-release file that is due an upgrade must refuse with a DatabaseOpenError
    // naming the file.
    void aStartWaitsBrieflyForAnotherCopysLock_data()
    {
        QTest::addColumn<bool>("upgradeDue");
        QTest::newRow("nothing to upgrade: starts") << false;
        QTest::newRow("upgrade due: says why it cannot go on") << true;
    }
    void aStartWaitsBrieflyForAnotherCopysLock()
    {
        QFETCH(bool, upgradeDue);
        const QString path =
            upgradeDue ? m_files.firstRelease(QStringLiteral("old.ddb")) : m_dm->path();
        const QString holder = QStringLiteral("lock-holder");
        {
            QSqlDatabase h = openDatabase(path, holder);
            // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK below.
            exec(h, QStringLiteral("BEGIN IMMEDIATE"));
            m_boxes.clear();
            try {
                // Getting past this constructor means the start went through, which is right only
                // when no upgrade is due.
                TdmMain second(path);
                QVERIFY(!upgradeDue);
            } catch (const DatabaseOpenError &e) {
                QVERIFY(upgradeDue);
                QVERIFY2(e.message().contains(QStringLiteral("Затворете другото копие")),
                         qPrintable(e.message()));
                QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
            }
            // No upgrade box: the program did not start writing.
            QVERIFY(m_boxes.shown.isEmpty());
            exec(h, QStringLiteral("ROLLBACK"));
        }
        closeDatabase(holder);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
