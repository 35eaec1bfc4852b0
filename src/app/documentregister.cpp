/*
 * Drives the main window's register of documents: it builds the filter controls and the grid,
 * fills the province, settlement and year lists, and turns the filter into conditions for the
 * RegisterList model. Each way the list is read (openGridData, a search, documentChanged) first
 * sets the date bounds from the two date boxes through listIsCurrent and then ends in listOpened,
 * which hides the sort arrow, refits the columns, selects the first row and refreshes the years
 * and the command state. The create, open and delete flows work through the DocumentEditor
 * pointers and selectDocument, which the main window sets, and after a change they re-read through
 * documentChanged. The object filters events of the filter controls and the grid, so F5, Enter,
 * double clicks and grid resizes all come back to it.
 */
#include "documentregister.h"

#include "registerheader.h"

#include "dialogs.h"
#include "documenteditor.h"
#include "errors.h"
#include "filingyear.h"
#include "tdmmain.h"

#include "datebox.h"
#include "registerstates.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace kesp::app {

using storage::FilterCondition;
using storage::ListModel;

namespace {

// Shown before a declaration is opened whose year is not the filing year: %1 takes the document's
// year and both %2 take filingYear().
const QString kOldYearNotice = QStringLiteral(
    "Отваряте за преглед и редактиране декларация за %1-та година!\n\r\n\r"
    "Моля да имате предвид, че от този прозорец не можете да създадете чрез редактиране "
    "валидна декларация за %2-та година!\n\r\n\r"
    "Ако желаете да създадете нова декларация за %2-та година на база на съществуваща "
    "декларация за предходна година, използвайте бутона \"Създаване\" долу вляво на основния "
    "прозорец на софтуера. След въвеждане на ЕИК / ЕГН системата ще Ви предложи зареждане на "
    "данните от декларацията за предходна година, ако съществува такава за съответното "
    "задължено лице с този ЕИК / ЕГН.");
const QString kDeleteRefused = QStringLiteral(
    "Невъзможно изтриване на декларацията поради наличие на свързани с нея елементи!");

// A default-constructed QSqlDatabase when no main data module exists yet; openLists later hands
// every list the database that exists then.
QSqlDatabase database()
{
    return storage::dmMain() ? storage::dmMain()->database() : QSqlDatabase();
}

DateBox *makeDateBox(const QString &name, QWidget *parent)
{
    auto *box = new DateBox(parent);
    box->setObjectName(name);
    return box;
}

// A bound for the list's date filter, as "yyyy-MM-dd HH:mm:ss" at midnight, or a null QVariant
// when the box holds no valid date. With 12.12.2026 in the box and addDays 1 the bound is
// "2026-12-13 00:00:00", the start of the next day, so the upper bound takes in the whole chosen
// day.
QVariant dateBound(const DateBox *box, int addDays)
{
    if (!box->date().isValid())
        return QVariant();
    return QDateTime(box->date().addDays(addDays), QTime(0, 0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Restores the grid's painting whatever way the flow ends.
class UpdatesSuspended
{
public:
    // A null widget is allowed; then nothing is suspended or restored.
    explicit UpdatesSuspended(QWidget *w)
        : m_w(w)
    {
        if (m_w)
            m_w->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended()
    {
        if (m_w)
            m_w->setUpdatesEnabled(true);
    }

private:
    // A QPointer, so that a grid destroyed during the flow is not touched by the destructor.
    QPointer<QWidget> m_w;
};

} // namespace

// The three lists get whatever database exists at construction; openLists sets it on them again
// before they are opened.
DocumentRegister::DocumentRegister(QObject *parent)
    : QObject(parent)
    , m_gridData(database())
    , m_oblasti(database())
    , m_gradove(database())
{
    m_oblasti.setSql(QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from OBLASTI"));
    m_gradove.setSql(QStringLiteral(
        "select GRAD_CODE, NAIMENOVANIE from GRADOVE where OBLAST_CODE = :OBLAST_CODE"));
    buildFilter();
    buildGrid();
}

DocumentRegister::~DocumentRegister() = default;

QString DocumentRegister::editedText(const QVariant &stored)
{
    // Every visible row is formatted at each paint: the stored form is taken apart by
    // hand, and only what it does not match goes to the general parser.
    const QString text = stored.toString();
    // Reads `width` decimal digits starting at `from` into *out; any other character fails the
    // match. The callers only reach it once the length check has held, so the indexes stay in
    // range.
    const auto number = [&text](int from, int width, int *out) {
        int n = 0;
        for (int i = from; i < from + width; ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c.unicode() - u'0');
        }
        *out = n;
        return true;
    };
    int year, month, day, hour, minute, second;
    // Example: "2026-03-05 14:07:00" matches every separator and digit group and becomes
    // "05.03.2026 г."; the output is built by slicing the text, with no QDateTime made.
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
        text.at(13) == u':' && text.at(16) == u':' && number(0, 4, &year) && number(5, 2, &month) &&
        number(8, 2, &day) && number(11, 2, &hour) && number(14, 2, &minute) &&
        number(17, 2, &second)) {
        // A stored text of the right shape but with an impossible date or time, such as
        // "2026-02-30 10:00:00", gives an empty cell at once, without going to the slower parser.
        if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
            return QString();
        QString out = text.mid(8, 2);
        out += u'.';
        out += QStringView(text).mid(5, 2);
        out += u'.';
        out += QStringView(text).mid(0, 4);
        out += QStringLiteral(" г.");
        return out;
    }
    // Any other stored form goes through the full parser; whatever it cannot read as that format
    // also gives an empty cell.
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy г.")) : QString();
}

// Each criterion left at its "any" value adds no condition, so default Criteria give an empty
// list. Example: documentType 2, year 2026 and eik "12" give three conditions: type equals 2,
// GODINA equals 2026 and I_EIK starts with "12". documentType follows the combo's index, so 0
// (both kinds) adds nothing.
QList<FilterCondition> DocumentRegister::buildFilter(const Criteria &c)
{
    QList<FilterCondition> out;
    if (c.documentType == 1 || c.documentType == 2)
        out.append({QStringLiteral("DOCUMENT_TYPE"), FilterCondition::Op::Equals, c.documentType});
    if (c.year != 0)
        out.append({QStringLiteral("GODINA"), FilterCondition::Op::Equals, c.year});
    if (!c.name.isEmpty())
        out.append({QStringLiteral("_LICE"), FilterCondition::Op::Contains, c.name});
    if (!c.eik.isEmpty())
        out.append({QStringLiteral("I_EIK"), FilterCondition::Op::StartsWith, c.eik});
    // The empty first entries of the province and settlement combos carry a null QVariant, and a
    // settlement combo with no current item gives an invalid one; neither adds a condition.
    if (!c.oblast.isNull() && c.oblast.isValid())
        out.append({QStringLiteral("I_OBLAST_CODE"), FilterCondition::Op::Equals, c.oblast});
    if (!c.grad.isNull() && c.grad.isValid())
        out.append({QStringLiteral("I_GRAD_CODE"), FilterCondition::Op::Equals, c.grad});
    if (c.state >= 0)
        out.append({RegisterStates::field(), FilterCondition::Op::Equals, c.state});
    return out;
}

void DocumentRegister::buildFilter()
{
    m_filterGroup = new QGroupBox(QStringLiteral(" Филтър "));
    m_filterGroup->setObjectName(QStringLiteral("grpFilter"));
    auto *grid = new QGridLayout(m_filterGroup);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);

    // The caption goes on `row` and its control on the row below, both spanning `span` columns, so
    // the filter has two pairs of caption and control rows.
    auto label = [&](const QString &text, QWidget *buddy, int row, int col, int span = 1) {
        auto *l = new QLabel(text, m_filterGroup);
        l->setBuddy(buddy);
        grid->addWidget(l, row, col, 1, span);
        grid->addWidget(buddy, row + 1, col, 1, span);
    };

    cbDocumentType = new QComboBox(m_filterGroup);
    cbDocumentType->setObjectName(QStringLiteral("cbDocumentType"));
    cbDocumentType->addItems({QStringLiteral("Декларации и уведомления"),
                              QStringLiteral("Само декларации"),
                              QStringLiteral("Само уведомления")});
    cbGodina = new QComboBox(m_filterGroup);
    cbGodina->setObjectName(QStringLiteral("cbGodina"));
    cbGodina->addItem(QStringLiteral("< всички >"));
    cbGodina->addItem(QString::number(filingYear()));
    edtIme = new QLineEdit(m_filterGroup);
    edtIme->setObjectName(QStringLiteral("edtIme"));
    edtEIK = new QLineEdit(m_filterGroup);
    edtEIK->setObjectName(QStringLiteral("edtEIK"));
    // Digits only, at most 13, and "starts with" in buildFilter(Criteria), so a partly typed
    // number still narrows the list.
    edtEIK->setMaxLength(13);
    edtEIK->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtEIK));
    lcbOblast = new QComboBox(m_filterGroup);
    lcbOblast->setObjectName(QStringLiteral("lcbOblast"));
    lcbGrad = new QComboBox(m_filterGroup);
    lcbGrad->setObjectName(QStringLiteral("lcbGrad"));
    cbSastoianie = new QComboBox(m_filterGroup);
    cbSastoianie->setObjectName(QStringLiteral("cbSastoianie"));
    cbSastoianie->addItem(QStringLiteral("< всички >"));
    cbSastoianie->addItems(RegisterStates::texts());
    edtDataOt = makeDateBox(QStringLiteral("edtDataOt"), m_filterGroup);
    edtDataDo = makeDateBox(QStringLiteral("edtDataDo"), m_filterGroup);

