// Two workstations on one database: each a connection of its own, as two copies of the
// program on one file or two computers on one server.
#include "appmain.h"

#include "database.h"
#include "declarationdocument.h"
#include "documenteditor.h"
#include "documentregister.h"
#include "engine.h"
#include "errors.h"
#include "filestate.h"
#include "fmdeklaraciaedit.h"
#include "fmdeklaracii.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <string>

using namespace kesp;
using namespace kesp::storage;

namespace {

const QString kOther = QStringLiteral("second-workstation");

// The register's editor: a document opened is saved, whatever happens meanwhile.
class SavingEditor : public app::DocumentEditor
{
public:
    std::function<void()> whileOpen;
    void setPlaces(int, int, int, int) override {}
    int AddItem() override { return -1; }
    bool EditItem(int) override
    {
        if (whileOpen)
            whileOpen();
        return true;
    }
    void DeleteItem(int) override {}
};

// One editor's rows of a document: the declaration, or one of its list rows.
std::unique_ptr<RowSource> openRows(const QSqlDatabase &db, const QString &table, int document)
{
    auto rows = std::make_unique<RowSource>(db, table);
    rows->setSql(QStringLiteral("select * from %1 where DEKLARACIA_CODE = :D").arg(table));
    rows->setParam(QStringLiteral("D"), document);
    rows->open();
    return rows;
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<TdmMain> m_dm;
    RecordingDialogs m_boxes;

    QSqlDatabase mine() const { return m_dm->database(); }
    static QSqlDatabase other() { return QSqlDatabase::database(kOther, false); }

    void addDocument(const QSqlDatabase &db, int code, const QString &name)
    {
        WriteTransaction tx(db);
        insertRow(db,
                  QStringLiteral("DEKLARACIA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), code},
                   {QStringLiteral("DOCUMENT_TYPE"), 1},
                   {QStringLiteral("GODINA"), 2010},
                   {QStringLiteral("I_NAIMENOVANIE_UL"), name},
                   {QStringLiteral("DEKLARACIA_DATA"),
                    QStringLiteral("2010-0%1-01 10:00:00").arg(code)}});
        insertRow(db, QStringLiteral("DEKLARACIA2"), {{QStringLiteral("DEKLARACIA_CODE"), code}});
        tx.commit();
    }
    QVariant stored(const QString &sql) const { return scalar(mine(), sql); }

private slots:
    void init()
    {
        setDialogs(&m_boxes);
        m_boxes.clear();
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        openDatabase(m_dm->path(), kOther);
        addDocument(mine(), 1, QStringLiteral("Първа ООД"));
        insertRow(mine(),
                  QStringLiteral("I_UPRAVLIAVASHTI"),
                  {{QStringLiteral("I_UPRAVLIAVASHT_CODE"), 3},
                   {QStringLiteral("DEKLARACIA_CODE"), 1},
                   {QStringLiteral("IMENA"), QStringLiteral("Иван Иванов")}});
    }
    void cleanup()
    {
        closeDatabase(kOther);
        m_dm.reset();
        setDialogs(nullptr);
    }

    // Both editors have the document open; the other workstation takes away what this one
    // edits. This save is refused with the message that says so, its input stays in the
    // editor, nothing of it reaches the database, and the next save goes through.
    void theSecondSaveIsRefusedAndNothingIsLost_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("message");
        QTest::newRow("declaration, document deleted") << "DEKLARACIA"
                                                       << "document"
                                                       << "документът е изтрит от друг потребител";
        QTest::newRow("list row, document deleted") << "I_UPRAVLIAVASHTI"
                                                    << "document"
                                                    << "документът е изтрит от друг потребител";
        QTest::newRow("list row, row removed in the other editor")
            << "I_UPRAVLIAVASHTI"
            << "row"
            << "редът е изтрит от друг потребител";
    }
    void theSecondSaveIsRefusedAndNothingIsLost()
    {
        QFETCH(QString, table);
        QFETCH(QString, taken);
        QFETCH(QString, message);
        const bool declaration = table == QLatin1String("DEKLARACIA");
        const QString column =
            declaration ? QStringLiteral("I_NAIMENOVANIE_UL") : QStringLiteral("IMENA");
        auto mineRows = openRows(mine(), table, 1);
        auto otherRows = openRows(other(), table, 1);
        QCOMPARE(mineRows->rowCount(), 1);
        QCOMPARE(otherRows->rowCount(), 1);

        mineRows->setValue(column, QStringLiteral("Въведено тук"));
        if (taken == QLatin1String("document"))
            deleteDocument(other(), 1);
        else
            otherRows->remove();

        try {
            mineRows->post();
            QFAIL("a save over a row another workstation took away went through");
        } catch (const RowGoneError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Промените не са записани: ") + message),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(Engine::of(mine()).describeLocation(mine()).in),
                     qPrintable(e.message()));
        }
        QCOMPARE(mineRows->state(), RowSource::State::Edit);
        QVERIFY(mineRows->isModified());
        QCOMPARE(mineRows->value(column).toString(), QStringLiteral("Въведено тук"));
        QVERIFY(!inTransaction(mine()));
        QCOMPARE(stored(QStringLiteral("select count(*) from %1 where %2 = 'Въведено тук'")
                            .arg(table, column))
                     .toInt(),
                 0);
        QCOMPARE(stored(QStringLiteral("select count(*) from DEKLARACIA")).toInt(),
                 taken == QLatin1String("document") ? 0 : 1);

