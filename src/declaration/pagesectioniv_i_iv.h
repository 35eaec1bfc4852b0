#pragma once

#include "editorpage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <vector>

class QCheckBox;
class QWidget;

namespace kesp::storage::items {
struct TickWithCount;
}

namespace kesp::declaration {

class PageBuilder;
class TfmDeklaraciaEdit;

// Page "Раздел ІV" of the declaration editor, parts I to IV (items 21 to 36): work places
// and hazards with the number of workers exposed, personal protective equipment, manual
// handling of loads and work with display screens. The parts that follow are added to the
// same page after these.
class PageSectionIVPartsIToIV : public QObject, public EditorPage
{
    Q_OBJECT
public:
    static constexpr int Page = 3;

    explicit PageSectionIVPartsIToIV(TfmDeklaraciaEdit &editor);

    // The counts follow their boxes, items 30 to 32 and 34 to 36 their answers, and the
    // measures of item 31 each other.
    void loaded() override;

    // Item 30: the total is men + women (empty counts as 0); false, and nothing changed,
    // when it would not fit a count.
    bool UpdateRrtTotal();

private:
    // A tick box and the controls it opens: its counts, or a text.
    struct TickRow
    {
        QString tick;
        std::vector<QString> columns;
        std::vector<QString> controls;
        bool recheckCounts; // item 23: the emptied count's rules are re-evaluated
    };

    void buildPartI(PageBuilder &b);
    void buildPartII(PageBuilder &b);
    void buildPartIII(PageBuilder &b);
    void buildPartIV(PageBuilder &b);
    // Tick boxes each with its count beside it, the count open while its box is ticked.
    void tickCountRows(PageBuilder &b, const std::vector<storage::items::TickWithCount> &table);
    void connectTickRows();
    void connectHandling();
    void connectScreens();

    void tickClicked(const TickRow &row, bool checked);
    void enableTickRows();
    void handlingAnswerShown(const QVariant &answer);
    void measureClicked(const QString &column, bool checked);
    void enableMeasures();
    void rrtCountChanged(const QString &column, const QVariant &oldValue);
    void screensAnswerShown(const QVariant &answer);

    void enable(const QString &controlName, bool on);
    void setColumn(const QString &column, const QVariant &value);

    TfmDeklaraciaEdit &m_editor;
    std::vector<TickRow> m_tickRows;
    QPointer<QWidget> m_handlingItems[3]; // items 30, 31, 32
    QPointer<QWidget> m_screenItems[3];   // items 34, 35, 36
    bool m_reverting = false;
};

} // namespace kesp::declaration