    // The default button; Enter in the filter is also caught in eventFilter and by returnPressed
    // below, so it searches even where a focused control would otherwise keep the key.
    btnMyApplyFilter = new QPushButton(QStringLiteral("&Търсене"), m_filterGroup);
    btnMyApplyFilter->setObjectName(QStringLiteral("btnMyApplyFilter"));
    btnMyApplyFilter->setToolTip(QStringLiteral(
        "Търсене на декларации/уведомления, отговарящи на въведените критерии за филтриране..."));
    btnMyApplyFilter->setDefault(true);
    btnMyClear = new QPushButton(QStringLiteral("Из&чистване"), m_filterGroup);
    btnMyClear->setObjectName(QStringLiteral("btnMyClear"));
    btnMyClear->setToolTip(QStringLiteral("Изчистване на филтъра..."));
    btnMyClear->setFocusPolicy(Qt::ClickFocus); // skipped by Tab

    label(QStringLiteral("Тип"), cbDocumentType, 0, 0);
    label(QStringLiteral("Година"), cbGodina, 0, 1);
    label(QStringLiteral("Юридическо / Физическо лице"), edtIme, 0, 2, 2);
    label(QStringLiteral("ЕИК / ЕГН"), edtEIK, 0, 4);
    label(QStringLiteral("Област"), lcbOblast, 2, 0);
    label(QStringLiteral("Град / Село"), lcbGrad, 2, 1);
    label(QStringLiteral("От дата"), edtDataOt, 2, 2);
    label(QStringLiteral("До дата"), edtDataDo, 2, 3);
    label(QStringLiteral("Състояние"), cbSastoianie, 2, 4);
    grid->addWidget(btnMyApplyFilter, 1, 5);
    grid->addWidget(btnMyClear, 3, 5);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(0, 170);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(4, 110);

