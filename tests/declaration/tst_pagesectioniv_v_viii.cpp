// Page "Раздел ІV", parts V to VIII (items 37 to 56), driven as a person uses it.
#include "bindings.h"
#include "columncatalogue.h"
#include "database.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "items37to56.h"
#include "pagebuilder.h"
#include "pagecaptions.h"
#include "pagetest.h"
#include "rowsource.h"
#include "satisfyingdeclaration.h"
#include "tablewriter.h"
#include "tdmvalidacii.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::storage;
namespace items = kesp::storage::items;

namespace {

// Index of the Section IV page in the form; every test passes it to showPage, pageContent,
// pageArea and the caption check.
constexpr int kPageIV = 3;

// Values that leave nothing of items 37 to 56 empty, on top of the satisfying declaration.
QVariantMap everythingFilled()
{
    // These values are merged over the satisfying declaration. They tick each "other" box together
    // with its text, and set IV_5_IZKL_CHLEN10 and IV_6_IZKL_CHLEN9 to 1 with their texts. Fields
    // that open only with those answers then hold a value, so a test can see them emptied.
    return {{"IV_5_SEDMICHNO_NIVO", true},
            {"IV_5_DRUGO", true},
            {"IV_5_DRUGO_TEXT", "замерване с шумомер"},
            {"IV_5_PROMENLIV_SHUM", true},
            {"IV_5_SHUM_I_OTTOTOKS_MAT", true},
            {"IV_5_SHUM_I_VIBRACII", true},
            {"IV_5_DRUGI", true},
            {"IV_5_DRUGI_TEKST", "шумоизолиращи кабини"},
            {"IV_5_IZKL_CHLEN10", 1},
            {"IV_5_IZKL_CHLEN10_OSNOVANIE", "кратки работи с къртач"},
            {"IV_6_DRUGI", true},
            {"IV_6_DRUGI_TEKST", "антивибрационни ръкавици"},
            {"IV_6_IZKL_CHLEN9", 1},
            {"IV_6_IZKL_CHLEN9_TEKST", "работа под два часа дневно"},
            {"IV_7_PASIVNA", true},
            {"IV_7_PASIVNA_NUM", 3},
            {"IV_8_DRUGI", true},
            {"IV_8_DRUGI_TEKST", "ежемесечна проверка на знаците"}};
}

} // namespace

// Each test slot writes its own declaration code (40 to 46), drives the edit form inside
// whenShown, and then reads the stored columns back. The slots that open the form call whenShown
// before EditItem, because the lambda acts on the form that EditItem shows.
class TestPageSectionIVPartsVToVIII : public test::PageTest
{
    Q_OBJECT

    int storedBreaks(int code)
    {
        // Counts the IV_POCHIVKI rows of a declaration straight from the database, so it sees what
        // has been written, not what the grid shows. It gives 0 when the declaration has no rows.
        return scalar(db(),
                      QStringLiteral("select count(*) from IV_POCHIVKI where DEKLARACIA_CODE = ?"),
                      {code})
            .toInt();
    }

    // What a control shows: a box's tick, a text, a count, an answer (null when nothing).
    QVariant shown(const QString &column)
    {
        // Takes the binding whose column matches and whose row source is the column's own, so a
        // column bound more than once is read through the right control. The control's type is
        // checked in order: check box, line edit, plain text edit, then a three-way answer.
        for (Binding *b : form().bindings().all())
            if (b->column() == column && b->rows() == rowsOf(column)) {
                // An unticked box reads as null rather than false, so it compares like an empty
                // text.
                if (auto *check = qobject_cast<QCheckBox *>(b->control()))
                    return check->isChecked() ? QVariant(true) : QVariant();
                if (auto *edit = qobject_cast<QLineEdit *>(b->control()))
                    return edit->text().isEmpty() ? QVariant() : QVariant(edit->text());
                if (auto *memo = qobject_cast<QPlainTextEdit *>(b->control()))
                    return memo->toPlainText().isEmpty() ? QVariant()
                                                         : QVariant(memo->toPlainText());
                // A three-way answer is recognised by its binding's class rather than by its
                // control, and reports what that binding shows.
                if (auto *radio = dynamic_cast<RadioBinding *>(b))
                    return radio->shownValue();
            }
        // A non-null string for an unknown column counts as filled for isEmpty. Checks that expect
        // an emptied column therefore fail on a misspelt name instead of passing.
        return QStringLiteral("no control for ") + column;
    }
    static bool isEmpty(const QVariant &v)
    {
        // Null and a false bool both count as empty, but numbers do not. For example, QVariant(0)
        // has type Int and is not empty, while QVariant(false) is.
        return v.isNull() || (v.typeId() == QMetaType::Bool && !v.toBool());
    }

