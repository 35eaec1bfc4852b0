/*
 * Lays out editor pages in code and binds each control to a declaration column in one call. A
 * PageBuilder keeps a stack of nested layout levels, starting with the page content. beginItem and
 * beginPanel push a level, end pops one, and an optional open row collects controls side by side
 * until endRow. Each input control gets a binding from the editor, built on the row source that
 * holds its column; an unknown page, column or list raises Error. The static lookups read the
 * column catalogue, searching DEKLARACIA first and then DEKLARACIA2.
 */
#include "pagebuilder.h"

#include "columncatalogue.h"

#include "editortexts.h"
#include "errors.h"
#include "fmdeklaraciaedit.h"
#include "rowsource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesp::declaration {

PageBuilder::PageBuilder(TfmDeklaraciaEdit &editor, int page)
    : m_editor(editor)
    , m_page(page)
{
    // The page content must exist and its layout must be a QVBoxLayout, since the cast is not
    // checked.
    QWidget *content = editor.pageContent(page);
    if (!content)
        throw Error(QStringLiteral("Няма страница %1 в редактора.").arg(page));
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    // The page's closing stretch stays last.
    if (layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem())
        delete layout->takeAt(layout->count() - 1);
    // The bottom level is the page content itself; end never pops it.
    m_levels.push_back({content, layout});
}

PageBuilder::~PageBuilder()
{
    // A row left open is closed first. The stretch is then added to the page level, even if an
    // item or panel was never ended.
    endRow();
    m_levels.front().layout->addStretch(1);
}

QWidget *PageBuilder::container() const
{
    // New controls are parented to the innermost open item or panel.
    return m_levels.back().widget;
}

namespace {
const storage::ColumnDef *declarationColumn(const QString &column)
{
    // The first table that knows the column wins. A column found in neither table gives nullptr.
    for (const char *table : {"DEKLARACIA", "DEKLARACIA2"})
        if (const storage::ColumnDef *c =
                storage::ColumnCatalogue::find(QLatin1String(table), column))
            return c;
    return nullptr;
}
} // namespace

int PageBuilder::codeOf(const QString &column)
{
    const storage::ColumnDef *c = declarationColumn(column);
    // An unknown column gives field code 0.
    return c ? c->fieldCode : 0;
}

QString PageBuilder::itemTitleOf(const QString &column)
{
    const storage::ColumnDef *c = declarationColumn(column);
    // An unknown column gives an empty title.
    return c ? c->itemTitle() : QString();
}

QString PageBuilder::captionOf(const QString &column)
{
    // These captions end in a blank on the form that the catalogue's quotation leaves out.
    static const QSet<QString> blankEnded{QStringLiteral("II_NAETI_O"),
                                          QStringLiteral("II_MESTA_ZA_TRUDUOST"),
                                          QStringLiteral("II_NORMALEN_RAB_DEN"),
                                          QStringLiteral("IV_5_BROU_NAD_80"),
                                          QStringLiteral("IV_5_BROU_NAD_85"),
                                          QStringLiteral("IV_5_BROU_NAD_87"),
                                          QStringLiteral("IV_5_RAZPOLOJENIE_RM"),
                                          QStringLiteral("IV_5_IZKL_CHLEN10_OSNOVANIE"),
                                          QStringLiteral("IV_6_BROI_RAKA_RAMO"),
                                          QStringLiteral("IV_6_BROI_CIALO_TIALO"),
                                          QStringLiteral("IV_6_IZKL_CHLEN9_TEKST"),
                                          QStringLiteral("IV_7_AKTIVNA"),
                                          QStringLiteral("P3_MARKIROVKA"),
                                          QStringLiteral("P5_SAMOSPASITELI"),
                                          QStringLiteral("P5_GPS_SISTEMA")};
    const storage::ColumnDef *c = declarationColumn(column);
    if (!c)
        return {};
    const QString caption = c->caption();
    // For a column in the set, a catalogue caption "C" becomes "C " with the blank added. Columns
    // not in the set keep the catalogue text unchanged.
    return blankEnded.contains(column) ? caption + QLatin1Char(' ') : caption;
}

