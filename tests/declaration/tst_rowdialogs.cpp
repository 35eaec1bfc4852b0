/*
 * Runs the behaviour that all six detail-row dialogs share through one table of cases. For each
 * Kind, dialogCase builds a DialogCase: how to create the dialog, how to fill it field by field,
 * and what the saved row must hold. It also gives a complete row to insert directly and one change
 * to make in it. Each test takes a kind from addKinds or its own data and drives the dialog with
 * whileShown. It then calls AddItem, EditItem or DeleteItem and compares the stored rows, the
 * recorded messages and whether the dialog's query was left closed.
 */
#include "errors.h"
#include "fmcas11edit.h"
#include "fmcas4edit.h"
#include "fmkidedit.h"
#include "fmpochivkiedit.h"
#include "fmpodrazdelenia.h"
#include "fmupravlavashtedit.h"
#include "rowdialogdriver.h"
#include "rowsource.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::test;

namespace {

// Carried as int in the test data; the _data loops run from Managers to Agents11, so a new kind
// must fall inside that range.
enum Kind { Managers, Activities, Subdivisions, RestBreaks, Agents4, Agents11 };

// What one dialog needs to be driven through the calls they share.
struct DialogCase
{
    // Table the dialog writes to, read back through fx().rows.
    QString table;
    std::function<std::unique_ptr<DetailRowDialog>()> make;
    // Returns the dialog's global instance; frame checks that it is the object make has just
    // built.
    std::function<DetailRowDialog *()> accessor;
    QString addCaption;
    QString editCaption;
    // Object name of the control that has the focus when the dialog opens; for an editable list it
    // is the list, not its inner edit.
    QString startControl; // where the focus starts
    // Types every field; fields named in skip are left as they are.
    std::function<void(DetailRowDialog &, const QStringList &skip)> fill;
    // Columns expected after fill with nothing skipped; a null QVariant means the column must be
    // NULL.
    QVariantMap filled;
    // A complete row put in directly, and one change made through the dialog.
    QVariantMap stored;
    std::function<void(DetailRowDialog &)> change;
    QString changedColumn;
    QVariant changedValue;
};

const QString kAdd = QStringLiteral("Добавяне");
const QString kEdit = QStringLiteral("Редактиране");

// Builds a new case for each call. The fill lambdas wrap pick in QVERIFY, so a failed pick records
// the failure and leaves the fields after it unfilled.
DialogCase dialogCase(Kind kind)
{
    DialogCase c;
    switch (kind) {
    case Managers:
        c.startControl = "edtImena";
        c.table = QStringLiteral("I_UPRAVLIAVASHTI");
        c.make = [] { return std::make_unique<TfmUpravlavashtEdit>(); };
        c.accessor = [] { return fmUpravlavashtEdit(); };
        c.addCaption = kAdd;
        c.editCaption = kEdit;
        c.fill = [](DetailRowDialog &d, const QStringList &skip) {
            if (!skip.contains("edtImena"))
                typeInto(d, "edtImena", QStringLiteral("Мария Петрова Иванова"));
            if (!skip.contains("edtDlajnost"))
                typeInto(d, "edtDlajnost", QStringLiteral("Управител"));
            if (!skip.contains("edtTelefon"))
                typeInto(d, "edtTelefon", QStringLiteral("032 123 456"));
            // The email is typed even when skip names it, since no missingRequiredField row leaves
            // it out.
            typeInto(d, "edtEmail", QStringLiteral("m.ivanova@example.bg"));
            if (!skip.contains("rgTipDlajnost"))
                clickBox(d.findChild<QRadioButton *>("rbUpravliavashtIPredstavliavasht"));
            // Always ticked: with the rbUpravliavashtIPredstavliavasht kind chosen above, signing
            // is accepted.
            clickBox(d.findChild<QCheckBox *>("chkIsPodavasht"));
        };
        // TIP_DLAJNOST 3 is what the rbUpravliavashtIPredstavliavasht choice must store.
        c.filled = {{"IMENA", "Мария Петрова Иванова"},
                    {"DLAJNOST", "Управител"},
                    {"TELEFON", "032 123 456"},
                    {"EMAIL", "m.ivanova@example.bg"},
                    {"TIP_DLAJNOST", 3},
                    {"IS_PODAVASHT", true}};
        // No EMAIL here, so the shown-text check looks only for the strings listed.
        c.stored = {{"IMENA", "Георги Стоянов"},
                    {"DLAJNOST", "Изпълнителен директор"},
                    {"TELEFON", "02 987 654"},
                    {"TIP_DLAJNOST", 2},
                    {"IS_PODAVASHT", false}};
        c.change = [](DetailRowDialog &d) {
            typeInto(d, "edtDlajnost", QStringLiteral("Прокурист"));
        };
        c.changedColumn = "DLAJNOST";
        c.changedValue = QStringLiteral("Прокурист");
        break;
    case Activities:
        c.startControl = "lcbKod";
        c.table = QStringLiteral("II_KID");
        c.make = [] { return std::make_unique<TfmKidEdit>(); };
        c.accessor = [] { return fmKidEdit(); };
        c.addCaption = kAdd;
        c.editCaption = kEdit;
        c.fill = [](DetailRowDialog &d, const QStringList &skip) {
            // Types part of a name and chooses the full "code – name" entry, which also sets the
            // code list.
            if (!skip.contains("lcbNaimenovanie"))
                QVERIFY(pick(combo(d, "lcbNaimenovanie"),
                             QStringLiteral("компютърно прог"),
                             QStringLiteral("62.01 – Компютърно програмиране")));
        };
        c.filled = {
            {"KID_CODE", 719}, {"KID_KOD", "62.01"}, {"KID_TEKST", "Компютърно програмиране"}};
        c.stored = {{"KID_CODE", 720},
                    {"KID_KOD", "62.02"},
                    {"KID_TEKST", "Консултантска дейност по информационни технологии"}};
        c.change = [](DetailRowDialog &d) {
            // Picked by code; the edit must store 62.09, which differs from the stored 62.02.
            QVERIFY(pick(combo(d, "lcbKod"), QStringLiteral("62.09"), QStringLiteral("62.09")));
        };
        c.changedColumn = "KID_KOD";
        c.changedValue = QStringLiteral("62.09");
        break;
    case Subdivisions:
        c.startControl = "edtNaimenovanie";
        c.table = QStringLiteral("II_PODRAZDELENIEA");
        c.make = [] { return std::make_unique<TfmPodrazdelenia>(); };
        c.accessor = [] { return fmPodrazdelenia(); };
        c.addCaption = QStringLiteral("Добавяне на поделение");
        c.editCaption = QStringLiteral("Редактиране на поделение");
        c.fill = [](DetailRowDialog &d, const QStringList &skip) {
            if (!skip.contains("edtNaimenovanie"))
                typeInto(d, "edtNaimenovanie", QStringLiteral("Цех Асеновград"));
            if (!skip.contains("edtBroiNaetiLica"))
                typeInto(d, "edtBroiNaetiLica", QStringLiteral("37"));
            if (!skip.contains("lcbOblast"))
                QVERIFY(pick(
                    combo(d, "lcbOblast"), QStringLiteral("пловд"), QStringLiteral("Пловдив")));
            if (!skip.contains("edtAdres"))
                typeInto(d, "edtAdres", QStringLiteral("ул. \"Иван Вазов\" 5"));
            if (!skip.contains("lcbKidKod"))
                QVERIFY(
                    pick(combo(d, "lcbKidKod"), QStringLiteral("62.01"), QStringLiteral("62.01")));
            if (!skip.contains("edtRakovoditel"))
                typeInto(d, "edtRakovoditel", QStringLiteral("Петър Колев, 0331 22 33"));
        };
        // NOMER is not set by the dialog and must stay NULL.
        c.filled = {{"NAIMENOVANIE", "Цех Асеновград"},
                    {"BROI_NAETI_LICA", 37},
                    {"OBLAST_CODE", 16},
                    {"ADRES", "ул. \"Иван Вазов\" 5"},
                    {"KID_CODE", 719},
                    {"DEINOST_KID", "62.01"},
                    {"RAKOVODITEL", "Петър Колев, 0331 22 33"},
                    {"NOMER", QVariant()}};
        c.stored = {{"NAIMENOVANIE", "Склад"},
                    {"BROI_NAETI_LICA", 4},
                    {"OBLAST_CODE", 3},
                    {"ADRES", "бул. Приморски 1"},
                    {"KID_CODE", 719},
                    {"DEINOST_KID", "62.01"},
                    {"RAKOVODITEL", "Н. Николов"}};
        c.change = [](DetailRowDialog &d) {
            typeInto(d, "edtAdres", QStringLiteral("бул. Приморски 3"));
        };
        c.changedColumn = "ADRES";
        c.changedValue = QStringLiteral("бул. Приморски 3");
        break;
    case RestBreaks:
        c.startControl = "edtProcent";
        c.table = QStringLiteral("IV_POCHIVKI");
        c.make = [] { return std::make_unique<TfmPochivkiEdit>(); };
        c.accessor = [] { return fmPochivkiEdit(); };
        c.addCaption = kAdd;
        c.editCaption = kEdit;
        c.fill = [](DetailRowDialog &d, const QStringList &skip) {
            if (!skip.contains("edtProcent"))
                typeInto(d, "edtProcent", QStringLiteral("12,5"));
            if (!skip.contains("edtBroiRaboteshti"))
                typeInto(d, "edtBroiRaboteshti", QStringLiteral("14"));
        };
        // Typed with a comma and stored as 12.5.
        c.filled = {{"PROCENT", 12.5}, {"BROI_RABOTESHTI", 14}};
        c.stored = {{"PROCENT", 20.0}, {"BROI_RABOTESHTI", 3}};
        c.change = [](DetailRowDialog &d) {
            typeInto(d, "edtBroiRaboteshti", QStringLiteral("30"));
        };
        c.changedColumn = "BROI_RABOTESHTI";
        c.changedValue = 30;
        break;
    case Agents4:
    case Agents11:
        // Both agent kinds share this case except for the table and the dialog class.
        c.startControl = "lcbCasNomer";
        c.table = kind == Agents4 ? QStringLiteral("P2_4_CAS") : QStringLiteral("P2_11_CAS");
        if (kind == Agents4) {
            c.make = [] { return std::make_unique<TfmCAS4Edit>(); };
            c.accessor = [] { return fmCAS4Edit(); };
        } else {
            c.make = [] { return std::make_unique<TfmCAS11Edit>(); };
            c.accessor = [] { return fmCAS11Edit(); };
        }
        c.addCaption = kAdd;
        c.editCaption = kEdit;
        // Choosing 71-43-2 from the register also fills the agent name, so only the count is
        // typed.
        c.fill = [](DetailRowDialog &d, const QStringList &skip) {
            if (!skip.contains("lcbCasNomer"))
                QVERIFY(pick(
                    combo(d, "lcbCasNomer"), QStringLiteral("71-43-2"), QStringLiteral("71-43-2")));
            if (!skip.contains("edtBroi"))
                typeInto(d, "edtBroi", QStringLiteral("6"));
        };
        c.filled = {{"CAS_CODE", 922},
                    {"CAS_NOMER", "71-43-2"},
                    {"CAS_HIM_AGENT", "benzene"},
                    {"BROI", 6},
                    {"IS_NOMENKLATURA", QVariant()}};
        // The stored row has no CAS_CODE, so it stands for an agent typed by hand.
        c.stored = {{"CAS_NOMER", "1234-56-7"}, {"CAS_HIM_AGENT", "Разтворител X"}, {"BROI", 2}};
        c.change = [](DetailRowDialog &d) { typeInto(d, "edtBroi", QStringLiteral("8")); };
        c.changedColumn = "BROI";
        c.changedValue = 8;
        break;
    }
    return c;
}

// One row per kind; the _data function of every test that runs all six dialogs.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("managers") << int(Managers);
    QTest::newRow("activities") << int(Activities);
    QTest::newRow("subdivisions") << int(Subdivisions);
    QTest::newRow("rest breaks") << int(RestBreaks);
    QTest::newRow("agents, item 4") << int(Agents4);
    QTest::newRow("agents, item 11") << int(Agents11);
}

} // namespace

