#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace kesp::declaration {

// Holds an info button's place in an item's layout while the button itself lives on the
// page, kept over this place. Qt disables every child of a disabled widget; the help of
// an item that is switched off must still be readable before the user switches it on.
//
// The page is the nearest ancestor marked with the property kHostProperty; without one,
// the button lives on the slot's parent and follows the parent's state as usual.
class InfoButtonSlot : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kHostProperty = "infoButtonHost";

    InfoButtonSlot(QToolButton *button, QWidget *parent);
    QToolButton *button() const { return m_button; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QWidget *hostOf(QWidget *widget);
    void follow();

    QPointer<QToolButton> m_button;
    QPointer<QWidget> m_host;
};

} // namespace kesp::declaration
