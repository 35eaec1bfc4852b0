/*
 * Builds the progress window and moves it along a run. The constructor lays out the caption, the
 * count, the employer and the bar, then shows step 0. Each step updates the labels and the bar,
 * then runs pending events so a Cancel click is seen. cancel and reject only set a flag, so the
 * run stops at its next step rather than in the middle of a document.
 */
#include "batchprogress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesp::app {

BatchProgress::BatchProgress(const QString &title, int total, QWidget *parent)
    : QDialog(parent)
    , m_total(total)
{
    setObjectName(QStringLiteral("fmBatchProgress"));
    setWindowTitle(QStringLiteral("КЕСП+"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(460);

    auto *caption = new QLabel(title, this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblEmployer = new QLabel(this);
    lblEmployer->setObjectName(QStringLiteral("lblEmployer"));
    // A long name must not widen the window at every step.
    lblEmployer->setMinimumWidth(420);
    lblEmployer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The range is at least 1, so a run of zero documents still gets a valid bar: total 0 gives a
    // range of 0..1.
    pbProgress->setRange(0, qMax(1, total));
    pbProgress->setValue(0);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnCancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(caption);
    column->addWidget(lblCount);
    column->addWidget(lblEmployer);
    column->addWidget(pbProgress);
    column->addLayout(bar);

    connect(btnCancel, &QPushButton::clicked, this, &BatchProgress::cancel);
    step(0, QString());
}

bool BatchProgress::step(int index, const QString &employer)
{
    // The shown number is index+1, capped at the total. With total 5, step(5) shows "5 от 5". With
    // total 0, the constructor's step(0) shows "0 от 0".
    lblCount->setText(QStringLiteral("%1 от %2").arg(qMin(index + 1, m_total)).arg(m_total));
    lblEmployer->setText(employer);
    pbProgress->setValue(index);
    // Paints the window and takes the Cancel click between two documents.
    QApplication::processEvents();
    return !m_cancelled;
}

void BatchProgress::cancel()
{
    // Only the flag is set here; step returns it, and the caller decides when to stop.
    m_cancelled = true;
    btnCancel->setEnabled(false);
    lblEmployer->setText(QStringLiteral("Прекъсване след текущия документ..."));
}

void BatchProgress::reject()
{
    // Escape and the close button land here; the window is not closed, so it stays until the run
    // ends.
    cancel();
}

} // namespace kesp::app
