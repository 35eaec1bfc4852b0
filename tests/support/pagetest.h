#pragma once

#include "bindings.h"
#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "fmdeklaraciaedit.h"
#include "fmkidedit.h"
#include "fmpodrazdelenia.h"
#include "fmupravlavashtedit.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "tdmvalidacii.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace kesp::test {

// What the tests of the declaration editor's pages share: a delivered file, the editor on
// it, and a person's hands on its pages: opening it on a page, clicking boxes and answers,
// typing into fields, and reading what the editor holds and what the file stores.
class PageTest : public QObject
{
protected:
    TestFiles m_files;
    int m_fileNo = 0;
    RecordingDialogs m_dialogs;
    std::unique_ptr<storage::TdmMain> m_dm;
    std::unique_ptr<rules::TdmValidacii> m_engine;
    std::unique_ptr<declaration::TfmDeklaraciaEdit> m_form;

    declaration::TfmDeklaraciaEdit &form() { return *m_form; }
    QSqlDatabase db() const { return m_dm->database(); }

    // Fusion honours palettes, which the marking relies on.
    static void useFusion()
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    // A fresh copy of the delivered file, its questions answered by the recorder.
    void openFile()
    {
        m_dialogs = RecordingDialogs();
        setDialogs(&m_dialogs);
        m_dm = std::make_unique<storage::TdmMain>(
            m_files.delivered(QStringLiteral("KESP%1.ddb").arg(++m_fileNo)));
    }
    // The rules engine with its rules read from the file.
    void openRules()
    {
        m_engine = std::make_unique<rules::TdmValidacii>(db());
        m_engine->UpdatePravila();
        m_engine->UpdatePoletaPravila();
    }
    void openEditor() { m_form = std::make_unique<declaration::TfmDeklaraciaEdit>(); }
    // The file, the rules engine when asked for, and the editor: what each test starts with.
    void openAll(bool withRules = false)
    {
        openFile();
        if (withRules)
            openRules();
        openEditor();
    }
    void closeAll()
    {
        m_form.reset();
        m_engine.reset();
        m_dm.reset();
        setDialogs(nullptr);
    }

    // --- Stored declarations ----------------------------------------------------------------