    // The search runs only from this button, Enter or returnPressed; changing a control alone does
    // not re-read the list.
    connect(
        btnMyApplyFilter, &QPushButton::clicked, this, &DocumentRegister::btnMyApplyFilterClick);
    connect(btnMyClear, &QPushButton::clicked, this, &DocumentRegister::btnMyClearClick);
    // Not blocked while btnMyClearClick resets the province, so clearing also empties the
    // settlement list.
    connect(lcbOblast, &QComboBox::currentIndexChanged, this, &DocumentRegister::lcbOblastChange);
    connect(
        cbDocumentType, &QComboBox::currentIndexChanged, this, &DocumentRegister::updateCommands);
    // Enter anywhere in the filter searches, as the window's default button.
    for (QLineEdit *e : {edtIme, edtEIK})
        connect(e, &QLineEdit::returnPressed, this, &DocumentRegister::btnMyApplyFilterClick);
    // The date boxes too, also with a date typed only in part, which is then named.
    for (QWidget *w : {static_cast<QWidget *>(cbDocumentType),
                       static_cast<QWidget *>(cbGodina),
                       static_cast<QWidget *>(lcbOblast),
                       static_cast<QWidget *>(lcbGrad),
                       static_cast<QWidget *>(cbSastoianie),
                       static_cast<QWidget *>(edtDataOt->lineEdit()),
                       static_cast<QWidget *>(edtDataDo->lineEdit())})
        w->installEventFilter(this);
}

