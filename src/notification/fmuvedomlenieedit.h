#pragma once

#include "builtonfirstuse.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace kesp::storage {
class ListModel;
class RowSource;
} // namespace kesp::storage

namespace kesp::declaration {
class BindingSet;
}

namespace kesp::print {
struct PrintJob;
}

namespace kesp::notification {

// "Уведомление по чл. 15 от ЗКЕСП": the modal window that creates, edits and deletes a
// notification — one DEKLARACIA row of document type 2, with no second row and no lists.
// Its eight checks are listed live under the fields; failed ones in red, their controls
// pink.
class TfmUvedomlenieEdit : public BuiltOnFirstUse<QDialog>
{
    Q_OBJECT
public:
    explicit TfmUvedomlenieEdit(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmUvedomlenieEdit() override;

    // --- Operations for the register ---------------------------------------------------

    // Creates a notification and edits it. On return the code is the new row's, or -1 when
    // nothing was written.
    void AddItem(int &PKCode);
    // Edits a notification; true when the window was closed with OK.
    bool EditItem(int PKCode);
    // Asks, then deletes the notification.
    void DeleteItem(int PKCode);
    // Prints the notification through the preview, read as stored; Watermark prints the
    // working variant, with the watermark on screen, on paper and in PDF.
    void PrintItem(int PKCode, bool Watermark);
    // The blank notification form through the preview.
    void PrintBlanka();
    // Shows a printed form; by default the modal preview. Tests record instead.
    std::function<void(const print::PrintJob &)> showReport;
    // The identifier check of the notification (see uvedomleniechecks.h).
    static bool CheckEIKEGN(const QString &EIK, bool chujdenec = false);
    // Runs the eight checks over the window's row and shows them; result stays empty.
    void CheckUvedomlenieNoTExt(QString &result);

    // Set by the register: region and municipality the look-ups use until a row is open
    // (-1 for a new notification).
    int viIOblast = -1;
    int viIObshtina = -1;
    // True once "Запис" wrote the new notification while the window is open.
    bool ZapisanoFlag = false;

    // The carry-over of the person's earlier document into the new, unsaved row.
    std::function<void(storage::RowSource &row)> importHook;
    // Shows the help text of an info button.
    std::function<void(int infoCode)> infoHook;

    storage::RowSource *qryDataEdit() const { return m_qryDataEdit; }
    storage::ListModel *qryOblasti() const { return m_qryOblasti; }
    storage::ListModel *qryObshtina() const { return m_qryObshtina; }
    storage::ListModel *qryGradove() const { return m_qryGradove; }

    // --- Commands ------------------------------------------------------------------------

    void btnSaveClick();
    void btnOKClick();
    void btnCancelClick() { reject(); }
    void ShowInfoButtonText(QObject *sender);

    QTextEdit *edtValidacii() const { return m_edtValidacii; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QPushButton *btnSave() const { return m_btnSave; }
    template<typename T = QWidget> T *control(const QString &name) const
    {
        return findChild<T *>(name);
    }

    // The colour of a failed check's controls.
    static QColor markedColour();
    // The background of the checks box.
    static QColor validaciiColour();

public slots:
    void reject() override;

protected:
    // Showing, adding and editing build the controls first.
    void buildControls() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void connectCascade();
    void openRow(int code);
    void rereadMunicipalities();
    void rereadPlaces();
    void clearColumn(const QString &column);
    void updateNameStates();
    void save();
    bool confirmCancel();
    void closeWindow(int result);
    void closeLookups();
    void showError(const QString &message);
    void colourControl(QWidget *w, bool marked);
    QVariantMap rowValues() const;

    storage::RowSource *m_qryDataEdit;
    storage::ListModel *m_qryOblasti;
    storage::ListModel *m_qryObshtina;
    storage::ListModel *m_qryGradove;
    std::unique_ptr<declaration::BindingSet> m_bindings;
    QHash<QWidget *, QColor> m_normalBase;

    QLineEdit *m_imeUL = nullptr;
    QLineEdit *m_imenaFL = nullptr;
    QCheckBox *m_chujdenec = nullptr;
    QTextEdit *m_edtValidacii = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnSave = nullptr;
    bool m_closing = false;
};

// The process-wide window (created once at start-up), built for use.
TfmUvedomlenieEdit *fmUvedomlenieEdit();
// The same window as it is, built or not: for joining it to other objects.
TfmUvedomlenieEdit *fmUvedomlenieEditInstance();

} // namespace kesp::notification
