#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kesp {
class RtfWriter;
}

namespace kesp::app {

// One document of a run over many: who it is for and what became of it.
struct BatchLine
{
    QString eik;
    QString name;
    bool done = false;
    // What was written, or why nothing was; may hold several lines.
    QString result;
    int code = 0; // the document
};

// The window that ends a run over many documents: every document with its result, and
// the whole list saved as RTF or CSV.
class BatchSummary : public QDialog
{
    Q_OBJECT
public:
    // title names the command ("Създаване на XML файлове"); ending says where a cancel
    // stopped the run, empty when it ran to the end.
    BatchSummary(const QString &title,
                 const QList<BatchLine> &lines,
                 const QString &ending = QString(),
                 QWidget *parent = nullptr);

    // "N от M ... " above the list.
    QString heading() const;
    const QList<BatchLine> &lines() const { return m_lines; }

    // The list as RFC 4180 text (UTF-8 with its byte order mark, so spreadsheets read the
    // Cyrillic), and as an RTF document with the heading on top.
    QByteArray csv() const;
    RtfWriter rtf() const;

    // Ask for a file and write there; the outcome is told in a box.
    void saveRtf();
    void saveCsv();

    // The violated rules of a check as one result: their count and the first texts.
    static QString violations(int count, const QStringList &first);

    QLabel *lblHeading = nullptr;
    QTableWidget *grdResults = nullptr;
    QPushButton *btnSaveRtf = nullptr;
    QPushButton *btnSaveCsv = nullptr;
    QPushButton *btnClose = nullptr;

    enum Column { ColNumber, ColEik, ColName, ColResult, ColumnCount };

protected:
    // Rows take the height of their results once the columns have their widths.
    void showEvent(QShowEvent *event) override;

private:
    void save(const QString &filter, const QString &suffix, bool asRtf);

    QString m_title;
    QList<BatchLine> m_lines;
    QString m_ending;
};

} // namespace kesp::app