        // The refusal spoiled nothing: this workstation saves its next document at once.
        mineRows->cancel();
        addDocument(mine(), 2, QStringLiteral("Втора ООД"));
        QCOMPARE(scalar(other(),
                        QStringLiteral("select I_NAIMENOVANIE_UL from DEKLARACIA where "
                                       "DEKLARACIA_CODE = 2"))
                     .toString(),
                 QStringLiteral("Втора ООД"));
    }

    // Two editors read one row and each changes a field; the other saves first. On the
    // same field this save is refused with the message that says so: the other's value
    // stays, this editor keeps its input, and it is refused again until it reads the row
    // anew. On different fields both saves stand.
    void twoEditorsSaveOneRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("before"); // the column's value before both read
        QTest::addColumn<QString>("otherColumn");
        QTest::addColumn<QVariant>("otherValue");
        QTest::addColumn<QString>("mineColumn");
        QTest::addColumn<QVariant>("mineValue");
        QTest::addColumn<QString>("refused"); // the message's beginning; empty: both stand
        const QString document = QStringLiteral("документът е променен от друг потребител");
        const QString row = QStringLiteral("редът е променен от друг потребител");
        QTest::newRow("declaration, same field")
            << "DEKLARACIA"
            << "I_TELEFON = '02 000 000'"
            << "I_TELEFON" << QVariant("02 111 111") << "I_TELEFON" << QVariant("02 222 222")
            << document;
        QTest::newRow("declaration, same field read empty")
            << "DEKLARACIA"
            << "I_EMAIL = null"
            << "I_EMAIL" << QVariant("tam@example.bg") << "I_EMAIL" << QVariant("tuk@example.bg")
            << document;
        QTest::newRow("declaration, same field emptied there")
            << "DEKLARACIA"
            << "I_EMAIL = 'staro@example.bg'"
            << "I_EMAIL" << QVariant() << "I_EMAIL" << QVariant("tuk@example.bg") << document;
        QTest::newRow("declaration, different fields")
            << "DEKLARACIA"
            << "I_TELEFON = '02 000 000'"
            << "I_EMAIL" << QVariant("tam@example.bg") << "I_TELEFON" << QVariant("02 222 222")
            << QString();
        QTest::newRow("second row, same field")
            << "DEKLARACIA2"
            << "P2_OGR_BROI_RAB_TEXT = 'Старо'"
            << "P2_OGR_BROI_RAB_TEXT" << QVariant("Там") << "P2_OGR_BROI_RAB_TEXT"
            << QVariant("Тук") << document;
        QTest::newRow("list row, same field")
            << "I_UPRAVLIAVASHTI"
            << "IMENA = 'Иван Иванов'"
            << "IMENA" << QVariant("Петър Петров") << "IMENA" << QVariant("Георги Георгиев") << row;
        QTest::newRow("list row, different fields")
            << "I_UPRAVLIAVASHTI"
            << "IMENA = 'Иван Иванов'"
            << "IMENA" << QVariant("Петър Петров") << "TELEFON" << QVariant("0888 123 456")
            << QString();
        // The longest name the column takes, with line breaks and an emoji, as read: it
        // compares equal to what is stored, and the other's change of it is still seen.
        const std::u32string piece = U"Ред първи\nред втори 😀 ";
        std::u32string longest;
        while (longest.size() < 255)
            longest += piece;
        longest.resize(255);
        const QString longName = QString::fromStdU32String(longest);
        QTest::newRow("list row, longest name with line breaks and emoji, different fields")
            << "I_UPRAVLIAVASHTI" << QStringLiteral("IMENA = '%1'").arg(longName) << "TELEFON"
            << QVariant("0888 123 456") << "IMENA" << QVariant("Георги Георгиев") << QString();
        QTest::newRow("list row, longest name with line breaks and emoji, same field")
            << "I_UPRAVLIAVASHTI" << QStringLiteral("IMENA = '%1'").arg(longName) << "IMENA"
            << QVariant(QString::fromStdU32String(longest.substr(0, 254))) << "IMENA"
            << QVariant("Георги Георгиев") << row;
        QTest::newRow("list row, yes/no, same field")
            << "I_UPRAVLIAVASHTI"
            << "IS_PODAVASHT = 0"
            << "IS_PODAVASHT" << QVariant(true) << "IS_PODAVASHT" << QVariant(false) << row;
        // A fraction read back compares equal to what is stored: no refusal of its own.
        QTest::newRow("list row, number, different fields")
            << "IV_POCHIVKI"
            << "PROCENT = 12.3"
            << "BROI_RABOTESHTI" << QVariant(7) << "PROCENT" << QVariant(45.6) << QString();
        QTest::newRow("list row, number, same field")
            << "IV_POCHIVKI"
            << "PROCENT = 12.3"
            << "PROCENT" << QVariant(0.1) << "PROCENT" << QVariant(45.6) << row;
    }
    void twoEditorsSaveOneRow()
    {
        QFETCH(QString, table);
        QFETCH(QString, before);
        QFETCH(QString, otherColumn);
        QFETCH(QVariant, otherValue);
        QFETCH(QString, mineColumn);
        QFETCH(QVariant, mineValue);
        QFETCH(QString, refused);
        if (table == QLatin1String("IV_POCHIVKI"))
            insertRow(
                mine(),
                table,
                {{QStringLiteral("POCHIVKA_CODE"), 4}, {QStringLiteral("DEKLARACIA_CODE"), 1}});
        exec(mine(), QStringLiteral("update %1 set %2").arg(table, before));
        // Null as one value, whatever type the engine gives it.
        const auto plain = [](const QVariant &v) { return v.isNull() ? QVariant() : v; };
        const auto storedValue = [&](const QString &column) {
            return plain(fromStored(
                table, column, stored(QStringLiteral("select %1 from %2").arg(column, table))));
        };
        const QVariant wasMine = storedValue(mineColumn);

        auto otherRows = openRows(other(), table, 1);
        auto mineRows = openRows(mine(), table, 1);
        otherRows->setValue(otherColumn, otherValue);
        mineRows->setValue(mineColumn, mineValue);
        otherRows->post();

        if (refused.isEmpty()) {
            mineRows->post();
            QCOMPARE(storedValue(otherColumn), otherValue);
            QCOMPARE(storedValue(mineColumn), mineValue);
            // This editor's next change of the same field goes on from its own save.
            mineRows->setValue(mineColumn, otherValue);
            mineRows->post();
            QCOMPARE(storedValue(mineColumn), otherValue);
            return;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                mineRows->post();
                QFAIL("a save over a field another workstation changed went through");
            } catch (const RowChangedError &e) {
                QVERIFY2(
                    e.message().startsWith(QStringLiteral("Промените не са записани: ") + refused),
                    qPrintable(e.message()));
                QVERIFY2(e.message().contains(Engine::of(mine()).describeLocation(mine()).in),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("Въведените данни остават в "
                                                             "прозореца")),
                         qPrintable(e.message()));
            }
            QCOMPARE(mineRows->state(), RowSource::State::Edit);
            QVERIFY(mineRows->isModified());
            QCOMPARE(plain(mineRows->value(mineColumn)), mineValue);
            QVERIFY(!inTransaction(mine()));
            QCOMPARE(storedValue(mineColumn), otherValue);
        }
        QVERIFY(wasMine != otherValue);

        // Read anew, the row shows the other's value, and this editor's change then stands.
        mineRows->cancel();
        mineRows = openRows(mine(), table, 1);
        QCOMPARE(plain(mineRows->value(mineColumn)), otherValue);
        mineRows->setValue(mineColumn, mineValue);
        mineRows->post();
        QCOMPARE(storedValue(mineColumn), mineValue);
    }

    // Through the editor window, as a person saves: the other workstation's editor saves
    // the document while this window is open. Where it changed the field typed here,
    // "Запис" says so and the window keeps the input; where it changed another field,
    // both changes stand.
    void theEditorWindowRefusesToOverwriteTheOtherSave_data()
    {
        QTest::addColumn<QString>("otherColumn");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same field") << "I_NAIMENOVANIE_UL" << true;
        QTest::newRow("different field") << "I_EMAIL" << false;
    }
    void theEditorWindowRefusesToOverwriteTheOtherSave()
    {
        QFETCH(QString, otherColumn);
        QFETCH(bool, refused);
        declaration::TfmDeklaraciaEdit editor;
        bool stayedOpen = false;
        QString kept;
        onModal<declaration::TfmDeklaraciaEdit>([&](declaration::TfmDeklaraciaEdit *window) {
            DeclarationDocument theirs(other());
            theirs.openForEditing(1);
            theirs.setValue(otherColumn, QStringLiteral("Записано там"));
            theirs.save();
            theirs.close();

            auto *name = window->findChild<QLineEdit *>(QStringLiteral("edtIImeUL"));
            QVERIFY(name);
            name->setFocus();
            name->selectAll();
            // Key by key, as a person types Cyrillic.
            for (const QChar ch : QStringLiteral("Въведено тук"))
                QTest::sendKeyEvent(
                    QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::keyClick(name, Qt::Key_Tab);
            QTest::mouseClick(window->btnSave(), Qt::LeftButton);
            stayedOpen = window->isVisible();
            kept = name->text();
            m_boxes.answers = {Dialogs::Yes};
            QTest::mouseClick(window->btnCancel(), Qt::LeftButton);
        });
        editor.EditItem(1);
        QVERIFY(stayedOpen);
        QCOMPARE(kept, QStringLiteral("Въведено тук"));
        const QString name =
            stored(QStringLiteral("select I_NAIMENOVANIE_UL from DEKLARACIA")).toString();
        const QString theirs =
            stored(QStringLiteral("select %1 from DEKLARACIA").arg(otherColumn)).toString();
        QCOMPARE(theirs, QStringLiteral("Записано там"));
        if (refused) {
            // The refusal, then Отказ asks about the input not saved.
            QCOMPARE(m_boxes.shown.size(), 2);
            QCOMPARE(m_boxes.shown.first().icon, Dialogs::Icon::Error);
            QVERIFY(m_boxes.shown.last().text.startsWith(QStringLiteral("Излизането с")));
            QVERIFY2(m_boxes.shown.first().text.startsWith(
                         QStringLiteral("Промените не са записани: документът е променен от "
                                        "друг потребител")),
                     qPrintable(m_boxes.shown.first().text));
            QCOMPARE(name, QStringLiteral("Записано там"));
        } else {
            QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.texts().join(u'\n')));
            QCOMPARE(name, QStringLiteral("Въведено тук"));
        }
    }

    // Every message that names where the data lives: a file as before, word for word; a
    // server by its database and its host, never as a file and never with a password.
    void messagesNameWhereTheDataLives_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileText"); // %1: the file
        const auto row = [](const char *name, const QString &message, const QString &file) {
            QTest::newRow(name) << message << file;
        };
        row("document gone",
            QStringLiteral("documentGone"),
            QStringLiteral("Промените не са записани: документът е изтрит от друг потребител на "
                           "тази база от данни (например от друго копие на КЕСП+, отворено със "
                           "същия файл).\n\rВъведените данни остават в прозореца; документът "
                           "вече не съществува във файла %1."));
        row("row gone",
            QStringLiteral("rowGone"),
            QStringLiteral("Промените не са записани: редът е изтрит от друг потребител на тази "
                           "база от данни (например от друго копие на КЕСП+, отворено със същия "
                           "файл).\n\rРедът вече не съществува във файла %1."));
        row("document changed", QStringLiteral("documentChanged"), QString());
        row("row changed", QStringLiteral("rowChanged"), QString());
        row("busy",
            QStringLiteral("busy"),
            QStringLiteral("Базата от данни %1 е заета от друга програма (например друго копие "
                           "на КЕСП+, което записва в момента). Затворете другата програма или "
                           "изчакайте малко и опитайте отново."));
        row("disk full",
            QStringLiteral("diskFull"),
            QStringLiteral("Няма достатъчно свободно място на диска за базата от данни %1. "
                           "Освободете място на диска и опитайте отново."));
        row("damaged",
            QStringLiteral("damaged"),
            QStringLiteral("Файлът на базата от данни %1 е повреден. Затворете програмата и "
                           "възстановете файла от резервно копие."));
        row("missing table",
            QStringLiteral("missing"),
            QStringLiteral("В базата от данни %1 липсва таблица или колона, която програмата "
                           "използва. Възстановете файла от резервно копие."));
        row("no access",
            QStringLiteral("access"),
            QStringLiteral("Файлът на базата от данни %1 не може да бъде прочетен или записан. "
                           "Проверете дали файлът и папката му са достъпни за запис и дали "
                           "дискът е на място, и опитайте отново."));
        row("other",
            QStringLiteral("other"),
            QStringLiteral("Грешка при работа с базата от данни %1."));
    }
    void messagesNameWhereTheDataLives()
    {
        QFETCH(QString, message);
        QFETCH(QString, fileText);
        const QSqlDatabase db = mine();
        const Engine &engine = Engine::of(db);
        const QHash<QString, std::function<QString()>> messages{
            {QStringLiteral("documentGone"), [&] { return documentGoneMessage(db); }},
            {QStringLiteral("rowGone"), [&] { return rowGoneMessage(db); }},
            {QStringLiteral("documentChanged"), [&] { return documentChangedMessage(db); }},
            {QStringLiteral("rowChanged"), [&] { return rowChangedMessage(db); }},
            {QStringLiteral("busy"), [&] { return engine.failureMessage(db, FailureKind::Busy); }},
            {QStringLiteral("diskFull"),
             [&] { return engine.failureMessage(db, FailureKind::DiskFull); }},
            {QStringLiteral("damaged"),
             [&] { return engine.failureMessage(db, FailureKind::Damaged); }},
            {QStringLiteral("missing"),
             [&] { return engine.failureMessage(db, FailureKind::MissingObject); }},
            {QStringLiteral("access"),
             [&] { return engine.failureMessage(db, FailureKind::Access); }},
            {QStringLiteral("other"),
             [&] { return engine.failureMessage(db, FailureKind::Other); }},
        };
        const QString text = messages.value(message)();
        const Engine::Place place = engine.describeLocation(db);
        QVERIFY2(text.contains(place.name), qPrintable(text));
        if (!isServerName(m_dm->path())) {
            const QString file = QDir::toNativeSeparators(m_dm->path());
            QCOMPARE(place.name, file);
            QCOMPARE(place.in, QStringLiteral("във файла ") + file);
            if (!fileText.isEmpty())
                QCOMPARE(text, fileText.arg(file));
            else
                QVERIFY2(text.contains(place.in), qPrintable(text));
            return;
        }
        const QString database = db.databaseName();
        QVERIFY(!database.isEmpty());
        QVERIFY2(place.name.startsWith(database + QStringLiteral(" на сървъра ")),
                 qPrintable(place.name));
        QCOMPARE(place.in, QStringLiteral("в базата от данни ") + place.name);
        for (const char *never : {"файл", "postgresql://", "password", "user="})
            QVERIFY2(!text.contains(QLatin1String(never), Qt::CaseInsensitive), qPrintable(text));
    }

    // A connection string may carry a password: a message that names the server shows
    // the rest of it, never the password.
    void aPasswordInTheConnectionIsNeverShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the address") << "postgresql://kesp:Tai%6Ena@127.0.0.1:1/kespdb"
                                        << "postgresql://kesp@127.0.0.1:1/kespdb";
        QTest::newRow("as a setting")
            << "postgresql://127.0.0.1:1/kespdb?password=Taina&sslmode=disable"
            << "postgresql://127.0.0.1:1/kespdb?sslmode=disable";
        QTest::newRow("service with a password") << "service=kesp-nonexistent password='Ta\\'ina'"
                                                 << "service=kesp-nonexistent";
    }
    void aPasswordInTheConnectionIsNeverShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        try {
            openDatabase(name, QStringLiteral("with-password"));
            QFAIL("a server that is not there was opened");
        } catch (const Error &e) {
            QVERIFY2(
                e.message().contains(QStringLiteral("Сървър: ") + shown + QStringLiteral("\n")),
                qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("Taina")) &&
                         !e.message().contains(QStringLiteral("Ta\\'ina")) &&
                         !e.message().contains(QStringLiteral("Tai%6Ena")),
                     qPrintable(e.message()));
        }
        closeDatabase(QStringLiteral("with-password"));
    }

    // Both editors change the same document, each its own fields: both saves stand.
    void editsOfDifferentFieldsBothStand()
    {
        auto mineRows = openRows(mine(), QStringLiteral("DEKLARACIA"), 1);
        auto otherRows = openRows(other(), QStringLiteral("DEKLARACIA"), 1);
        otherRows->setValue(QStringLiteral("I_EMAIL"), QStringLiteral("office@example.bg"));
        mineRows->setValue(QStringLiteral("I_TELEFON"), QStringLiteral("02 123 456"));
        otherRows->post();
        mineRows->post();
        QCOMPARE(stored(QStringLiteral("select I_EMAIL from DEKLARACIA")).toString(),
                 QStringLiteral("office@example.bg"));
        QCOMPARE(stored(QStringLiteral("select I_TELEFON from DEKLARACIA")).toString(),
                 QStringLiteral("02 123 456"));
        QCOMPARE(stored(QStringLiteral("select I_NAIMENOVANIE_UL from DEKLARACIA")).toString(),
                 QStringLiteral("Първа ООД"));
    }

    // The register of this workstation holds what it read; another's new or deleted
    // document shows at its next refresh: "Търсене", or the reading after a document of
    // its own was saved.
    void theRegisterSeesTheOtherWorkstationAtItsNextRefresh_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("added, search") << "added"
                                       << "search" << QList<int>{5, 1};
        QTest::newRow("added, own document saved") << "added"
                                                   << "save" << QList<int>{5, 1};
        QTest::newRow("deleted, search") << "deleted"
                                         << "search" << QList<int>{};
    }
    void theRegisterSeesTheOtherWorkstationAtItsNextRefresh()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, refresh);
        QFETCH(QList<int>, shown);
        SavingEditor editor;
        app::TfmDeklaracii window;
        window.setDeclarationEditor(&editor, [] { return 1; });
        app::DocumentRegister &reg = window.documentRegister();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto codes = [&reg] {
            QList<int> out;
            for (int r = 0; r < reg.gridData().rowCount(); ++r)
                out << reg.gridData().value(r, QStringLiteral("DEKLARACIA_CODE")).toInt();
            return out;
        };
        QTRY_COMPARE(codes(), QList<int>{1});

        const auto otherWrites = [&] {
            if (meanwhile == QLatin1String("added"))
                addDocument(other(), 5, QStringLiteral("Друга работна станция ЕООД"));
            else
                deleteDocument(other(), 1);
            // What the register read stays until it reads again.
            QCOMPARE(codes(), QList<int>{1});
        };
        if (refresh == QLatin1String("search")) {
            otherWrites();
            QTest::mouseClick(reg.btnMyApplyFilter, Qt::LeftButton);
        } else {
            // The other workstation writes while this one's editor is open.
            editor.whileOpen = otherWrites;
            QVERIFY(reg.selectCode(1));
            QTest::mouseClick(window.btnEdit, Qt::LeftButton);
        }
        QTRY_COMPARE(codes(), shown);
        if (!shown.isEmpty())
            QCOMPARE(reg.gridData().value(0, QStringLiteral("_LICE")).toString(),
                     QStringLiteral("Друга работна станция ЕООД"));
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.texts().join(u'\n')));
    }
};

KESP_APP_TEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
