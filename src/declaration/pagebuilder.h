#pragma once

#include "bindings.h"
#include "listmodel.h"
#include "markcolours.h"

#include <QList>
#include <QString>

#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace kesp::declaration {

class TfmDeklaraciaEdit;

// Builds one page of the declaration editor, a line per control:
//
//     PageBuilder b(editor, 1);
//     b.heading("Раздел ІІ. Данни за предприятието", 8);
//     b.beginItem("grpII5", "5. Предприятие", 6);
//     b.edit("edtIINaimenovanie", "II_NAIMENOVANIE", "Наименование на предприятието");
//     b.beginRow();
//     b.count("edtIINaetiM", "II_NAETI_M", "Мъже");
//     b.count("edtIINaetiJ", "II_NAETI_J", "Жени");
//     b.endRow();
//     b.end();
//
// Each control gets its objectName and the field code of its column (a page passes a
// code only where the form gives the control another one), is bound to its column in the row
// source that holds it (DEKLARACIA or DEKLARACIA2, from the column catalogue) and takes
// part in marking and in the per-field rule list. The returned widgets can be adjusted
// afterwards; reactions are hooked in through the editor and the bindings.
class PageBuilder
{
public:
    PageBuilder(TfmDeklaraciaEdit &editor, int page);
    ~PageBuilder();
    PageBuilder(const PageBuilder &) = delete;
    PageBuilder &operator=(const PageBuilder &) = delete;

    TfmDeklaraciaEdit &editor() { return m_editor; }
    // The widget the next controls go into.
    QWidget *container() const;

    // What a control takes when the page gives no size.
    static constexpr int kDefaultIntegerWidth = 80;
    static constexpr int kDefaultCountWidth = 70;
    static constexpr int kDefaultReadOnlyWidth = 70;
    static constexpr int kDefaultMemoLines = 3;
    static constexpr int kDefaultRadioColumns = 2;
    static constexpr int kDefaultLookupWidth = 220;

    // The page's heading line, with an info button when a code is given.
    QLabel *heading(const QString &text, int infoCode = 0);
    // A framed item of the form; the box is what the item's EnableGroup switches.
    QGroupBox *beginItem(const QString &name, const QString &caption, int infoCode = 0);
    // An unframed group of controls (for EnableGroup).
    QWidget *beginPanel(const QString &name);
    // Ends the innermost item or panel.
    void end();
    // The following controls go side by side until endRow().
    void beginRow();
    void endRow();
    // Width of the caption column of the following lines (0 = as wide as the text).
    void setCaptionWidth(int width) { m_captionWidth = width; }

    QLineEdit *edit(const QString &name,
                    const QString &column,
                    int fieldCode,
                    const QString &caption,
                    int width = 0);
    // A whole number (a postal code).
    QLineEdit *integer(const QString &name,
                       const QString &column,
                       int fieldCode,
                       const QString &caption,
                       int width = kDefaultIntegerWidth);
    // A count: digits and backspace only, 0 … 2 147 483 647.
    QLineEdit *count(const QString &name,
                     const QString &column,
                     int fieldCode,
                     const QString &caption,
                     int width = kDefaultCountWidth);
    // Read-only and skipped by the Tab key (computed totals, the year).
    QLineEdit *readOnly(const QString &name,
                        const QString &column,
                        int fieldCode,
                        const QString &caption,
                        int width = kDefaultReadOnlyWidth);
    QPlainTextEdit *memo(const QString &name,
                         const QString &column,
                         int fieldCode,
                         const QString &caption,
                         int lines = kDefaultMemoLines);
    QCheckBox *check(const QString &name,
                     const QString &column,
                     int fieldCode,
                     const QString &caption,
                     MarkKind kind = MarkKind::OfficeCheckBox);
    QGroupBox *radio(const QString &name,
                     const QString &column,
                     int fieldCode,
                     const QString &caption,
                     const QList<RadioBinding::Choice> &choices,
                     int columns = kDefaultRadioColumns);
    // The usual "ДА" (1) / "НЕ" (2) answer.
    QGroupBox *yesNo(const QString &name,
                     const QString &column,
                     int fieldCode,
                     const QString &caption = QString());
    QComboBox *lookup(const QString &name,
                      const QString &column,
                      int fieldCode,
                      const QString &caption,
                      storage::ListModel *list,
                      const QString &keyField,
                      const QString &nameField,
                      bool clearOnDelete = true,
                      int width = kDefaultLookupWidth);
    // A list of the declaration in a grid with "Добавяне...", "Редактиране...",
    // "Изтриване..." beside it; the grid, the buttons and the group get the names given.
    QTableView *list(const QString &listName,
                     const QString &gridName,
                     int fieldCode,
                     const QList<storage::ListModel::Column> &columns,
                     const QString &addName,
                     const QString &editName,
                     const QString &deleteName,
                     const QString &groupName = QString(),
                     int height = 120);
    // The same controls with the field code of their column, read from the catalogue
    // (0 for a column the form does not code). Pages pass a code only where the control's
    // code is not its column's.
    static int codeOf(const QString &column);
    QLineEdit *
    edit(const QString &name, const QString &column, const QString &caption, int width = 0)
    {
        return edit(name, column, codeOf(column), caption, width);
    }
    QLineEdit *integer(const QString &name,
                       const QString &column,
                       const QString &caption,
                       int width = kDefaultIntegerWidth)
    {
        return integer(name, column, codeOf(column), caption, width);
    }
    QLineEdit *count(const QString &name,
                     const QString &column,
                     const QString &caption,
                     int width = kDefaultCountWidth)
    {
        return count(name, column, codeOf(column), caption, width);
    }
    QLineEdit *readOnly(const QString &name,
                        const QString &column,
                        const QString &caption,
                        int width = kDefaultReadOnlyWidth)
    {
        return readOnly(name, column, codeOf(column), caption, width);
    }
    QPlainTextEdit *memo(const QString &name,
                         const QString &column,
                         const QString &caption,
                         int lines = kDefaultMemoLines)
    {
        return memo(name, column, codeOf(column), caption, lines);
    }
    QCheckBox *check(const QString &name,
                     const QString &column,
                     const QString &caption,
                     MarkKind kind = MarkKind::OfficeCheckBox)
    {
        return check(name, column, codeOf(column), caption, kind);
    }
    QGroupBox *radio(const QString &name,
                     const QString &column,
                     const QString &caption,
                     const QList<RadioBinding::Choice> &choices,
                     int columns = kDefaultRadioColumns)
    {
        return radio(name, column, codeOf(column), caption, choices, columns);
    }
    QComboBox *lookup(const QString &name,
                      const QString &column,
                      const QString &caption,
                      storage::ListModel *list,
                      const QString &keyField,
                      const QString &nameField,
                      bool clearOnDelete = true,
                      int width = kDefaultLookupWidth)
    {
        return lookup(
            name, column, codeOf(column), caption, list, keyField, nameField, clearOnDelete, width);
    }

