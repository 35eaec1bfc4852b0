/*
 * Checks the four register windows against the delivered database: captions, visible column
 * titles, buttons, filter fields, text and district filtering, clearing, sorting by title clicks,
 * reopening and closing with Esc. One database and one set of windows are built in initTestCase
 * and shared by every test function. Between functions, cleanup closes whatever window is up and
 * requires that no dialog was recorded. Expected values are read from the file with plain SQL
 * through the helpers at the top. They are then compared with the rows the window shows.
 */
#include "dialogs.h"
#include "fmcas.h"
#include "fmgradove.h"
#include "fmkid.h"
#include "fmrdirekcii.h"
#include "listmodel.h"
#include "registerwindows.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kesp;
using namespace kesp::registers;

namespace {

// Every value of one column of a table, read straight from the file.
QStringList columnValues(const QString &sql)
{
    // The query goes through storage::dmMain()'s database, so expected values come from the file
    // itself and not from the window's own query.
    QSqlQuery q(storage::dmMain()->database());
    // A failing statement aborts the whole run with the SQL as its message, so a typo cannot turn
    // into an empty list that a comparison might accept.
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
    QStringList out;
    // Only the first column of each result row is kept; callers select one column or a count(*).
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Cell c of every row the window shows, in the order shown; rows hold only the visible columns, so
// c counts visible columns.
QStringList column(const RegisterWindow &w, int c)
{
    QStringList out;
    for (const QStringList &row : w.shownRows())
        out << row.at(c);
    return out;
}

// Walks adjacent pairs with the list model's own comparison, so "sorted" means what the model
// means by it. Equal neighbours pass in either direction, and lists of zero or one element count
// as sorted; e.g. {"a","a","b"} ascending gives 0 then a negative value and returns true.
bool sortedBy(const QStringList &values, Qt::SortOrder order)
{
    for (qsizetype i = 1; i < values.size(); ++i) {
        // Only the sign of the result is used.
        const int c = storage::ListModel::compareText(values.at(i - 1), values.at(i));
        // Ascending fails on a pair that compares greater, descending on a pair that compares
        // less.
        if (order == Qt::AscendingOrder ? c > 0 : c < 0)
            return false;
    }
    return true;
}

} // namespace

// All register tests in one object. m_files and m_dialogs live for the whole run; m_dm and
// m_windows are set up once in initTestCase and torn down in cleanupTestCase.
class TestRegisters : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Installed as the dialog sink; every test function must end with nothing recorded in it.
    RecordingDialogs m_dialogs;
    // Held by pointer so it can be released in cleanupTestCase, after the windows and before the
    // dialog sink is removed.
    std::unique_ptr<storage::TdmMain> m_dm;
    test::RegisterWindows m_windows;

    // Null for an unknown name; callers check it with QVERIFY where that matters.
    RegisterWindow *byName(const QString &name) const { return m_windows.byName(name); }

