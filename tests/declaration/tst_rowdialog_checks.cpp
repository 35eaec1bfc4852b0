/*
 * Checks the field rules of the detail-row dialogs. It covers who may sign in TfmUpravlavashtEdit,
 * which codes TfmKidEdit accepts and how often, the construction reminder, subdivision and
 * percentage checks, digit-only counts, register agents that lock their edits, and the info
 * buttons. Each test gets a fresh RowDialogFixture from init and queues the user's steps with
 * whileShown. It then calls AddItem or EditItem on that dialog and compares the captured widget
 * state, the texts recorded in fx().dialogs and the rows read back with fx().rows.
 */
#include "errors.h"
#include "fmcas11edit.h"
#include "fmcas4edit.h"
#include "fminfobutontext.h"
#include "fmkidedit.h"
#include "fmpochivkiedit.h"
#include "fmpodrazdelenia.h"
#include "fmupravlavashtedit.h"
#include "rowdialogdriver.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

using namespace kesp;
using namespace kesp::declaration;
using namespace kesp::test;

namespace {
// Text the lists show when nothing is chosen; a refused activity code resets both activity lists
// to it.
const QString kNone = QStringLiteral("< не е указан >");
// Expected message texts, compared word for word with fx().dialogs.texts(), so a change of wording
// in a dialog must be made here too.
const QString kNotAClass = QStringLiteral("Трябва да изберете елемент, който е с 4-цифрен код!");
const QString kDuplicate =
    QStringLiteral("Към редактираната декларация вече има добавен този КИД!");
// The only message here expected with an Information icon; constructionReminder checks that icon.
const QString kReminder = QStringLiteral(
    "Напомняне - при наличие на строителна дейност е необходимо да бъде попълнено Приложение № 1.");
const QString kSubdivisionNotAClass = QStringLiteral(
    "За полето \"Дейност по КИД 2008\" трябва да изберете елемент, който е с 4-цифрен код!");
// Shown only when the signer is of the rbUpravliavasht kind alone.
const QString kNotSignatory = QStringLiteral(
    "Декларацията може да се подава само от лица, които са представляващи съответното "
    "юридическо или физическо лице");
// The bounds are inclusive: the percentage rows store 0 and 50 but refuse 50,5 and -1.
const QString kPercentRange = QStringLiteral(
    "Не е допустимо въвеждането на стойност, по-голяма от 50 или по-малка от 0, за полето "
    "\"% от работното време\"!");
} // namespace

// Holds one RowDialogFixture per test, built in init and dropped in cleanup; fx() dereferences it,
// so it is valid only between those two.
class TestRowDialogChecks : public QObject
{
    Q_OBJECT

    std::unique_ptr<RowDialogFixture> m_fx;
    RowDialogFixture &fx() { return *m_fx; }

    // Picks kod in the code list, presses OK and opens the add dialog for the given declaration.
    // Returns AddItem's result: the new key, or -1 when the row is refused. A failing QVERIFY in
    // the lambda returns only from the lambda, so AddItem is still called.
    int addActivity(TfmKidEdit &d, int declaration, const QString &kod)
    {
        whileShown(d, [&] {
            QVERIFY(pick(d.lcbKod(), kod, kod));
            clickOK(d);
        });
        return d.AddItem(declaration);
    }

private slots:
    // Declaration 3 is the one created with true; constructionReminder's "appendix 1 marked" row
    // uses it and expects no reminder.
    void init()
    {
        m_fx = std::make_unique<RowDialogFixture>();
        fx().addDeclaration(1);
        fx().addDeclaration(2);
        fx().addDeclaration(3, true);
    }
    // The two hooks are set through static setters, so they are reset to empty functions here or
    // they would stay set for the next test.
    void cleanup()
    {
        TfmKidEdit::setAppendix1Filled({});
        DetailRowDialog::setInfoHook({});
        m_fx.reset();
    }

    // Managers and representatives.