    // The same controls with every screen fact read from the catalogue: the caption is the
    // column's caption as the form shows it, the field code its code, a radio group's
    // answers those it lists.
    // Pages use these wherever the form shows the column as the catalogue describes it.
    static QString captionOf(const QString &column);
    // The title of the item that shows the column (see ColumnDef::itemTitle).
    static QString itemTitleOf(const QString &column);
    static QList<RadioBinding::Choice> choicesOf(const QString &column);
    QLineEdit *edit(const QString &name, const QString &column, int width = 0)
    {
        return edit(name, column, captionOf(column), width);
    }
    QLineEdit *integer(const QString &name, const QString &column, int width = kDefaultIntegerWidth)
    {
        return integer(name, column, captionOf(column), width);
    }
    QLineEdit *count(const QString &name, const QString &column, int width = kDefaultCountWidth)
    {
        return count(name, column, captionOf(column), width);
    }
    QLineEdit *
    readOnly(const QString &name, const QString &column, int width = kDefaultReadOnlyWidth)
    {
        return readOnly(name, column, captionOf(column), width);
    }
    QPlainTextEdit *memo(const QString &name, const QString &column, int lines = kDefaultMemoLines)
    {
        return memo(name, column, captionOf(column), lines);
    }
    QCheckBox *
    check(const QString &name, const QString &column, MarkKind kind = MarkKind::OfficeCheckBox)
    {
        return check(name, column, captionOf(column), kind);
    }
    // A group of the answers the catalogue lists for the column, captioned as the catalogue
    // has it (most coded columns have no caption of their own: their item's title names them).
    QGroupBox *radio(const QString &name, const QString &column, int columns = kDefaultRadioColumns)
    {
        return radio(name, column, captionOf(column), choicesOf(column), columns);
    }
    QComboBox *lookup(const QString &name,
                      const QString &column,
                      storage::ListModel *list,
                      const QString &keyField,
                      const QString &nameField,
                      bool clearOnDelete = true,
                      int width = kDefaultLookupWidth)
    {
        return lookup(
            name, column, captionOf(column), list, keyField, nameField, clearOnDelete, width);
    }

    QLabel *note(const QString &text);
    // Anything made by hand, with an optional caption.
    void add(QWidget *widget, const QString &caption = QString());
    // Leaves the rest of the line or column empty.
    void stretch();

private:
    struct Level
    {
        QWidget *widget;
        QVBoxLayout *layout;
    };
    storage::RowSource *rowsFor(const QString &column) const;
    void place(QWidget *control, const QString &caption, bool stretchControl);
    // A control that carries its own caption (a box, a group of answers).
    void placeAlone(QWidget *control);
    // Names, binds and places a line edit: a width of 0 lets it take the rest of the line.
    QLineEdit *lineEdit(const QString &name,
                        const QString &column,
                        int fieldCode,
                        const QString &caption,
                        int width,
                        LineEditBinding::Kind kind);
    QBoxLayout *line();

    TfmDeklaraciaEdit &m_editor;
    int m_page;
    std::vector<Level> m_levels;
    QHBoxLayout *m_row = nullptr;
    int m_captionWidth = 230;
};

} // namespace kesp::declaration