    // Shows the window as the menu does; the test runs while it is up.
    void shown(RegisterWindow *w)
    {
        w->show();
        // QVERIFY in a void helper only returns from the helper, so a window that never appears
        // marks the test failed while the caller carries on.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void filterBy(RegisterWindow *w, QLineEdit *edit, const QString &text)
    {
        // The edit gets focus first, so the Return below lands in the window with that edit
        // active.
        edit->setFocus();
        // Clearing first keeps text from an earlier filter out of this one; an empty text just
        // runs the filter with the field cleared.
        edit->clear();
        // Typed as it is; key clicks carry only Latin-1 characters.
        edit->insert(text);
        // Enter runs the default button, "Филтър".
        QTest::keyClick(edit, Qt::Key_Return);
        // The window parameter is not used; the key click goes to the edit alone.
        Q_UNUSED(w)
    }

private slots:
    void initTestCase()
    {
        // Setup order is dialog sink, database on the delivered file, then windows;
        // cleanupTestCase undoes them in reverse.
        setDialogs(&m_dialogs);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_windows.make();
    }
    void cleanup()
    {
        // Runs after each test function, so a test that raises any message fails here even if its
        // own checks passed.
        m_windows.closeShown();
        QVERIFY(m_dialogs.shown.isEmpty());
    }
    void cleanupTestCase()
    {
        // Windows go first, while the database they read from still exists.
        m_windows.destroy();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // One row per window; filterLabels lists the filter captions in widget order, and table names
    // the table whose row count the unfiltered window must show.
    void windows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("filterLabels");
        QTest::addColumn<QString>("table");
        QTest::newRow("КИД") << "fmKid"
                             << "Регистър на икономическите дейности (КИД 2008)..."
                             << QStringList{"Код", "Наименование"}
                             << QStringList{"Код", "Наименование"} << "KID";
        QTest::newRow("CAS") << "fmCAS"
                             << "Регистър на химичните агенти (CAS)..."
                             << QStringList{"Номер", "Наименование"}
                             << QStringList{"Номер", "Наименование"} << "CAS";
        QTest::newRow("ЕКАТТЕ") << "fmGradove"
                                << "Регистър на населените места (ЕКАТТЕ)..."
                                << QStringList{"Област", "Община", "Град / Село"}
                                << QStringList{"Област", "Град / Село"} << "GRADOVE";
        // No filter labels: this window must have no filter group at all.
        QTest::newRow("directorates")
            << "fmRDirekcii"
            << "Регионални дирекции на ИА \"Главна инспекция по труда\"..."
            << QStringList{"Град", "П.К.", "Адрес", "Телефон"} << QStringList()
            << "REGIONALNI_DIREKCII";
    }
    void windows()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, filterLabels);
        QFETCH(QString, table);
        RegisterWindow *w = byName(name);
        QVERIFY(w);
        shown(w);
        QCOMPARE(w->windowTitle(), caption);
        // The visible titles, left to right.
        QStringList shownTitles;
        // Hidden columns are skipped, so the directorates' e-mail column does not appear among the
        // titles.
        for (int c = 0; c < w->grdData->model()->columnCount(); ++c)
            if (!w->grdData->isColumnHidden(c))
                shownTitles << w->grdData->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shownTitles, titles);
        QCOMPARE(w->grdData->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(w->grdData->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(w->grdData->horizontalHeader()->sectionsClickable());
        QCOMPARE(w->btnPrint->text(), QStringLiteral("&Печат..."));
        QCOMPARE(w->btnClose->text(), QStringLiteral("Из&ход"));
        // Print must sit to the left of Close.
        QVERIFY(w->btnPrint->x() < w->btnClose->x());
        // All rows at first.
        QCOMPARE(w->shownRows().size(),
                 columnValues(QStringLiteral("select count(*) from ") + table).first().toInt());
        if (filterLabels.isEmpty()) {
            // A window without filter has a null grpFilter; the early return keeps the filter
            // checks below from dereferencing it.
            QVERIFY(!w->grpFilter);
            return;
        }
        QCOMPARE(w->grpFilter->title(), QStringLiteral("Филтър"));
        QCOMPARE(w->btnFilter->text(), QStringLiteral("&Филтър"));
        QVERIFY(w->btnFilter->isDefault());
        QCOMPARE(w->btnClearFilter->text(), QStringLiteral("&Изчисти"));
        QStringList labels;
        // Labels are compared in the order findChildren returns them, which must match the order
        // given in the data.
        for (QLabel *l : w->grpFilter->findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(labels, filterLabels);
    }

    void directoratesKeepTheirEmailOutOfSight()
    {
        shown(m_windows.direkcii.get());
        // Column 4 exists in the model with its title but must be hidden; shown rows then carry
        // only the 4 visible cells.
        QCOMPARE(m_windows.direkcii->grdData->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Ел. поща"));
        QVERIFY(m_windows.direkcii->grdData->isColumnHidden(4));
        QCOMPARE(m_windows.direkcii->shownRows().first().size(), 4);
        // 28 is the count of directorates in the delivered file.
        QCOMPARE(m_windows.direkcii->shownRows().size(), 28);
    }

    void kidCodeContains01()
    {
        shown(m_windows.kid.get());
        filterBy(m_windows.kid.get(), m_windows.kid->edtKod, QStringLiteral("01"));
        QStringList expected;
        for (const QString &kod : columnValues(QStringLiteral("select KOD from KID")))
            if (kod.contains(QStringLiteral("01")))
                expected << kod;
        QStringList shown = column(*m_windows.kid, 0);
        // Anywhere in the code, not only at its start.
        QVERIFY(expected.size() > 5);
        QVERIFY(std::any_of(expected.cbegin(), expected.cend(), [](const QString &k) {
            return !k.startsWith(QStringLiteral("01"));
        }));
        // Both lists are sorted because only the set of codes is checked, not the window's order.
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
    }

    void textFilters_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("column");
        const QString kidNames = QStringLiteral("select NAIMENOVANIE from KID");
        const QString casNumbers = QStringLiteral("select NOMER from CAS");
        // The needle is empty, and every value contains the empty string, so the whole column is
        // expected: blanks alone must filter nothing.
        QTest::newRow("blanks only: no filter") << "fmKid"
                                                << "edtKod"
                                                << "   " << kidNames << "" << 1;
        QTest::newRow("КИД name, lower case")
            << "fmKid"
            << "edtIme"
            << "производство на хляб" << kidNames << "производство на хляб" << 1;
        // Typed in upper case but expected by a case-insensitive match on the lower-case needle,
        // so the window's filter must ignore case for Cyrillic too.
        QTest::newRow("КИД name, upper case")
            << "fmKid"
            << "edtIme"
            << "ПРОИЗВОДСТВО НА ХЛЯБ" << kidNames << "производство на хляб" << 1;
        // % and _ are LIKE wildcards; expected holds only values that literally contain them, so
        // the window must match them as plain characters.
        QTest::newRow("typed % matches itself") << "fmKid"
                                                << "edtIme"
                                                << "%" << kidNames << "%" << 1;
        QTest::newRow("typed _ matches itself") << "fmCAS"
                                                << "edtKod"
                                                << "_" << casNumbers << "_" << 0;
        QTest::newRow("CAS number") << "fmCAS"
                                    << "edtKod"
                                    << "50-00" << casNumbers << "50-00" << 0;
        QTest::newRow("CAS name, any case")
            << "fmCAS"
            << "edtIme"
            << "BENZENE" << QStringLiteral("select HIM_AGENT from CAS") << "benzene" << 1;
        // Column 2 is the settlement name in the three-column ЕКАТТЕ window.
        QTest::newRow("settlement name")
            << "fmGradove"
            << "edtIme"
            << "бяла" << QStringLiteral("select NAIMENOVANIE from GRADOVE") << "бяла" << 2;
    }
    void textFilters()
    {
        QFETCH(QString, window);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, sql);
        QFETCH(QString, needle);
        QFETCH(int, column);
        RegisterWindow *w = byName(window);
        shown(w);
        // The edit is found by its object name from the data row.
        auto *field = w->findChild<QLineEdit *>(edit);
        QVERIFY(field);
        filterBy(w, field, typed);
        QStringList expected;
        for (const QString &v : columnValues(sql))
            if (v.contains(needle, Qt::CaseInsensitive))
                expected << v;
        // The global helper is named with :: because the local int column hides it.
        QStringList shown = ::column(*w, column);
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
    }

    void districtWithoutNameListsAllItsSettlements()
    {
        shown(m_windows.gradove.get());
        const int i = m_windows.gradove->cbOblast->findText(QStringLiteral("Благоевград"));
        // Index 0 is the empty entry meaning no district, so a real district must be found above
        // it.
        QVERIFY(i > 0);
        QCOMPARE(m_windows.gradove->cbOblast->itemText(0), QString());
        m_windows.gradove->cbOblast->setCurrentIndex(i);
        // An empty name with a district chosen must list every settlement of that district.
        filterBy(m_windows.gradove.get(), m_windows.gradove->edtIme, QString());
        const int expected =
            columnValues(QStringLiteral("select count(*) from GRADOVE g join OBLASTI o on "
                                        "o.OBLAST_CODE = g.OBLAST_CODE where o.NAIMENOVANIE = "
                                        "'Благоевград'"))
                .first()
                .toInt();
        // More than 100 rows, so the district filter is tested on a sizeable set.
        QVERIFY(expected > 100);
        QCOMPARE(m_windows.gradove->shownRows().size(), expected);
        const QStringList districts = ::column(*m_windows.gradove, 0);
        // Compared as sets: every shown row's district is Благоевград and no other district
        // appears.
        QCOMPARE(QSet<QString>(districts.cbegin(), districts.cend()),
                 QSet<QString>{QStringLiteral("Благоевград")});

        // With a name as well, only that district's settlements of that name.
        filterBy(m_windows.gradove.get(), m_windows.gradove->edtIme, QStringLiteral("баня"));
        // Not empty, so the loop below cannot pass on no rows.
        QVERIFY(!m_windows.gradove->shownRows().isEmpty());
        for (const QStringList &row : m_windows.gradove->shownRows()) {
            QCOMPARE(row.at(0), QStringLiteral("Благоевград"));
            QVERIFY(row.at(2).contains(QStringLiteral("баня"), Qt::CaseInsensitive));
        }
    }

    void clearEmptiesTheFilterButKeepsTheListUntilFiltered()
    {
        shown(m_windows.gradove.get());
        m_windows.gradove->cbOblast->setCurrentIndex(
            m_windows.gradove->cbOblast->findText(QStringLiteral("Видин")));
        filterBy(m_windows.gradove.get(), m_windows.gradove->edtIme, QStringLiteral("ново"));
        const QList<QStringList> filtered = m_windows.gradove->shownRows();
        QVERIFY(!filtered.isEmpty());
        // Clear empties the name and returns the district to the empty entry, but the rows stay as
        // last filtered until Filter is pressed.
        QTest::mouseClick(m_windows.gradove->btnClearFilter, Qt::LeftButton);
        QCOMPARE(m_windows.gradove->edtIme->text(), QString());
        QCOMPARE(m_windows.gradove->cbOblast->currentIndex(), 0);
        QCOMPARE(m_windows.gradove->shownRows(), filtered);
        // With district index 0 and an empty name, filtering again brings back every settlement.
        QTest::mouseClick(m_windows.gradove->btnFilter, Qt::LeftButton);
        QCOMPARE(m_windows.gradove->shownRows().size(),
                 columnValues(QStringLiteral("select count(*) from GRADOVE")).first().toInt());
    }

    void showingAgainStartsAfresh()
    {
        shown(m_windows.kid.get());
        filterBy(m_windows.kid.get(), m_windows.kid->edtIme, QStringLiteral("хляб"));
        // Calls the title handler directly, as a header click would, to change the sort before the
        // window is closed.
        m_windows.kid->grdDataTitleBtnClick(1);
        // Rejecting closes the grid's query, as the next check requires.
        m_windows.kid->reject();
        QVERIFY(!m_windows.kid->qryGridData().isOpen());
        // Shown again after name filter and sort: the name is empty, the sort is back on KOD with
        // an empty direction, which is ascending, and all 996 rows of the delivered file show.
        shown(m_windows.kid.get());
        QCOMPARE(m_windows.kid->edtIme->text(), QString());
        QCOMPARE(m_windows.kid->ColName(), QStringLiteral("KOD"));
        QCOMPARE(m_windows.kid->OrderDir(), QString());
        QCOMPARE(m_windows.kid->shownRows().size(), 996);
        QVERIFY(sortedBy(column(*m_windows.kid, 0), Qt::AscendingOrder));
    }

    void titleClicksToggleTheDirection()
    {
        shown(m_windows.cas.get());
        QHeaderView *titles = m_windows.cas->grdData->horizontalHeader();
        // Clicks through the header viewport 10 pixels inside the section and halfway down, so the
        // header's own click handling is exercised.
        const auto click = [&](int section) {
            QTest::mouseClick(
                titles->viewport(),
                Qt::LeftButton,
                {},
                QPoint(titles->sectionViewportPosition(section) + 10, titles->height() / 2));
        };
        // Before any click the window sorts by NOMER ascending.
        QCOMPARE(m_windows.cas->ColName(), QStringLiteral("NOMER"));
        QVERIFY(sortedBy(column(*m_windows.cas, 0), Qt::AscendingOrder));
        // Three clicks on one title: descending, ascending, descending.
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder, Qt::DescendingOrder}) {
            click(0);
            QCOMPARE(m_windows.cas->ColName(), QStringLiteral("NOMER"));
            QVERIFY(sortedBy(column(*m_windows.cas, 0), order));
            // Also not sorted the other way, which rules out a column whose values all compare
            // equal.
            QVERIFY(
                !sortedBy(column(*m_windows.cas, 0),
                          order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder));
        }
        // The direction turns on every click: another title after them sorts ascending.
        click(1);
        QCOMPARE(m_windows.cas->ColName(), QStringLiteral("HIM_AGENT"));
        QCOMPARE(m_windows.cas->OrderDir(), QString());
        QVERIFY(sortedBy(column(*m_windows.cas, 1), Qt::AscendingOrder));
    }

    void anotherTitleAfterOneClickSortsAscending()
    {
        shown(m_windows.gradove.get());
        // The direction flips on each click whatever the column, so the first click after showing
        // sorts descending.
        m_windows.gradove->grdDataTitleBtnClick(0);
        QVERIFY(sortedBy(column(*m_windows.gradove, 0), Qt::DescendingOrder));
        m_windows.gradove->grdDataTitleBtnClick(2);
        // The column name is qualified with the table alias; the second click flips the direction
        // back to ascending.
        QCOMPARE(m_windows.gradove->ColName(), QStringLiteral("g.NAIMENOVANIE"));
        QVERIFY(sortedBy(column(*m_windows.gradove, 2), Qt::AscendingOrder));
        // The header's sort indicator follows the clicked section.
        QCOMPARE(m_windows.gradove->grdData->horizontalHeader()->sortIndicatorSection(), 2);
    }

    void sortingKeepsTheFilter()
    {
        shown(m_windows.kid.get());
        filterBy(m_windows.kid.get(), m_windows.kid->edtKod, QStringLiteral("47."));
        const int count = m_windows.kid->shownRows().size();
        // More than ten rows, so the count check after sorting means something.
        QVERIFY(count > 10);
        // The first click after showing flips ascending to descending, on column 1 here.
        m_windows.kid->grdDataTitleBtnClick(1);
        // The sort must rerun the filtered query, keeping the same rows.
        QCOMPARE(m_windows.kid->shownRows().size(), count);
        QVERIFY(sortedBy(column(*m_windows.kid, 1), Qt::DescendingOrder));
    }

    void escCloses()
    {
        bool wasUp = false;
        // Queued with zero delay, so it runs only once exec below has started its modal loop; the
        // window is the context object.
        QTimer::singleShot(0, m_windows.kid.get(), [&] {
            wasUp = m_windows.kid->isVisible();
            // Esc on the edit rejects the dialog, which ends exec.
            QTest::keyClick(m_windows.kid->edtKod, Qt::Key_Escape);
        });
        m_windows.kid->exec();
        QVERIFY(wasUp);
        QVERIFY(!m_windows.kid->isVisible());
        // Closing with Esc also closes the grid's query.
        QVERIFY(!m_windows.kid->qryGridData().isOpen());
    }
};

// QTEST_MAIN builds a widget application, which the windows need.
QTEST_MAIN(TestRegisters)
#include "tst_registers.moc"