    // A declaration of 2010 with the values given, each in the row that holds its column.
    void insertDeclaration(int code, const QVariantMap &values = {})
    {
        QVariantMap first{{QStringLiteral("DEKLARACIA_CODE"), code},
                          {QStringLiteral("DOCUMENT_TYPE"), 1},
                          {QStringLiteral("GODINA"), 2010}};
        QVariantMap second{{QStringLiteral("DEKLARACIA_CODE"), code}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            (storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), it.key()) ? first
                                                                                    : second)
                .insert(it.key(), it.value());
        storage::insertRow(db(), QStringLiteral("DEKLARACIA"), first);
        storage::insertRow(db(), QStringLiteral("DEKLARACIA2"), second);
    }
    // A column of a declaration as the file stores it, in the type its column has.
    QVariant stored(const QString &column, int code)
    {
        const QString table = storage::ColumnCatalogue::find(QStringLiteral("DEKLARACIA"), column)
                                  ? QStringLiteral("DEKLARACIA")
                                  : QStringLiteral("DEKLARACIA2");
        return storage::fromStored(
            table,
            column,
            storage::scalar(
                db(),
                QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ?").arg(column, table),
                {code}));
    }

    // A column as the file holds it, unconverted.
    QVariant stored(const QString &table, const QString &column, int code)
    {
        return storage::scalar(
            db(),
            QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ?").arg(column, table),
            {code});
    }
    // How many rows of a table belong to a declaration.
    int count(const QString &table, int code)
    {
        return storage::scalar(
                   db(),
                   QStringLiteral("select count(*) from %1 where DEKLARACIA_CODE = ?").arg(table),
                   {code})
            .toInt();
    }

    // --- What the editor holds and shows ----------------------------------------------------

    template<typename T = QWidget> T *w(const QString &name)
    {
        T *found = m_form->findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    bool enabled(const QString &name)
    {
        QWidget *c = w(name);
        return c && c->isEnabled();
    }
    storage::RowSource *rowsOf(const QString &column) { return form().rowsOfColumn(column); }
    // A column's value in the row the editor holds it in.
    QVariant value(const QString &column) { return rowsOf(column)->value(column); }
    bool ticked(const QString &column)
    {
        const QVariant v = value(column);
        return !v.isNull() && v.toBool();
    }

    // --- Showing ------------------------------------------------------------------------------

    // The script runs once the window is up and active; a window it left open is closed
    // after it (a dialog rejected, the editor hidden).
    void whenShown(QWidget *window, std::function<void()> script)
    {
        whenVisible(window, [this, window, script] {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            script();
            if (window->isVisible()) {
                if (auto *d = qobject_cast<QDialog *>(window); d && window != m_form.get())
                    d->reject();
                else
                    window->hide();
            }
        });
    }
    void whenShown(std::function<void()> script) { whenShown(m_form.get(), std::move(script)); }
    // The script runs on the page once the editor is up; an editor it left open is closed
    // with OK.
    void whenShownOn(int page, std::function<void()> script)
    {
        whenVisible(m_form.get(), [this, page, script] {
            m_form->pcRazdeli()->setCurrentIndex(page);
            QApplication::processEvents();
            script();
            if (m_form->isVisible())
                QTest::mouseClick(m_form->btnOK(), Qt::LeftButton);
        });
    }
    void showPage(int page)
    {
        form().pcRazdeli()->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // For a person to look at: KESP_SHOTS=folder keeps a picture of the editor.
    void shoot(const QString &file)
    {
        const QString dir = qEnvironmentVariable("KESP_SHOTS");
        if (dir.isEmpty() || !QDir(dir).exists())
            return;
        m_form->grab().save(dir + QLatin1Char('/') + file);
    }

    // --- A person's hands ---------------------------------------------------------------------

    // Scrolls the current page to the control and gives it the focus.
    void focusOn(QWidget *widget)
    {
        if (QScrollArea *area = form().pageArea(form().pcRazdeli()->currentIndex()))
            area->ensureWidgetVisible(widget);
        widget->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), widget);
    }
    // Clicks a box or a radio button where a person would; the focus stays on it.
    void press(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        focusOn(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    void press(const QString &name) { press(w<QAbstractButton>(name)); }
    // Clicks, then leaves the control with Tab.
    void click(QAbstractButton *button)
    {
        press(button);
        if (!QTest::currentTestFailed())
            QTest::keyClick(button, Qt::Key_Tab);
    }
    void click(const QString &name) { click(w<QAbstractButton>(name)); }
    // The button of an answer, by the value it stands for or by its caption.
    QAbstractButton *choice(const QString &group, int value)
    {
        auto *binding = form().binding<declaration::RadioBinding>(group);
        return binding ? binding->button(value) : nullptr;
    }
    QAbstractButton *choice(const QString &group, const QString &caption)
    {
        QWidget *g = w(group);
        if (g)
            for (QRadioButton *r : g->findChildren<QRadioButton *>())
                if (r->text() == caption)
                    return r;
        qWarning("%s: no answer %s", qPrintable(group), qPrintable(caption));
        return nullptr;
    }
    // Picks an answer; it is stored when the group is left, as answer() does.
    void choose(const QString &group, const QString &caption) { press(choice(group, caption)); }
    void answer(const QString &group, const QString &caption) { click(choice(group, caption)); }
    void answer(const QString &group, int value) { click(choice(group, value)); }
    // Key presses carrying any character, Cyrillic too; the field is not left.
    static void type(QWidget *widget, const QString &text)
    {
        for (const QChar ch : text) {
            const Qt::Key key =
                ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
        }
    }
    // Types into a field key by key and leaves it with Tab, as a person fills it in; what
    // the field held is typed over.
    void fill(QWidget *field, const QString &text)
    {
        QVERIFY(field);
        QVERIFY2(field->isEnabled(), qPrintable(field->objectName()));
        focusOn(field);
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
            memo->selectAll();
        type(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    void fill(const QString &name, const QString &text) { fill(w(name), text); }
    // Empties an edit with the keyboard and leaves it.
    void erase(QLineEdit *edit)
    {
        QVERIFY(edit);
        focusOn(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    void erase(const QString &name) { erase(w<QLineEdit>(name)); }

private:
    void whenVisible(QWidget *window, std::function<void()> run)
    {
        QTimer::singleShot(0, this, [this, window, run] { poll(window, run, 0); });
    }
    void poll(QWidget *window, const std::function<void()> &run, int attempt)
    {
        if (window->isVisible()) {
            run();
            return;
        }
        if (attempt < 400)
            QTimer::singleShot(
                5, this, [this, window, run, attempt] { poll(window, run, attempt + 1); });
    }
};

// Page tests that work the lists of sections I and II through the row dialogs those lists
// open; the dialogs live as long as the editor.
class RowDialogPageTest : public PageTest
{
protected:
    std::unique_ptr<declaration::TfmUpravlavashtEdit> m_managers;
    std::unique_ptr<declaration::TfmKidEdit> m_activities;
    std::unique_ptr<declaration::TfmPodrazdelenia> m_subdivisions;

    // The file, the rules engine, the three dialogs and the editor.
    void openWithDialogs()
    {
        openFile();
        openRules();
        m_managers = std::make_unique<declaration::TfmUpravlavashtEdit>();
        m_activities = std::make_unique<declaration::TfmKidEdit>();
        m_subdivisions = std::make_unique<declaration::TfmPodrazdelenia>();
        openEditor();
    }
    void closeWithDialogs()
    {
        m_form.reset();
        m_subdivisions.reset();
        m_activities.reset();
        m_managers.reset();
        closeAll();
    }
};

} // namespace kesp::test
