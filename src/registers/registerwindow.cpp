/*
 * Implements a read-only register dialog driven entirely by a RegisterDef. The constructor maps
 * the definition's columns onto the list model, and buildControls, run at once or later through
 * ensureBuilt, creates the filter box, grid and buttons. Each show caused by the application
 * resets the sort and the filter fields, loads districts and opens the list. The Filter button,
 * title clicks and the first show all go through qryGridDataBeforeOpen, which turns the fields and
 * the sort state into list conditions and records the texts applied. Printing reads its rows and
 * filter values from the same open list, so the printout matches the grid.
 */
#include "registerwindow.h"

#include "database.h"
#include "errors.h"
#include "listreport.h"
#include "printing.h"
#include "printoutput.h"
#include "tdmmain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace kesp::registers {

RegisterWindow::RegisterWindow(RegisterDef def, QWidget *parent, Build build)
    : BuiltOnFirstUse(parent)
    , m_def(std::move(def))
{
    setObjectName(m_def.objectName);
    setWindowTitle(m_def.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(m_def.size);

    // The model starts with a default handle; the real connection is set in FormShow just before
    // opening, because database() throws when no connection exists yet.
    m_list = new storage::ListModel(QSqlDatabase(), this);
    m_list->setSql(m_def.sql);
    QList<storage::ListModel::Column> columns;
    // Model columns follow m_def.columns in the same order, so definition column i is model and
    // grid column i; the width, hidden-flag and report code below rely on this.
    for (const RegisterDef::Column &c : m_def.columns)
        columns.append({c.field, c.title, c.alignment, {}});
    m_list->setColumns(columns);
    // With any other Build value the controls stay unbuilt until ensureBuilt runs, which every
    // command calls first.
    if (build == Build::Now)
        ensureBuilt();
}

void RegisterWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    // The filter box exists only when there are text filters or a district list; otherwise
    // cbOblast, edtKod and edtIme stay null, and every later use checks them.
    if (!m_def.textFilters.isEmpty() || m_def.districtFilter) {
        grpFilter = new QGroupBox(QStringLiteral("Филтър"), this);
        grpFilter->setObjectName(QStringLiteral("grpFilter"));
        auto *fields = new QGridLayout(grpFilter);
        int row = 0;
        if (m_def.districtFilter) {
            cbOblast = new QComboBox(grpFilter);
            cbOblast->setObjectName(QStringLiteral("cbOblast"));
            cbOblast->setMinimumWidth(220);
            fields->addWidget(new QLabel(m_def.districtLabel, grpFilter), row, 0);
            fields->addWidget(cbOblast, row, 1);
            ++row;
        }
        for (const RegisterDef::TextFilter &f : m_def.textFilters) {
            auto *e = new QLineEdit(grpFilter);
            e->setObjectName(f.editName);
            // Only two edits are tracked: the one named edtKod, and under edtIme any other name.
            // edit() resolves names the same way.
            if (f.editName == QLatin1String("edtKod"))
                edtKod = e;
            else
                edtIme = e;
            auto *label = new QLabel(f.label, grpFilter);
            label->setBuddy(e);
            fields->addWidget(label, row, 0);
            fields->addWidget(e, row, 1);
            ++row;
        }
        btnFilter = new QPushButton(QStringLiteral("&Филтър"), grpFilter);
        btnFilter->setObjectName(QStringLiteral("btnFilter"));
        btnFilter->setDefault(true);
        btnClearFilter = new QPushButton(QStringLiteral("&Изчисти"), grpFilter);
        btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
        btnClearFilter->setAutoDefault(false);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(btnFilter);
        buttons->addWidget(btnClearFilter);
        buttons->addStretch(1);
        // The button column spans at least two rows; for example, a single text filter leaves row
        // at 1 and the span at 2.
        fields->addLayout(buttons, 0, 2, std::max(row, 2), 1);
        fields->setColumnStretch(1, 1);
        layout->addWidget(grpFilter);
        connect(btnFilter, &QPushButton::clicked, this, &RegisterWindow::btnFilterClick);
        connect(btnClearFilter, &QPushButton::clicked, this, &RegisterWindow::btnClearFilterClick);
    }

    grdData = new QTableView(this);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setModel(m_list);
    grdData->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdData->setSelectionMode(QAbstractItemView::SingleSelection);
    grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdData->setAlternatingRowColors(true);
    grdData->setWordWrap(false);
    grdData->verticalHeader()->setFixedWidth(12);
    grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdData->verticalHeader()->setDefaultSectionSize(20);
    grdData->horizontalHeader()->setSectionsClickable(true);
    grdData->horizontalHeader()->setSortIndicatorShown(true);
    grdData->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < m_def.columns.size(); ++i) {
        grdData->setColumnWidth(i, m_def.columns.at(i).width);
        grdData->setColumnHidden(i, m_def.columns.at(i).hidden);
    }
    // A header click re-sorts through a reopened query in grdDataTitleBtnClick, not through
    // view-side sorting.
    connect(grdData->horizontalHeader(),
            &QHeaderView::sectionClicked,
            this,
            &RegisterWindow::grdDataTitleBtnClick);
    layout->addWidget(grdData, 1);

    btnPrint = new QPushButton(QStringLiteral("&Печат..."), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("Из&ход"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnPrint);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnPrint, &QPushButton::clicked, this, &RegisterWindow::btnPrintClick);
    // Closing rejects the dialog, which passes through done() and so closes the list.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

