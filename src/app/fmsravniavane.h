#pragma once

#include "documentcomparison.h"
#include "listreport.h"
#include "rtfwriter.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kesp::storage {
class DeclarationDocument;
}

namespace kesp::app {

// "Сравняване с предходна декларация": what changed from an earlier declaration of the
// same obliged person to a later one, page by page and item by item, with the verdict
// whether a notification suffices and the command that makes the document it calls for.
// Printed and saved as RTF and PDF like the other reports.
class TfmSravniavane : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSravniavane(const QSqlDatabase &db, QWidget *parent = nullptr);
    ~TfmSravniavane() override;

    // Compares declaration `code` (the editor's open document when `live` is given, with
    // its unsaved values) with the same identifier's latest earlier declaration. Shows a
    // message and returns false when there is nothing to compare it with.
    bool openFor(int code, const storage::DeclarationDocument *live = nullptr);
    // Compares two stored declarations of the identifier chosen in the two lists.
    void compareCodes(int before, int after);

    const storage::DocumentComparison &comparison() const { return m_comparison; }
    int beforeCode() const;
    int afterCode() const;

    // Makes the document the verdict calls for (1 declaration, 2 notification) from the
    // later declaration; gives back its code or -1. Without it the command is hidden.
    std::function<int(int kind, int source)> createHook;
    // The code of the document made from this window, -1 when none.
    int createdCode() const { return m_created; }

    // What printing and saving write.
    print::ListReportDef reportDefinition() const;
    print::ListData reportData() const;
    RtfWriter rtf() const;
    QString rtfFileName() const;

    void btnCreateClick();
    void btnPrintClick();
    void btnSaveRtfClick();

    QComboBox *cbPredishna = nullptr;
    QComboBox *cbSledvashta = nullptr;
    QLabel *lblLice = nullptr;
    QLabel *lblVerdict = nullptr;
    QTreeWidget *tvRazliki = nullptr;
    QPushButton *btnCreate = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSaveRtf = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void fillDocuments(const QString &eik);
    void refresh();
    void showComparison();
    QString documentText(int code) const;

    QSqlDatabase m_db;
    const storage::DeclarationDocument *m_live = nullptr;
    storage::DocumentComparison m_comparison;
    QString m_eik;
    QString m_person;
    int m_created = -1;
};

} // namespace kesp::app
