/*
 * A dialog that announces a newer release. The bold first line is the text passed to ShowSpecial,
 * the second line is fixed, and the third shows the download link. The link is a plain label made
 * to look and act like a hyperlink: an event filter catches left clicks on it and hands the stored
 * URL to openUrl, which opens the desktop browser unless replaced. The last instance built is
 * reachable through fmNewVersion().
 */
#include "fmnewversion.h"

#include "application.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesp::app {

namespace {

TfmNewVersion *g_fmNewVersion = nullptr;

// Every line of the dialog is a centred label made here.
QLabel *centredLine(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The server's text goes into the first line: shown as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TfmNewVersion *fmNewVersion()
{
    return g_fmNewVersion;
}

// The page comes from the KESP_DOWNLOAD_PAGE build macro. Without it the URL is empty: the third
// line shows nothing and clicks on it are ignored.
QUrl TfmNewVersion::downloadPage()
{
#ifdef KESP_DOWNLOAD_PAGE
    return QUrl(QStringLiteral(KESP_DOWNLOAD_PAGE));
#else
    return QUrl();
#endif
}

TfmNewVersion::TfmNewVersion(QWidget *parent)
    : QDialog(parent)
    , openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("fmNewVersion"));
    setWindowTitle(QStringLiteral("Нова версия"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlText"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    lblText = centredLine(panel, QStringLiteral("lblText"));
    QFont bold = lblText->font();
    bold.setBold(true);
    lblText->setFont(bold);
    lblText2 = centredLine(panel, QStringLiteral("lblText2"));
    lblText2->setText(
        QStringLiteral("Можете да изтеглите от Интернет актуалната версия от тази връзка:"));
    JvLabel1 = centredLine(panel, QStringLiteral("JvLabel1"));
    // Blue, underlined and with a hand cursor, the plain-text label looks like a link; the event
    // filter below makes it act as one.
    QPalette blue = JvLabel1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    JvLabel1->setPalette(blue);
    QFont underlined = JvLabel1->font();
    underlined.setUnderline(true);
    JvLabel1->setFont(underlined);
    JvLabel1->setCursor(Qt::PointingHandCursor);
    JvLabel1->installEventFilter(this);
    setLink(downloadPage());

    auto *lines = new QVBoxLayout(panel);
    lines->setContentsMargins(16, 12, 16, 12);
    lines->setSpacing(8);
    lines->addWidget(lblText);
    lines->addWidget(lblText2);
    lines->addWidget(JvLabel1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnOK);
    bar->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(bar);
    // The dialog always takes its content's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    g_fmNewVersion = this;
}

TfmNewVersion::~TfmNewVersion()
{
    if (g_fmNewVersion == this)
        g_fmNewVersion = nullptr;
}

void TfmNewVersion::setLink(const QUrl &url)
{
    // The shown text and the URL a click opens always come from the same value.
    m_link = url;
    JvLabel1->setText(url.toString());
}

void TfmNewVersion::ShowSpecial(const QString &Text)
{
    lblText->setText(Text);
    // The size is refitted to the new text before centring, so the centring uses the final size.
    adjustSize();
    centreOnScreen(this);
    exec();
}

bool TfmNewVersion::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the link label opens anything, and only while a link is set.
    if (watched == JvLabel1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_link.isEmpty()) {
        if (openUrl)
            openUrl(m_link);
        // The click is consumed even when openUrl was cleared, so nothing else handles it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kesp::app
