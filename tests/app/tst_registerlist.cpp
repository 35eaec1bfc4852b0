// The register over many realistic documents: what it shows after a save, a create or
// a delete, after a search and after a sort is what a full reading of the register's
// statement shows.

#include "appmain.h"

#include "columncatalogue.h"
#include "database.h"
#include "datebox.h"
#include "dialogs.h"
#include "documenteditor.h"
#include "documentgenerator.h"
#include "documentregister.h"
#include "engine.h"
#include "filingyear.h"
#include "fmdeklaracii.h"
#include "listmodel.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace kesp;
using app::DocumentRegister;

namespace {

constexpr int kDocuments = 1000;

// The register's statement with every column of the list, read in full, with
// equal times in the order of their codes.
const QString kFullStatement = QStringLiteral(
    "select d.DEKLARACIA_CODE, d.DEKLARACIA_DATA, d.II_NAIMENOVANIE, d.I_NAIMENOVANIE_UL, "
    "d.I_IMENA_FL, d.I_EIK, d.I_OBLAST_CODE, d.I_OBSHTINA_CODE, d.II_OBSHTINA_CODE, "
    "d.II_OBLAST_CODE, d.I_GRAD_CODE, d.GODINA, d.DOCUMENT_TYPE, d.I_JILISHTEN_KOMPLEKS, "
    "d.I_ULICA, d.I_POSHTENSKI_KOD, d.I_ULICA_NOMER, d.I_BLOK_NO, d.I_TELEFON, "
    "d.UVED_PREDSTAVLIAVASHT, "
    "case when d.I_NAIMENOVANIE_UL is null or d.I_NAIMENOVANIE_UL = '' then d.I_IMENA_FL "
    "else d.I_NAIMENOVANIE_UL end as _LICE, o.NAIMENOVANIE as _OBLAST, g.NAIMENOVANIE as _GRAD "
    "from DEKLARACIA d "
    "left outer join OBLASTI o on (o.OBLAST_CODE = d.I_OBLAST_CODE) "
    "left outer join GRADOVE g on (g.GRAD_CODE = d.I_GRAD_CODE) "
    "where (cast(:DATA_OT as text) is null or :DATA_OT <= d.DEKLARACIA_DATA) "
    "and (cast(:DATA_DO as text) is null or d.DEKLARACIA_DATA < :DATA_DO) "
    "order by d.DEKLARACIA_DATA desc, d.DEKLARACIA_CODE");

// An editor that changes the file as the real ones do.
class WritingEditor : public app::DocumentEditor
{
public:
    QSqlDatabase db;
    int edits = 0;

    void setPlaces(int, int, int, int) override {}
    int AddItem() override
    {
        test::DocumentGenerator gen;
        gen.randomStart = 77;
        const int code = gen.generate(db, 1);
        storage::exec(db,
                      QStringLiteral("update DEKLARACIA set DEKLARACIA_DATA = "
                                     "'2012-01-01 09:00:00' where DEKLARACIA_CODE = ?"),
                      {code});
        return code;
    }
    bool EditItem(int code) override
    {
        // A new name, a new place and the time of the save.
        ++edits;
        storage::exec(
            db,
            QStringLiteral(
                "update DEKLARACIA set I_NAIMENOVANIE_UL = ?, I_OBLAST_CODE = 28, I_GRAD_CODE = "
                "(select min(GRAD_CODE) from GRADOVE where OBLAST_CODE = 28), "
                "DEKLARACIA_DATA = ? where DEKLARACIA_CODE = ?"),
            {QStringLiteral("Ямбол Инвест Редакция %1 ООД").arg(edits),
             QStringLiteral("2012-02-0%1 10:00:00").arg(edits),
             code});
        return true;
    }
    void DeleteItem(int code) override { storage::deleteDocument(db, code); }
};

// Everything a person sees of the list, and every field a command reads.
QStringList shown(const QAbstractItemModel &m,
                  const std::function<QVariant(int, const QString &)> &value)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < m.columnCount(); ++c) {
            // The filing state is no column of the statement (tst_batch_flow shows it).
            if (m.headerData(c, Qt::Horizontal).toString() == QStringLiteral("Състояние"))
                continue;
            line << m.index(r, c).data().toString();
        }
        for (const QString &f : app::RegisterList::fieldNames()) {
            const QVariant v = value(r, f);
            line << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << line.join(QLatin1Char('|'));
    }
    return out;
}