QList<RadioBinding::Choice> PageBuilder::choicesOf(const QString &column)
{
    // An unknown column gives an empty list of choices.
    QList<RadioBinding::Choice> out;
    if (const storage::ColumnDef *c = declarationColumn(column))
        for (const storage::ColumnChoice &choice : c->choices())
            out.append({choice.value, choice.text});
    return out;
}

storage::RowSource *PageBuilder::rowsFor(const QString &column) const
{
    storage::RowSource *rows = m_editor.rowsOfColumn(column);
    // Every bound control needs a row source. A column the editor cannot place stops the build
    // with an error, instead of creating an unbound control.
    if (!rows)
        throw Error(QStringLiteral("Колоната %1 не е от декларацията.").arg(column));
    return rows;
}

QBoxLayout *PageBuilder::line()
{
    // Inside an open row, every control is added to that row. Outside one, each call adds a fresh
    // line to the current level, so each control gets a line of its own.
    if (m_row)
        return m_row;
    auto *l = new QHBoxLayout;
    l->setSpacing(6);
    m_levels.back().layout->addLayout(l);
    return l;
}

void PageBuilder::place(QWidget *control, const QString &caption, bool stretchControl)
{
    QBoxLayout *l = line();
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, container());
        label->setBuddy(control);
        // The fixed-width, wrapping caption column applies only outside a row and only when the
        // width is above 0. Pages that set the width to 0 get captions at their natural width.
        if (!m_row && m_captionWidth > 0) {
            label->setFixedWidth(m_captionWidth);
            label->setWordWrap(true);
        }
        l->addWidget(label);
    }
    l->addWidget(control, stretchControl ? 1 : 0);
    // A control that does not stretch is pushed to the left by a trailing stretch on its own line.
    // Inside a row, endRow adds that stretch instead.
    if (!m_row && !stretchControl)
        l->addStretch(1);
}

void PageBuilder::placeAlone(QWidget *control)
{
    QBoxLayout *l = line();
    l->addWidget(control);
    // Used for controls that carry their own caption, such as check boxes and radio groups, so no
    // label is made.
    if (!m_row)
        l->addStretch(1);
}

QLabel *PageBuilder::heading(const QString &text, int infoCode)
{
    auto *label = new QLabel(text, container());
    QFont f = label->font();
    f.setBold(true);
    // Headings are bold and 1.5 points larger than the label's default font.
    f.setPointSizeF(f.pointSizeF() + 1.5);
    label->setFont(f);
    QBoxLayout *l = line();
    l->addWidget(label);
    // The info button is added only for a code above 0.
    if (infoCode > 0)
        l->addWidget(m_editor.makeInfoButton(infoCode, container()));
    if (!m_row)
        l->addStretch(1);
    return label;
}

QGroupBox *PageBuilder::beginItem(const QString &name, const QString &caption, int infoCode)
{
    // Any open row is closed first, so the group box starts on a line of its own.
    endRow();
    auto *box = new QGroupBox(container());
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    // The caption is a wrapping label, since the form's item titles are long.
    auto *title = new QHBoxLayout;
    auto *label = new QLabel(caption, box);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    title->addWidget(label, 1);
    // The info button is aligned to the top so it stays by the first line of a wrapped title.
    if (infoCode > 0)
        title->addWidget(m_editor.makeInfoButton(infoCode, box), 0, Qt::AlignTop);
    layout->addLayout(title);
    m_levels.back().layout->addWidget(box);
    // Every beginItem must be matched by an end; otherwise later controls go inside this group
    // box.
    m_levels.push_back({box, layout});
    return box;
}

QWidget *PageBuilder::beginPanel(const QString &name)
{
    endRow();
    auto *panel = new QWidget(container());
    panel->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    // With no margins, the panel's contents line up with the controls around it. Pages switch the
    // panel by the name given here, through the editor's control lookup.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_levels.back().layout->addWidget(panel);
    m_levels.push_back({panel, layout});
    return panel;
}

