/*
 * Shows the end of a run as a table with one row per document, under a heading that counts the
 * documents done and not done, and saves the same lines as RTF or CSV. heading feeds both the
 * label and the RTF. cellText normalises line breaks for the table, the CSV and the RTF alike.
 * save asks for a path, writes through RtfWriter or OutputFile, and reports success or the error.
 */
#include "batchsummary.h"

#include "dialogs.h"
#include "errors.h"
#include "outputfile.h"
#include "rtfwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesp::app {

namespace {

// Breaks used inside the saved and not-saved messages, in the program's LF CR order.
const QString kLineBreak = QStringLiteral("\n\r");
const QString kSaved = QStringLiteral("Файлът беше успешно създаден:");
const QString kNotSaved = QStringLiteral("Възникна грешка - файлът не може да бъде създаден!");

// Every field is quoted and inner quotes are doubled, so commas and line breaks stay inside one
// field: a"b becomes "a""b".
QString csvField(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// A result as one line of text: the program's LF CR breaks become line breaks a cell shows.
QString cellText(const QString &text)
{
    QString out = text;
    // "\n\r" must be replaced before the lone '\r' step; otherwise each LF CR pair would become
    // two newlines. "a\n\rb" and "a\r\nb" both give "a\nb".
    out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace

BatchSummary::BatchSummary(const QString &title,
                           const QList<BatchLine> &lines,
                           const QString &ending,
                           QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_lines(lines)
    , m_ending(ending)
{
    setObjectName(QStringLiteral("fmBatchSummary"));
    setWindowTitle(QStringLiteral("КЕСП+"));
    resize(820, 480);

    lblHeading = new QLabel(heading(), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setWordWrap(true);
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);

    grdResults = new QTableWidget(int(m_lines.size()), ColumnCount, this);
    grdResults->setObjectName(QStringLiteral("grdResults"));
    grdResults->setHorizontalHeaderLabels({QStringLiteral("№"),
                                           QStringLiteral("ЕИК / ЕГН"),
                                           QStringLiteral("Юридическо / Физическо лице"),
                                           QStringLiteral("Резултат")});
    grdResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdResults->setWordWrap(true);
    grdResults->verticalHeader()->hide();
    grdResults->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < m_lines.size(); ++r) {
        const BatchLine &line = m_lines.at(r);
        const auto put = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            // Every cell of a document that was not done is written in dark red.
            if (!line.done)
                item->setForeground(QColor(0xb0, 0, 0));
            grdResults->setItem(r, column, item);
        };
        put(ColNumber, QString::number(r + 1));
        put(ColEik, line.eik);
        put(ColName, line.name);
        put(ColResult, cellText(line.result));
    }
    grdResults->setColumnWidth(ColNumber, 36);
    grdResults->setColumnWidth(ColEik, 110);
    grdResults->setColumnWidth(ColName, 230);

    btnSaveRtf = new QPushButton(QStringLiteral("Запиши като RTF..."), this);
    btnSaveRtf->setObjectName(QStringLiteral("btnSaveRtf"));
    btnSaveCsv = new QPushButton(QStringLiteral("Запиши като CSV..."), this);
    btnSaveCsv->setObjectName(QStringLiteral("btnSaveCsv"));
    btnClose = new QPushButton(QStringLiteral("Изход"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // Only Изход is the default, so Enter closes the window instead of opening a save dialog.
    for (QPushButton *b : {btnSaveRtf, btnSaveCsv})
        b->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnSaveRtf);
    bar->addWidget(btnSaveCsv);
    bar->addStretch(1);
    bar->addWidget(btnClose);
    auto *column = new QVBoxLayout(this);
    column->addWidget(lblHeading);
    column->addWidget(grdResults, 1);
    column->addLayout(bar);

    connect(btnSaveRtf, &QPushButton::clicked, this, &BatchSummary::saveRtf);
    connect(btnSaveCsv, &QPushButton::clicked, this, &BatchSummary::saveCsv);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void BatchSummary::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Rows are sized once the dialog is shown, after the layout has set the column widths that the
    // wrapped text depends on.
    grdResults->resizeRowsToContents();
}

QString BatchSummary::heading() const
{
    int done = 0;
    for (const BatchLine &line : m_lines)
        done += line.done ? 1 : 0;
    // With title "Проверка", 5 lines and 3 done, this gives "Проверка: 3 от 5 документа - готови,
    // 2 - не.".
    QString out = QStringLiteral("%1: %2 от %3 документа - готови, %4 - не.")
                      .arg(m_title)
                      .arg(done)
                      .arg(m_lines.size())
                      .arg(m_lines.size() - done);
    // The ending is added on its own line only when it is non-empty.
    if (!m_ending.isEmpty())
        out += QLatin1Char('\n') + m_ending;
    return out;
}

QByteArray BatchSummary::csv() const
{
    QString text;
    const auto row = [&text](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << csvField(f);
        // Fields are joined by commas, and each row ends with CR LF.
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    row({QStringLiteral("№"),
         QStringLiteral("ЕИК / ЕГН"),
         QStringLiteral("Юридическо / Физическо лице"),
         QStringLiteral("Готов"),
         QStringLiteral("Резултат")});
    for (int r = 0; r < m_lines.size(); ++r) {
        const BatchLine &line = m_lines.at(r);
        row({QString::number(r + 1),
             line.eik,
             line.name,
             line.done ? QStringLiteral("да") : QStringLiteral("не"),
             cellText(line.result)});
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

RtfWriter BatchSummary::rtf() const
{
    RtfWriter out;
    // The RTF has a centred bold heading, a blank paragraph, then one paragraph per line: a bold
    // "number. EIK - name", a line break and the result.
    out.addParagraph(heading(), RtfAlignment::Center, true, 12);
    out.addParagraph(QString());
    for (int r = 0; r < m_lines.size(); ++r) {
        const BatchLine &line = m_lines.at(r);
        out.beginParagraph();
        // The two-argument arg fills %2 and %3 in one pass, so a '%' inside the EIK is not taken
        // as a placeholder. Row 0 with EIK "123" and name "X" gives "1. 123 - X".
        out.addText(QStringLiteral("%1. %2 - %3").arg(r + 1).arg(line.eik, line.name), true);
        out.addLineBreak();
        out.addText(cellText(line.result));
    }
    return out;
}

void BatchSummary::saveRtf()
{
    save(QStringLiteral("RTF (*.rtf)"), QStringLiteral("rtf"), true);
}

void BatchSummary::saveCsv()
{
    save(QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"), false);
}

void BatchSummary::save(const QString &filter, const QString &suffix, bool asRtf)
{
    // An empty path means the dialog was cancelled; nothing is written and no message is shown.
    QString path = dialogs().saveFileName(QString(), QStringLiteral("Rezultati.") + suffix, filter);
    if (path.isEmpty())
        return;
    // The suffix is added only when the name has none: "Rezultati" becomes "Rezultati.csv", but
    // "a.txt" is kept as is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    try {
        if (asRtf) {
            rtf().save(path);
        } else {
            OutputFile file(QFile::encodeName(path).toStdString());
            const QByteArray bytes = csv();
            // A failure in open, write or commit is raised as an Error with the file's own
            // message, so CSV failures reach the same report as RTF ones.
            if (!file.open() || !file.write(bytes.constData(), size_t(bytes.size())) ||
                !file.commit())
                throw Error(QString::fromStdString(file.error()));
        }
    } catch (const Error &e) {
        // The message shows the failure, the native path and the error text, each on its own line.
        dialogs().error(kNotSaved + kLineBreak + QDir::toNativeSeparators(path) + kLineBreak +
                        e.message());
        return;
    }
    dialogs().information(kSaved + kLineBreak + kLineBreak + QDir::toNativeSeparators(path));
}

// Builds a document's result from its violation count and the first texts. With count 7 and three
// texts, it lists those three under the header and ends with "и още 4.".
QString BatchSummary::violations(int count, const QStringList &first)
{
    QString out =
        QStringLiteral("Не отговаря на правилата за коректност (%1 нарушени):").arg(count);
    for (const QString &text : first)
        out += QStringLiteral("\n - ") + text;
    // The tail appears only when there are more violations than texts listed.
    if (count > first.size())
        out += QStringLiteral("\n и още %1.").arg(count - first.size());
    return out;
}

} // namespace kesp::app
