/*
 * Lays out and paints the register's horizontal header so that the first m_broken columns of the
 * breakable list show their title on two lines, while the model keeps its one-line titles.
 * setBrokenCount changes how many titles are split and asks for a new layout.
 * sectionSizeFromContents measures the split text and caches sizes by a text key, and
 * initStyleOptionForIndex puts the split text in when a section is painted. Style and font changes
 * empty the cache.
 */
#include "registerheader.h"

#include <QEvent>
#include <QStyleOptionHeader>

namespace kesp::app {

RegisterHeader::RegisterHeader(const QList<int> &breakable, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_breakable(breakable)
{
}

void RegisterHeader::setBrokenCount(int count)
{
    // Clamped to 0..breakableCount(); an unchanged count costs no layout.
    count = qBound(0, count, breakableCount());
    if (count == m_broken)
        return;
    // The size cache needs no clearing, because its key carries whether each title is broken.
    m_broken = count;
    // The height follows the lines.
    updateGeometry();
    viewport()->update();
}

QString RegisterHeader::broken(const QString &title)
{
    // Example: "ab cd ef" (size 8, middle 4) has blanks at 2 and 5, at distances 2 and 1, so index
    // 5 becomes the break. On a tie the earlier blank stays, since only a strictly nearer one
    // replaces it.
    const qsizetype middle = title.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < title.size(); ++i)
        if (title.at(i) == QLatin1Char(' ') && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    // A title with no blank is returned unchanged and keeps one line.
    if (best < 0)
        return title;
    QString out = title;
    out[best] = QLatin1Char('\n');
    return out;
}

bool RegisterHeader::isBroken(int logicalIndex) const
{
    // A column is broken when its position in the breakable list is below the count, so the list's
    // order decides which titles break first.
    return m_breakable.indexOf(logicalIndex) >= 0 && m_breakable.indexOf(logicalIndex) < m_broken;
}

QSize RegisterHeader::sectionSizeFromContents(int logicalIndex) const
{
    if (!model())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // The same title is measured again at every layout; what the size depends on makes
    // the key, since the model gives the titles only as text.
    const QString title = model()->headerData(logicalIndex, orientation()).toString();
    // The sort arrow takes room in the section, so whether it shows, and its direction on this
    // column, go into the key.
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    QString key = title;
    key += QChar(u'\x1f');
    key += font().key();
    key += QChar(u'\x1f');
    key += QString::number(logicalIndex) + (isBroken(logicalIndex) ? u'b' : u'w') +
           (isSortIndicatorShown() ? u's' : u'n') +
           (sorted ? (sortIndicatorOrder() == Qt::AscendingOrder ? u'a' : u'd') : u'-');
    if (const auto known = m_measured.constFind(key); known != m_measured.cend())
        return *known;

    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (isBroken(logicalIndex)) {
        // The base measures the title in bold; the broken title differs only in its lines.
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const QSize one = fm.size(0, title);
        const QSize two = fm.size(0, broken(title));
        // The base's bold one-line text size is swapped for the two-line one, and whatever the
        // base adds around the text stays.
        size = QSize(size.width() - one.width() + two.width(),
                     size.height() - one.height() + two.height());
    }
    m_measured.insert(key, size);
    return size;
}

void RegisterHeader::changeEvent(QEvent *event)
{
    // Cached sizes depend on font and style, so they are dropped before the base reacts to the
    // change.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_measured.clear();
    QHeaderView::changeEvent(event);
}

void RegisterHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Only the painted text is split; the model's header data stays one line.
    if (isBroken(logicalIndex))
        option->text = broken(option->text);
}

} // namespace kesp::app
