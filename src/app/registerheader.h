#pragma once

#include <QHash>
#include <QHeaderView>
#include <QList>

namespace kesp::app {

// The register's column titles. Where the font is too wide for every title to read
// whole on one line within the window, the long titles named here break onto a second
// line at their middle blank; the model's titles stay as they are.
class RegisterHeader : public QHeaderView
{
public:
    RegisterHeader(const QList<int> &breakable, QWidget *parent = nullptr);

    // How many of the breakable titles, in their order, take two lines.
    int brokenCount() const { return m_broken; }
    void setBrokenCount(int count);
    int breakableCount() const { return int(m_breakable.size()); }

    // The title as shown: with a line break at the blank nearest its middle.
    static QString broken(const QString &title);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent *event) override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;

private:
    bool isBroken(int logicalIndex) const;

    QList<int> m_breakable;
    int m_broken = 0;
    mutable QHash<QString, QSize> m_measured; // by title, font, lines and sort arrow
};

} // namespace kesp::app
