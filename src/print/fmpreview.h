#pragma once

#include "dialogs.h"
#include "printoutput.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace kesp::print {

// The file name the PDF command proposes for a job's title.
QString pdfFileName(const QString &title);

// The print preview: modal, at 100 %, with printing (the system's print dialog on the
// default printer), zoom, page navigation and "Запис като PDF". What it shows, prints
// and saves is painted by the same form painter from the same job. It lives in the
// printing library; its boxes go through the `boxes` of the program that shows it.
class TfmPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPreview(const PrintJob &job, QWidget *parent = nullptr, Dialogs &boxes = dialogs());
    ~TfmPreview() override;

    QPrintPreviewWidget *preview() const { return m_preview; }
    int pageCount() const;
    int currentPage() const;

    // The commands of the tool bar.
    void printClick();
    void savePdfClick();
    void zoomIn();
    void zoomOut();
    void actualSize();
    void goToPage(int page);

    QAction *actPrint = nullptr;
    QAction *actPdf = nullptr;

private:
    void updatePageLabel();

    PrintJob m_job;
    Dialogs &m_boxes;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
};

} // namespace kesp::print
