/*
 * Shows a print job in a modal preview dialog over an A4 portrait printer with no margins, and
 * lets the user print it, save it as PDF, zoom and page through it. The preview widget asks for
 * pages through paintRequested, and paintJob answers with m_job. Printing paints the same job onto
 * the same printer once the system dialog is accepted. Saving proposes a name made by pdfFileName,
 * writes through writePdf and reports the outcome through the Dialogs object passed in.
 */
#include "fmpreview.h"

#include "dialogs.h"
#include "errors.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace kesp::print {

// For the title А/Б "В", the quotes are dropped and the slash is replaced, giving А_Б В.pdf.
// Leading dots are stripped, so "..x" becomes x.pdf, and an empty result falls back to
// Справка.pdf.
QString pdfFileName(const QString &title)
{
    // Titles quote names ("Инспекция по труда") and may hold a slash; a proposed name
    // must stay one file in the folder the dialog opens.
    QString name;
    for (const QChar c : title) {
        if (c == QLatin1Char('"'))
            continue;
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.simplified();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return (name.isEmpty() ? QStringLiteral("Справка") : name) + QStringLiteral(".pdf");
}

TfmPreview::TfmPreview(const PrintJob &job, QWidget *parent, Dialogs &boxes)
    : QDialog(parent)
    , m_job(job)
    , m_boxes(boxes)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(job.title.isEmpty() ? QStringLiteral("Преглед преди печат") : job.title);
    setModal(true);
    // The page's height where the screen has it; a smaller screen gets what it has, less
    // the window's frame.
    QSize size(900, 1000);
    // For example, an available area of 1366×728 less 16×40 gives 1350×688, and bounding 900×1000
    // by that gives 900×688.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size);

    // Full page with zero margins makes the painted page the whole A4 sheet.
    m_printer->setFullPage(true);
    m_printer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    m_printer->setDocName(job.title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    layout->addWidget(bar);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("pvPreview"));
    layout->addWidget(m_preview, 1);
    // The widget calls back on every re-render, and each time it gets a fresh paint of m_job.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        paintJob(*printer, m_job);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TfmPreview::updatePageLabel);

    // The slot may be a member pointer or a lambda. Each action connects with this dialog as its
    // context, so the connection ends when the dialog does.
    const auto add = [&](const QString &text, const QString &name, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    actPrint = add(QStringLiteral("Печат..."), QStringLiteral("actPrint"), &TfmPreview::printClick);
    actPdf = add(
        QStringLiteral("Запис като PDF..."), QStringLiteral("actPdf"), &TfmPreview::savePdfClick);
    bar->addSeparator();
    add(QStringLiteral("Увеличаване"), QStringLiteral("actZoomIn"), &TfmPreview::zoomIn);
    add(QStringLiteral("Намаляване"), QStringLiteral("actZoomOut"), &TfmPreview::zoomOut);
    add(QStringLiteral("100 %"), QStringLiteral("actActualSize"), &TfmPreview::actualSize);
    add(QStringLiteral("Цяла страница"), QStringLiteral("actFitPage"), [this] {
        m_preview->fitInView();
    });
    bar->addSeparator();
    add(QStringLiteral("|<"), QStringLiteral("actFirst"), [this] { goToPage(1); });
    add(QStringLiteral("<"), QStringLiteral("actPrior"), [this] { goToPage(currentPage() - 1); });
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(m_pageLabel);
    add(QStringLiteral(">"), QStringLiteral("actNext"), [this] { goToPage(currentPage() + 1); });
    add(QStringLiteral(">|"), QStringLiteral("actLast"), [this] { goToPage(pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("Затваряне"), QStringLiteral("actClose"), &QDialog::reject);

    // The pages are rendered first, and the view then opens at 100 %.
    m_preview->updatePreview();
    actualSize();
}

TfmPreview::~TfmPreview() = default;

int TfmPreview::pageCount() const
{
    return m_preview->pageCount();
}

int TfmPreview::currentPage() const
{
    return m_preview->currentPage();
}

void TfmPreview::actualSize()
{
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(1.0);
}

void TfmPreview::zoomIn()
{
    // Each step scales the current zoom by 1.25, and zoomOut divides by the same factor.
    m_preview->zoomIn(1.25);
}

void TfmPreview::zoomOut()
{
    m_preview->zoomOut(1.25);
}

void TfmPreview::goToPage(int page)
{
    // Out-of-range requests, such as "<" on page 1 asking for page 0 or ">|" with no pages, leave
    // the page as it is. The label is refreshed either way.
    if (page >= 1 && page <= pageCount())
        m_preview->setCurrentPage(page);
    updatePageLabel();
}

void TfmPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" стр. %1 от %2 ").arg(currentPage()).arg(pageCount()));
}

void TfmPreview::printClick()
{
    // The system's dialog, on the default printer unless the user picks another.
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Set again because the dialog writes the user's choices into this same printer, so the sheet
    // is painted as previewed.
    m_printer->setFullPage(true);
    paintJob(*m_printer, m_job);
}

void TfmPreview::savePdfClick()
{
    const QString path = m_boxes.saveFileName(QStringLiteral("Запис като PDF"),
                                              pdfFileName(m_job.title),
                                              QStringLiteral("PDF файлове (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    try {
        // The PDF is the job as shown: a working copy keeps its watermark.
        writePdf(path, m_job);
    } catch (const Error &e) {
        // A failed write stops here, so no success message follows.
        m_boxes.error(e.message());
        return;
    }
    // The user is told where the file went: the dialog may have changed the name.
    m_boxes.information(
        QStringLiteral("Файлът \"%1\" е записан.").arg(QDir::toNativeSeparators(path)));
}

} // namespace kesp::print
