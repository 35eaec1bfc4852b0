/*
 * Builds the filing dialog's label, two fields and two buttons. setValues loads the fields,
 * filed() and number() read them back, and setDocument only sets the heading. The overriding
 * accept checks the entries and closes the dialog only when they pass.
 */
#include "filingdialog.h"

#include "datebox.h"
#include "dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesp::app {

FilingDialog::FilingDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPodavane"));
    setWindowTitle(QStringLiteral("Данни за подаване"));

    lblDocument = new QLabel(this);
    lblDocument->setObjectName(QStringLiteral("lblDocument"));
    lblDocument->setWordWrap(true);
    edtFiled = new DateBox(this);
    edtFiled->setObjectName(QStringLiteral("edtDataPodavane"));
    edtNumber = new QLineEdit(this);
    edtNumber->setObjectName(QStringLiteral("edtVhodiashNomer"));
    // Typing stops at kNumberLength characters (50), the length kept for the number.
    edtNumber->setMaxLength(kNumberLength);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default and Cancel is not auto-default, so Enter in a field goes to OK and its
    // checks.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Дата на подаване:"), edtFiled);
    form->addRow(QStringLiteral("Входящ номер:"), edtNumber);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnOK);
    bar->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(lblDocument);
    column->addLayout(form);
    column->addLayout(bar);
    setMinimumWidth(420);

    // Goes to the overriding accept, so OK always passes the checks; QDialog::accept is reached
    // only through them.
    connect(btnOK, &QPushButton::clicked, this, &FilingDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FilingDialog::setDocument(const QString &eik, const QString &name)
{
    lblDocument->setText(QStringLiteral("\"%1\" с ЕИК/ЕГН %2").arg(name, eik));
}

void FilingDialog::setValues(const QDate &filed, const QString &number)
{
    edtFiled->setDate(filed);
    edtNumber->setText(number);
}

QDate FilingDialog::filed() const
{
    return edtFiled->date();
}

QString FilingDialog::number() const
{
    return edtNumber->text().trimmed();
}

void FilingDialog::accept()
{
    // Shows the warning, then puts the focus back on the field at fault so the user can correct it
    // at once.
    const auto refuse = [](const QString &text, QWidget *focus) {
        dialogs().message(Dialogs::Icon::Warning, text, Dialogs::Ok);
        focus->setFocus(Qt::OtherFocusReason);
    };
    // Checked first, since the checks below work on the parsed date and not on the typed text.
    if (edtFiled->hasInvalidText()) {
        refuse(QStringLiteral("\"%1\" не е дата. Въведете датата във вида ден.месец.година, "
                              "например 12.12.2026.")
                   .arg(edtFiled->lineEdit()->text().trimmed()),
               edtFiled->lineEdit());
        return;
    }
    // A date that is not valid passes here; it is refused below only when a number was entered.
    if (filed().isValid() && filed() > QDate::currentDate()) {
        refuse(QStringLiteral("Датата на подаване не може да бъде след днешната."),
               edtFiled->lineEdit());
        return;
    }
    // A number without a date is refused, while a date alone, or neither, is accepted. The number
    // is trimmed, so spaces alone count as no number.
    if (!filed().isValid() && !number().isEmpty()) {
        refuse(QStringLiteral("Въведете и датата, на която документът е подаден."),
               edtFiled->lineEdit());
        return;
    }
    QDialog::accept();
}

} // namespace kesp::app