void DocumentRegister::buildGrid()
{
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("grdData"));
    // The name's and the date's titles may take two lines, so that every column fits.
    m_header = new RegisterHeader({2, 6}, m_grid);
    m_grid->setHorizontalHeader(m_header);
    m_grid->setModel(&m_gridData);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are chosen, never cells: Tab and Shift+Tab leave the grid.
    m_grid->setTabKeyNavigation(false);
    m_grid->setSortingEnabled(false);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    // columnRoom subtracts this header's width, so the room the columns get follows this fixed
    // value.
    m_grid->verticalHeader()->setFixedWidth(12); // the indicator column
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(true);

    const auto centred = Qt::AlignCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // Eight columns in this order; fitColumnWidths relies on it through its eight form widths and
    // the fixed indexes 1 (type), 3 (identifier), 6 (date) and 7 (state).
    m_gridData.setColumns({
        {QStringLiteral("GODINA"), QStringLiteral("Година"), centred, {}},
        {QStringLiteral("DOCUMENT_TYPE"),
         QStringLiteral("Тип"),
         centred,
         [](const QVariant &v) {
             if (v.isNull())
                 return QString();
             switch (v.toInt()) {
             case 1:
                 return QStringLiteral("Декларация");
             case 2:
                 return QStringLiteral("Уведомление");
             default:
                 return QString();
             }
         }},
        {QStringLiteral("_LICE"), QStringLiteral("Юридическо / Физическо лице"), left, {}},
        {QStringLiteral("I_EIK"), QStringLiteral("ЕИК / ЕГН"), centred, {}},
        {QStringLiteral("_OBLAST"), QStringLiteral("Област"), left, {}},
        {QStringLiteral("_GRAD"), QStringLiteral("Град / Село"), left, {}},
        {QStringLiteral("DEKLARACIA_DATA"),
         QStringLiteral("Последна редакция"),
         centred,
         &DocumentRegister::editedText},
        {RegisterStates::field(),
         QStringLiteral("Състояние"),
         centred,
         [](const QVariant &v) {
             return v.isNull() ? QString() : RegisterStates::text(v.toInt());
         }},
    });
    m_states = new RegisterStates(m_gridData, this);
    // Column 7 is the state column, the one whose field is RegisterStates::field() in the list
    // above.
    m_states->setGrid(m_grid, 7);
    fitColumnWidths();

    connect(m_header, &QHeaderView::sectionClicked, this, &DocumentRegister::headerClicked);
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &DocumentRegister::currentChanged);
    // A list that arrives in parts refills the years once it is whole, since fillYears may find no
    // years while it is still incomplete.
    connect(&m_gridData, &RegisterList::listCompleted, this, &DocumentRegister::fillYears);
    // The viewport gets the double clicks; the grid itself gets the resizes and the keys.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
}

