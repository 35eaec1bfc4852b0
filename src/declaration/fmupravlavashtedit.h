#pragma once

#include "detailrowdialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace kesp::declaration {

// A manager or representative of the employer (section I, item 3).
class TfmUpravlavashtEdit : public DetailRowDialog
{
    Q_OBJECT
public:
    explicit TfmUpravlavashtEdit(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmUpravlavashtEdit() override;

    // Only a representative may sign the declaration.
    void CheckSignatory();

protected:
    void buildControls() override;
    void newRow(int declarationCode) override;
    void ownChecks() override;
    QWidget *startControl() const override;

private:
    QLineEdit *m_edtImena = nullptr;
    QLineEdit *m_edtDlajnost = nullptr;
    QLineEdit *m_edtTelefon = nullptr;
    QLineEdit *m_edtEmail = nullptr;
    QGroupBox *m_rgTipDlajnost = nullptr;
    QButtonGroup *m_tipDlajnost = nullptr;
    QCheckBox *m_chkIsPodavasht = nullptr;
};

TfmUpravlavashtEdit *fmUpravlavashtEdit();

} // namespace kesp::declaration
