#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kesp::app {

class DateBox;

// The date a document was filed with the inspectorate and the incoming number it was
// given there, as the user enters them. Both empty means not filed.
class FilingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FilingDialog(QWidget *parent = nullptr);

    // The document the data are for, shown above the fields.
    void setDocument(const QString &eik, const QString &name);
    void setValues(const QDate &filed, const QString &number);
    QDate filed() const;
    QString number() const;

    // The longest incoming number kept.
    static constexpr int kNumberLength = 50;

    QLabel *lblDocument = nullptr;
    DateBox *edtFiled = nullptr;
    QLineEdit *edtNumber = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    // Refuses what cannot be a filing: a date that is no date or lies ahead, a number
    // without a date.
    void accept() override;
};

} // namespace kesp::app