void PageBuilder::end()
{
    endRow();
    // Extra calls to end stop at the page level.
    if (m_levels.size() > 1)
        m_levels.pop_back();
}

void PageBuilder::beginRow()
{
    // Opening a row closes any row already open, so rows never nest.
    endRow();
    m_row = new QHBoxLayout;
    m_row->setSpacing(6);
    m_levels.back().layout->addLayout(m_row);
}

void PageBuilder::endRow()
{
    if (!m_row)
        return;
    // A trailing stretch keeps the row's controls to the left. With no open row, endRow does
    // nothing.
    m_row->addStretch(1);
    m_row = nullptr;
}

QLineEdit *PageBuilder::lineEdit(const QString &name,
                                 const QString &column,
                                 int fieldCode,
                                 const QString &caption,
                                 int width,
                                 LineEditBinding::Kind kind)
{
    auto *e = new QLineEdit(container());
    e->setObjectName(name);
    m_editor.addBinding(
        std::make_unique<LineEditBinding>(e, rowsFor(column), column, fieldCode, kind));
    if (width > 0)
        e->setFixedWidth(width);
    // With a fixed width, the control keeps its size. With width 0 or less, it stretches across
    // the line.
    place(e, caption, width <= 0);
    return e;
}

QLineEdit *PageBuilder::edit(
    const QString &name, const QString &column, int fieldCode, const QString &caption, int width)
{
    return lineEdit(name, column, fieldCode, caption, width, LineEditBinding::Kind::Text);
}

QLineEdit *PageBuilder::integer(
    const QString &name, const QString &column, int fieldCode, const QString &caption, int width)
{
    return lineEdit(name, column, fieldCode, caption, width, LineEditBinding::Kind::Integer);
}

