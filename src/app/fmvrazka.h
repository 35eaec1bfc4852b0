#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace kesp::app {

// "Връзка с база от данни": the file on this computer (the default) or a database on a
// PostgreSQL server, kept for the user and used from the next start.
class TfmVrazka : public QDialog
{
    Q_OBJECT
public:
    explicit TfmVrazka(QWidget *parent = nullptr);

    // Shows the remembered choice; true when the user changed and kept it.
    bool Choose();

    QRadioButton *rbFail = nullptr;
    QRadioButton *rbSarvar = nullptr;
    QLineEdit *edtVrazka = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOKClick();
};

} // namespace kesp::app
