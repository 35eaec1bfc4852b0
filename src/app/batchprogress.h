#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kesp::app {

// The window shown while a command works through many documents: "N от M", the
// employer at hand, and a Cancel button. The work runs between the steps on the
// window's own thread, one document at a time; each step lets the screen repaint and
// the Cancel button be pressed.
class BatchProgress : public QDialog
{
    Q_OBJECT
public:
    BatchProgress(const QString &title, int total, QWidget *parent = nullptr);

    // Announces the document about to be worked on (index from 0) and lets pending
    // events run; false once the user pressed Cancel.
    bool step(int index, const QString &employer);
    bool cancelled() const { return m_cancelled; }
    // Presses Cancel, as the user does.
    void cancel();

    QLabel *lblCount = nullptr;
    QLabel *lblEmployer = nullptr;
    QProgressBar *pbProgress = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void reject() override; // Escape and the close button cancel too

private:
    int m_total;
    bool m_cancelled = false;
};

} // namespace kesp::app
