/*
 * Edits one row of I_UPRAVLIAVASHTI: names, position, phone, e-mail, a position type and a flag
 * for the signing person. Each control is bound to its column through DetailRowDialog. The three
 * radio buttons form a QButtonGroup whose ids are the stored TIP_DLAJNOST values. A new row starts
 * unsigned, and ownChecks refuses a signing row whose type is manager only.
 */
#include "fmupravlavashtedit.h"

#include "errors.h"
#include "rowsource.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace kesp::declaration {

namespace {

// Set by every construction and cleared only by the form it points to.
TfmUpravlavashtEdit *g_form = nullptr;

const QString kNotSignatory = QStringLiteral(
    "Декларацията може да се подава само от лица, които са представляващи съответното "
    "юридическо или физическо лице");

} // namespace

TfmUpravlavashtEdit *fmUpravlavashtEdit()
{
    return g_form;
}

TfmUpravlavashtEdit::TfmUpravlavashtEdit(QWidget *parent, Build build)
    : DetailRowDialog(QStringLiteral("I_UPRAVLIAVASHTI"),
                      {{QStringLiteral("IMENA"), QStringLiteral("Име")},
                       {QStringLiteral("DLAJNOST"), QStringLiteral("Длъжност")},
                       {QStringLiteral("TELEFON"), QStringLiteral("Тел./Факс")},
                       {QStringLiteral("TIP_DLAJNOST"), QStringLiteral("Тип длъжност")}},
                      parent)
{
    setObjectName(QStringLiteral("fmUpravlavashtEdit"));
    if (build == Build::Now)
        ensureBuilt();
    g_form = this;
}

void TfmUpravlavashtEdit::buildControls()
{
    m_edtImena = new QLineEdit(this);
    m_edtDlajnost = new QLineEdit(this);
    m_edtTelefon = new QLineEdit(this);
    m_edtEmail = new QLineEdit(this);
    m_rgTipDlajnost = new QGroupBox(QStringLiteral(" Управляващ / Представляващ * "), this);
    m_tipDlajnost = new QButtonGroup(this);
    m_chkIsPodavasht = new QCheckBox(QStringLiteral("Подписващ декларацията"), this);

    m_edtImena->setObjectName(QStringLiteral("edtImena"));
    m_edtDlajnost->setObjectName(QStringLiteral("edtDlajnost"));
    m_edtTelefon->setObjectName(QStringLiteral("edtTelefon"));
    m_edtEmail->setObjectName(QStringLiteral("edtEmail"));
    m_rgTipDlajnost->setObjectName(QStringLiteral("rgTipDlajnost"));
    m_chkIsPodavasht->setObjectName(QStringLiteral("chkIsPodavasht"));
    m_edtImena->setMinimumWidth(360);

    // Button ids are the values stored in TIP_DLAJNOST: 1 manager, 2 representative, 3 both.
    // CheckSignatory relies on id 1.
    const struct
    {
        const char *name;
        const char *caption;
        int value;
    } choices[] = {{"rbUpravliavasht", "Управляващ", 1},
                   {"rbPredstavliavasht", "Представляващ", 2},
                   {"rbUpravliavashtIPredstavliavasht", "Управляващ и представляващ", 3}};
    // The layout is installed on the group box, so the buttons sit inside its frame.
    auto *choiceLayout = new QHBoxLayout(m_rgTipDlajnost);
    for (const auto &c : choices) {
        auto *b = new QRadioButton(QString::fromUtf8(c.caption), m_rgTipDlajnost);
        b->setObjectName(QString::fromLatin1(c.name));
        m_tipDlajnost->addButton(b, c.value);
        choiceLayout->addWidget(b);
    }
    choiceLayout->addStretch(1);

    QGridLayout *g = body();
    g->addWidget(addLabel(QStringLiteral("Име, презиме, фамилия *"), m_edtImena), 0, 0);
    g->addWidget(m_edtImena, 0, 1);
    g->addWidget(addInfoButton(4), 0, 2, Qt::AlignTop);
    g->addWidget(addLabel(QStringLiteral("Длъжност *"), m_edtDlajnost), 1, 0);
    g->addWidget(m_edtDlajnost, 1, 1);
    g->addWidget(addLabel(QStringLiteral("Тел. / Факс *"), m_edtTelefon), 2, 0);
    g->addWidget(m_edtTelefon, 2, 1);
    g->addWidget(addLabel(QStringLiteral("E-mail"), m_edtEmail), 3, 0);
    g->addWidget(m_edtEmail, 3, 1);
    g->addWidget(m_rgTipDlajnost, 4, 0, 1, 2);
    g->addWidget(m_chkIsPodavasht, 5, 0, 1, 2);

    bindText(m_edtImena, QStringLiteral("IMENA"));
    bindText(m_edtDlajnost, QStringLiteral("DLAJNOST"));
    bindText(m_edtTelefon, QStringLiteral("TELEFON"));
    bindText(m_edtEmail, QStringLiteral("EMAIL"));
    // The group is bound rather than each button, so the checked button's id is what is stored.
    bindChoice(m_tipDlajnost, QStringLiteral("TIP_DLAJNOST"));
    bindCheck(m_chkIsPodavasht, QStringLiteral("IS_PODAVASHT"));

    QWidget::setTabOrder(m_edtImena, m_edtDlajnost);
    QWidget::setTabOrder(m_edtDlajnost, m_edtTelefon);
    QWidget::setTabOrder(m_edtTelefon, m_edtEmail);
    // Tab enters at the first radio button and leaves from the third; moving between the buttons
    // is left to the group.
    QWidget::setTabOrder(m_edtEmail, m_tipDlajnost->button(1));
    QWidget::setTabOrder(m_tipDlajnost->button(3), m_chkIsPodavasht);
    QWidget::setTabOrder(m_chkIsPodavasht, btnOK());
    QWidget::setTabOrder(btnOK(), btnCancel());
}

TfmUpravlavashtEdit::~TfmUpravlavashtEdit()
{
    if (g_form == this)
        g_form = nullptr;
}

void TfmUpravlavashtEdit::newRow(int)
{
    // A new row starts with the signing flag off, so IS_PODAVASHT is false rather than null;
    // declarationCode is not used.
    qryDataEdit().setValue(QStringLiteral("IS_PODAVASHT"), false);
}

void TfmUpravlavashtEdit::CheckSignatory()
{
    const storage::RowSource &row = qryDataEdit();
    // Refused only when the row signs and its type is 1. Types 2 and 3 may sign, and a null type
    // reads as 0 and passes.
    if (row.value(QStringLiteral("IS_PODAVASHT")).toBool() &&
        row.value(QStringLiteral("TIP_DLAJNOST")).toInt() == 1)
        throw ValueError(kNotSignatory);
}

void TfmUpravlavashtEdit::ownChecks()
{
    CheckSignatory();
}

QWidget *TfmUpravlavashtEdit::startControl() const
{
    return m_edtImena;
}

} // namespace kesp::declaration
