/*
 * Edits one row of IV_POCHIVKI through DetailRowDialog. The row has a working-time percentage and
 * a count of workers. The percentage is shown through formatPercent. Each time the user edits it,
 * the text is parsed by parsePercent and stored as a double, or as a null when it is not a number.
 * The count uses the base's bindCount. Two checks guard the row: checkTypedValues refuses text
 * that does not parse, and ownChecks refuses stored values outside 0 to 50. The last constructed
 * form is published through fmPochivkiEdit.
 */
#include "fmpochivkiedit.h"

#include "errors.h"
#include "numbers.h"
#include "rowsource.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace kesp::declaration {

namespace {

// Set by every construction, so it holds the latest form; only the form it points to clears it on
// destruction.
TfmPochivkiEdit *g_form = nullptr;

const QString kOutOfRange = QStringLiteral(
    "Не е допустимо въвеждането на стойност, по-голяма от 50 или по-малка от 0, за полето "
    "\"% от работното време\"!");
const QString kNotANumber =
    QStringLiteral("Полето \"% от работното време\" трябва да съдържа число, например 12,5!");

} // namespace

TfmPochivkiEdit *fmPochivkiEdit()
{
    return g_form;
}

// The pattern allows an optional minus, then digits with an optional ',' or '.' and fraction, or a
// separator followed by digits, with spaces around. So "12,5", " 7. " and ",5" pass, while "12a5"
// and "" do not. Only matched text reaches StrToFloatAny.
std::optional<double> TfmPochivkiEdit::parsePercent(const QString &text)
{
    // Stricter than the general reader: letters never pass as a separator.
    static const QRegularExpression number(
        QStringLiteral("^\\s*-?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return StrToFloatAny(text);
}

QString TfmPochivkiEdit::formatPercent(double value)
{
    // Gives up to 15 significant digits with '.' turned into ',', so 12.5 shows as "12,5", which
    // parsePercent reads back.
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

TfmPochivkiEdit::TfmPochivkiEdit(QWidget *parent, Build build)
    : DetailRowDialog(QStringLiteral("IV_POCHIVKI"),
                      {{QStringLiteral("PROCENT"), QStringLiteral("% от работното време ")},
                       {QStringLiteral("BROI_RABOTESHTI"), QStringLiteral("Брой работещи")}},
                      parent)
{
    setObjectName(QStringLiteral("fmPochivkiEdit"));
    // Only Build::Now builds the controls here; otherwise buildControls waits for a later
    // ensureBuilt.
    if (build == Build::Now)
        ensureBuilt();
    g_form = this;
}

void TfmPochivkiEdit::buildControls()
{
    m_edtProcent = new QLineEdit(this);
    m_edtBroiRaboteshti = new QLineEdit(this);

    m_edtProcent->setObjectName(QStringLiteral("edtProcent"));
    m_edtBroiRaboteshti->setObjectName(QStringLiteral("edtBroiRaboteshti"));
    m_edtProcent->setMaxLength(20);
    m_edtProcent->setFixedWidth(120);
    m_edtBroiRaboteshti->setFixedWidth(120);

    QGridLayout *g = body();
    g->addWidget(addLabel(QStringLiteral("% от работното време *"), m_edtProcent), 0, 0);
    g->addWidget(m_edtProcent, 0, 1, Qt::AlignLeft);
    g->addWidget(addLabel(QStringLiteral("Брой работещи *"), m_edtBroiRaboteshti), 1, 0);
    g->addWidget(m_edtBroiRaboteshti, 1, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);

    // Any text may be typed; what is not a number is refused when "OK" is pressed.
    const QString procent = QStringLiteral("PROCENT");
    bindShow(m_edtProcent, procent, [this](const QVariant &v) {
        // A null value shows as empty text. The text is replaced only when it differs from the
        // formatted value, so an unchanged value leaves the cursor alone.
        const QString text = v.isNull() ? QString() : formatPercent(v.toDouble());
        if (m_edtProcent->text() != text)
            m_edtProcent->setText(text);
    });
    // textEdited fires on typing, not on setText, so showing a value never writes it back. Text
    // that does not parse stores a null, e.g. "abc" leaves PROCENT null until checkTypedValues
    // refuses it.
    connect(m_edtProcent, &QLineEdit::textEdited, this, [this, procent](const QString &text) {
        const auto value = parsePercent(text);
        store(m_edtProcent, procent, value ? QVariant(*value) : QVariant());
    });
    bindCount(m_edtBroiRaboteshti, QStringLiteral("BROI_RABOTESHTI"));

    QWidget::setTabOrder(m_edtProcent, m_edtBroiRaboteshti);
    QWidget::setTabOrder(m_edtBroiRaboteshti, btnOK());
    QWidget::setTabOrder(btnOK(), btnCancel());
}

TfmPochivkiEdit::~TfmPochivkiEdit()
{
    if (g_form == this)
        g_form = nullptr;
}

void TfmPochivkiEdit::checkTypedValues()
{
    const QString text = m_edtProcent->text();
    // Blank text passes, as it has stored a null; any other text that parsePercent refuses takes
    // focus and throws.
    if (!text.trimmed().isEmpty() && !parsePercent(text)) {
        m_edtProcent->setFocus();
        throw ValueError(kNotANumber);
    }
}

void TfmPochivkiEdit::ownChecks()
{
    // Works on the stored value, not the text. A null PROCENT reads as 0 and passes; 0 and 50
    // pass, 50,5 and -1 are refused.
    const double procent = qryDataEdit().value(QStringLiteral("PROCENT")).toDouble();
    if (procent > 50 || procent < 0) {
        m_edtProcent->setFocus();
        throw ValueError(kOutOfRange);
    }
}

QWidget *TfmPochivkiEdit::startControl() const
{
    return m_edtProcent;
}

} // namespace kesp::declaration
