#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace kesp::app {

// A date typed as day.month.year, or chosen from a calendar, or nothing at all. Unlike a
// spin box of sections it takes the dots as typed, over a date already there too, and
// an empty box is one Tab stop like any other field.
class DateBox : public QWidget
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // The date in the box; a null date when the box is empty or its text is no date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate &date);
    void clear() { setDate(QDate()); }
    bool isEmpty() const;
    // Text that is there but is not a whole date ("12.13.2026", "12.12").
    bool hasInvalidText() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    // The calendar of the drop-down, made on first use; shown by showCalendar().
    QCalendarWidget *calendar();
    void showCalendar();

    static QDate parse(const QString &text);

signals:
    void dateChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace kesp::app