    void signatoryMustRepresent_data()
    {
        // Only the "manager signs" row is refused. A manager who does not sign is accepted, as is
        // a signer of either representative kind.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("signs");
        QTest::addColumn<bool>("refused");
        QTest::newRow("manager signs") << "rbUpravliavasht" << true << true;
        QTest::newRow("representative signs") << "rbPredstavliavasht" << true << false;
        QTest::newRow("both signs") << "rbUpravliavashtIPredstavliavasht" << true << false;
        QTest::newRow("manager does not sign") << "rbUpravliavasht" << false << false;
    }
    void signatoryMustRepresent()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signs);
        QFETCH(bool, refused);
        TfmUpravlavashtEdit d;
        // Read before any click, so the later clickBox is known to tick the box rather than untick
        // it.
        bool startedUnticked = false;
        whileShown(d, [&] {
            startedUnticked = !d.findChild<QCheckBox *>("chkIsPodavasht")->isChecked();
            typeInto(d, "edtImena", QStringLiteral("Иван Иванов"));
            typeInto(d, "edtDlajnost", QStringLiteral("Съдружник"));
            typeInto(d, "edtTelefon", QStringLiteral("0888 000 111"));
            clickBox(d.findChild<QRadioButton *>(kind));
            if (signs)
                clickBox(d.findChild<QCheckBox *>("chkIsPodavasht"));
            clickOK(d);
        });
        // A refused row gives -1; an accepted one gets key 1 because the table starts empty in
        // each fixture.
        const int key = d.AddItem(1);
        QVERIFY(startedUnticked);
        QCOMPARE(key, refused ? -1 : 1);
        QCOMPARE(fx().dialogs.texts(), refused ? QStringList{kNotSignatory} : QStringList{});
        const auto rows = fx().rows("I_UPRAVLIAVASHTI");
        QCOMPARE(rows.size(), refused ? 0 : 1);
        if (!refused) {
            QCOMPARE(rows.at(0).value("IS_PODAVASHT").toBool(), signs);
            // EMAIL was never typed, and the dialog must store NULL for it.
            QVERIFY(rows.at(0).value("EMAIL").isNull());
        }
    }

    // Economic activities.

    void activityMustBeAClass_data()
    {
        // Codes at the section, division and group levels are all refused; the accepted codes in
        // these tests have two digits after the point, such as 41.20.
        QTest::addColumn<QString>("kod");
        QTest::newRow("section") << "F";
        QTest::newRow("division") << "41";
        QTest::newRow("group") << "41.2";
    }
    void activityMustBeAClass()
    {
        QFETCH(QString, kod);
        TfmKidEdit d;
        QStringList shown;
        bool stayedOpen = false;
        whileShown(d, [&] {
            QVERIFY(pick(d.lcbKod(), kod, kod));
            // The names list follows a pick in the code list, so a name is already shown before
            // OK.
            QVERIFY(d.lcbNaimenovanie()->currentText() != kNone);
            clickOK(d);
            // Read right after OK: a refused code keeps the dialog open and resets both lists to
            // kNone.
            stayedOpen = d.isVisible();
            shown = {d.lcbKod()->currentText(), d.lcbNaimenovanie()->currentText()};
        });
        QCOMPARE(d.AddItem(1), -1);
        QVERIFY(stayedOpen);
        QCOMPARE(fx().dialogs.texts(), QStringList{kNotAClass});
        QCOMPARE(shown, (QStringList{kNone, kNone}));
        QVERIFY(fx().rows("II_KID").isEmpty());
    }

    void choosingInOneListChoosesInTheOther()
    {
        TfmKidEdit d;
        QString name;
        QString code;
        whileShown(d, [&] {
            // Picking in either list selects the matching entry in the other; the names list shows
            // entries as "code – name".
            QVERIFY(pick(d.lcbKod(), "43.99", "43.99"));
            name = d.lcbNaimenovanie()->currentText();
            QVERIFY(pick(d.lcbNaimenovanie(),
                         QStringLiteral("ПРОГРАМИРАНЕ"),
                         QStringLiteral("62.01 – Компютърно програмиране")));
            code = d.lcbKod()->currentText();
            // Cancelled, so the following AddItem stores nothing and its result is not checked.
            clickCancel(d);
        });
        d.AddItem(1);
        QCOMPARE(name,
                 QStringLiteral(
                     "43.99 – Други специализирани строителни дейности, некласифицирани другаде"));
        QCOMPARE(code, QStringLiteral("62.01"));
    }

    void searchIgnoresCyrillicCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower") << "компютърно";
        QTest::newRow("upper") << "КОМПЮТЪРНО";
        // Mixed case taken from the middle of a name, so matching ignores Cyrillic case and need
        // not start at the beginning of the name.
        QTest::newRow("mixed, inside the name") << "ПрОгРаМиРаН";
    }
    void searchIgnoresCyrillicCase()
    {
        QFETCH(QString, typed);
        TfmKidEdit d;
        QStringList offers;
        whileShown(d, [&] {
            offers = offered(d.lcbNaimenovanie(), typed);
            clickCancel(d);
        });
        d.AddItem(1);
        QVERIFY2(offers.contains(QStringLiteral("62.01 – Компютърно програмиране")),
                 qPrintable(offers.join('|')));
        // Every offer must contain the typed text, so nothing unrelated is offered.
        for (const QString &o : offers)
            QVERIFY(o.contains(typed, Qt::CaseInsensitive));
    }

    // A typed text that names no entry is not dropped in silence: it stays, refused, and
    // "OK" says so and saves nothing.
    void typedTextThatNamesNothingIsRefused()
    {
        TfmKidEdit d;
        QString shown;
        bool refused = false;
        whileShown(d, [&] {
            typeInto(d.lcbKod()->lineEdit(), QStringLiteral("99.99"));
            // Hides the completer popup before OK, leaving 99.99 as typed text with no entry
            // chosen.
            d.lcbKod()->completer()->popup()->hide();
            clickOK(d);
            shown = d.lcbKod()->currentText();
            // The refused text stays in the edit rather than being cleared, and isRefused reports
            // it.
            refused = d.lcbKod()->isRefused();
        });
        QCOMPARE(d.AddItem(1), -1);
        QCOMPARE(shown, QStringLiteral("99.99"));
        QVERIFY(refused);
        QCOMPARE(fx().dialogs.texts(),
                 QStringList{"В списъка няма елемент \"99.99\". Изберете елемент от падащия "
                             "списък."});
        QVERIFY(fx().rows("II_KID").isEmpty());
    }

    // A group and a class of the same name: the names list offers each with its code, and
    // the one picked is the one stored.
    void sameNamedActivitiesAreToldApartByTheirCodes()
    {
        // Group 01.5 and its one class 01.50 share their name.
        const QString name = QStringLiteral("Комбинирано растениевъдно-животновъдно стопанство");
        const QString group = QStringLiteral("01.5");
        const QString klass = QStringLiteral("01.50");
        TfmKidEdit d;
        QStringList offers;
        QString code;
        whileShown(d, [&] {
            offers = offered(d.lcbNaimenovanie(), name);
            // Chosen by the full "01.50 – name" text, because the name alone matches both the
            // group and the class.
            QVERIFY(pick(d.lcbNaimenovanie(), name, klass + QStringLiteral(" – ") + name));
            code = d.lcbKod()->currentText();
            clickOK(d);
        });
        QCOMPARE(d.AddItem(1), 1);
        QVERIFY2(offers.contains(group + QStringLiteral(" – ") + name),
                 qPrintable(offers.join('|')));
        QVERIFY2(offers.contains(klass + QStringLiteral(" – ") + name),
                 qPrintable(offers.join('|')));
        QCOMPARE(code, klass);
        QCOMPARE(fx().rows("II_KID").value(0).value("KID_KOD").toString(), klass);
        // KID_TEXT keeps only the name, without the code prefix shown in the list.
        QCOMPARE(fx().rows("II_KID").value(0).value("KID_TEKST").toString(), name);
    }

    void activityOncePerDeclaration()
    {
        TfmKidEdit d;
        // Key 1, since II_KID starts empty.
        const int first = addActivity(d, 1, "62.01");
        QCOMPARE(first, 1);

        // Again in the same declaration: refused.
        QCOMPARE(addActivity(d, 1, "62.01"), -1);
        QCOMPARE(fx().dialogs.texts(), QStringList{kDuplicate});
        // Cleared so the later texts() check sees only the message from the edit below.
        fx().dialogs.clear();

        // The same activity in another declaration passes.
        QCOMPARE(addActivity(d, 2, "62.01"), 2);

        // An edited row does not find itself.
        whileShown(d, [&] { clickOK(d); });
        QVERIFY(d.EditItem(first));

        // Nor may an edit turn a row into another row's activity.
        QCOMPARE(addActivity(d, 1, "62.02"), 3);
        whileShown(d, [&] {
            QVERIFY(pick(d.lcbKod(), "62.01", "62.01"));
            clickOK(d);
        });
        // The refused edit returns false, and the three rows stay as they were: 1 and 3 in
        // declaration 1, 2 in declaration 2.
        QVERIFY(!d.EditItem(3));
        QCOMPARE(fx().dialogs.texts(), QStringList{kDuplicate});
        QCOMPARE(fx().rows("II_KID").size(), 3);
    }

    void constructionReminder_data()
    {
        QTest::addColumn<QString>("kod");
        QTest::addColumn<int>("declaration");
        QTest::addColumn<bool>("reminded");
        // 41.20 and 43.99 count as construction and 62.01 does not. 43.99 is tried both on
        // declaration 1 and on declaration 3, which init created with the appendix flag.
        QTest::newRow("construction, appendix 1 not marked") << "41.20" << 1 << true;
        QTest::newRow("construction, appendix 1 marked") << "43.99" << 3 << false;
        QTest::newRow("last construction class") << "43.99" << 1 << true;
        QTest::newRow("not construction") << "62.01" << 1 << false;
    }
    void constructionReminder()
    {
        QFETCH(QString, kod);
        QFETCH(int, declaration);
        QFETCH(bool, reminded);
        TfmKidEdit d;
        // The reminder does not refuse the row: it is saved with key 1 in every case.
        QCOMPARE(addActivity(d, declaration, kod), 1);
        QCOMPARE(fx().dialogs.texts(), reminded ? QStringList{kReminder} : QStringList{});
        if (reminded)
            QCOMPARE(fx().dialogs.shown.at(0).icon, Dialogs::Icon::Information);
        const auto rows = fx().rows("II_KID");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("KID_KOD").toString(), kod);
    }

    void appendixSourceCanBeTheEditor()
    {
        QList<int> asked;
        // Replaces the default "appendix 1 filled" check. It receives the declaration code and
        // answers true, so no reminder follows.
        TfmKidEdit::setAppendix1Filled([&](int code) {
            asked << code;
            return true;
        });
        TfmKidEdit d;
        QCOMPARE(addActivity(d, 1, "41.20"), 1);
        // Asked exactly once, for declaration 1, when the construction code 41.20 is saved.
        QCOMPARE(asked, QList<int>{1});
        QVERIFY(fx().dialogs.shown.isEmpty());
    }

    // Subdivisions.

    void subdivisionActivityMustBeAClass()
    {
        TfmPodrazdelenia d;
        QStringList shown;
        whileShown(d, [&] {
            typeInto(d, "edtNaimenovanie", QStringLiteral("Офис"));
            typeInto(d, "edtBroiNaetiLica", QStringLiteral("0"));
            QVERIFY(pick(d.lcbOblast(), QStringLiteral("СОФИЯ-Г"), QStringLiteral("София-град")));
            typeInto(d, "edtAdres", QStringLiteral("ул. Граф Игнатиев 1"));
            // 62.0 is a group code, so OK is refused with the subdivision's own wording of the
            // class message.
            QVERIFY(pick(d.lcbKidKod(), "62.0", "62.0"));
            typeInto(d, "edtRakovoditel", QStringLiteral("А. Белев"));
            clickOK(d);
            shown = {d.lcbKidKod()->currentText(),
                     d.lcbKidNaimenovanie()->currentText(),
                     d.lcbOblast()->currentText()};
        });
        QCOMPARE(d.AddItem(1), -1);
        QCOMPARE(fx().dialogs.texts(), QStringList{kSubdivisionNotAClass});
        // Both activity lists reset to kNone while the region already picked stays.
        QCOMPARE(shown, (QStringList{kNone, kNone, QStringLiteral("София-град")}));
        QVERIFY(fx().rows("II_PODRAZDELENIEA").isEmpty());
    }

    void regionsByNameReadForEachCall()
    {
        TfmPodrazdelenia d;
        QStringList regions;
        whileShown(d, [&] {
            for (int i = 0; i < d.lcbOblast()->count(); ++i)
                regions << d.lcbOblast()->itemText(i);
            clickCancel(d);
        });
        d.AddItem(1);
        // 28 named regions after an empty first entry, in name order with "София-град" before
        // "София-област".
        QCOMPARE(regions.size(), 29);
        QCOMPARE(regions.first(), QString());
        QCOMPARE(regions.at(1), QStringLiteral("Благоевград"));
        QCOMPARE(regions.last(), QStringLiteral("Ямбол"));
        QVERIFY(regions.indexOf(QStringLiteral("София-град")) <
                regions.indexOf(QStringLiteral("София-област")));
        // Closed between calls.
        QCOMPARE(d.lcbOblast()->count(), 1);
    }

    // Rest breaks.

    void percentage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");
        // Either a comma or a point is accepted as the decimal separator; stored is -1 in refused
        // rows, where it is never read.
        QTest::newRow("comma") << "12,5" << 12.5 << QString();
        QTest::newRow("point") << "12.5" << 12.5 << QString();
        QTest::newRow("upper bound") << "50" << 50.0 << QString();
        QTest::newRow("lower bound") << "0" << 0.0 << QString();
        QTest::newRow("above") << "50,5" << -1.0 << kPercentRange;
        QTest::newRow("negative") << "-1" << -1.0 << kPercentRange;
        // Letters, or a second separator as in "1,2.5", give the number-format message rather than
        // the range one.
        QTest::newRow("not a number")
            << "12a5" << -1.0
            << "Полето \"% от работното време\" трябва да съдържа число, например 12,5!";
        QTest::newRow("two separators")
            << "1,2.5" << -1.0
            << "Полето \"% от работното време\" трябва да съдържа число, например 12,5!";
    }
    void percentage()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, message);
        TfmPochivkiEdit d;
        QWidget *focusAfter = nullptr;
        whileShown(d, [&] {
            typeInto(d, "edtProcent", typed);
            typeInto(d, "edtBroiRaboteshti", "3");
            QTest::keyClick(&d, Qt::Key_Tab); // the focus leaves the percentage
            clickOK(d);
            focusAfter = d.focusWidget();
        });
        const int key = d.AddItem(1);
        const auto rows = fx().rows("IV_POCHIVKI");
        if (message.isEmpty()) {
            QCOMPARE(key, 1);
            QCOMPARE(rows.at(0).value("PROCENT").toDouble(), stored);
            QVERIFY(fx().dialogs.shown.isEmpty());
        } else {
            QCOMPARE(key, -1);
            QVERIFY(rows.isEmpty());
            QCOMPARE(fx().dialogs.texts(), QStringList{message});
            // After a refused percentage the focus goes back to the percentage edit.
            QCOMPARE(focusAfter, edit(d, "edtProcent"));
        }
    }

    void storedPercentageShownWithComma()
    {
        TfmPochivkiEdit d;
        // Inserted straight into the table without the dialog; insertRow returns the key that
        // EditItem opens.
        const int key = storage::insertRow(
            fx().db(),
            "IV_POCHIVKI",
            {{"DEKLARACIA_CODE", 1}, {"PROCENT", 20.25}, {"BROI_RABOTESHTI", 4}});
        QString shown;
        whileShown(d, [&] {
            shown = edit(d, "edtProcent")->text();
            clickOK(d);
        });
        QVERIFY(d.EditItem(key));
        // The stored 20.25 is shown with a comma, and confirming without a change keeps 20.25.
        QCOMPARE(shown, QStringLiteral("20,25"));
        QCOMPARE(fx().rows("IV_POCHIVKI").at(0).value("PROCENT").toDouble(), 20.25);
    }

    // Counts in every dialog.

    void countsTakeDigitsWithinBounds_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Dialog numbers 0 to 3 select the dialog in the switch of countsTakeDigitsWithinBounds; 2
        // and 3 share the edit name edtBroi.
        const QList<QPair<int, QString>> edits = {
            {0, "edtBroiNaetiLica"}, {1, "edtBroiRaboteshti"}, {2, "edtBroi"}, {3, "edtBroi"}};
        for (const auto &[dialog, name] : edits) {
            // Every character but a digit is dropped as it is typed: "-1a2.3,4 5+" keeps 12345.
            QTest::addRow("%s %d, signs and letters", qPrintable(name), dialog)
                << dialog << name << "-1a2.3,4 5+"
                << "12345";
            QTest::addRow("%s %d, largest", qPrintable(name), dialog)
                << dialog << name << "2147483647"
                << "2147483647";
            // 2147483647 is the largest int; the last 8 of 2147483648 would overflow it and is
            // dropped, leaving 214748364.
            QTest::addRow("%s %d, one more", qPrintable(name), dialog)
                << dialog << name << "2147483648"
                << "214748364";
            QTest::addRow("%s %d, Cyrillic", qPrintable(name), dialog) << dialog << name << "7бр"
                                                                       << "7";
        }
    }
    void countsTakeDigitsWithinBounds()
    {
        QFETCH(int, dialog);
        QFETCH(QString, editName);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        std::unique_ptr<DetailRowDialog> d;
        switch (dialog) {
        case 0:
            d = std::make_unique<TfmPodrazdelenia>();
            break;
        case 1:
            d = std::make_unique<TfmPochivkiEdit>();
            break;
        case 2:
            d = std::make_unique<TfmCAS4Edit>();
            break;
        default:
            d = std::make_unique<TfmCAS11Edit>();
            break;
        }
        QString shown;
        QVariant value;
        whileShown(*d, [&] {
            QLineEdit *e = edit(*d, qPrintable(editName));
            typeInto(e, typed);
            shown = e->text();
            // The bound field is read from the dialog's query: BROI when that field exists,
            // otherwise the count column of the subdivision or rest-break table.
            value = d->qryDataEdit().value(d->qryDataEdit().fieldNames().contains("BROI") ? "BROI"
                                           : dialog == 0 ? "BROI_NAETI_LICA"
                                                         : "BROI_RABOTESHTI");
            clickCancel(*d);
        });
        d->AddItem(1);
        QCOMPARE(shown, kept);
        // The field holds the number the edit shows, so the edit and the query agree after each
        // keystroke.
        QCOMPARE(value.toLongLong(), kept.toLongLong());
    }

    // Chemical agents.

    void registerAgentIsCopiedAndLocked_data()
    {
        QTest::addColumn<bool>("item4");
        QTest::newRow("item 4") << true;
        QTest::newRow("item 11") << false;
    }
    void registerAgentIsCopiedAndLocked()
    {
        QFETCH(bool, item4);
        std::unique_ptr<CasEditDialog> d;
        if (item4)
            d = std::make_unique<TfmCAS4Edit>();
        else
            d = std::make_unique<TfmCAS11Edit>();
        QStringList chosen, cleared;
        bool lockedWhenChosen = false, openWhenCleared = false, openAtStart = false;
        whileShown(*d, [&] {
            openAtStart = !edit(*d, "edtCasNomer")->isReadOnly();
            // Choosing benzene from the agent list fills the CAS number edit, the name edit and
            // the number list, and makes both edits read-only.
            QVERIFY(pick(d->lcbHimAgent(), "BENZEN", "benzene"));
            chosen = {edit(*d, "edtCasNomer")->text(),
                      edit(*d, "edtCasHimAgent")->text(),
                      d->lcbCasNomer()->currentText()};
            lockedWhenChosen =
                edit(*d, "edtCasNomer")->isReadOnly() && edit(*d, "edtCasHimAgent")->isReadOnly();
            // Choosing the kNone entry in the number list empties both edits and makes them
            // editable again.
            QVERIFY(pick(d->lcbCasNomer(), QStringLiteral("не е указан"), kNone));
            cleared = {edit(*d, "edtCasNomer")->text(), edit(*d, "edtCasHimAgent")->text()};
            openWhenCleared =
                !edit(*d, "edtCasNomer")->isReadOnly() && !edit(*d, "edtCasHimAgent")->isReadOnly();
            clickCancel(*d);
        });
        d->AddItem(1);
        QVERIFY(openAtStart);
        QCOMPARE(chosen, (QStringList{"71-43-2", "benzene", "71-43-2"}));
        QVERIFY(lockedWhenChosen);
        QCOMPARE(cleared, (QStringList{QString(), QString()}));
        QVERIFY(openWhenCleared);
    }

    void typedAgentHasNoRegisterReference_data()
    {
        QTest::addColumn<QString>("number");
        // A typed agent with any CAS number, or none, is stored without a register reference.
        QTest::newRow("with a number") << "10605-21-7";
        QTest::newRow("without a number") << "";
        QTest::newRow("a long number") << "1234567-89-5";
    }
    void typedAgentHasNoRegisterReference()
    {
        QFETCH(QString, number);
        TfmCAS11Edit d;
        whileShown(d, [&] {
            if (!number.isEmpty())
                typeInto(d, "edtCasNomer", number);
            typeInto(d, "edtCasHimAgent", QStringLiteral("Карбендазим"));
            typeInto(d, "edtBroi", "2");
            clickOK(d);
        });
        // Saved in declaration 2 with key 1, in the item 11 table only.
        QCOMPARE(d.AddItem(2), 1);
        const auto rows = fx().rows("P2_11_CAS");
        QCOMPARE(rows.size(), 1);
        // CAS_CODE stays NULL because nothing was chosen from the register. An empty number is
        // stored as NULL, and a typed one as written.
        QVERIFY(rows.at(0).value("CAS_CODE").isNull());
        QCOMPARE(rows.at(0).value("CAS_NOMER").toString(), number);
        QCOMPARE(rows.at(0).value("CAS_NOMER").isNull(), number.isEmpty());
        QCOMPARE(rows.at(0).value("CAS_HIM_AGENT").toString(), QStringLiteral("Карбендазим"));
        QCOMPARE(rows.at(0).value("BROI").toInt(), 2);
        QVERIFY(fx().rows("P2_4_CAS").isEmpty());
    }

    void storedRegisterAgentOpensLocked()
    {
        TfmCAS4Edit d;
        // A row that carries a CAS_CODE, inserted directly.
        const int key = storage::insertRow(fx().db(),
                                           "P2_4_CAS",
                                           {{"DEKLARACIA_CODE", 1},
                                            {"CAS_CODE", 922},
                                            {"CAS_NOMER", "71-43-2"},
                                            {"CAS_HIM_AGENT", "benzene"},
                                            {"BROI", 1}});
        bool locked = false;
        QString listed;
        whileShown(d, [&] {
            locked = edit(d, "edtCasHimAgent")->isReadOnly();
            listed = d.lcbHimAgent()->currentText();
            clickCancel(d);
        });
        // Cancelled, so EditItem returns false; the checks are on what the dialog showed when it
        // opened.
        QVERIFY(!d.EditItem(key));
        QVERIFY(locked);
        QCOMPARE(listed, QStringLiteral("benzene"));
    }

    // Info buttons.

    void infoButtons_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("code");
        // code is the value the info hook must receive for each dialog; activities and
        // subdivisions share 38.
        QTest::newRow("managers") << 0 << 4;
        QTest::newRow("activities") << 1 << 38;
        QTest::newRow("subdivisions") << 2 << 38;
    }
    void infoButtons()
    {
        QFETCH(int, dialog);
        QFETCH(int, code);
        std::unique_ptr<DetailRowDialog> d;
        if (dialog == 0)
            d = std::make_unique<TfmUpravlavashtEdit>();
        else if (dialog == 1)
            d = std::make_unique<TfmKidEdit>();
        else
            d = std::make_unique<TfmPodrazdelenia>();
        QList<int> opened;
        // The hook takes the place of the help window and records each code it is called with.
        DetailRowDialog::setInfoHook([&](int c) { opened << c; });
        auto *button = d->findChild<QToolButton *>("btnInfo");
        QVERIFY(button);
        // The button takes no focus, which is why clicking it leaves the focus where it was, as
        // checked below.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QWidget *focusBefore = nullptr, *focusAfter = nullptr;
        whileShown(*d, [&] {
            focusBefore = d->focusWidget();
            QTest::mouseClick(button, Qt::LeftButton);
            focusAfter = d->focusWidget();
            clickCancel(*d);
        });
        d->AddItem(1);
        QCOMPARE(opened, QList<int>{code});
        QCOMPARE(focusAfter, focusBefore);
    }

    void infoButtonOpensHelpWindowByDefault()
    {
        // Not set as a hook, so the dialog falls back to its help window.
        registers::TfmInfoButonText info;
        TfmKidEdit d;
        QString text;
        whileShown(d, [&] {
            // A zero timer fires on a later event-loop pass, after the click has opened the help
            // window. It reads the window's text and rejects the window, so the test does not wait
            // on it.
            QTimer::singleShot(0, &info, [&] {
                text = info.edtText()->toPlainText();
                info.reject();
            });
            QTest::mouseClick(d.findChild<QToolButton *>("btnInfo"), Qt::LeftButton);
            clickCancel(d);
        });
        d.AddItem(1);
        QVERIFY2(text.startsWith(QStringLiteral("Икономическата дейност се избира")),
                 qPrintable(text));
    }
};

QTEST_MAIN(TestRowDialogChecks)
#include "tst_rowdialog_checks.moc"
