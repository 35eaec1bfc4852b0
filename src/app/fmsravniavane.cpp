/*
 * A dialog that compares two declarations (DOCUMENT_TYPE 1) of one obliged person. openFor checks
 * the chosen document and finds an earlier declaration. It fills both combo boxes with every
 * declaration of that identifier, then selects the pair through compareCodes. Each refresh reads
 * the two documents, stores the result in m_comparison and shows it. The tree, the print preview
 * and the RTF export are all built from m_comparison.differences, grouped by page and then by
 * item. When createHook is set, the dialog also offers to create a notification or a new
 * declaration from the result.
 */
#include "fmsravniavane.h"

#include "database.h"
#include "declarationdocument.h"
#include "dialogs.h"
#include "documentregister.h"
#include "errors.h"
#include "printing.h"
#include "printoutput.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace kesp::app {

using storage::DeclarationDocument;
using storage::DocumentDifference;

namespace {

const QString kTitle = QStringLiteral("Сравняване с предходна декларация");
const QString kNothingEarlier =
    QStringLiteral("Няма по-ранна декларация на задълженото лице с ЕИК / ЕГН %1, с която да "
                   "се сравни избраната.");
const QString kNotADeclaration =
    QStringLiteral("Избраният документ е уведомление. Сравняват се само декларации.");
const QString kCreateNotification = QStringLiteral("&Създаване на уведомление...");
const QString kCreateDeclaration = QStringLiteral("&Създаване на нова декларация...");

// What a difference shows in the "before" and "after" cells: an empty value as a dash.
QString cell(const QString &text)
{
    // Example: "" becomes "—", while "12" stays "12".
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

TfmSravniavane::TfmSravniavane(const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("fmSravniavane"));
    setWindowTitle(kTitle);
    resize(940, 620);

    auto *layout = new QVBoxLayout(this);
    auto *choice = new QFormLayout;
    lblLice = new QLabel(this);
    lblLice->setObjectName(QStringLiteral("lblLice"));
    cbPredishna = new QComboBox(this);
    cbPredishna->setObjectName(QStringLiteral("cbPredishna"));
    cbSledvashta = new QComboBox(this);
    cbSledvashta->setObjectName(QStringLiteral("cbSledvashta"));
    choice->addRow(QStringLiteral("Задължено лице:"), lblLice);
    choice->addRow(QStringLiteral("По-ранна декларация:"), cbPredishna);
    choice->addRow(QStringLiteral("По-късна декларация:"), cbSledvashta);
    layout->addLayout(choice);

    lblVerdict = new QLabel(this);
    lblVerdict->setObjectName(QStringLiteral("lblVerdict"));
    lblVerdict->setWordWrap(true);
    QFont bold = lblVerdict->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblVerdict->setFont(bold);
    layout->addWidget(lblVerdict);

    tvRazliki = new QTreeWidget(this);
    tvRazliki->setObjectName(QStringLiteral("tvRazliki"));
    tvRazliki->setHeaderLabels(
        {QStringLiteral("Поле"), QStringLiteral("Преди"), QStringLiteral("Сега")});
    tvRazliki->setWordWrap(true);
    tvRazliki->setUniformRowHeights(false);
    tvRazliki->header()->setStretchLastSection(true);
    tvRazliki->setColumnWidth(0, 460);
    tvRazliki->setColumnWidth(1, 200);
    layout->addWidget(tvRazliki, 1);

    auto *buttons = new QHBoxLayout;
    // With autoDefault off and no default button, Enter presses none of the bottom buttons.
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // This text is only a start; showComparison relabels the button after each comparison.
    btnCreate = button("btnCreate", kCreateNotification);
    buttons->addStretch(1);
    btnPrint = button("btnPrint", QStringLiteral("&Печат..."));
    btnSaveRtf = button("btnSaveRtf", QStringLiteral("&Запис като RTF..."));
    btnClose = button("btnClose", QStringLiteral("За&тваряне"));
    layout->addLayout(buttons);

    connect(btnCreate, &QPushButton::clicked, this, &TfmSravniavane::btnCreateClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmSravniavane::btnPrintClick);
    connect(btnSaveRtf, &QPushButton::clicked, this, &TfmSravniavane::btnSaveRtfClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the user's choice, not on setCurrentIndex, so compareCodes has to
    // call refresh itself.
    for (QComboBox *box : {cbPredishna, cbSledvashta})
        connect(box, &QComboBox::activated, this, &TfmSravniavane::refresh);
}

TfmSravniavane::~TfmSravniavane() = default;

// With no selection, currentData is invalid and gives code 0.
int TfmSravniavane::beforeCode() const
{
    return cbPredishna->currentData().toInt();
}

int TfmSravniavane::afterCode() const
{
    return cbSledvashta->currentData().toInt();
}

// Searches only cbSledvashta, which is enough because both boxes hold the same items. An unknown
// code gives an empty string.
QString TfmSravniavane::documentText(int code) const
{
    for (int i = 0; i < cbSledvashta->count(); ++i)
        if (cbSledvashta->itemData(i).toInt() == code)
            return cbSledvashta->itemText(i);
    return {};
}

// The tuple sorts by year, then by the save value as text, then by code. Example: (2022, …, 7)
// comes before (2023, …, 3).
void TfmSravniavane::fillDocuments(const QString &eik)
{
    using Row = std::tuple<int, QString, int>; // year, last save, code
    QList<Row> rows;
    QSqlQuery q = storage::exec(m_db,
                                QStringLiteral("select GODINA, DEKLARACIA_DATA, DEKLARACIA_CODE "
                                               "from DEKLARACIA where I_EIK = ? and "
                                               "DOCUMENT_TYPE = 1"),
                                {eik});
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    std::sort(rows.begin(), rows.end());
    // Both boxes get identical lists, each item carrying its declaration code as data.
    for (QComboBox *box : {cbPredishna, cbSledvashta}) {
        box->clear();
        for (const auto &[year, saved, code] : rows)
            box->addItem(QStringLiteral("%1 г., последна редакция %2 (код %3)")
                             .arg(year)
                             .arg(DocumentRegister::editedText(saved))
                             .arg(code),
                         code);
    }
}

// Returns false after telling the user, either when the document is a notification or when it has
// no earlier declaration. m_created is reset to -1, meaning nothing created yet. A live document
// stands in for the stored row and is kept for later refreshes.
bool TfmSravniavane::openFor(int code, const DeclarationDocument *live)
{
    m_live = live;
    m_created = -1;
    DeclarationDocument stored(m_db);
    const DeclarationDocument *doc = live;
    if (!doc) {
        stored.open(code);
        doc = &stored;
    }
    if (doc->value(QStringLiteral("DOCUMENT_TYPE")).toInt() == 2) {
        dialogs().information(kNotADeclaration);
        return false;
    }
    m_eik = doc->value(QStringLiteral("I_EIK")).toString();
    m_person = doc->ownerName();
    // A result of 0 means there is no earlier declaration.
    const int earlier = storage::previousDeclaration(m_db, code);
    if (!earlier) {
        dialogs().information(kNothingEarlier.arg(m_eik));
        return false;
    }
    lblLice->setText(QStringLiteral("%1, ЕИК / ЕГН %2").arg(m_person, m_eik));
    // The lists are filled first so that compareCodes can find both codes in them.
    fillDocuments(m_eik);
    compareCodes(earlier, code);
    return true;
}

void TfmSravniavane::compareCodes(int before, int after)
{
    // A code missing from the list gives index -1. That leaves the box with no selection, and its
    // code reads as 0.
    cbPredishna->setCurrentIndex(cbPredishna->findData(before));
    cbSledvashta->setCurrentIndex(cbSledvashta->findData(after));
    refresh();
}

void TfmSravniavane::refresh()
{
    DeclarationDocument a(m_db);
    DeclarationDocument b(m_db);
    a.open(beforeCode());
    // The after side uses the live document while its code matches, so unsaved edits are compared.
    // The before side is always read from the database.
    const bool live = m_live && m_live->code().toInt() == afterCode();
    if (!live)
        b.open(afterCode());
    m_comparison = storage::compareDocuments(a, live ? *m_live : b);
    showComparison();
}

void TfmSravniavane::showComparison()
{
    const bool same = m_comparison.notificationSuffices();
    // Choosing the same declaration twice replaces the verdict with a prompt and disables Create.
    const bool comparable = beforeCode() != afterCode();
    lblVerdict->setText(comparable ? storage::comparisonVerdict(m_comparison)
                                   : QStringLiteral("Изберете две различни декларации."));
    QPalette p = lblVerdict->palette();
    p.setColor(QPalette::WindowText, same ? QColor(0, 110, 0) : QColor(170, 0, 0));
    lblVerdict->setPalette(p);

    btnCreate->setText(same ? kCreateNotification : kCreateDeclaration);
    // The Create button is hidden when no hook is set.
    btnCreate->setVisible(bool(createHook));
    btnCreate->setEnabled(comparable);

    tvRazliki->clear();
    QTreeWidgetItem *page = nullptr;
    QTreeWidgetItem *item = nullptr;
    // A new page or item heading starts whenever the value differs from the previous difference.
    // Equal pages and items therefore have to be adjacent in the list, or their headings repeat.
    for (const DocumentDifference &d : m_comparison.differences) {
        if (!page || page->text(0) != d.page) {
            page = new QTreeWidgetItem(tvRazliki, {d.page});
            page->setFirstColumnSpanned(true);
            QFont f = page->font(0);
            f.setBold(true);
            page->setFont(0, f);
            // A new page always opens a new item heading, even when the item text matches the last
            // item of the previous page.
            item = nullptr;
        }
        if (!item || item->text(0) != d.item) {
            item = new QTreeWidgetItem(page, {d.item});
            item->setFirstColumnSpanned(true);
            item->setToolTip(0, d.item);
        }
        auto *row = new QTreeWidgetItem(item, {d.caption, cell(d.before), cell(d.after)});
        for (int c = 0; c < 3; ++c)
            row->setToolTip(c, row->text(c));
    }
    tvRazliki->expandAll();
}

void TfmSravniavane::btnCreateClick()
{
    if (!createHook)
        return;
    // Kind 2 asks for a notification and 1 for a declaration, the same codes SelectDocument uses.
    // A hook result of -1 means nothing was created, and then the dialog stays open.
    const int kind = m_comparison.notificationSuffices() ? 2 : 1;
    m_created = createHook(kind, afterCode());
    if (m_created != -1)
        accept();
}

print::ListReportDef TfmSravniavane::reportDefinition() const
{
    print::ListReportDef def;
    def.name = QStringLiteral("rptSravniavane");
    def.title = kTitle;
    def.filterTitle = QStringLiteral("Сравнявани декларации");
    def.filterLabels = {QStringLiteral("Задължено лице:"),
                        QStringLiteral("По-ранна декларация:"),
                        QStringLiteral("По-късна декларация:"),
                        QStringLiteral("Заключение:")};
    def.filterVariables = {QStringLiteral("Lice"),
                           QStringLiteral("Predishna"),
                           QStringLiteral("Sledvashta"),
                           QStringLiteral("Zakliuchenie")};
    const auto column = [](const char *heading, const char *name, qreal share) {
        print::TableColumn c;
        c.heading = QString::fromUtf8(heading);
        c.column = QLatin1String(name);
        c.share = share;
        c.size = 9;
        return c;
    };
    // These column names are the keys reportData supplies for each row.
    def.columns = {column("Страница", "PAGE", 1.1),
                   column("Точка", "ITEM", 3),
                   column("Поле", "CAPTION", 3),
                   column("Преди", "BEFORE", 2),
                   column("Сега", "AFTER", 2)};
    return def;
}

// Rows follow the order of the differences; the four named values fill the report's filter block.
print::ListData TfmSravniavane::reportData() const
{
    QList<QStringList> rows;
    for (const DocumentDifference &d : m_comparison.differences)
        rows << QStringList{d.page, d.item, d.caption, cell(d.before), cell(d.after)};
    return print::ListData({QStringLiteral("PAGE"),
                            QStringLiteral("ITEM"),
                            QStringLiteral("CAPTION"),
                            QStringLiteral("BEFORE"),
                            QStringLiteral("AFTER")},
                           rows,
                           {{QStringLiteral("Lice"), lblLice->text()},
                            {QStringLiteral("Predishna"), documentText(beforeCode())},
                            {QStringLiteral("Sledvashta"), documentText(afterCode())},
                            {QStringLiteral("Zakliuchenie"), lblVerdict->text()}});
}

// Follows the tree's grouping: pages as bold size-13 paragraphs, items as bold paragraphs, and
// each difference as "caption: before → after".
RtfWriter TfmSravniavane::rtf() const
{
    RtfWriter w;
    w.addParagraph(kTitle, RtfAlignment::Center, true, 14);
    w.addParagraph(QStringLiteral("Задължено лице: ") + lblLice->text());
    w.addParagraph(QStringLiteral("По-ранна декларация: ") + documentText(beforeCode()));
    w.addParagraph(QStringLiteral("По-късна декларация: ") + documentText(afterCode()));
    w.addParagraph(lblVerdict->text(), RtfAlignment::Left, true);
    QString page;
    QString item;
    for (const DocumentDifference &d : m_comparison.differences) {
        if (d.page != page) {
            page = d.page;
            // Cleared for the same reason as in showComparison: each page restarts its item
            // headings.
            item.clear();
            w.addParagraph(page, RtfAlignment::Left, true, 13);
        }
        if (d.item != item) {
            item = d.item;
            w.addParagraph(item, RtfAlignment::Left, true);
        }
        w.addParagraph(d.caption + QStringLiteral(": ") + cell(d.before) + QStringLiteral(" → ") +
                       cell(d.after));
    }
    return w;
}

// Example: identifier 123456789 gives "Sravnenie-123456789.rtf".
QString TfmSravniavane::rtfFileName() const
{
    return QStringLiteral("Sravnenie-%1.rtf").arg(m_eik);
}

void TfmSravniavane::btnPrintClick()
{
    const print::Form form = print::listReportForm(reportDefinition());
    const print::ListData data = reportData();
    print::PrintJob job;
    // The job holds pointers to the local form and data, so they are valid only while this method
    // runs.
    job.form = &form;
    job.data = &data;
    job.title = QStringLiteral("Sravnenie-") + m_eik;
    print::showPreview(job, this);
}

void TfmSravniavane::btnSaveRtfClick()
{
    // The suggested file goes in the user's home directory; an empty path means the user
    // cancelled.
    const QString path = dialogs().saveFileName(QStringLiteral("Запис като RTF"),
                                                QDir::home().filePath(rtfFileName()),
                                                QStringLiteral("RTF (*.rtf)"));
    if (path.isEmpty())
        return;
    // A failed save is reported in the message the Error carries, and the dialog stays open.
    try {
        rtf().save(path);
    } catch (const Error &e) {
        dialogs().error(e.message());
    }
}

} // namespace kesp::app
