#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;

namespace kesp::app {

// Tells the user that a newer release exists and where to download it.
class TfmNewVersion : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewVersion(QWidget *parent = nullptr);
    ~TfmNewVersion() override;

    // Puts the text into the first line and shows the window modally.
    void ShowSpecial(const QString &Text);

    // The download page, the build's when none is set.
    static QUrl downloadPage();
    QUrl link() const { return m_link; }
    void setLink(const QUrl &url);

    // How the link is opened; the desktop's web browser unless replaced.
    std::function<void(const QUrl &)> openUrl;

    QLabel *lblText = nullptr;
    QLabel *lblText2 = nullptr;
    QLabel *JvLabel1 = nullptr;
    QPushButton *btnOK = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUrl m_link;
};

// The process-wide window; null before start-up made it.
TfmNewVersion *fmNewVersion();

} // namespace kesp::app
