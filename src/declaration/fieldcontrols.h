#pragma once

#include "markcolours.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace kesp::declaration {

// The editor's controls that carry a field code, with the colours they show unmarked,
// and their colouring when a rule marks their field.
class FieldControls : public QObject
{
    Q_OBJECT
public:
    struct Control
    {
        QPointer<QWidget> widget;
        int fieldCode = 0;
        MarkKind kind = MarkKind::Other;
        QColor normalColour; // the role's colour before any mark
        bool normalAutoFill = false;
    };

    explicit FieldControls(QObject *parent = nullptr);
    ~FieldControls() override;

    // Registers a control (its property "fieldCode" set too); a control registered before
    // takes the new code and kind. Returns the entry and whether it is new.
    std::pair<Control *, bool> add(QWidget *control, int fieldCode, MarkKind kind);
    // The entry of exactly that widget; nullptr for none.
    Control *of(const QWidget *widget) const { return m_byWidget.value(widget, nullptr); }
    // The live controls of a field, in the order they were registered.
    QList<QWidget *> widgetsOf(int fieldCode) const;

    // Every control of the field shows the mark (or its normal colour).
    void recolour(int fieldCode, bool marked);
    // Every control coloured by the predicate over its field code.
    void recolourAll(const std::function<bool(int fieldCode)> &isMarked);
    void colour(Control &control, bool marked);

    // Disconnects every control from a receiver that is going away.
    void disconnectAll(QObject *receiver);

signals:
    // A registered control was destroyed; its entry stays valid but shows nothing.
    void controlDestroyed(kesp::declaration::FieldControls::Control *control);

private:
    std::vector<std::unique_ptr<Control>> m_controls;
    QHash<const QWidget *, Control *> m_byWidget;
};

} // namespace kesp::declaration
