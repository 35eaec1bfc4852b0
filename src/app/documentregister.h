#pragma once

#include "listmodel.h"
#include "registerlist.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>

#include <QGroupBox>
#include <QTableView>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kesp::app {

class DateBox;
class DocumentEditor;
class RegisterHeader;
class RegisterStates;

// The register of documents in the main window: the list of every document with its
// filter, its sorting and the create, open and delete flows.
class DocumentRegister : public QObject
{
    Q_OBJECT
public:
    explicit DocumentRegister(QObject *parent = nullptr);
    ~DocumentRegister() override;

    // The widgets the main window shows: the filter group above the grid.
    QGroupBox *filterGroup() const { return m_filterGroup; }
    QTableView *grid() const { return m_grid; }

    // The filter criteria as they stand in the controls.
    struct Criteria
    {
        int documentType = 0; // 0 both, 1 declarations, 2 notifications
        int year = 0;         // 0 all
        QString name;
        QString eik;
        QVariant oblast;
        QVariant grad;
        int state = -1; // -1 any, else a RegisterStates::State
    };
    static QList<storage::FilterCondition> buildFilter(const Criteria &c);
    // The "Последна редакция" column's text for a stored time: "dd.MM.yyyy г.", empty
    // when the time is not a valid "yyyy-MM-dd HH:mm:ss".
    static QString editedText(const QVariant &stored);

    // The lists of the filter and the register; the main window opens them when shown.
    void openLists();
    void closeLists();
    // Opens qryGridData with the date bounds read from the boxes, keeps the filter.
    void openGridData();

    RegisterList &gridData() { return m_gridData; }
    // The column "Състояние" and what it reads.
    RegisterStates &states() const { return *m_states; }
    int currentRow() const;
    QVariant currentValue(const QString &field) const;
    bool selectCode(int code);
    // The documents chosen in the grid (Ctrl, Shift, Ctrl+A), in the grid's order; the
    // current one when no row is marked.
    QList<int> selectedCodes() const;

    // The editors and the new-document dialog the flows use.
    DocumentEditor *declarations = nullptr;
    DocumentEditor *notifications = nullptr;
    std::function<int()> selectDocument;

    // The commands.
    void btnMyApplyFilterClick();
    void btnMyClearClick();
    void createDocument();
    void openDocument();
    void deleteDocument();

    // Filter controls, named as the components of the window.
    QComboBox *cbDocumentType = nullptr;
    QComboBox *cbGodina = nullptr;
    QLineEdit *edtIme = nullptr;
    QLineEdit *edtEIK = nullptr;
    QComboBox *lcbOblast = nullptr;
    QComboBox *lcbGrad = nullptr;
    QComboBox *cbSastoianie = nullptr;
    DateBox *edtDataOt = nullptr;
    DateBox *edtDataDo = nullptr;
    QPushButton *btnMyApplyFilter = nullptr;
    QPushButton *btnMyClear = nullptr;

    // What an empty date box gives: no date.
    static QDate emptyDate() { return QDate(); }

signals:
    // After every opening and when the document type changes: whether the row commands apply.
    void commandsEnabled(bool enabled);
    // The selected row's document type changed (1 declaration, 2 notification).
    void currentDocumentTypeChanged(int type);

private:
    void buildFilter();
    void buildGrid();
    // Column widths; the sorted column has room for its arrow.
    void fitColumnWidths(int sortedSection = -1);
    // The width the columns may take in the grid, a vertical scroll bar beside them.
    int columnRoom() const;
    void fillOblasti();
    void fillYears();
    void lcbOblastChange();
    void headerClicked(int section);
    void gridDoubleClicked(const QPoint &pos);
    void updateCommands();
    void currentChanged();
    // What follows every opening of the list.
    void listOpened();
    // Sets the list's date bounds from the boxes; true when the rows held are current.
    bool listIsCurrent();
    // After a flow changed one document: that row alone, or the whole list, read again.
    void documentChanged(int code, bool wasCurrent);

    RegisterList m_gridData;
    RegisterStates *m_states = nullptr;
    storage::ListModel m_oblasti;
    storage::ListModel m_gradove;
    // The window owns the widgets; they may go before this object does.
    QPointer<QGroupBox> m_filterGroup;
    QPointer<QTableView> m_grid;
    QPointer<RegisterHeader> m_header; // the grid's
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kesp::app