QLineEdit *PageBuilder::count(
    const QString &name, const QString &column, int fieldCode, const QString &caption, int width)
{
    QLineEdit *e = lineEdit(name, column, fieldCode, caption, width, LineEditBinding::Kind::Count);
    // Counts use the Count kind and are right aligned.
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLineEdit *PageBuilder::readOnly(
    const QString &name, const QString &column, int fieldCode, const QString &caption, int width)
{
    QLineEdit *e =
        lineEdit(name, column, fieldCode, caption, width, LineEditBinding::Kind::Integer);
    e->setReadOnly(true);
    // Click focus only, so Tab skips the read-only field.
    e->setFocusPolicy(Qt::ClickFocus);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPlainTextEdit *PageBuilder::memo(
    const QString &name, const QString &column, int fieldCode, const QString &caption, int lines)
{
    auto *m = new QPlainTextEdit(container());
    m->setObjectName(name);
    // With this setting, Tab moves focus to the next control instead of typing a tab character.
    m->setTabChangesFocus(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The height fits the requested lines plus 12 pixels. For example, 3 lines at a line spacing
    // of 16 gives 60 pixels; 0 or fewer lines counts as 1.
    m->setFixedHeight(m->fontMetrics().lineSpacing() * qMax(1, lines) + 12);
    m_editor.followTyping(
        m_editor.addBinding(std::make_unique<MemoBinding>(m, rowsFor(column), column, fieldCode)));
    place(m, caption, true);
    return m;
}

QCheckBox *PageBuilder::check(const QString &name,
                              const QString &column,
                              int fieldCode,
                              const QString &caption,
                              MarkKind kind)
{
    auto *c = new QCheckBox(caption, container());
    c->setObjectName(name);
    m_editor.addBinding(
        std::make_unique<CheckBinding>(c, rowsFor(column), column, fieldCode, kind));
    // The caption is the box's own text, so the box is placed without a separate label.
    placeAlone(c);
    return c;
}

QGroupBox *PageBuilder::radio(const QString &name,
                              const QString &column,
                              int fieldCode,
                              const QString &caption,
                              const QList<RadioBinding::Choice> &choices,
                              int columns)
{
    auto *g = new QGroupBox(caption, container());
    g->setObjectName(name);
    m_editor.addBinding(
        std::make_unique<RadioBinding>(g, rowsFor(column), column, fieldCode, choices, columns));
    placeAlone(g);
    return g;
}

QGroupBox *PageBuilder::yesNo(const QString &name,
                              const QString &column,
                              int fieldCode,
                              const QString &caption)
{
    // Always two choices, value 1 "ДА" and value 2 "НЕ", laid out in two columns.
    return radio(name,
                 column,
                 fieldCode,
                 caption,
                 {{1, QStringLiteral("ДА")}, {2, QStringLiteral("НЕ")}},
                 2);
}

QComboBox *PageBuilder::lookup(const QString &name,
                               const QString &column,
                               int fieldCode,
                               const QString &caption,
                               storage::ListModel *list,
                               const QString &keyField,
                               const QString &nameField,
                               bool clearOnDelete,
                               int width)
{
    auto *c = new QComboBox(container());
    c->setObjectName(name);
    m_editor.addBinding(std::make_unique<LookupBinding>(
        c, rowsFor(column), column, fieldCode, list, keyField, nameField, clearOnDelete));
    if (width > 0)
        c->setFixedWidth(width);
    // As with lineEdit, a width above 0 fixes the size; otherwise the combo box stretches.
    place(c, caption, width <= 0);
    return c;
}

QTableView *PageBuilder::list(const QString &listName,
                              const QString &gridName,
                              int fieldCode,
                              const QList<storage::ListModel::Column> &columns,
                              const QString &addName,
                              const QString &editName,
                              const QString &deleteName,
                              const QString &groupName,
                              int height)
{
    DetailList *detail = m_editor.list(listName);
    // The list must already exist in the editor. The check runs before any widget is created.
    if (!detail)
        throw Error(QStringLiteral("Няма списък %1 в редактора.").arg(listName));
    endRow();
    auto *group = new QWidget(container());
    // With no group name given, the container is named after the grid, for example "grdXGroup" for
    // a grid named "grdX".
    group->setObjectName(groupName.isEmpty() ? gridName + QStringLiteral("Group") : groupName);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QTableView(group);
    grid->setObjectName(gridName);
    grid->setFixedHeight(height);
    layout->addWidget(grid, 1);
    auto *buttons = new QVBoxLayout;
    auto makeButton = [group](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, group);
        b->setObjectName(name);
        // Not an auto-default button, so pressing Enter inside the page does not trigger it.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        return b;
    };
    // Alt and the first letter, as on the register's buttons.
    const QChar accel = QLatin1Char('&');
    // The ampersand makes the first letter the button's Alt mnemonic.
    QPushButton *add = makeButton(addName, accel + texts::kAdd);
    QPushButton *edit = makeButton(editName, accel + texts::kEdit);
    QPushButton *remove = makeButton(deleteName, accel + texts::kDelete);
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_levels.back().layout->addWidget(group);

    // The model gets its columns before attachList wires the grid and its buttons to the list.
    detail->model()->setColumns(columns);
    m_editor.attachList(listName, grid, add, edit, remove, group, fieldCode);
    return grid;
}

QLabel *PageBuilder::note(const QString &text)
{
    auto *label = new QLabel(text, container());
    // Outside a row, a note wraps and fills its line. Inside a row, it keeps its natural width.
    label->setWordWrap(!m_row);
    QBoxLayout *l = line();
    l->addWidget(label, m_row ? 0 : 1);
    return label;
}

void PageBuilder::add(QWidget *widget, const QString &caption)
{
    // The widget is reparented to the current level and stretched across its line.
    widget->setParent(container());
    place(widget, caption, true);
}

void PageBuilder::stretch()
{
    // Inside an open row, the stretch goes into the row; otherwise it goes into the current
    // level's layout.
    if (m_row)
        m_row->addStretch(1);
    else
        m_levels.back().layout->addStretch(1);
}

} // namespace kesp::declaration