    static QStringList columnsOfPart(const char *prefix)
    {
        // Names from DEKLARACIA come first, then those of DEKLARACIA2, each in the order the
        // catalogue returns them.
        QStringList out;
        for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
            for (const ColumnDef *c : ColumnCatalogue::columns(QLatin1String(table)))
                if (c->columnName().startsWith(QLatin1String(prefix)))
                    out << c->columnName();
        return out;
    }

private slots:
    // Runs once before the first slot; init and cleanup wrap every slot and every data row.
    void initTestCase() { useFusion(); }
    void init() { openAll(true); }
    void cleanup() { closeAll(); }

    // Each control shows the catalogue's caption of its column, or finds it on the page as
    // its row's or its item's title; the three-way answers are those the catalogue lists.
    // The page holds parts I to IV too: the count of item 26 shows "Брой" under its title.
    void captionsAreTheCatalogues()
    {
        KESP_VERIFY_CAPTIONS(form(), kPageIV, {QStringLiteral("edtIV_2_LPS_BROI")});
    }

    // The info buttons of this half follow those of parts I to IV, in page order.
    void infoButtonsOpenTheirTexts()
    {
        // Codes are appended in click order, and the buttons are clicked in the order findChildren
        // returns them from the page content.
        QList<int> opened;
        form().infoHook = [&](int code) { opened << code; };
        const auto buttons = form().pageContent(kPageIV)->findChildren<QToolButton *>();
        for (QToolButton *b : buttons)
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(opened.mid(11), (QList<int>{35, 20, 56, 34, 21, 22, 33, 23, 32, 24}));
        // Every one of them has a text in the delivered file.
        for (int code : opened.mid(11))
            QVERIFY2(!scalar(db(),
                             QStringLiteral("select INFO_TEXT_BLOB from INFO_BUTONI where "
                                            "INFO_BUTON_CODE = ?"),
                             {code})
                          .toByteArray()
                          .isEmpty(),
                     qPrintable(QString::number(code)));
    }