void DocumentRegister::fitColumnWidths(int sortedSection)
{
    // The widths of the form, as far as this platform's font lets every title read whole
    // (the sorted one with its arrow beside it) and the kind, the date and every state
    // read whole; what a column needs more is taken from columns with room to spare, so
    // that the columns fit the grid beside a vertical scroll bar (the list may grow to
    // need one) and no horizontal scroll bar hides a column. Where one line of titles is
    // too wide for that, the long titles take two.
    const int widths[] = {53, 76, 160, 87, 100, 100, 121, 86};
    // formTotal is 783 px: 53 + 76 + 160 + 87 + 100 + 100 + 121 + 86.
    constexpr int count = int(std::size(widths));
    int formTotal = 0;
    for (int w : widths)
        formTotal += w;
    // Laid out, the grid's own room; before, the form's total.
    const int room =
        m_grid->testAttribute(Qt::WA_Resized) || m_grid->isVisible() ? columnRoom() : formTotal;
    const QFontMetrics fm = m_grid->fontMetrics();
    // The 12 px added is a margin around the text for the cell's padding.
    const auto reads = [&fm](const QString &text) { return fm.horizontalAdvance(text) + 12; };

    int needed[count];
    int neededTotal = 0;
    // Tries 0, 1, … broken titles and stops at the first count whose needs fit the room; when none
    // fits, the needs measured with every breakable title broken are the ones used, and the header
    // is left with that broken count.
    for (int broken = 0; broken <= m_header->breakableCount(); ++broken) {
        m_header->setBrokenCount(broken);
        const bool indicatorShown = m_header->isSortIndicatorShown();
        // Every section is measured without the arrow; only the sorted one is measured again with
        // it, and then the header's own arrow setting is put back.
        m_header->setSortIndicatorShown(false);
        for (int i = 0; i < count; ++i)
            needed[i] = m_header->sectionSizeHint(i);
        if (sortedSection >= 0 && sortedSection < count) {
            m_header->setSortIndicatorShown(true);
            needed[sortedSection] = m_header->sectionSizeHint(sortedSection);
        }
        m_header->setSortIndicatorShown(indicatorShown);
        needed[1] = qMax(needed[1], reads(QStringLiteral("Уведомление")));
        needed[6] = qMax(needed[6], reads(QStringLiteral("00.00.0000 г.")));
        // An identifier reads whole: the other columns give their room first.
        needed[3] = qMax(needed[3], reads(QStringLiteral("0000000000")));
        for (const QString &state : RegisterStates::texts())
            needed[7] = qMax(needed[7], reads(state));
        neededTotal = 0;
        for (int n : needed)
            neededTotal += n;
        if (neededTotal <= room)
            break;
    }

    int result[count];
    int total = 0;
    for (int i = 0; i < count; ++i) {
        result[i] = qMax(widths[i], needed[i]);
        total += result[i];
    }
    // Example: with room 800 and every need below its form width, total is 783 and excess is -17,
    // so the name column grows from 160 to 177. With room 700, excess 83 is taken first from the
    // name column down to its need, then from the others in the order below.
    int excess = total - room;
    // The name column gives first, then the others, never below what they need; room
    // left over goes to the name.
    for (int i : {2, 5, 4, 3, 0, 6, 1, 7}) {
        // give is zero or negative once excess is used up, so later columns keep their widths; if
        // every column is already at its need, excess stays positive and the columns are wider
        // than the room.
        const int give = qMin(excess, result[i] - needed[i]);
        if (give > 0) {
            result[i] -= give;
            excess -= give;
        }
    }
    if (excess < 0)
        result[2] -= excess;
    for (int i = 0; i < count; ++i)
        m_grid->setColumnWidth(i, result[i]);
}

int DocumentRegister::columnRoom() const
{
    // The scroll bar's width is always subtracted, whether or not one is shown, so the columns
    // still fit when the list grows long enough to need one.
    const int scrollBar = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    return m_grid->width() - 2 * m_grid->frameWidth() - m_grid->verticalHeader()->width() -
           scrollBar;
}

