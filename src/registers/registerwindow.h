#pragma once

#include "builtonfirstuse.h"

#include "listmodel.h"
#include "listreport.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kesp::registers {

// What tells one reference register from another: its window, its list, its filter
// and its printed form.
struct RegisterDef
{
    struct Column
    {
        QString title;
        // The column's name in the query as designed ("KOD", "o.NAIMENOVANIE").
        QString colName;
        // The field of the list that holds it.
        QString field;
        int width = 100;
        bool hidden = false;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    struct TextFilter
    {
        QString label;
        QString editName; // edtKod, edtIme
        QString param;    // KOD, NAIMENOVANIE
        QString field;    // the field it is matched against
    };

    QString objectName;
    QString caption;
    QSize size;
    // Every row of the register; a district register binds :KOD to the chosen district
    // (null for all).
    QString sql;
    QList<Column> columns;
    QList<TextFilter> textFilters;
    // The settlements' register: a district list before the name filter.
    bool districtFilter = false;
    QString districtLabel;

    // The printed list.
    QString reportName;
    QString reportTitle;
    // Labels of the filter box; empty when the register prints none.
    QStringList reportFilterLabels;
    // The report variables that carry the filter values, beside their labels.
    QStringList reportVariables;
    // Columns printed: indexes into columns, with their relative widths.
    QList<int> reportColumns;
    QList<int> reportWidths;
    // Headings of the printed columns where they differ from the grid's titles.
    QStringList reportHeadings;
};

// One read-only reference register: a filter, a grid sorted by title clicks, printing.
// The four registers are this window with their own definitions.
class RegisterWindow : public BuiltOnFirstUse<QDialog>
{
    Q_OBJECT
public:
    explicit RegisterWindow(RegisterDef def, QWidget *parent = nullptr, Build build = Build::Now);
    ~RegisterWindow() override;

    const RegisterDef &definition() const { return m_def; }

    // The query as designed, the column the list is sorted by, and its direction
    // (empty ascending, "desc" descending).
    const QString &SQLText() const { return m_def.sql; }
    const QString &ColName() const { return m_colName; }
    const QString &OrderDir() const { return m_orderDir; }

    // The database read; the process-wide connection when none is set.
    void setDatabase(const QSqlDatabase &db) { m_db = db; }

    // The commands.
    void btnFilterClick();
    void btnClearFilterClick();
    void grdDataTitleBtnClick(int column);
    void btnPrintClick();

    // The shown rows as the grid shows them, visible columns only.
    QList<QStringList> shownRows() const;
    // The filter values the shown rows were selected by, as the printed form carries
    // them, in the order of the labels.
    QStringList filterValues() const;

    // The printed list: its form and the rows and filter values it prints now.
    print::ListReportDef reportDefinition() const;
    print::ListData reportData() const;

    storage::ListModel &qryGridData() { return *m_list; }

    QGroupBox *grpFilter = nullptr;
    QComboBox *cbOblast = nullptr;
    QLineEdit *edtKod = nullptr;
    QLineEdit *edtIme = nullptr;
    QPushButton *btnFilter = nullptr;
    QPushButton *btnClearFilter = nullptr;
    QTableView *grdData = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    // Sets the list's parameters and order from the filter and the sort; runs before
    // every opening.
    void qryGridDataBeforeOpen();

protected:
    void buildControls() override;

private:
    QSqlDatabase database() const;
    void openDistricts();
    QLineEdit *edit(const QString &name) const;
    void FormShow();

    RegisterDef m_def;
    QSqlDatabase m_db;
    storage::ListModel *m_list = nullptr;
    QString m_colName;
    QString m_orderDir;
    QStringList m_shownFilter;
};

} // namespace kesp::registers