    // A three-way answer is stored the moment it is chosen; the items it closes are
    // disabled and emptied, those it leaves open keep their values; OK saves the result.
    void answersCloseAndEmptyTheirItems_data()
    {
        // "group" is the object name of the three-way answer and "answer" the value pressed.
        // "closed" and "open" are widget names checked with enabled; "emptied" and "kept" are
        // column names checked in the form and after saving.
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("closed");  // item groups
        QTest::addColumn<QStringList>("emptied"); // columns
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QStringList>("kept");

        // Columns of items 38 to 40; the noise answer "No" empties these and leaves items 41 to 44
        // alone.
        const QStringList noise38to40{"IV_5_DNEVNO_NIVO",
                                      "IV_5_SEDMICHNO_NIVO",
                                      "IV_5_DRUGO",
                                      "IV_5_DRUGO_TEXT",
                                      "IV_5_POSTOIANEN_SHUM",
                                      "IV_5_PROMENLIV_SHUM",
                                      "IV_5_SHUM_I_OTTOTOKS_MAT",
                                      "IV_5_SHUM_I_VIBRACII"};
        const QStringList noise41to44{"IV_5_BROU_NAD_80",
                                      "IV_5_BROU_NAD_85",
                                      "IV_5_BROU_NAD_87",
                                      "IV_5_TEHN_SREDSTVA",
                                      "IV_5_LPS",
                                      "IV_5_DRUGI",
                                      "IV_5_DRUGI_TEKST",
                                      "IV_5_OSIGURENO_ZDR_NABL",
                                      "IV_5_IZKL_CHLEN10",
                                      "IV_5_IZKL_CHLEN10_OSNOVANIE"};
        const QStringList vibration{"IV_6_OBSHT_BROI",
                                    "IV_6_BROI_RAKA_RAMO",
                                    "IV_6_OGRAN_PRODALJ",
                                    "IV_6_LPS",
                                    "IV_6_DRUGI",
                                    "IV_6_DRUGI_TEKST",
                                    "IV_6_OSIGURENO_ZDR_NABL",
                                    "IV_6_IZKL_CHLEN9",
                                    "IV_6_IZKL_CHLEN9_TEKST"};
        const QStringList kinds{
            "IV_7_AKTIVNA", "IV_7_AKTIVNA_NUM", "IV_7_PASIVNA", "IV_7_PASIVNA_NUM"};
        const QStringList signs{"IV_8_IZPOLZVANE_ZNACI",
                                "IV_8_VAZPRIEMANE",
                                "IV_8_AVARIINO_ZAHRANVANE",
                                "IV_8_DRUGI",
                                "IV_8_DRUGI_TEKST"};

        // "Neither" on noise closes all seven panels, 38 to 44, and empties both column lists, so
        // nothing is left open or kept.
        QTest::newRow("noise: no need")
            << "rdpnlIV_5_SHUM" << items::Neither
            << QStringList{"pnlR4Ch5T38",
                           "pnlR4Ch5T39",
                           "pnlR4Ch5T40",
                           "pnlR4Ch5T41",
                           "pnlR4Ch5T42",
                           "pnlR4Ch5T43",
                           "pnlR4Ch5T44"}
            << noise38to40 + noise41to44 << QStringList{} << QStringList{};
        // "No" closes only items 38 to 40. Items 41 to 44 and their two text edits stay enabled,
        // and their ten columns keep the values from everythingFilled.
        QTest::newRow("noise: no")
            << "rdpnlIV_5_SHUM" << items::No
            << QStringList{"pnlR4Ch5T38", "pnlR4Ch5T39", "pnlR4Ch5T40"} << noise38to40
            << QStringList{"pnlR4Ch5T41",
                           "pnlR4Ch5T42",
                           "pnlR4Ch5T43",
                           "pnlR4Ch5T44",
                           "edtIV_5_DRUGI_TEKST",
                           "edtIV_5_IZKL_CHLEN10_OSNOVANIE"}
            << noise41to44;
        // For vibration, "No" closes nothing: every panel and both text edits stay open, and every
        // column keeps its value.
        QTest::newRow("vibration: no")
            << "grIV_6_VIBRACII" << items::No << QStringList{} << QStringList{}
            << QStringList{"pnlRazd4Ch6T46",
                           "pnlRazd4Ch6T47",
                           "pnlRazd4Ch6T48",
                           "pnlRazd4Ch6T49",
                           "edtIV_6_DRUGI_TEKST",
                           "edtIV_6_IZKL_CHLEN9_TEKST"}
            << vibration;
        QTest::newRow("vibration: no need")
            << "grIV_6_VIBRACII" << items::Neither
            << QStringList{"pnlRazd4Ch6T46", "pnlRazd4Ch6T47", "pnlRazd4Ch6T48", "pnlRazd4Ch6T49"}
            << vibration << QStringList{} << QStringList{};
        // For rest regimes, "No" closes only item 51 and empties the kinds. Items 52 and 53 and
        // the add button stay enabled, and IV_7_MESTA_POCHIVKA keeps its value.
        QTest::newRow("rest regimes: no")
            << "grIV_7_POCHIVKA" << items::No << QStringList{"pnlRazd4Ch7T51"} << kinds
            << QStringList{"pnlRazd4Ch7T52", "pnlRazd4Ch7T53", "btnAddPochivka"}
            << QStringList{"IV_7_MESTA_POCHIVKA"};
        QTest::newRow("rest regimes: no need")
            << "grIV_7_POCHIVKA" << items::Neither
            << QStringList{"pnlRazd4Ch7T51", "pnlRazd4Ch7T52", "pnlRazd4Ch7T53"}
            << kinds + QStringList{"IV_7_MESTA_POCHIVKA"} << QStringList{} << QStringList{};
        // For signs, both answers close the same two panels and empty the same columns.
        QTest::newRow("signs: no")
            << "grIV_8_SIGNALI" << items::No << QStringList{"pnlRazd4Ch8T55", "pnlRazd4Ch8T56"}
            << signs << QStringList{} << QStringList{};
        QTest::newRow("signs: no need")
            << "grIV_8_SIGNALI" << items::Neither << QStringList{"pnlRazd4Ch8T55", "pnlRazd4Ch8T56"}
            << signs << QStringList{} << QStringList{};
    }
    void answersCloseAndEmptyTheirItems()
    {
        QFETCH(QString, group);
        QFETCH(int, answer);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, open);
        QFETCH(QStringList, kept);
        constexpr int code = 40;
        // everythingFilled makes every "emptied" and "kept" column start with a value, which the
        // checks before the press rely on.
        test::writeSatisfyingDeclaration(db(), code, everythingFilled());
        // The stored column is the group's name from "IV_" on: "rdpnlIV_5_SHUM" gives "IV_5_SHUM",
        // and "grIV_7_POCHIVKA" gives "IV_7_POCHIVKA".
        const QString column = group.mid(group.indexOf(QLatin1String("IV_")));
        whenShown([&] {
            showPage(kPageIV);
            // Preconditions: every column starts filled and every group enabled, so each change
            // seen after the press comes from the answer.
            for (const QString &c : emptied + kept)
                QVERIFY2(!isEmpty(shown(c)), qPrintable(c));
            for (const QString &g : closed + open)
                QVERIFY2(enabled(g), qPrintable(g));

            // value() is read before any other key or focus change, so the answer must already be
            // stored by the press alone.
            press(choice(group, answer));
            // Stored at once, before the focus leaves the answer.
            QCOMPARE(value(column).toInt(), answer);
            for (const QString &g : closed)
                QVERIFY2(!enabled(g), qPrintable(g));
            for (const QString &g : open)
                QVERIFY2(enabled(g), qPrintable(g));
            for (const QString &c : emptied) {
                QVERIFY2(isEmpty(value(c)), qPrintable(c));
                QVERIFY2(isEmpty(shown(c)), qPrintable(c));
            }
            for (const QString &c : kept)
                QVERIFY2(!isEmpty(value(c)), qPrintable(c));
            // Focus leaves the answer only after every check above has run; OK then closes the
            // form and saves.
            QTest::keyClick(choice(group, answer), Qt::Key_Tab);
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        // EditItem returns true here because OK closed the form; the tests that press Cancel
        // expect false.
        QVERIFY(form().EditItem(code));
        // After closing, stored() reads the database, so these checks cover what OK wrote, not the
        // form's state.
        QCOMPARE(stored(column, code).toInt(), answer);
        for (const QString &c : emptied)
            QVERIFY2(isEmpty(stored(c, code)), qPrintable(c));
        for (const QString &c : kept)
            QVERIFY2(!isEmpty(stored(c, code)), qPrintable(c));
    }

    // "Няма необходимост" in part VII deletes every rest-break row at once, in the same
    // write as the part's emptied answers; "Отказ" afterwards discards the other changes
    // but leaves the stored declaration consistent: no rows, and the answer that removed them.
    void noRestRegimesDeletesTheBreaksForGood()
    {
        constexpr int code = 41;
        // The declaration starts with two rest-break rows, at 10 and 12.5 percent.
        test::writeSatisfyingDeclaration(
            db(),
            code,
            {},
            {{"IV_POCHIVKI",
              QVariantList{QVariantMap{{"PROCENT", 10.0}, {"BROI_RABOTESHTI", 8}},
                           QVariantMap{{"PROCENT", 12.5}, {"BROI_RABOTESHTI", 2}}}}});
        // Another declaration's rows stay.
        test::writeSatisfyingDeclaration(db(), code + 1);
        whenShown([&] {
            showPage(kPageIV);
            auto *grid = w<QTableView>(QStringLiteral("grdRaz4T53"));
            // The second row's percent shows as "12,5": the grid formats it with a decimal comma.
            QCOMPARE(grid->model()->rowCount(), 2);
            QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("12,5"));
            // An unsaved change elsewhere on the page.
            click(QStringLiteral("chkIV_8_SVETESHTI_ZNACI"));
            QVERIFY(value(QStringLiteral("IV_8_SVETESHTI_ZNACI")).toBool());

            press(choice(QStringLiteral("grIV_7_POCHIVKA"), items::Neither));
            // These reads of the database run while the form is still open. They prove that the
            // rows were deleted and the answer and the emptied columns were written the moment
            // "Neither" was pressed.
            QCOMPARE(storedBreaks(code), 0);
            QCOMPARE(grid->model()->rowCount(), 0);
            QCOMPARE(stored(QStringLiteral("IV_7_POCHIVKA"), code).toInt(), items::Neither);
            QVERIFY(!stored(QStringLiteral("IV_7_AKTIVNA"), code).toBool());
            QVERIFY(stored(QStringLiteral("IV_7_AKTIVNA_NUM"), code).isNull());
            QVERIFY(stored(QStringLiteral("IV_7_MESTA_POCHIVKA"), code).isNull());
            // Nothing else was written.
            QVERIFY(!stored(QStringLiteral("IV_8_SVETESHTI_ZNACI"), code).toBool());
            // With the part closed, no new break can be added.
            QVERIFY(!enabled(QStringLiteral("btnAddPochivka")));

            // Yes is queued as the answer to the question that Cancel raises, so the cancel goes
            // through.
            m_dialogs.answers = {Dialogs::Yes};
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        // Cancel makes EditItem return false.
        QVERIFY(!form().EditItem(code));
        QCOMPARE(storedBreaks(code), 0);
        // The other declaration keeps its single row, written by the default satisfying
        // declaration, so the delete was limited to one declaration code.
        QCOMPARE(storedBreaks(code + 1), 1);
        QCOMPARE(stored(QStringLiteral("IV_7_POCHIVKA"), code).toInt(), items::Neither);
        QVERIFY(stored(QStringLiteral("IV_7_MESTA_POCHIVKA"), code).isNull());
        // The unsaved tick was discarded, while the answer and the deletion written earlier stay.
        QVERIFY(!stored(QStringLiteral("IV_8_SVETESHTI_ZNACI"), code).toBool());
        // As stored, the part breaks none of its rules.
        DeclarationDocument document(db());
        document.open(code);
        m_engine->setDocument(&document);
        QCOMPARE(m_engine->violatedRules().size(), 0);
    }

    // Unticking a kind of rest break empties and closes its number; ticking opens it empty.
    void untickingAKindEmptiesItsCount()
    {
        // In the satisfying declaration the active kind is ticked, so its count starts enabled,
        // and the passive kind is not.
        constexpr int code = 42;
        test::writeSatisfyingDeclaration(db(), code);
        whenShown([&] {
            showPage(kPageIV);
            QVERIFY(enabled(QStringLiteral("edtIV_7_AKTIVNA_NUM")));
            QVERIFY(!enabled(QStringLiteral("edtIV_7_PASIVNA_NUM")));
            // Unticking the active kind clears its count in the value, in the line edit, and in
            // the enabled state.
            click(QStringLiteral("chkIV_7_AKTIVNA"));
            QVERIFY(!value(QStringLiteral("IV_7_AKTIVNA")).toBool());
            QVERIFY(value(QStringLiteral("IV_7_AKTIVNA_NUM")).isNull());
            QVERIFY(w<QLineEdit>(QStringLiteral("edtIV_7_AKTIVNA_NUM"))->text().isEmpty());
            QVERIFY(!enabled(QStringLiteral("edtIV_7_AKTIVNA_NUM")));
            // Ticking the passive kind opens its count with no value; saving leaves the active
            // count null.
            click(QStringLiteral("chkIV_7_PASIVNA"));
            QVERIFY(enabled(QStringLiteral("edtIV_7_PASIVNA_NUM")));
            QVERIFY(w<QLineEdit>(QStringLiteral("edtIV_7_PASIVNA_NUM"))->text().isEmpty());
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(code));
        QVERIFY(!stored(QStringLiteral("IV_7_AKTIVNA"), code).toBool());
        QVERIFY(stored(QStringLiteral("IV_7_AKTIVNA_NUM"), code).isNull());
        QVERIFY(stored(QStringLiteral("IV_7_PASIVNA"), code).toBool());
    }

    // "Към момента на деклариране не са предприети мерки" empties and closes the other
    // measures of its item with their text; unticking opens the measures again, and the
    // text only together with its "други:".
    void noMeasuresClearsTheOthers_data()
    {
        QTest::addColumn<QString>("none");
        QTest::addColumn<QStringList>("measures");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("otherText");
        // Turns one item's list of boxes into their column names.
        const auto boxes = [](const items::Measures &m) {
            QStringList out;
            for (const items::Box &b : m.measures)
                out << QLatin1String(b.column);
            return out;
        };
        // The three rows are built from items::noiseMeasures, vibrationMeasures and signMeasures,
        // so the test follows those lists rather than naming the columns itself.
        for (const auto &[name, m] : {std::pair{"noise", &items::noiseMeasures()},
                                      std::pair{"vibration", &items::vibrationMeasures()},
                                      std::pair{"signs", &items::signMeasures()}})
            QTest::newRow(name) << QString::fromLatin1(m->none.column) << boxes(*m)
                                << QString::fromLatin1(m->other.column)
                                << QString::fromLatin1(m->otherText);
    }
    void noMeasuresClearsTheOthers()
    {
        QFETCH(QString, none);
        QFETCH(QStringList, measures);
        QFETCH(QString, other);
        QFETCH(QString, otherText);
        constexpr int code = 43;
        test::writeSatisfyingDeclaration(db(), code, everythingFilled());
        whenShown([&] {
            showPage(kPageIV);
            // The text edit starts enabled because everythingFilled ticks its "other" box; the
            // controls are named "chk" or "edt" followed by the column.
            QVERIFY(enabled(QStringLiteral("edt") + otherText));
            click(QStringLiteral("chk") + none);
            QVERIFY(value(none).toBool());
            for (const QString &c : measures + QStringList{other}) {
                QVERIFY2(!value(c).toBool(), qPrintable(c));
                QVERIFY2(!enabled(QStringLiteral("chk") + c), qPrintable(c));
            }
            QVERIFY(value(otherText).isNull());
            QVERIFY(isEmpty(shown(otherText)));
            QVERIFY(!enabled(QStringLiteral("edt") + otherText));

            // Unticking again re-enables every box, but the text stays closed because its "other"
            // box was emptied.
            click(QStringLiteral("chk") + none);
            for (const QString &c : measures + QStringList{other})
                QVERIFY2(enabled(QStringLiteral("chk") + c), qPrintable(c));
            QVERIFY(!enabled(QStringLiteral("edt") + otherText));
            // Ticking "other" opens the text empty, so the save stores "other" as true and its
            // text as null.
            click(QStringLiteral("chk") + other);
            QVERIFY(enabled(QStringLiteral("edt") + otherText));
            QTest::mouseClick(form().btnOK(), Qt::LeftButton);
        });
        QVERIFY(form().EditItem(code));
        // After saving, "none", each measure, and the text are empty; only "other" is set.
        QVERIFY(!stored(none, code).toBool());
        QVERIFY(stored(other, code).toBool());
        QVERIFY(stored(otherText, code).isNull());
        for (const QString &c : measures)
            QVERIFY2(!stored(c, code).toBool(), qPrintable(c));
    }

    // Opening shows what the stored answers leave open, and changes nothing: a declaration
    // stored with rest-break rows under "Няма необходимост" keeps them until the user chooses.
    void openingShowsTheStoredAnswers()
    {
        constexpr int code = 44;
        // The answers close the items that follow them, and IV_6_NE_SA_PREDPR_MERKI is ticked.
        test::writeSatisfyingDeclaration(db(),
                                         code,
                                         {{"IV_5_SHUM", items::No},
                                          {"IV_6_VIBRACII", items::Neither},
                                          {"IV_7_POCHIVKA", items::Neither},
                                          {"IV_8_SIGNALI", items::No},
                                          {"IV_6_NE_SA_PREDPR_MERKI", true}});
        whenShown([&] {
            showPage(kPageIV);
            // Every item that follows a "No" or "Neither" answer is disabled on opening.
            for (const char *g : {"pnlR4Ch5T38",
                                  "pnlR4Ch5T39",
                                  "pnlR4Ch5T40",
                                  "pnlRazd4Ch6T46",
                                  "pnlRazd4Ch6T49",
                                  "pnlRazd4Ch7T51",
                                  "pnlRazd4Ch7T52",
                                  "pnlRazd4Ch7T53",
                                  "pnlRazd4Ch8T55",
                                  "pnlRazd4Ch8T56"})
                QVERIFY2(!enabled(QLatin1String(g)), g);
            // After noise "No", items 41, 42 and 44 stay open.
            for (const char *g : {"pnlR4Ch5T41", "pnlR4Ch5T42", "pnlR4Ch5T44"})
                QVERIFY2(enabled(QLatin1String(g)), g);
            // Its text stays closed inside an open item, as nothing here sets IV_5_IZKL_CHLEN10.
            QVERIFY(!enabled(QStringLiteral("edtIV_5_IZKL_CHLEN10_OSNOVANIE")));
            // Nothing of these parts is changed by opening.
            for (const QString &table :
                 {QStringLiteral("IV_5_SHUM"), QStringLiteral("IV_7_POCHIVKA")})
                for (const QString &c : rowsOf(table)->changedColumns())
                    QVERIFY2(!c.startsWith(QLatin1String("IV_")), qPrintable(c));
            // Cancel with nothing changed; no dialog answer is queued here.
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        QVERIFY(!form().EditItem(code));
        // The single break row stays under "Neither" because opening and cancelling wrote nothing.
        QCOMPARE(storedBreaks(code), 1);
        // IV_5_DNEVNO_NIVO is among the columns that "No" empties, yet it is still set, so opening
        // did not apply the answer's emptying.
        QVERIFY(stored(QStringLiteral("IV_5_DNEVNO_NIVO"), code).toBool());

        // A new declaration answers nothing: every item after a question is closed.
        constexpr int empty = 45;
        // Null answers model a declaration not yet answered.
        test::writeSatisfyingDeclaration(db(),
                                         empty,
                                         {{"IV_5_SHUM", QVariant()},
                                          {"IV_6_VIBRACII", QVariant()},
                                          {"IV_7_POCHIVKA", QVariant()},
                                          {"IV_8_SIGNALI", QVariant()}});
        // A new form replaces the one closed above, so the second EditItem does not run on the
        // closed one.
        m_form = std::make_unique<TfmDeklaraciaEdit>();
        whenShown([&] {
            for (const char *g : {"pnlR4Ch5T38",
                                  "pnlR4Ch5T41",
                                  "pnlR4Ch5T44",
                                  "pnlRazd4Ch6T46",
                                  "pnlRazd4Ch7T51",
                                  "pnlRazd4Ch7T53",
                                  "pnlRazd4Ch8T56"})
                QVERIFY2(!enabled(QLatin1String(g)), g);
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        // The result is not checked; the checks inside the lambda are what this part tests.
        form().EditItem(empty);
    }

    // The half filled in fits the page's width; with KESP_SHOTS set, it is saved there as
    // pictures, from part V to the end of the page.
    void filledHalfFits()
    {
        constexpr int code = 46;
        // Both the filled values and two break rows are present, so the grid and the texts take
        // their full room.
        test::writeSatisfyingDeclaration(
            db(),
            code,
            everythingFilled(),
            {{"IV_POCHIVKI",
              QVariantList{QVariantMap{{"PROCENT", 10.0}, {"BROI_RABOTESHTI", 8}},
                           QVariantMap{{"PROCENT", 12.5}, {"BROI_RABOTESHTI", 3}}}}});
        whenShown([&] {
            showPage(kPageIV);
            QScrollArea *area = form().pageArea(kPageIV);
            QWidget *content = form().pageContent(kPageIV);
            // The content's minimum width must not exceed the viewport, so no horizontal scrolling
            // is needed.
            QVERIFY(content->minimumSizeHint().width() <= area->viewport()->width());
            const QString folder = qEnvironmentVariable("KESP_SHOTS");
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                const int width = area->viewport()->width();
                // heightForWidth returns -1 when the layout has no height-for-width, and then the
                // size hint's height is used.
                const int height = content->heightForWidth(width) > 0
                                       ? content->heightForWidth(width)
                                       : content->sizeHint().height();
                // While the area is not resizable, it does not resize the content back to the
                // viewport, so the grab covers the whole page height.
                area->setWidgetResizable(false);
                content->resize(width, height);
                QApplication::processEvents();
                // Pictures start 30 pixels above the group grpIV37.
                const int top = w(QStringLiteral("grpIV37"))->mapTo(content, QPoint(0, 0)).y() - 30;
                const QImage page = content->grab().toImage();
                // The page below "top" is split in two, the first picture overlapping the second
                // by 20 pixels. For example, with a height of 2030 and top 30, half is 1000: the
                // first picture takes rows 30 to 1049 and the second rows 1030 to 2029.
                const int half = (page.height() - top) / 2;
                QVERIFY(
                    page.copy(0, top, width, half + 20)
                        .save(QDir(folder).filePath(QStringLiteral("section-iv-parts-v-vi.png"))));
                QVERIFY(page.copy(0, top + half, width, page.height() - top - half)
                            .save(QDir(folder).filePath(
                                QStringLiteral("section-iv-parts-vii-viii.png"))));
                // The area is made resizable again before the window is grabbed with the grid
                // scrolled into view.
                area->setWidgetResizable(true);
                area->ensureWidgetVisible(w(QStringLiteral("grdRaz4T53")));
                QApplication::processEvents();
                QVERIFY(form().grab().save(
                    QDir(folder).filePath(QStringLiteral("window-section-iv-part-vii.png"))));
            }
            QTest::mouseClick(form().btnCancel(), Qt::LeftButton);
        });
        // The result is not checked: Cancel closes the form whether or not pictures were saved.
        form().EditItem(code);
    }
};

// QTEST_MAIN supplies main with a QApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(TestPageSectionIVPartsVToVIII)
#include "tst_pagesectioniv_v_viii.moc"
