// Two workstations on one database: each a connection of its own, as two copies of the
// program on one file or two computers on one server.
#include "appmain.h"

#include "database.h"
#include "documenteditor.h"
#include "documentregister.h"
#include "errors.h"
#include "filestate.h"
#include "fmdeklaracii.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QPushButton>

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
            QVERIFY2(e.message().contains(databaseFile(mine())), qPrintable(e.message()));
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