RegisterWindow::~RegisterWindow() = default;

// A connection given through setDatabase wins. Otherwise the main data module's connection is
// used, and with neither a DatabaseError is thrown.
QSqlDatabase RegisterWindow::database() const
{
    if (m_db.isValid())
        return m_db;
    if (storage::TdmMain *dm = storage::dmMain())
        return dm->database();
    throw DatabaseError(QStringLiteral("Няма връзка с базата данни."));
}

QLineEdit *RegisterWindow::edit(const QString &name) const
{
    return name == QLatin1String("edtKod") ? edtKod : edtIme;
}

void RegisterWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows the application caused reset the window; a spontaneous show, such as restoring
    // from the window system, keeps the current filter and position.
    if (!event->spontaneous())
        FormShow();
}

void RegisterWindow::FormShow()
{
    // Every show starts ascending by the first column, so the definition must have at least one
    // column.
    m_colName = m_def.columns.first().colName;
    m_orderDir.clear();
    // Fields are cleared and the district list is reloaded with its blank item current before
    // qryGridDataBeforeOpen reads them, so each show opens the unfiltered list.
    for (QLineEdit *e : {edtKod, edtIme})
        if (e)
            e->clear();
    if (cbOblast)
        openDistricts();
    m_list->setDatabase(database());
    qryGridDataBeforeOpen();
    m_list->open();
    if (m_list->rowCount() > 0)
        grdData->selectRow(0);
    if (edtKod)
        edtKod->setFocus();
    else if (cbOblast)
        cbOblast->setFocus();
    else
        grdData->setFocus();
}

// The list is closed on every ending of the dialog; FormShow opens it again at the next show.
void RegisterWindow::done(int result)
{
    m_list->close();
    QDialog::done(result);
}

void RegisterWindow::openDistricts()
{
    cbOblast->clear();
    // The blank first item carries a null code, which binds :KOD to null, meaning every district.
    // btnClearFilterClick returns to it by index 0.
    cbOblast->addItem(QString(), QVariant());
    QSqlQuery q =
        storage::exec(database(), QStringLiteral("select OBLAST_CODE, NAIMENOVANIE from OBLASTI"));
    QList<std::pair<QString, QVariant>> districts;
    while (q.next())
        districts.append({q.value(1).toString(), q.value(0)});
    // Names are ordered on the client with the list's own text comparison; the stable sort keeps
    // query order among equal names.
    std::stable_sort(districts.begin(), districts.end(), [](const auto &a, const auto &b) {
        return storage::ListModel::compareText(a.first, b.first) < 0;
    });
    for (const auto &[name, code] : districts)
        cbOblast->addItem(name, code);
}

void RegisterWindow::qryGridDataBeforeOpen()
{
    // Typed text is matched as it is, without regard to letter case: "%" and "_" stand
    // for themselves. A field of blanks only sets no condition.
    QList<storage::FilterCondition> conditions;
    // The text is passed untrimmed, so leading or trailing spaces take part in the match; only the
    // blank check trims.
    for (const RegisterDef::TextFilter &f : m_def.textFilters) {
        const QString text = edit(f.editName)->text();
        if (!text.trimmed().isEmpty())
            conditions.append({f.field, storage::FilterCondition::Op::Contains, text});
    }
    if (cbOblast)
        m_list->setParam(QStringLiteral("KOD"), cbOblast->currentData());
    m_list->setFilter(conditions);
    // What the list is filtered by now; "Изчисти" and typing change the fields, not the
    // list, until "Филтър" is pressed.
    m_shownFilter.clear();
    if (cbOblast)
        m_shownFilter << cbOblast->currentText();
    for (const RegisterDef::TextFilter &f : m_def.textFilters)
        m_shownFilter << edit(f.editName)->text();

    // The section falls back to 0 when m_colName matches no column; if two columns share a
    // colName, the last one wins.
    int section = 0;
    for (int i = 0; i < m_def.columns.size(); ++i)
        if (m_def.columns.at(i).colName == m_colName)
            section = i;
    const Qt::SortOrder order = m_orderDir.isEmpty() ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_list->sortByField(m_def.columns.at(section).field, order);
    grdData->horizontalHeader()->setSortIndicator(section, order);
}