// Holds one RowDialogFixture per test, built in init and dropped in cleanup; fx() dereferences it,
// so it is valid only between those two.
class TestRowDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<RowDialogFixture> m_fx;
    RowDialogFixture &fx() { return *m_fx; }

    // Inserts c.stored for the given declaration without the dialog and returns insertRow's key;
    // edit and delete tests start from such rows.
    int storeDirectly(const DialogCase &c, int declaration)
    {
        QVariantMap values = c.stored;
        values.insert("DEKLARACIA_CODE", declaration);
        return storage::insertRow(fx().db(), c.table, values);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<RowDialogFixture>();
        fx().addDeclaration(1);
        fx().addDeclaration(2);
    }
    void cleanup() { m_fx.reset(); }

    void frame_data() { addKinds(); }
    void frame()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        // make must set up the instance that accessor returns.
        QCOMPARE(c.accessor(), d.get());
        QCOMPARE(d->btnOK()->text(), QStringLiteral("OK"));
        QVERIFY(d->btnOK()->isDefault());
        QCOMPARE(d->btnCancel()->text(), QStringLiteral("Отказ"));
        auto *note = d->findChild<QLabel *>("lblNote");
        QCOMPARE(note->text(), QStringLiteral("* Със звезда са маркирани задължителните полета"));
        // No minimise or maximise buttons, but a close box.
        QVERIFY(!(d->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(d->windowFlags() & Qt::WindowCloseButtonHint);

        QString caption;
        QWidget *focused = nullptr;
        bool fixedSize = false;
        whileShown(*d, [&] {
            caption = d->windowTitle();
            focused = d->focusWidget();
            fixedSize = d->minimumSize() == d->maximumSize();
            clickCancel(*d);
        });
        // A cancelled add returns -1.
        QCOMPARE(d->AddItem(1), -1);
        QCOMPARE(caption, c.addCaption);
        QVERIFY(focused);
        // An editable list takes the focus through its edit.
        if (focused->objectName().isEmpty() && focused->parentWidget())
            focused = focused->parentWidget();
        // The names in startControl refer to the list itself, which the parent step above reaches.
        QCOMPARE(focused->objectName(), c.startControl);
        QVERIFY(fixedSize);
    }

    void addStoresRowWithNextKey_data() { addKinds(); }
    void addStoresRowWithNextKey()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();

        // The first row of an empty table gets 1.
        whileShown(*d, [&] {
            c.fill(*d, {});
            clickOK(*d);
        });
        QCOMPARE(d->AddItem(1), 1);
        QCOMPARE(fx().dialogs.shown.size(), 0);

        // Later keys are the largest of the whole table + 1, whatever the declaration.
        storage::exec(fx().db(),
                      QStringLiteral("update %1 set %2 = 7 where %2 = 1")
                          .arg(c.table, d->qryDataEdit().keyColumn()));
        if (Kind(kind) == Activities)
            fx().addDeclaration(3); // a declaration lists an activity once
        whileShown(*d, [&] {
            c.fill(*d, {});
            clickOK(*d);
        });
        const int declaration = Kind(kind) == Activities ? 3 : 2;
        QCOMPARE(d->AddItem(declaration), 8);

        const QList<QVariantMap> rows = fx().rows(c.table);
        QCOMPARE(rows.size(), 2);
        const QVariantMap row = rows.at(1);
        QCOMPARE(row.value(d->qryDataEdit().keyColumn()).toInt(), 8);
        QCOMPARE(row.value("DEKLARACIA_CODE").toInt(), declaration);
        // Each expected column is compared; the failure text names the column and the value
        // actually stored.
        for (auto it = c.filled.cbegin(); it != c.filled.cend(); ++it)
            QVERIFY2(it.value().isNull() ? row.value(it.key()).isNull()
                                         : row.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + row.value(it.key()).toString()));
        // AddItem leaves the query it used closed.
        QVERIFY(!d->qryDataEdit().isOpen());

        // A freed top key is given out again.
        storage::exec(fx().db(),
                      QStringLiteral("delete from %1 where %2 = 8")
                          .arg(c.table, d->qryDataEdit().keyColumn()));
        whileShown(*d, [&] {
            c.fill(*d, {});
            clickOK(*d);
        });
        QCOMPARE(d->AddItem(2), 8);
    }

    void cancelAddsNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("how");
        // Three ways to leave without saving: the Cancel button, Escape and the close box, for
        // each of the six kinds.
        const char *ways[] = {"Отказ", "Escape", "close box"};
        for (int k = Managers; k <= Agents11; ++k)
            for (int how = 0; how < 3; ++how)
                QTest::addRow("%d, %s", k, ways[how]) << k << how;
    }
    void cancelAddsNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, how);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        whileShown(*d, [&] {
            c.fill(*d, {});
            if (how == 0)
                clickCancel(*d);
            else if (how == 1)
                QTest::keyClick(d.get(), Qt::Key_Escape);
            else
                d->close();
        });
        // Every way of leaving gives -1, no row, no message and a closed query.
        QCOMPARE(d->AddItem(1), -1);
        QVERIFY(fx().rows(c.table).isEmpty());
        QVERIFY(fx().dialogs.shown.isEmpty());
        QVERIFY(!d->qryDataEdit().isOpen());
    }

    void editChangesRow_data() { addKinds(); }
    void editChangesRow()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        // Rows are stored for declarations 1 and 2, so the edit must touch only the row with this
        // key.
        const int key = storeDirectly(c, 1);
        storeDirectly(c, 2);

        QString caption;
        QString shownFirst;
        whileShown(*d, [&] {
            caption = d->windowTitle();
            c.change(*d);
            clickOK(*d);
        });
        QVERIFY(d->EditItem(key));
        QCOMPARE(caption, c.editCaption);
        // A valid edit shows no message at all.
        QCOMPARE(fx().dialogs.texts(), QStringList());
        const QList<QVariantMap> rows = fx().rows(c.table);
        // at(0) is the edited row and at(1) the row of declaration 2.
        QCOMPARE(rows.at(0).value(c.changedColumn), c.changedValue);
        QCOMPARE(rows.at(0).value("DEKLARACIA_CODE").toInt(), 1);
        // The other row is untouched.
        QVERIFY(rows.at(1).value(c.changedColumn) != c.changedValue);
        QVERIFY(!d->qryDataEdit().isOpen());
    }

    void editShowsStoredValuesAndCancelKeepsThem_data() { addKinds(); }
    void editShowsStoredValuesAndCancelKeepsThem()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        const int key = storeDirectly(c, 1);
        const QList<QVariantMap> before = fx().rows(c.table);

        QStringList shownTexts;
        whileShown(*d, [&] {
            // Collects the text of every non-empty line edit, including those inside editable
            // lists.
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (!e->text().isEmpty())
                    shownTexts << e->text();
            c.change(*d);
            clickCancel(*d);
        });
        // Cancel makes EditItem return false, and the table must equal the copy taken before.
        QVERIFY(!d->EditItem(key));
        QCOMPARE(fx().rows(c.table), before);
        // Every stored text is on the screen (an activity's name after its code).
        for (const QVariant &v : c.stored) {
            // Only string values are looked for; numbers such as counts are left out.
            if (v.typeId() != QMetaType::QString)
                continue;
            const bool shown =
                std::any_of(shownTexts.cbegin(), shownTexts.cend(), [&](const QString &t) {
                    return t.contains(v.toString());
                });
            QVERIFY2(shown, qPrintable(v.toString()));
        }
    }

    void missingRequiredField_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("skip");
        QTest::addColumn<QString>("label");
        // The control that has the focus after the message: the one to fill.
        QTest::addColumn<QString>("focus");
        // With every field empty only one message appears, naming the field that comes first in
        // the order the user is told.
        QTest::newRow("managers, everything")
            << int(Managers)
            << QStringList{"edtImena", "edtDlajnost", "edtTelefon", "rgTipDlajnost"} << "Име"
            << "edtImena";
        QTest::newRow("managers, phone")
            << int(Managers) << QStringList{"edtTelefon"} << "Тел./Факс"
            << "edtTelefon";
        QTest::newRow("managers, kind")
            << int(Managers) << QStringList{"rgTipDlajnost"} << "Тип длъжност"
            << "rgTipDlajnost";
        QTest::newRow("activities")
            << int(Activities) << QStringList{"lcbNaimenovanie"} << "КИД код"
            << "lcbKod";
        // The order told to the user, not the table's: region before address,
        // activity before head.
        QTest::newRow("subdivisions, region and address")
            << int(Subdivisions) << QStringList{"edtAdres", "lcbOblast"} << "Област"
            << "lcbOblast";
        QTest::newRow("subdivisions, head and activity")
            << int(Subdivisions) << QStringList{"edtRakovoditel", "lcbKidKod"} << "Дейност по КИД"
            << "lcbKidKod";
        QTest::newRow("subdivisions, count")
            << int(Subdivisions) << QStringList{"edtBroiNaetiLica", "edtAdres"} << "Брой наети лица"
            << "edtBroiNaetiLica";
        // The expected label ends in a space, and the comparison is exact.
        QTest::newRow("rest breaks, percentage")
            << int(RestBreaks) << QStringList{"edtProcent", "edtBroiRaboteshti"}
            << "% от работното време "
            << "edtProcent";
        QTest::newRow("rest breaks, count")
            << int(RestBreaks) << QStringList{"edtBroiRaboteshti"} << "Брой работещи"
            << "edtBroiRaboteshti";
        // With the number list skipped, the agent name is empty and the focus goes to the name
        // edit, not to the skipped list.
        QTest::newRow("agents 4, name")
            << int(Agents4) << QStringList{"lcbCasNomer", "edtBroi"} << "CAS Хим. агент"
            << "edtCasHimAgent";
        QTest::newRow("agents 11, count")
            << int(Agents11) << QStringList{"edtBroi"} << "Брой работещи"
            << "edtBroi";
    }
    void missingRequiredField()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, skip);
        QFETCH(QString, label);
        QFETCH(QString, focus);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        bool stayedOpen = false;
        whileShown(*d, [&] {
            c.fill(*d, skip);
            clickOK(*d);
            stayedOpen = d->isVisible();
            QWidget *f = d->focusWidget();
            // Walks up from the focused widget so that focus in a list's inner edit counts as the
            // list, stopping at the dialog.
            while (f && f != d.get() && f->objectName() != focus)
                f = f->parentWidget();
            QVERIFY2(f && f->objectName() == focus,
                     qPrintable(d->focusWidget() ? d->focusWidget()->objectName()
                                                 : QStringLiteral("no focus")));
        });
        QCOMPARE(d->AddItem(1), -1);
        QVERIFY(stayedOpen);
        QCOMPARE(fx().dialogs.texts(),
                 QStringList{QStringLiteral("Полето '%1' трябва да има стойност!").arg(label)});
        // A missing field is reported with an Error icon.
        QCOMPARE(fx().dialogs.shown.at(0).icon, Dialogs::Icon::Error);
        QVERIFY(fx().rows(c.table).isEmpty());
    }

    void correctedAfterFailureIsSaved_data() { addKinds(); }
    void correctedAfterFailureIsSaved()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        whileShown(*d, [&] {
            clickOK(*d); // nothing typed yet
            c.fill(*d, {});
            clickOK(*d);
        });
        QCOMPARE(d->AddItem(1), 1);
        // Exactly one message, from the first OK; the second OK saves.
        QCOMPARE(fx().dialogs.shown.size(), 1);
        QCOMPARE(fx().rows(c.table).size(), 1);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("confirm");
        for (int k = Managers; k <= Agents11; ++k) {
            QTest::addRow("%d, OK", k) << k << true;
            QTest::addRow("%d, Cancel", k) << k << false;
        }
    }
    void deleteAsksFirst()
    {
        QFETCH(int, kind);
        QFETCH(bool, confirm);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        const int key = storeDirectly(c, 1);
        const int other = storeDirectly(c, 2);
        // The next message box is answered with Ok or Cancel.
        fx().dialogs.answers = {confirm ? Dialogs::Ok : Dialogs::Cancel};

        // DeleteItem asks first and returns true only when the answer is Ok.
        QCOMPARE(d->DeleteItem(key), confirm);

        QCOMPARE(fx().dialogs.texts(),
                 QStringList{"Моля, потвърдете изтриването на избрания в таблицата елемент!"});
        QCOMPARE(fx().dialogs.shown.at(0).buttons, int(Dialogs::Ok | Dialogs::Cancel));
        const QList<QVariantMap> rows = fx().rows(c.table);
        const QString keyColumn = d->qryDataEdit().keyColumn();
        QCOMPARE(rows.size(), confirm ? 1 : 2);
        // The row of declaration 2 survives either way and comes last.
        QCOMPARE(rows.last().value(keyColumn).toInt(), other);
        QVERIFY(!d->qryDataEdit().isOpen());
    }

    void deleteOfMissingRowDeletesNothing()
    {
        auto d = dialogCase(RestBreaks).make();
        fx().dialogs.answers = {Dialogs::Ok};
        // Even when confirmed, deleting a key that no row has returns false.
        QVERIFY(!d->DeleteItem(42));
    }

    void editOfMissingRowFails()
    {
        auto d = dialogCase(Managers).make();
        // Editing a key that no row has throws Error, leaves the query closed and never shows the
        // dialog.
        QVERIFY_THROWS_EXCEPTION(Error, d->EditItem(42));
        QVERIFY(!d->qryDataEdit().isOpen());
        QVERIFY(!d->isVisible());
    }

    void failedSaveKeepsWindowOpen()
    {
        const DialogCase c = dialogCase(RestBreaks);
        auto d = c.make();
        // A trigger that aborts every insert makes the first OK fail with the trigger's text.
        storage::exec(fx().db(),
                      QStringLiteral("create trigger refuse before insert on IV_POCHIVKI "
                                     "begin select raise(abort, 'Дискът е пълен'); end"));
        QStringList afterFirst;
        bool stayedOpen = false;
        QString kept;
        whileShown(*d, [&] {
            c.fill(*d, {});
            clickOK(*d);
            stayedOpen = d->isVisible();
            afterFirst = fx().dialogs.texts();
            kept = edit(*d, "edtProcent")->text();
            // The trigger is dropped while the dialog is still open, so the second OK saves the
            // values that were kept.
            storage::exec(fx().db(), QStringLiteral("drop trigger refuse"));
            clickOK(*d);
        });
        QCOMPARE(d->AddItem(1), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(afterFirst.size(), 1);
        QVERIFY2(afterFirst.at(0).contains(QStringLiteral("Дискът е пълен")),
                 qPrintable(afterFirst.at(0)));
        QCOMPARE(kept, QStringLiteral("12,5"));
        const QList<QVariantMap> rows = fx().rows("IV_POCHIVKI");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("PROCENT").toDouble(), 12.5);
    }

    // Another copy of the program on the same file deleted the declaration while one of its
    // rows was being added: the dialog says so in words, stays open, stores nothing.
    void addingToADeclarationAnotherCopyDeleted_data() { addKinds(); }
    void addingToADeclarationAnotherCopyDeleted()
    {
        QFETCH(int, kind);
        const DialogCase c = dialogCase(Kind(kind));
        auto d = c.make();
        const QString otherCopy = QStringLiteral("other-copy");
        {
            // A second connection to the same file deletes declaration 1 after the fields are
            // filled and before OK.
            QSqlDatabase other = storage::openDatabase(fx().dm->path(), otherCopy);
            bool stayedOpen = false;
            QStringList texts;
            whileShown(*d, [&] {
                c.fill(*d, {});
                storage::deleteDocument(other, 1);
                clickOK(*d);
                stayedOpen = d->isVisible();
                texts = fx().dialogs.texts();
            });
            QCOMPARE(d->AddItem(1), -1);
            QVERIFY(stayedOpen);
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts.at(0).contains(QStringLiteral("документът е изтрит")),
                     qPrintable(texts.at(0)));
            // The message is in words; the raw foreign-key error text must not appear.
            QVERIFY(!texts.at(0).contains(QLatin1String("FOREIGN KEY")));
            QVERIFY(fx().rows(c.table).isEmpty());
        }
        // The inner braces destroy the QSqlDatabase copy before closeDatabase(otherCopy) runs.
        storage::closeDatabase(otherCopy);
    }

    void textsLimitedToFileLength()
    {
        // A file whose widening of the head's column did not happen still takes 50.
        const DialogCase c = dialogCase(Subdivisions);
        auto d = c.make();
        // The table is recreated with RAKOVODITEL as TEXT(50); the edit's limit must follow this
        // column length.
        storage::exec(fx().db(), QStringLiteral("drop table II_PODRAZDELENIEA"));
        storage::exec(
            fx().db(),
            QStringLiteral("create table II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE INTEGER "
                           "PRIMARY KEY, DEKLARACIA_CODE INTEGER, NOMER INTEGER, "
                           "NAIMENOVANIE TEXT(255), BROI_NAETI_LICA INTEGER, ADRES TEXT(255), "
                           "DEINOST_KID TEXT(255), RAKOVODITEL TEXT(50), OBLAST_CODE INTEGER, "
                           "KID_CODE INTEGER)"));
        // 60 characters are typed; only 50 are accepted and stored.
        const QString head = QString(60, QChar(u'Ж'));
        int typedLength = 0;
        whileShown(*d, [&] {
            c.fill(*d, {"edtRakovoditel"});
            typeInto(*d, "edtRakovoditel", head);
            typedLength = int(edit(*d, "edtRakovoditel")->text().size());
            clickOK(*d);
        });
        QCOMPARE(d->AddItem(1), 1);
        QCOMPARE(typedLength, 50);
        QCOMPARE(fx().rows("II_PODRAZDELENIEA").at(0).value("RAKOVODITEL").toString(),
                 head.left(50));
    }
};

QTEST_MAIN(TestRowDialogs)
#include "tst_rowdialogs.moc"