// Holds the reading ahead back until opened; opens at the latest when the test ends,
// so that a failed check does not leave the reading waiting, or after half a minute: a
// reading ahead the list did not take over is waited for when dropped, and the test then
// fails on what it shows instead of hanging.
class Gate
{
public:
    std::function<void()> wait() const
    {
        return [f = m_opened] { f.wait_for(std::chrono::seconds(30)); };
    }
    void open()
    {
        if (!m_done.exchange(true))
            m_go.set_value();
    }
    ~Gate() { open(); }

private:
    std::promise<void> m_go;
    std::shared_future<void> m_opened = m_go.get_future().share();
    std::atomic<bool> m_done{false};
};

} // namespace

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class TestRegisterList : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    QString m_generated;
    QString m_path;
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<app::TfmDeklaracii> m_window;
    RecordingDialogs m_boxes;
    WritingEditor m_editor;

    DocumentRegister &reg() { return m_window->documentRegister(); }
    QSqlDatabase db() { return m_dm->database(); }

    QStringList registerShows()
    {
        return shown(*reg().grid()->model(),
                     [this](int r, const QString &f) { return reg().gridData().value(r, f); });
    }

    // The full statement with the register's bounds, filter, sort and display.
    QStringList fullReading(const QString &sortField = {}, Qt::SortOrder order = Qt::AscendingOrder)
    {
        storage::ListModel full(db());
        full.setSql(kFullStatement);
        const auto bound = [](const app::DateBox *box, int days) {
            return !box->date().isValid()
                       ? QVariant()
                       : QVariant(QDateTime(box->date().addDays(days), QTime(0, 0))
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        };
        full.setParam(QStringLiteral("DATA_OT"), bound(reg().edtDataOt, 0));
        full.setParam(QStringLiteral("DATA_DO"), bound(reg().edtDataDo, 1));
        full.setColumns(reg().gridData().columns());
        full.open();
        full.setFilter(reg().gridData().filter());
        full.sortByField(sortField, order);
        return shown(full, [&](int r, const QString &f) { return full.value(r, f); });
    }

    // Selects the first declaration at or after the row (notifications have no editor here).
    void selectDeclaration(int from)
    {
        int r = from;
        while (reg().gridData().value(r, QStringLiteral("DOCUMENT_TYPE")).toInt() != 1)
            ++r;
        QVERIFY(r < reg().gridData().rowCount());
        reg().grid()->selectRow(r);
    }

    void showWindow()
    {
        m_window = std::make_unique<app::TfmDeklaracii>();
        m_window->setDeclarationEditor(&m_editor, [] { return 1; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The documents' codes in the statement's order.
    QList<int> fullCodes()
    {
        QList<int> codes;
        QSqlQuery q(db());
        q.exec(QStringLiteral("select DEKLARACIA_CODE from DEKLARACIA "
                              "order by DEKLARACIA_DATA desc, DEKLARACIA_CODE"));
        while (q.next())
            codes << q.value(0).toInt();
        return codes;
    }

    void search() { QTest::mouseClick(reg().btnMyApplyFilter, Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        setDialogs(&m_boxes);
        m_generated = m_files.delivered(QStringLiteral("generated.ddb"));
        storage::TdmMain dm(m_generated);
        QCOMPARE(test::DocumentGenerator().generate(dm.database(), kDocuments), 1);
    }
    void init()
    {
        setDialogs(&m_boxes);
        m_boxes.clear();
        m_path = m_files.copy(m_generated, QStringLiteral("KESP.ddb"));
        m_dm = std::make_unique<storage::TdmMain>(m_path);
        m_editor.db = db();
        m_editor.edits = 0;
        showWindow();
    }
    void cleanup()
    {
        m_window.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    void generatedDocumentsFillEveryColumnAndList()
    {
        QCOMPARE(storage::scalar(db(), QStringLiteral("select count(*) from DEKLARACIA")).toInt(),
                 kDocuments);
        for (const QString &table : storage::ColumnCatalogue::detailTables())
            QCOMPARE(storage::scalar(db(),
                                     QStringLiteral("select count(distinct DEKLARACIA_CODE) "
                                                    "from %1")
                                         .arg(table))
                         .toInt(),
                     kDocuments);
        for (const QString &table : {QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")})
            for (const QString &column : storage::ColumnCatalogue::columnNames(table))
                QVERIFY2(storage::scalar(db(),
                                         QStringLiteral("select count(*) from %1 where %2 is null")
                                             .arg(table, column))
                                 .toInt() == 0,
                         qPrintable(table + QLatin1Char('.') + column));
    }

    void afterAFlowTheListIsAFullReading_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("readAhead");
        for (const char *flow : {"save", "create", "delete"}) {
            QTest::addRow("%s", flow) << QString::fromLatin1(flow) << false << false;
            QTest::addRow("%s, filtered and sorted", flow)
                << QString::fromLatin1(flow) << true << false;
            // The names' keys then come from the reading thread.
            QTest::addRow("%s, filtered and sorted, list read ahead", flow)
                << QString::fromLatin1(flow) << true << true;
        }
    }
    void afterAFlowTheListIsAFullReading()
    {
        QFETCH(QString, flow);
        QFETCH(bool, filtered);
        QFETCH(bool, readAhead);
        if (readAhead) {
            m_window.reset();
            app::RegisterList::prefetch(db());
            showWindow();
            QVERIFY(reg().gridData().readAhead());
            QTRY_COMPARE(reg().gridData().rowCount(), kDocuments);
        }
        QCOMPARE(registerShows(), fullReading());
        QCOMPARE(reg().gridData().rowCount(), kDocuments);
        if (filtered) {
            reg().cbDocumentType->setCurrentIndex(1);
            reg().edtIme->setText(QStringLiteral("ин"));
            search();
            QVERIFY(reg().gridData().rowCount() > 50);
            QVERIFY(reg().gridData().rowCount() < kDocuments);
            reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::DescendingOrder);
        }
        selectDeclaration(5);
        const int code = reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt();

        if (flow == QLatin1String("save")) {
            QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
            // The saved document comes first, and stays selected.
            QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), code);
            QCOMPARE(reg().currentRow(), 0);
            QCOMPARE(m_editor.edits, 1);
        } else if (flow == QLatin1String("create")) {
            QTest::mouseClick(m_window->btnAdd, Qt::LeftButton);
            if (!filtered)
                QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(),
                         kDocuments + 1);
        } else {
            QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
            QCOMPARE(reg().gridData().rowOfCode(code), -1);
            QCOMPARE(reg().currentRow(), 0);
        }
        QVERIFY(!reg().gridData().sortField().size());
        const QStringList after = registerShows();
        QCOMPARE(after, fullReading());
        // The changed document takes its place among the names too.
        reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
        QCOMPARE(registerShows(), fullReading(QStringLiteral("_LICE")));
        // And the register's own reading agrees.
        reg().openGridData();
        QCOMPARE(registerShows(), after);
    }

    void everyColumnSortsAsTheFullReading()
    {
        // Equal values keep the statement's order, as a stable sort of the full reading.
        for (const auto &column : reg().gridData().columns()) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                reg().gridData().sortByField(column.field, order);
                QCOMPARE(registerShows(), fullReading(column.field, order));
            }
        }
        // After a save the sort keys follow the new values.
        selectDeclaration(3);
        QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
        QCOMPARE(m_editor.edits, 1);
        reg().gridData().sortByField(QStringLiteral("_GRAD"), Qt::AscendingOrder);
        QCOMPARE(registerShows(), fullReading(QStringLiteral("_GRAD"), Qt::AscendingOrder));
        reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::DescendingOrder);
        QCOMPARE(registerShows(), fullReading(QStringLiteral("_LICE"), Qt::DescendingOrder));
    }

    void aSearchSeesWhatOthersWroteMeanwhile_data()
    {
        QTest::addColumn<bool>("sameConnection");
        QTest::newRow("another program") << false;
        QTest::newRow("this program, outside the register's flows") << true;
    }
    void aSearchSeesWhatOthersWroteMeanwhile()
    {
        QFETCH(bool, sameConnection);
        // The settlement's name too, which the register keeps while nothing is written.
        const QString oldPlace = reg()
                                     .gridData()
                                     .value(reg().gridData().rowOfCode(10), QStringLiteral("_GRAD"))
                                     .toString();
        QVERIFY(!oldPlace.isEmpty());
        const QStringList sql{
            QStringLiteral("update DEKLARACIA set I_NAIMENOVANIE_UL = 'Отвън ЕООД', "
                           "DEKLARACIA_DATA = '2013-01-01 00:00:00' where DEKLARACIA_CODE = 10"),
            QStringLiteral("update GRADOVE set NAIMENOVANIE = 'Преименувано' where GRAD_CODE = "
                           "(select I_GRAD_CODE from DEKLARACIA where DEKLARACIA_CODE = 10)")};
        for (const QString &statement : sql) {
            if (sameConnection)
                storage::exec(db(), statement);
            else
                test::execOn(m_path, statement);
        }
        reg().edtIme->setText(QStringLiteral("отвън"));
        search();
        QCOMPARE(reg().gridData().rowCount(), 1);
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), 10);
        QCOMPARE(reg().currentValue(QStringLiteral("_GRAD")).toString(),
                 QStringLiteral("Преименувано"));
        QCOMPARE(registerShows(), fullReading());
    }

    // On a server the readings on the other thread keep one connection of their own:
    // opening one costs more than reading thousands of rows.
    void theReadingsKeepTheirConnection()
    {
        if (storage::Engine::of(db()).driverName() != storage::Engine::postgres().driverName())
            QSKIP("A file has no connection to keep.");
        const QString others = QStringLiteral(
            "select string_agg(pid::text, ',' order by pid) from pg_stat_activity where "
            "datname = current_database() and pid <> pg_backend_pid()");
        // Other bounds each time: the list is read again, on the other thread.
        reg().edtDataOt->setDate(QDate(2010, 1, 1));
        search();
        const QString first = storage::scalar(db(), others).toString();
        QVERIFY(!first.isEmpty());
        reg().edtDataOt->setDate(QDate(2011, 1, 1));
        search();
        QCOMPARE(storage::scalar(db(), others).toString(), first);
        QCOMPARE(registerShows(), fullReading());
    }

    // The list read ahead at start is taken over only when a reading now would give the
    // same rows; either way the register shows the full reading.
    void aListReadAheadIsTakenOverOnlyWhenNothingChanged_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("this program wrote") << "this program" << false;
        QTest::newRow("another program wrote") << "another program" << false;
        QTest::newRow("date bounds typed") << "bounds" << false;
    }
    void aListReadAheadIsTakenOverOnlyWhenNothingChanged()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, takenOver);
        m_window.reset();
        app::RegisterList::prefetch(db());
        const QString sql = QStringLiteral(
            "update DEKLARACIA set I_NAIMENOVANIE_UL = 'Междувременно ЕООД', DEKLARACIA_DATA = "
            "'2013-01-01 00:00:00' where DEKLARACIA_CODE = 10");
        if (meanwhile == QLatin1String("this program"))
            storage::exec(db(), sql);
        else if (meanwhile == QLatin1String("another program"))
            test::execOn(m_path, sql);
        m_window = std::make_unique<app::TfmDeklaracii>();
        m_window->setDeclarationEditor(&m_editor, [] { return 1; });
        if (meanwhile == QLatin1String("bounds")) {
            reg().edtDataOt->setDate(QDate(2010, 1, 1));
            reg().edtDataDo->setDate(QDate(2010, 12, 31));
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(reg().gridData().readAhead(), takenOver);
        QVERIFY(reg().gridData().rowCount() > 0);
        // Taken over while still reading, the list shows its first rows at once and the
        // rest when read.
        QTRY_COMPARE(registerShows(), fullReading());
        if (meanwhile.endsWith(QLatin1String("program")))
            QCOMPARE(reg().gridData().value(0, QStringLiteral("_LICE")).toString(),
                     QStringLiteral("Междувременно ЕООД"));
    }

    // A window made while the list is still read ahead shows the first rows at once;
    // the rest come after them, the current row staying where it was.
    void aLongListShowsItsFirstRowsThenTheRest()
    {
        m_window.reset();
        Gate gate;
        app::RegisterList::prefetch(db(), gate.wait());
        showWindow();
        QVERIFY(reg().gridData().readAhead());
        const QStringList all = fullReading();
        const int page = reg().gridData().rowCount();
        QVERIFY(page > 20 && page < kDocuments);
        QCOMPARE(registerShows(), all.mid(0, page));
        reg().grid()->selectRow(7);
        const QVariant code = reg().currentValue(QStringLiteral("DEKLARACIA_CODE"));
        const int scrolled = reg().grid()->verticalScrollBar()->value();
        gate.open();
        QTRY_COMPARE(reg().gridData().rowCount(), kDocuments);
        QCOMPARE(registerShows(), all);
        QCOMPARE(reg().currentRow(), 7);
        QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")), code);
        QCOMPARE(reg().grid()->verticalScrollBar()->value(), scrolled);
    }

    // What needs every row waits for the rest: a sort, a search, finding a document. A
    // reading held back until the window is painted is let go by it, and by the window's
    // closing: nothing waits for ever.
    void whatNeedsEveryRowWaitsForTheRest_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("held");
        for (const bool held : {false, true}) {
            const char *how = held ? "held" : "reading";
            QTest::addRow("sort by name, %s", how) << "sort" << held;
            QTest::addRow("search, %s", how) << "search" << held;
            QTest::addRow("find a document, %s", how) << "find" << held;
            QTest::addRow("window closed, %s", how) << "close" << held;
        }
    }
    void whatNeedsEveryRowWaitsForTheRest()
    {
        QFETCH(QString, action);
        QFETCH(bool, held);
        m_window.reset();
        Gate gate;
        if (held) {
            gate.open();
            app::RegisterList::prefetch(db(), {}, app::RegisterList::Start::Held);
        } else {
            app::RegisterList::prefetch(db(), gate.wait());
        }
        showWindow();
        QVERIFY(reg().gridData().rowCount() < kDocuments);
        // The last document of the statement's order is not among the first rows.
        const int last = fullCodes().constLast();
        std::thread later([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
        if (action == QLatin1String("sort")) {
            reg().gridData().sortByField(QStringLiteral("_LICE"), Qt::AscendingOrder);
            QCOMPARE(registerShows(), fullReading(QStringLiteral("_LICE")));
        } else if (action == QLatin1String("search")) {
            search();
            QCOMPARE(registerShows(), fullReading());
        } else if (action == QLatin1String("find")) {
            QVERIFY(reg().selectCode(last));
            QCOMPARE(reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt(), last);
        } else {
            m_window.reset();
            app::RegisterList::dropPrefetch();
            showWindow();
            QCOMPARE(registerShows(), fullReading());
        }
        later.join();
    }

    // A search that waits for the rest keeps the window alive: it repaints under a busy
    // cursor meanwhile, and the result is the whole list's.
    void aSearchWaitingForTheRestKeepsTheWindowAlive()
    {
        m_window.reset();
        Gate gate;
        app::RegisterList::prefetch(db(), gate.wait());
        showWindow();
        QVERIFY(reg().gridData().rowCount() < kDocuments);
        PaintCounter grid(reg().grid()->viewport());
        bool busy = false;
        int paintsMeanwhile = -1;
        // Run only while the window takes its events; the rest comes after a repaint.
        QTimer::singleShot(20, this, [&] {
            busy = QGuiApplication::overrideCursor() &&
                   QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
            grid.paints = 0;
            reg().grid()->viewport()->update();
            QTimer::singleShot(30, this, [&] {
                paintsMeanwhile = grid.paints;
                gate.open();
            });
        });
        // A frozen window would never open the gate: a late one keeps the test from hanging.
        std::atomic<bool> done{false};
        std::thread late([&] {
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gate.open();
        });
        search();
        done = true;
        late.join();
        QVERIFY(busy);
        QVERIFY(paintsMeanwhile > 0);
        QCOMPARE(registerShows(), fullReading());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Another program writing between the first rows and the rest: the list is read again.
    void aWriteBeforeTheRestReadsTheListAgain()
    {
        m_window.reset();
        Gate gate;
        app::RegisterList::prefetch(db(), gate.wait());
        showWindow();
        QVERIFY(reg().gridData().rowCount() < kDocuments);
        test::execOn(m_path,
                     QStringLiteral("update DEKLARACIA set I_NAIMENOVANIE_UL = 'Междувременно "
                                    "ЕООД', DEKLARACIA_DATA = '2013-01-01 00:00:00' where "
                                    "DEKLARACIA_CODE = 10"));
        gate.open();
        QTRY_COMPARE(reg().gridData().rowCount(), kDocuments);
        QCOMPARE(registerShows(), fullReading());
        QCOMPARE(reg().gridData().value(0, QStringLiteral("_LICE")).toString(),
                 QStringLiteral("Междувременно ЕООД"));
    }

    // Held until the window is painted, the reading ahead takes no processor before; the
    // window shows the first rows meanwhile, and the rest once it is let go.
    void aListReadAheadWaitsUntilReleased()
    {
        m_window.reset();
        std::atomic<bool> started{false};
        app::RegisterList::prefetch(
            db(), [&started] { started = true; }, app::RegisterList::Start::Held);
        showWindow();
        QTest::qWait(50);
        QVERIFY(!started);
        QVERIFY(!reg().gridData().isComplete());
        QCOMPARE(registerShows(), fullReading().mid(0, reg().gridData().rowCount()));
        app::RegisterList::releasePrefetch();
        QTRY_VERIFY(reg().gridData().isComplete());
        QVERIFY(started);
        QVERIFY(reg().gridData().readAhead());
        QCOMPARE(registerShows(), fullReading());
    }

    // The years to choose from are those of every document in the file and the filing
    // year, however the list was read: ahead, within dates (off this thread), or after a
    // save that read one document again.
    void theYearsAreThoseOfEveryDocument_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::newRow("read ahead") << "ahead";
        QTest::newRow("within dates") << "dates";
        QTest::newRow("within dates, then a save") << "dates, save";
        QTest::newRow("whole list, then a save") << "save";
    }
    void theYearsAreThoseOfEveryDocument()
    {
        QFETCH(QString, reading);
        // A year only one document has, saved outside the dates searched for below.
        storage::exec(db(),
                      QStringLiteral("update DEKLARACIA set GODINA = 2003, DEKLARACIA_DATA = "
                                     "'2005-01-01 00:00:00' where DEKLARACIA_CODE = 5"));
        m_window.reset();
        if (reading == QLatin1String("ahead")) {
            app::RegisterList::prefetch(db(), {}, app::RegisterList::Start::Held);
            showWindow();
            app::RegisterList::releasePrefetch();
            QTRY_VERIFY(reg().gridData().isComplete());
        } else {
            showWindow();
        }
        if (reading.startsWith(QLatin1String("dates"))) {
            reg().edtDataOt->setDate(QDate(2010, 1, 1));
            reg().edtDataDo->setDate(QDate(2011, 12, 31));
            search();
            QCOMPARE(reg().gridData().rowOfCode(5), -1);
        }
        if (reading.endsWith(QLatin1String("save"))) {
            selectDeclaration(0);
            QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
            QCOMPARE(m_editor.edits, 1);
        }
        QList<int> expected{filingYear()};
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("select distinct GODINA from DEKLARACIA")));
        while (q.next())
            expected << q.value(0).toInt();
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        QVERIFY(expected.contains(2003));
        QStringList items{QStringLiteral("< всички >")};
        for (const int year : expected)
            items << QString::number(year);
        QStringList shownYears;
        for (int i = 0; i < reg().cbGodina->count(); ++i)
            shownYears << reg().cbGodina->itemText(i);
        QCOMPARE(shownYears, items);
    }

    void dateBoundsApplyToTheRowReadAlone()
    {
        reg().edtDataOt->setDate(QDate(2010, 1, 1));
        reg().edtDataDo->setDate(QDate(2010, 12, 31));
        search();
        const int before = reg().gridData().rowCount();
        QVERIFY(before > 0 && before < kDocuments);
        QCOMPARE(registerShows(), fullReading());
        // The save moves the document past the upper bound: it leaves the list.
        selectDeclaration(0);
        const int code = reg().currentValue(QStringLiteral("DEKLARACIA_CODE")).toInt();
        QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
        QCOMPARE(m_editor.edits, 1);
        QCOMPARE(reg().gridData().rowOfCode(code), -1);
        QCOMPARE(reg().gridData().rowCount(), before - 1);
        QCOMPARE(registerShows(), fullReading());
    }
};

KESP_APP_TEST_MAIN(TestRegisterList)
#include "tst_registerlist.moc"
