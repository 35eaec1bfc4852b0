/*
 * Keeps one owned entry per registered widget, in registration order, with a hash from widget to
 * entry for direct lookup. add records the widget's unmarked colour for the palette role its kind
 * uses. colour, and recolour and recolourAll through it, switch that role between the colour
 * markedColour gives and the saved one. When a widget is destroyed, its hash entry is removed and
 * controlDestroyed is emitted. The vector entry stays, with its QPointer null, so every loop here
 * checks or tolerates a null widget.
 */
#include "fieldcontrols.h"

#include <QApplication>
#include <QPalette>

namespace kesp::declaration {

FieldControls::FieldControls(QObject *parent)
    : QObject(parent)
{
}

FieldControls::~FieldControls() = default;

std::pair<FieldControls::Control *, bool>
FieldControls::add(QWidget *control, int fieldCode, MarkKind kind)
{
    // The property is set again even when the widget is already registered.
    control->setProperty("fieldCode", fieldCode);
    // A second registration keeps the normal colour and auto-fill captured the first time, so a
    // widget already showing a mark does not save the mark as its normal colour.
    if (Control *existing = m_byWidget.value(control)) {
        existing->fieldCode = fieldCode;
        existing->kind = kind;
        return {existing, false};
    }
    auto fc = std::make_unique<Control>();
    fc->widget = control;
    fc->fieldCode = fieldCode;
    fc->kind = kind;
    // Saved so that unmarking a Panel restores the widget's own auto-fill setting.
    fc->normalAutoFill = control->autoFillBackground();
    switch (normalRole(kind)) {
    case NormalRole::Window:
        fc->normalColour = control->palette().color(QPalette::Active, QPalette::Base);
        break;
    case NormalRole::ButtonFace:
        fc->normalColour = control->palette().color(QPalette::Active, QPalette::Window);
        break;
    case NormalRole::WindowText:
        fc->normalColour = control->palette().color(QPalette::Active, QPalette::WindowText);
        break;
    // normalColour stays a default, invalid QColor here.
    case NormalRole::Unchanged:
        break;
    }
    m_byWidget.insert(control, fc.get());
    // The raw pointer is only a hash key; taking it out makes of() return nullptr for the dead
    // widget, while the vector entry survives.
    connect(control, &QObject::destroyed, this, [this, control] {
        if (Control *gone = m_byWidget.take(control))
            emit controlDestroyed(gone);
    });
    // Entries are heap-allocated so their addresses, held in m_byWidget and by callers, stay valid
    // when the vector grows.
    m_controls.push_back(std::move(fc));
    return {m_controls.back().get(), true};
}

QList<QWidget *> FieldControls::widgetsOf(int fieldCode) const
{
    QList<QWidget *> out;
    for (const auto &fc : m_controls)
        if (fc->fieldCode == fieldCode && fc->widget)
            out.append(fc->widget);
    return out;
}

void FieldControls::recolour(int fieldCode, bool marked)
{
    // A linear scan: a field may have several controls.
    for (const auto &fc : m_controls)
        if (fc->fieldCode == fieldCode)
            colour(*fc, marked);
}

void FieldControls::recolourAll(const std::function<bool(int)> &isMarked)
{
    // The predicate is called for every entry, destroyed ones included; colour then returns early.
    for (const auto &fc : m_controls)
        colour(*fc, isMarked(fc->fieldCode));
}

void FieldControls::colour(Control &fc, bool marked)
{
    QWidget *w = fc.widget;
    if (!w)
        return;
    Rgb rgb{};
    // Kinds without a mark colour are left untouched, and the "marked" property is not set.
    if (!markedColour(fc.kind, &rgb))
        return;
    const QColor markColour(rgb.red, rgb.green, rgb.blue);
    QPalette p = w->palette();
    // Only the enabled looks change: a disabled control keeps the disabled palette, and
    // shows its mark again when it is enabled.
    const auto set = [&p](QPalette::ColorRole role, const QColor &colour) {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
    };
    switch (fc.kind) {
    // The drop-down's Button role is restored from the application palette for that widget, not
    // from a saved value.
    case MarkKind::Box:
        set(QPalette::Base, marked ? markColour : fc.normalColour);
        // A closed drop-down list paints its face with the button colour.
        if (w->inherits("QComboBox"))
            set(QPalette::Button,
                marked ? markColour : QApplication::palette(w).color(QPalette::Button));
        break;
    case MarkKind::Panel:
        set(QPalette::Window, marked ? markColour : fc.normalColour);
        // Without auto-fill the Window role would not be painted behind the panel.
        w->setAutoFillBackground(marked || fc.normalAutoFill);
        break;
    case MarkKind::OfficeCheckBox:
        set(QPalette::WindowText, marked ? markColour : fc.normalColour);
        break;
    case MarkKind::Other:
        // Returns before setPalette, so nothing is changed or flagged.
        return;
    }
    w->setPalette(p);
    w->setProperty("marked", marked);
    w->update();
}

void FieldControls::disconnectAll(QObject *receiver)
{
    // Removes every connection from each live control to the receiver, whatever the signal.
    for (const auto &fc : m_controls)
        if (fc->widget)
            disconnect(fc->widget, nullptr, receiver, nullptr);
}

} // namespace kesp::declaration