bool DocumentRegister::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize refits the columns, keeping room for the arrow of the sorted section if one is
    // shown.
    if (m_grid && watched == m_grid && event->type() == QEvent::Resize) {
        QHeaderView *header = m_header;
        fitColumnWidths(header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1);
    }
    // Consumed here, so the view's own double-click handling does not run; the position is passed
    // but gridDoubleClicked does not use it.
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        gridDoubleClicked(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    }
    // Keys sent to the viewport are skipped; the keys of the grid and of each filtered filter
    // control are handled here, and the handled ones are consumed so that the control does not act
    // on them too.
    if (event->type() == QEvent::KeyPress && (!m_grid || watched != m_grid->viewport())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F5) {
            // Read again, the filter kept: what another copy of the program wrote shows.
            openGridData();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // On the list Enter opens the row, as a double click does; in the filter it searches.
            if (m_grid && watched == m_grid)
                gridDoubleClicked(QPoint());
            else
                btnMyApplyFilterClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DocumentRegister::fillOblasti()
{
    // Blocked so that clearing and refilling does not run lcbOblastChange for each step.
    const QSignalBlocker block(lcbOblast);
    lcbOblast->clear();
    // The first entry is "no province", with null data, so buildFilter(Criteria) adds no province
    // condition for it.
    lcbOblast->addItem(QString(), QVariant());
    m_oblasti.sortByField(QStringLiteral("NAIMENOVANIE"), Qt::AscendingOrder);
    for (int r = 0; r < m_oblasti.rowCount(); ++r)
        lcbOblast->addItem(m_oblasti.value(r, QStringLiteral("NAIMENOVANIE")).toString(),
                           m_oblasti.value(r, QStringLiteral("OBLAST_CODE")));
}

void DocumentRegister::lcbOblastChange()
{
    // Another province: the settlement choice goes and the list follows the province.
    lcbGrad->setUpdatesEnabled(false);
    lcbGrad->clear();
    const QVariant oblast = lcbOblast->currentData();
    // Only after openLists has opened the settlement list, and only for a real province; with the
    // empty entry the settlement list stays empty and has no blank entry.
    if (!oblast.isNull() && m_gradove.isOpen()) {
        m_gradove.setParam(QStringLiteral("OBLAST_CODE"), oblast);
        m_gradove.open();
        m_gradove.sortByField(QStringLiteral("NAIMENOVANIE"), Qt::AscendingOrder);
        lcbGrad->addItem(QString(), QVariant());
        for (int r = 0; r < m_gradove.rowCount(); ++r)
            lcbGrad->addItem(m_gradove.value(r, QStringLiteral("NAIMENOVANIE")).toString(),
                             m_gradove.value(r, QStringLiteral("GRAD_CODE")));
    }
    // No settlement is chosen after any change, so currentData() is invalid and no settlement
    // condition is added until the user picks one.
    lcbGrad->setCurrentIndex(-1);
    lcbGrad->setUpdatesEnabled(true);
}

void DocumentRegister::openLists()
{
    // The database is read again here, so lists built before it existed get it now, and the states
    // reader is set before the grid is read.
    const QSqlDatabase db = database();
    m_states->setReader(RegisterStates::filingStateReader(db));
    m_gridData.setDatabase(db);
    m_oblasti.setDatabase(db);
    m_gradove.setDatabase(db);
    openGridData();
    m_oblasti.open();
    fillOblasti();
    // After fillOblasti the current entry is the empty first one, so the settlement list opens
    // with a null province code.
    m_gradove.setParam(QStringLiteral("OBLAST_CODE"), lcbOblast->currentData());
    m_gradove.open();
}

void DocumentRegister::closeLists()
{
    m_gridData.close();
    m_gradove.close();
    m_oblasti.close();
}

void DocumentRegister::openGridData()
{
    // The states read for the previous rows are forgotten before the list is read again.
    m_states->forget();
    // Called only for its side effect: the list must carry the boxes' current date bounds before
    // it opens.
    listIsCurrent();
    // Every opening returns to the statement's order; the filter stays.
    m_gridData.open();
    listOpened();
}

bool DocumentRegister::listIsCurrent()
{
    m_gridData.setDateBounds(dateBound(edtDataOt, 0), dateBound(edtDataDo, 1));
    return m_gridData.isCurrent();
}

void DocumentRegister::documentChanged(int code, bool wasCurrent)
{
    // A saved edit may have taken the document back to "Работен".
    m_states->forget();
    // The bounds are set from the boxes before the list handles the change, as openGridData does.
    listIsCurrent();
    m_gridData.documentChanged(code, wasCurrent);
    listOpened();
}

void DocumentRegister::listOpened()
{
    if (m_grid) {
        // Every reading comes back in the statement's order, so an arrow from an earlier sort
        // would be wrong.
        m_header->setSortIndicatorShown(false);
        fitColumnWidths();
    }
    if (m_grid && m_gridData.rowCount() > 0)
        m_grid->selectRow(0);
    fillYears();
    updateCommands();
    currentChanged();
}

void DocumentRegister::fillYears()
{
    // Every year a document is for, and the filing year; the chosen one stays chosen.
    QList<int> years{filingYear()};
    // The chosen year is put into the list itself, so findText below finds it even when no
    // document has that year.
    const QString chosen = cbGodina->currentIndex() > 0 ? cbGodina->currentText() : QString();
    if (!chosen.isEmpty())
        years << chosen.toInt();
    // The list's reading tells them mostly, off this thread; a list still arriving tells
    // them when it is whole (listCompleted).
    if (const std::optional<QList<int>> &known = m_gridData.documentYears()) {
        // Example: filing year 2026, chosen "2024" and known years {2025, 2024} give 2024, 2025
        // and 2026 after sorting and removing duplicates; the combo then reads "< всички >", 2024,
        // 2025, 2026 with index 1 chosen.
        years << *known;
    } else if (m_gridData.isComplete()) {
        QSqlQuery q(database());
        if (q.exec(
                QStringLiteral("select distinct GODINA from DEKLARACIA where GODINA is not null")))
            while (q.next())
                years << q.value(0).toInt();
    }
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    // Blocked so that rebuilding the combo sends no index changes.
    const QSignalBlocker block(cbGodina);
    cbGodina->clear();
    cbGodina->addItem(QStringLiteral("< всички >"));
    for (int year : years)
        cbGodina->addItem(QString::number(year));
    cbGodina->setCurrentIndex(chosen.isEmpty() ? 0 : cbGodina->findText(chosen));
}

void DocumentRegister::updateCommands()
{
    emit commandsEnabled(m_gridData.isOpen() && m_gridData.rowCount() > 0);
}

int DocumentRegister::currentRow() const
{
    // No current index with rows present falls back to row 0; an empty list gives -1, for which
    // the editor flows do nothing.
    const QModelIndex i = m_grid ? m_grid->selectionModel()->currentIndex() : QModelIndex();
    if (i.isValid())
        return i.row();
    return m_gridData.rowCount() > 0 ? 0 : -1;
}

QVariant DocumentRegister::currentValue(const QString &field) const
{
    return m_gridData.value(currentRow(), field);
}

bool DocumentRegister::selectCode(int code)
{
    const int row = m_gridData.rowOfCode(code);
    if (row < 0 || !m_grid)
        return false;
    m_grid->selectRow(row);
    return true;
}

QList<int> DocumentRegister::selectedCodes() const
{
    QList<int> rows;
    if (m_grid)
        for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
            rows << i.row();
    // Sorted by row, so the codes follow the grid's order and not the order the rows were marked
    // in.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    QList<int> codes;
    for (int row : rows)
        codes << m_gridData.value(row, QStringLiteral("DEKLARACIA_CODE")).toInt();
    return codes;
}

void DocumentRegister::currentChanged()
{
    const QVariant type = currentValue(QStringLiteral("DOCUMENT_TYPE"));
    // With no row the type is null and nothing is emitted, so listeners keep the last type.
    if (!type.isNull())
        emit currentDocumentTypeChanged(type.toInt());
}

void DocumentRegister::headerClicked(int section)
{
    if (!m_gridData.isOpen() || section < 0 || section >= m_gridData.columns().size())
        return;
    const QString field = m_gridData.columns().at(section).field;
    // A new field, or the same field sorted descending, sorts ascending; the same field sorted
    // ascending sorts descending.
    const Qt::SortOrder order =
        m_gridData.sortField() != field || m_gridData.sortOrder() == Qt::DescendingOrder
            ? Qt::AscendingOrder
            : Qt::DescendingOrder;
    // The code is taken before sorting, because the row of the same document changes with the
    // sort.
    const QVariant selected = currentValue(QStringLiteral("DEKLARACIA_CODE"));
    m_gridData.sortByField(field, order);
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(section, order);
    fitColumnWidths(section);
    if (!selected.isNull())
        selectCode(selected.toInt());
}

void DocumentRegister::btnMyApplyFilterClick()
{
    // A date typed only in part would silently widen the search: say so instead.
    for (DateBox *box : {edtDataOt, edtDataDo}) {
        if (box->hasInvalidText()) {
            dialogs().message(Dialogs::Icon::Warning,
                              QStringLiteral("\"%1\" не е дата. Въведете датата във вида "
                                             "ден.месец.година, например 12.12.2026.")
                                  .arg(box->lineEdit()->text().trimmed()),
                              Dialogs::Ok);
            box->setFocus(Qt::OtherFocusReason);
            box->lineEdit()->selectAll();
            return;
        }
    }
    Criteria c;
    // The combo's index is taken as the type: 0 both, 1 declarations, 2 notifications, as Criteria
    // expects.
    c.documentType = cbDocumentType->currentIndex();
    c.year = cbGodina->currentIndex() > 0 ? cbGodina->currentText().toInt() : 0;
    c.name = edtIme->text();
    c.eik = edtEIK->text();
    c.oblast = lcbOblast->currentData();
    c.grad = lcbGrad->currentData();
    // Index 0 is "< всички >", giving -1 (any); the other entries follow RegisterStates::texts(),
    // so index 1 is state 0.
    c.state = cbSastoianie->currentIndex() - 1;
    // The dates are the statement's half of the filter: only they call for a new reading.
    listIsCurrent();
    // Unlike openGridData, the states are not forgotten here.
    m_gridData.search(buildFilter(c));
    listOpened();
}

// Only the controls are reset; the list is not read again until the next search.
void DocumentRegister::btnMyClearClick()
{
    cbDocumentType->setCurrentIndex(0);
    cbGodina->setCurrentIndex(0);
    edtIme->clear();
    edtEIK->clear();
    edtDataOt->clear();
    edtDataDo->clear();
    // Not blocked, so lcbOblastChange empties the settlement list before its index is set to -1.
    lcbOblast->setCurrentIndex(0);
    lcbGrad->setCurrentIndex(-1);
    cbSastoianie->setCurrentIndex(0);
}

void DocumentRegister::gridDoubleClicked(const QPoint &)
{
    // On an empty list a double click or Enter creates a document instead of opening one.
    if (m_gridData.rowCount() == 0)
        createDocument();
    else
        openDocument();
}

void DocumentRegister::createDocument()
{
    if (!selectDocument)
        return;
    // 1 picks the declarations editor and 2 the notifications editor; any other result, such as a
    // cancelled dialog, ends the flow.
    const int kind = selectDocument();
    DocumentEditor *editor = kind == 1 ? declarations : (kind == 2 ? notifications : nullptr);
    if (!editor)
        return;
    // -1 for every place: a new document starts with no province or municipality preset.
    editor->setPlaces(-1, -1, -1, -1);
    const QVariant remembered = currentValue(QStringLiteral("DEKLARACIA_CODE"));
    UpdatesSuspended suspended(m_grid);
    // Taken before the editor runs, so documentChanged learns whether the rows were current before
    // the change.
    const bool current = listIsCurrent();
    int code = -1;
    try {
        code = editor->AddItem();
        if (code != -1) {
            documentChanged(code, current);
            selectCode(code);
        }
    } catch (...) {
        if (!remembered.isNull())
            selectCode(remembered.toInt());
        throw;
    }
    // A cancelled add (-1) also selects again the document that was current before.
    if (code == -1 && !remembered.isNull())
        selectCode(remembered.toInt());
}

void DocumentRegister::openDocument()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int type = m_gridData.value(row, QStringLiteral("DOCUMENT_TYPE")).toInt();
    const QVariant year = m_gridData.value(row, QStringLiteral("GODINA"));
    // Only declarations of another year get the notice; notifications open without it.
    if (type == 1 && year.toInt() != filingYear())
        dialogs().message(Dialogs::Icon::Information,
                          kOldYearNotice.arg(year.toString()).arg(filingYear()),
                          Dialogs::Ok);

    // A null place field reads as 0 through toInt().
    auto place = [&](const char *field) {
        return m_gridData.value(row, QLatin1String(field)).toInt();
    };
    DocumentEditor *editor = type == 2 ? notifications : declarations;
    if (!editor)
        return;
    // Notifications have only the first pair of places; the second pair is passed as -1.
    if (type == 2)
        editor->setPlaces(place("I_OBLAST_CODE"), -1, place("I_OBSHTINA_CODE"), -1);
    else
        editor->setPlaces(place("I_OBLAST_CODE"),
                          place("II_OBLAST_CODE"),
                          place("I_OBSHTINA_CODE"),
                          place("II_OBSHTINA_CODE"));
    const int code = m_gridData.value(row, QStringLiteral("DEKLARACIA_CODE")).toInt();
    UpdatesSuspended suspended(m_grid);
    const bool current = listIsCurrent();
    // The list is re-read and the document selected again only when EditItem reports success.
    if (editor->EditItem(code)) {
        documentChanged(code, current);
        selectCode(code);
    }
}

void DocumentRegister::deleteDocument()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int type = m_gridData.value(row, QStringLiteral("DOCUMENT_TYPE")).toInt();
    const int code = m_gridData.value(row, QStringLiteral("DEKLARACIA_CODE")).toInt();
    DocumentEditor *editor = type == 2 ? notifications : declarations;
    UpdatesSuspended suspended(m_grid);
    const bool current = listIsCurrent();
    if (editor) {
        try {
            // Only the first catch clause that matches runs, so the specific RowGoneError clause
            // is listed before std::exception; exceptions of other types go on up.
            editor->DeleteItem(code);
        } catch (const RowGoneError &e) {
            // Already deleted by another copy of the program: say so, not "related items".
            dialogs().message(Dialogs::Icon::Error, e.message(), Dialogs::Ok);
        } catch (const std::exception &) {
            dialogs().message(Dialogs::Icon::Error, kDeleteRefused, Dialogs::Ok);
        }
    }
    // Re-read either way and start from the first row.
    documentChanged(code, current);
}

} // namespace kesp::app
