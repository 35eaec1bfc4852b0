/*
 * Provides a date field: a line edit, plus a button that opens a calendar popup built on first
 * use. The edit's validator accepts only day.month.year shapes and puts dots into bare digits.
 * parse() is the single reading of the text, used by the validator, date() and hasInvalidText().
 * setDate() writes dates back in the same dd.MM.yyyy form. Alt+Down or F4, caught by the event
 * filter, also open the popup, and picking a day writes it and gives focus back to the field.
 */
#include "datebox.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QValidator>

namespace kesp::app {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

// Digits and dots in the shape of a date; what cannot become one is refused as typed.
class DateTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // The shape allows partial dates such as "12." or "12.3.20". Text that does not fit the shape
    // may still be reshaped by withDots. Empty or fully parsed text is Acceptable. For example,
    // "31.02.2026" fits the shape but QDate refuses it, so it stays Intermediate.
    State validate(QString &input, int &pos) const override
    {
        static const QRegularExpression shape(
            QStringLiteral("^\\s*(\\d{0,2}(\\.(\\d{0,2}(\\.\\d{0,4})?)?)?)?\\s*$"));
        if (!shape.match(input).hasMatch() && !withDots(input, pos))
            return Invalid;
        if (input.trimmed().isEmpty() || DateBox::parse(input).isValid())
            return Acceptable;
        return Intermediate;
    }

private:
    // Digits typed without the dots (13122026, or 13.122 on the way there) get them: day,
    // month, year. False for anything else, which stays refused.
    static bool withDots(QString &input, int &pos)
    {
        // For example, "13122026" with the caret at 8 becomes "13.12.2026" with the caret at 10.
        // "13.122" with the caret at 6 becomes "13.12.2" with the caret at 7. Non-ASCII digits are
        // refused. Fewer than three or more than eight digits are also refused.
        QString digits;
        int digitsBeforeCaret = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar ch = input.at(i);
            if (ch == u'.' || ch.isSpace())
                continue;
            if (!ch.isDigit() || ch.unicode() > 0x7f)
                return false;
            digits += ch;
            if (i < pos)
                ++digitsBeforeCaret;
        }
        if (digits.size() < 3 || digits.size() > 8)
            return false;
        QString out = digits.left(2) + u'.' + digits.mid(2, 2);
        if (digits.size() > 4)
            out += u'.' + digits.mid(4);
        // The caret stays after the same digit.
        const int dotsBefore = (digitsBeforeCaret > 2) + (digitsBeforeCaret > 4);
        input = out;
        pos = qMin(int(out.size()), digitsBeforeCaret + dotsBefore);
        return true;
    }
};

} // namespace

DateBox::DateBox(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_edit->setObjectName(QStringLiteral("edtDate"));
    m_edit->setValidator(new DateTextValidator(m_edit));
    // Ten characters is the length of dd.MM.yyyy.
    m_edit->setMaxLength(10);
    m_edit->setPlaceholderText(QString());
    m_button->setObjectName(QStringLiteral("btnCalendar"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The button is reached with the mouse or Alt+Down; Tab goes from field to field.
    m_button->setFocusPolicy(Qt::NoFocus);
    // Focus given to the box goes to the edit.
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QToolButton::clicked, this, &DateBox::showCalendar);
    // Fires on every text change, giving an invalid QDate while the text is incomplete.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit dateChanged(date()); });
    m_edit->installEventFilter(this);
}

// Needs a four-digit year, but allows one- or two-digit day and month, so "1.2.2026" gives 1
// February 2026.
QDate DateBox::parse(const QString &text)
{
    static const QRegularExpression whole(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const auto m = whole.match(text);
    if (!m.hasMatch())
        return {};
    // QDate refuses a day or month out of range: the date is invalid then.
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QDate DateBox::date() const
{
    return parse(m_edit->text());
}

void DateBox::setDate(const QDate &date)
{
    // An invalid date empties the field.
    m_edit->setText(date.isValid() ? date.toString(kFormat) : QString());
}

bool DateBox::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

bool DateBox::hasInvalidText() const
{
    return !isEmpty() && !date().isValid();
}

// Created on first use as a Qt::Popup child. A click and an activation both write the date, close
// the popup and return focus to the field.
QCalendarWidget *DateBox::calendar()
{
    if (!m_calendar) {
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        auto *layout = new QHBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            setDate(d);
            m_popup->hide();
            m_edit->setFocus(Qt::PopupFocusReason);
        });
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
            setDate(d);
            m_popup->hide();
            m_edit->setFocus(Qt::PopupFocusReason);
        });
    }
    return m_calendar;
}

void DateBox::showCalendar()
{
    QCalendarWidget *c = calendar();
    // The date in the box, or today when there is none: never a page of long ago.
    const QDate shown = date().isValid() ? date() : QDate::currentDate();
    c->setSelectedDate(shown);
    c->setCurrentPage(shown.year(), shown.month());
    m_popup->adjustSize();
    // The popup goes below the box, or above it if it would pass the screen's bottom. For example,
    // with the bottom at 1040, the box ending at 1000 and a popup 200 high, 1200 > 1040, so the
    // popup ends at the box's top. The x position is clamped so the popup stays on screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + m_popup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(avail.left(), at.x(), avail.right() - m_popup->width()));
    }
    m_popup->move(at);
    m_popup->show();
    c->setFocus(Qt::PopupFocusReason);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    // Alt+Down and F4 are consumed so the line edit never handles them. Every other event goes on
    // as usual.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) ||
            key->key() == Qt::Key_F4) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kesp::app