void RegisterWindow::btnFilterClick()
{
    ensureBuilt();
    // Closing first and then reopening lets the new parameters, filter and order take effect; the
    // first row is selected when there is any.
    m_list->close();
    qryGridDataBeforeOpen();
    m_list->open();
    if (m_list->rowCount() > 0)
        grdData->selectRow(0);
}

void RegisterWindow::btnClearFilterClick()
{
    ensureBuilt();
    for (QLineEdit *e : {edtKod, edtIme})
        if (e)
            e->clear();
    // Only the fields change; the list keeps its rows and m_shownFilter its texts until Filter is
    // pressed.
    if (cbOblast)
        cbOblast->setCurrentIndex(0);
}

void RegisterWindow::grdDataTitleBtnClick(int column)
{
    ensureBuilt();
    // Out-of-range sections such as -1 are ignored.
    if (column < 0 || column >= m_def.columns.size())
        return;
    m_colName = m_def.columns.at(column).colName;
    // The direction turns at every click, whichever title is clicked.
    m_orderDir = m_orderDir == QLatin1String("desc") ? QString() : QStringLiteral("desc");
    // The reopen reads the filter fields again, so any text typed but not yet applied is applied
    // by a title click too.
    btnFilterClick();
}

QList<QStringList> RegisterWindow::shownRows() const
{
    QList<QStringList> rows;
    // Hidden columns are skipped, so a directorates row yields four cells, not five.
    for (int r = 0; r < m_list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_def.columns.size(); ++c)
            if (!m_def.columns.at(c).hidden)
                cells << m_list->data(m_list->index(r, c)).toString();
        rows << cells;
    }
    return rows;
}

QStringList RegisterWindow::filterValues() const
{
    return m_shownFilter;
}

print::ListReportDef RegisterWindow::reportDefinition() const
{
    print::ListReportDef report;
    report.name = m_def.reportName;
    report.title = m_def.reportTitle;
    report.filterLabels = m_def.reportFilterLabels;
    report.filterVariables = m_def.reportVariables;
    // reportColumns index into columns. Headings and shares come from the parallel lists by
    // position, falling back to the grid title and a share of 1 when those lists are shorter.
    for (qsizetype i = 0; i < m_def.reportColumns.size(); ++i) {
        const RegisterDef::Column &c = m_def.columns.at(m_def.reportColumns.at(i));
        print::TableColumn column;
        column.heading = m_def.reportHeadings.value(i, c.title);
        column.column = c.field;
        column.share = m_def.reportWidths.value(i, 1);
        // Only the horizontal part of the column's alignment reaches the printed column.
        column.align = c.alignment & Qt::AlignHorizontal_Mask;
        report.columns.push_back(column);
    }
    return report;
}

print::ListData RegisterWindow::reportData() const
{
    // The rows as the grid shows them: the same filter, the same order, the same texts.
    QStringList fields;
    for (int c : m_def.reportColumns)
        fields << m_def.columns.at(c).field;
    QList<QStringList> rows;
    rows.reserve(m_list->rowCount());
    for (int r = 0; r < m_list->rowCount(); ++r) {
        QStringList cells;
        for (int c : m_def.reportColumns)
            cells << m_list->data(m_list->index(r, c)).toString();
        rows << cells;
    }
    QHash<QString, QString> variables;
    const QStringList values = filterValues();
    // Variables pair with m_shownFilter by position: the district text first when a district list
    // exists, then each text filter. A missing value becomes an empty string.
    for (qsizetype i = 0; i < m_def.reportVariables.size(); ++i)
        variables.insert(m_def.reportVariables.at(i), values.value(i));
    return print::ListData(fields, rows, variables);
}

void RegisterWindow::btnPrintClick()
{
    ensureBuilt();
    const int current = grdData->currentIndex().row();
    // Grid repaints are held off while the form and rows are built from the list, and are restored
    // before the preview opens.
    grdData->setUpdatesEnabled(false);
    const print::Form form = print::listReportForm(reportDefinition());
    const print::ListData data = reportData();
    grdData->setUpdatesEnabled(true);

    print::PrintJob job;
    // The job points at local form and data, so it must not be kept beyond this call.
    job.form = &form;
    job.data = &data;
    job.title = m_def.reportTitle;
    print::showPreview(job, this);

    // Back on the row the user was on.
    if (current >= 0 && current < m_list->rowCount())
        grdData->selectRow(current);
}

} // namespace kesp::registers
