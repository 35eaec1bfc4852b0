/*
 * Tests the window that shows the help text of an info button by its code: it checks the window's
 * fixed layout, that the texts read as Cyrillic, keep their underlining and hanging list indents,
 * and how it handles codes with no row. Every test gets a new data module over the delivered files
 * and a new form, made in `init` and dropped in `cleanup`. Message boxes go to a recorder rather
 * than the screen. The two tests that show the window modally queue their key or mouse action on a
 * zero timer before opening it.
 */
#include "database.h"
#include "dialogs.h"
#include "fminfobutontext.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

using namespace kesp;
using namespace kesp::registers;

class TestInfoButonText : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Installed by `init` as the dialog sink, so a message the form raises lands in `shown` and
    // does not block the test.
    RecordingDialogs m_dialogs;
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<TfmInfoButonText> m_form;

    // Plain text only; the tests of underlining and indents read the edit's document instead.
    QString shownText() const { return m_form->edtText()->toPlainText(); }

private slots:
    void init()
    {
        setDialogs(&m_dialogs);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered());
        m_form = std::make_unique<TfmInfoButonText>();
    }
    void cleanup()
    {
        // The form goes before the data module it was made over, the reverse of `init`, and the
        // dialog sink is unhooked last.
        m_form.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    void windowLayout()
    {
        // The global accessor must hand back the very instance `init` just made.
        QCOMPARE(fmInfoButonText(), m_form.get());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Информация"));
        auto *title = m_form->findChild<QLabel *>(QStringLiteral("lblTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(),
                 QStringLiteral("Помощна информация за попълване на данните в секцията"));
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        QVERIFY(m_form->edtText()->isReadOnly());
        QCOMPARE(m_form->edtText()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(m_form->btnOK()->text(), QStringLiteral("OK"));
    }

    void showsTextOfCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("contains");
        QTest::newRow("carried by the program, 7")
            << 7 << "В тази точка се записва основната дейност на предприятието."
            << "Приложение 5 задължително се попълва от минни предприятия.";
        QTest::newRow("section I, 1") << 1 << "В Раздел I се вписват данните за работодателя"
                                      << "Упътване за попълване на Раздел I в системата:";
        QTest::newRow("manager dialog, 4")
            << 4 << "Попълват се данните на едно управляващо или представляващо лице."
            << "„Управляващ и представляващ“";
        QTest::newRow("activity dialogs, 38")
            << 38 << "Икономическата дейност се избира от Класификатора"
            << "с 4-цифрен код, например 41.20";
        QTest::newRow("item 10, outside the code page") << 10 << "Вписва се броят на наетите лица"
                                                        << "в полетата ѝ се оставя 0";
    }
    void showsTextOfCode()
    {
        QFETCH(int, code);
        QFETCH(QString, starts);
        QFETCH(QString, contains);
        m_form->load(code);
        QVERIFY2(shownText().startsWith(starts), qPrintable(shownText().left(200)));
        QVERIFY(shownText().contains(contains));
    }

    // Every place of the editor, the row dialogs and the notification editor that has an
    // info button: codes 1 to 44, 55 and 56.
    void everyCodeOfTheseButtonsHasText_data()
    {
        QTest::addColumn<int>("code");
        for (int code = 1; code <= 44; ++code)
            QTest::addRow("%d", code) << code;
        QTest::addRow("55") << 55;
        QTest::addRow("56") << 56;
    }
    void everyCodeOfTheseButtonsHasText()
    {
        QFETCH(int, code);
        m_form->load(code);
        const QString text = shownText();
        QVERIFY(text.size() > 80);
        // Decoded from code page 1251, not shown as escapes or replacement marks.
        QVERIFY(!text.contains(QLatin1String("\\'")));
        QVERIFY(!text.contains(QChar(0xFFFD)));
        // Real words: four lower-case Cyrillic letters, a blank and two more, as "тази то" in "В
        // тази точка".
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("[а-я]{4} [а-я]{2}"))));
    }

    void underlinedGuidanceLine()
    {
        m_form->load(1);
        const QTextDocument *doc = m_form->edtText()->document();
        bool found = false;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (!b.text().startsWith(QStringLiteral("Упътване за попълване")))
                continue;
            found = true;
            // The underline may sit on the block's opening character format or on its first
            // fragment, so either one passes.
            QVERIFY(QTextCursor(b).charFormat().fontUnderline() ||
                    b.begin().fragment().charFormat().fontUnderline());
        }
        QVERIFY(found);
    }

    void listItemsStartUnderEachOther()
    {
        m_form->load(43);
        QTextDocument *doc = m_form->edtText()->document();
        // A fixed width makes the line layout the same on every run.
        doc->setTextWidth(400);
        int items = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            const int tab = b.text().indexOf(QLatin1Char('\t'));
            // A list item is a block with a hanging first line, meaning a negative text indent,
            // and a tab after its marker; all other blocks are skipped.
            if (f.textIndent() >= 0 || tab < 0)
                continue;
            ++items;
            // Asking for the bounding rectangle lays the block out, so `layout()` has lines to
            // measure.
            doc->documentLayout()->blockBoundingRect(b);
            // The item's text begins where its further lines begin: at the indent.
            QCOMPARE(b.layout()->lineAt(0).cursorToX(tab + 1), f.leftMargin());
        }
        QVERIFY(items > 5);
    }

    void missingRowOrEmptyTextShowsEmptyBox_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("no row") << 999;
        QTest::newRow("row without text") << 998;
    }
    void missingRowOrEmptyTextShowsEmptyBox()
    {
        QFETCH(int, code);
        // Gives code 998 a row, while 999 stays without one.
        storage::exec(m_dm->database(),
                      QStringLiteral("insert into INFO_BUTONI (INFO_BUTON_CODE, INFO_TEXT) "
                                     "values (998, 'Без текст')"));
        // Filling the box first shows that `OpenInfoButon` empties it, rather than the box never
        // having been filled.
        m_form->load(7);
        QVERIFY(!shownText().isEmpty());
        // The checks come after `OpenInfoButon` returns, so the Escape is queued beforehand and
        // fires while the window is shown.
        QTimer::singleShot(0, m_form.get(), [this] {
            QVERIFY(m_form->isVisible());
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
        });
        m_form->OpenInfoButon(code);
        QVERIFY(shownText().isEmpty());
        // A missing or empty text raises no message.
        QVERIFY(m_dialogs.shown.isEmpty());
    }

    void secondCodeReplacesFirst()
    {
        m_form->load(43);
        const QString first = shownText();
        m_form->load(44);
        QVERIFY(shownText().startsWith(
            QStringLiteral("Приложение № 5 се попълва от минни предприятия.")));
        // The first text is replaced, not added to: its first 40 characters are gone.
        QVERIFY(!shownText().contains(first.left(40)));
    }

    void okIsFocusedAndCloses()
    {
        bool focused = false;
        QTimer::singleShot(0, m_form.get(), [&] {
            // Read from inside the shown window, before the click closes it.
            focused = m_form->focusWidget() == m_form->btnOK();
            QTest::mouseClick(m_form->btnOK(), Qt::LeftButton);
        });
        m_form->OpenInfoButon(7);
        QVERIFY(focused);
        QVERIFY(!m_form->isVisible());
    }
};

// Because the test class with `Q_OBJECT` lives in this .cpp, the moc output has to be included
// here.
QTEST_MAIN(TestInfoButonText)
#include "tst_infobutontext.moc"
