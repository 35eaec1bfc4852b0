// The declaration editor's handling of its field controls: entering and leaving a field,
// the rules listed for it, switching groups of controls on and off, and the mouse wheel.
#include "fmdeklaraciaedit.h"

#include "datasetroutines.h"
#include "editorlists.h"
#include "editortexts.h"
#include "fieldcontrols.h"
#include "rulestrip.h"
#include "tdmvalidacii.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWheelEvent>

namespace kesp::declaration {

using storage::RowSource;

namespace {

// Controls a wheel message is left to: they scroll their own content.
bool scrollsItself(const QWidget *w)
{
    // Walks up from the focused widget through its parents and stops at the first window, so a
    // control on the page never inherits the scrolling of the dialog around it; with no focused
    // widget the loop never runs and the page gets the wheel.
    for (; w; w = w->parentWidget()) {
        // An item view or text edit anywhere in the chain keeps the wheel, so a grid or memo that
        // holds the focus scrolls its own content rather than the page.
        if (qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Widgets EnableGroup walks into: plain containers, not the insides of a control.
QWidget *groupInside(QWidget *w)
{
    // A scroll area is entered through its content widget, so a page's area is walked into as a
    // plain container.
    if (auto *area = qobject_cast<QScrollArea *>(w))
        return area->widget();
    // Other scrolling widgets, buttons, combos, line edits and spin boxes are switched as a whole;
    // their own child widgets are never walked.
    if (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QAbstractButton *>(w) ||
        w->inherits("QComboBox") || w->inherits("QLineEdit") || w->inherits("QAbstractSpinBox"))
        return nullptr;
    return w;
}

} // namespace

// --- Groups -------------------------------------------------------------------------------------

void TfmDeklaraciaEdit::EnableGroup(QWidget *control, bool state, RowSource *rows)
{
    if (!control)
        return;
    // Values are cleared only when switching off while the row source is being edited; switching
    // on never touches values.
    const bool clearing = !state && storage::isEditing(rows);
    // Recursive walk over direct children; child windows are skipped, and neither enabled nor
    // cleared.
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        const QObjectList children = parent->children();
        for (QObject *o : children) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow())
                continue;
            w->setEnabled(state);
            if (clearing)
                ClearControlField(w);
            if (QWidget *inside = groupInside(w))
                walk(inside);
        }
    };
    // The children are handled first and the control itself last, so its own binding is cleared
    // after everything inside it.
    if (QWidget *inside = groupInside(control))
        walk(inside);
    control->setEnabled(state);
    if (clearing)
        ClearControlField(control);
    if (state) {
        // A list switched on offers "Редактиране..." and "Изтриване..." only with rows.
        for (DetailList *l : m_lists->all())
            if (l->group() && (l->group() == control || control->isAncestorOf(l->group())))
                l->updateButtons();
    }
}

void TfmDeklaraciaEdit::ClearControlField(QWidget *control)
{
    // A control without a binding, or whose row is not in editing, keeps its value; its rules are
    // rechecked either way.
    if (Binding *b = m_bindings->byControl(control); b && storage::isEditing(b->rows()))
        b->clearColumn();
    RecheckControlRules(control);
}

// --- Rules --------------------------------------------------------------------------------------

bool TfmDeklaraciaEdit::PrviloActive(int PraviloCode)
{
    return rules::TdmValidacii::PrviloActive(PraviloCode);
}

int TfmDeklaraciaEdit::fieldCodeOf(const QWidget *control)
{
    // The code is the widget's "fieldCode" property; a null widget or one without the property
    // gives 0, which RecheckControlRules takes as no field.
    return control ? control->property("fieldCode").toInt() : 0;
}

void TfmDeklaraciaEdit::RecheckFieldRules(int PoleCode, bool Svetvai)
{
    // Svetvai false is entering a field: the strip is emptied first and then filled with the
    // returned list; true rechecks quietly and leaves the strip as it is.
    if (!Svetvai)
        m_strip->clear();
    rules::TdmValidacii *e = engine();
    // Without an engine the strip stays empty.
    if (!e)
        return;
    const auto list = e->RecheckFieldRules(PoleCode, Svetvai);
    // A null list also leaves the strip empty.
    if (Svetvai || !list)
        return;
    m_strip->show(*list);
}

void TfmDeklaraciaEdit::RecheckControlRules(QWidget *control)
{
    const int code = fieldCodeOf(control);
    if (code != 0)
        RecheckFieldRules(code, true);
}

void TfmDeklaraciaEdit::ValidationOnEnter(QWidget *control)
{
    RecheckFieldRules(fieldCodeOf(control), false);
}

void TfmDeklaraciaEdit::refreshRuleStrip()
{
    // Re-runs the entry check for the field in focus, so the strip lists its rules as they stand
    // now.
    if (m_currentField && m_currentField->widget)
        ValidationOnEnter(m_currentField->widget);
}

void TfmDeklaraciaEdit::ValidationOnExit(QWidget *control)
{
    RecheckControlRules(control);
}

void TfmDeklaraciaEdit::followTyping(MemoBinding *binding)
{
    const auto holdsText = [](const QVariant &v) { return !v.toString().isEmpty(); };
    connect(binding->memo(), &QPlainTextEdit::textChanged, this, [this, binding, holdsText] {
        // Nothing happens before the window is shown, while the binding loads its value, or when
        // its row is not in editing.
        if (!m_shown || binding->isLoading() || !binding->rowIsEditing())
            return;
        const QVariant stored = binding->rows()->value(binding->column());
        // Only a change between empty and non-empty is committed at once: the first character
        // typed into an empty memo, or the last one deleted; other keystrokes wait for the commit
        // on leaving the field.
        if (holdsText(binding->memo()->toPlainText()) == holdsText(stored))
            return;
        runUserAction([this, binding] {
            binding->commit();
            RecheckFieldRules(binding->fieldCode(), true);
            refreshRuleStrip();
        });
    });
}

void TfmDeklaraciaEdit::registerFieldControl(QWidget *control, int fieldCode, MarkKind kind)
{
    if (!control)
        return;
    const auto [entry, isNew] = m_fields->add(control, fieldCode, kind);
    // Only a new entry is coloured, and only when its code is within 1 to rules::FieldCount and
    // the engine has it marked; registering a control again leaves its colour alone.
    if (isNew && m_engine && fieldCode > 0 && fieldCode <= rules::FieldCount &&
        m_engine->fieldMarks().isMarked(fieldCode))
        m_fields->colour(*entry, true);
}

TfmDeklaraciaEdit::FieldControl *TfmDeklaraciaEdit::fieldControlOf(const QWidget *widget)
{
    // A registered widget gives its own entry; a registered ancestor counts only when its binding
    // owns the focus of its children, otherwise the result is null; the walk stops at the first
    // window.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (FieldControl *fc = m_fields->of(w)) {
            if (w == widget)
                return fc;
            const Binding *b = m_bindings->byControl(w);
            return b && b->ownsChildFocus() ? fc : nullptr;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void TfmDeklaraciaEdit::focusChanged(QWidget *, QWidget *now)
{
    // Focus moving to a message box or another window is no field change.
    if (!m_shown || m_inFocusChange || !now || !isAncestorOf(now))
        return;
    // The focused control is always in sight: its page scrolls to it, whatever moved it.
    for (QScrollArea *area : m_areas)
        if (area && area->widget() && area->widget()->isAncestorOf(now)) {
            // Margins of 8 pixels keep a little of the surroundings in sight.
            area->ensureWidgetVisible(now, 8, 8);
            break;
        }
    FieldControl *fc = fieldControlOf(now);
    // Focus moving inside one field, or between controls outside any field (both null), runs no
    // exit or entry.
    if (fc == m_currentField)
        return;
    // Focus moved by exit or entry reactions re-enters this method and returns at the early check;
    // the recursion at the end handles it once the flag is down.
    m_inFocusChange = true;
    FieldControl *old = m_currentField;
    m_currentField = fc;
    // The old field is exited, and its value committed, before the new one is entered;
    // m_currentField already names the new field while the exit reactions run.
    runUserAction([this, old, fc] {
        if (old)
            exitField(old);
        if (fc)
            enterField(fc);
    });
    m_inFocusChange = false;
    // Leaving the field may have switched the new one off (item 8's "НЕ"), moving the focus on.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != now)
        focusChanged(now, focus);
}

void TfmDeklaraciaEdit::enterField(FieldControl *fc)
{
    if (fc->widget)
        ValidationOnEnter(fc->widget);
}

void TfmDeklaraciaEdit::exitField(FieldControl *fc)
{
    QWidget *w = fc->widget;
    if (!w)
        return;
    // The typed value is committed before the rules are checked, so the check sees it.
    if (Binding *b = m_bindings->byControl(w))
        b->commit();
    ValidationOnExit(w);
    const auto it = m_exitReactions.constFind(w->objectName());
    if (it == m_exitReactions.constEnd())
        return;
    // The reactions are copied before they run, so the loop survives a reaction that changes
    // m_exitReactions.
    const auto reactions = *it;
    for (const auto &reaction : reactions)
        reaction();
}

// --- Keys and wheel -----------------------------------------------------------------------------

bool TfmDeklaraciaEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_btnCancel && event->type() == QEvent::KeyPress) {
        const auto mods = static_cast<QKeyEvent *>(event)->modifiers();
        const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // All three modifiers have to be held; more may be held too. Any key pressed on "Отказ"
        // with them shows the edited row's values instead of being handled by the button.
        if ((mods & all) == all) {
            storage::ShowFieldValues(*m_qryDataEdit, texts::kDumpTitle);
            return true;
        }
    }
    if (event->type() == QEvent::Wheel) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter is installed on the whole application, so wheel events of other windows pass
        // on untouched.
        if (w && (w == this || isAncestorOf(w)) &&
            wheel(watched, static_cast<QWheelEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfmDeklaraciaEdit::wheel(QObject *, QWheelEvent *event)
{
    // The wheel is left to Qt before the window is shown, while another window is active, or when
    // the focus is in a control that scrolls itself.
    if (!m_shown || !isActiveWindow() || scrollsItself(QApplication::focusWidget()))
        return false;
    // The current page scrolls whatever widget is under the cursor.
    QScrollArea *area = pageArea(m_pages->currentIndex());
    if (!area)
        return false;
    // Half the wheel delta, truncated toward zero: one notch of 120 moves 60 units.
    const int delta = event->angleDelta().y();
    QScrollBar *bar = area->verticalScrollBar();
    // A positive delta moves toward the top: a delta of -240 adds 120 to the bar's value.
    bar->setValue(bar->value() - delta / 2);
    return true;
}

} // namespace kesp::declaration
