#include "fmsplash.h"

#include "database.h"

#include "application.h"
#include "splashpicture.h"
#include "tdmmain.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResource>
#include <QScreen>

namespace kesp::app {

namespace {
TfmSplash *g_fmSplash = nullptr;

// The start-up splash and the About window show the same picture: drawn once, by the
// build, whose pixels are shown where the resource lies; drawn here only without them.
const QImage &picture()
{
    static const QImage image = [] {
        const QImage built = builtSplashPicture();
        return built.isNull() ? splashPicture(appVersion()) : built;
    }();
    return image;
}

// The window's shape: the picture's opaque part (alpha from one half up, as Qt's alpha
// mask takes it), placed in the window. Read from the pixels as runs of each row, which
// costs a fraction of a mask picture made and turned into a region.
const QRegion &shape(const QPoint &origin)
{
    static const QRegion region = [&] {
        const QImage &drawn = picture();
        const QImage image = drawn.format() == QImage::Format_ARGB32_Premultiplied ||
                                     drawn.format() == QImage::Format_ARGB32
                                 ? drawn
                                 : drawn.convertToFormat(QImage::Format_ARGB32);
        // Bands as QRegion keeps them: rows with the same runs make one band.
        QList<QRect> rects;
        QList<QPair<int, int>> previous, runs;
        qsizetype bandStart = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            runs.clear();
            for (int x = 0; x < image.width();) {
                while (x < image.width() && qAlpha(row[x]) < 128)
                    ++x;
                const int from = x;
                while (x < image.width() && qAlpha(row[x]) >= 128)
                    ++x;
                if (x > from)
                    runs.append({from, x});
            }
            if (y > 0 && !runs.isEmpty() && runs == previous) {
                for (qsizetype i = bandStart; i < rects.size(); ++i)
                    rects[i].setBottom(origin.y() + y);
                continue;
            }
            bandStart = rects.size();
            for (const auto &[from, to] : std::as_const(runs))
                rects.append(QRect(origin.x() + from, origin.y() + y, to - from, 1));
            previous = runs;
        }
        QRegion r;
        r.setRects(rects.constData(), int(rects.size()));
        return r;
    }();
    return region;
}
} // namespace

QImage builtSplashPicture()
{
    const QResource pixels(QStringLiteral(":/splash.argb"));
    if (!pixels.isValid() || pixels.compressionAlgorithm() != QResource::NoCompression ||
        pixels.size() != qint64(kSplashWidth) * kSplashHeight * 4)
        return {};
    return QImage(pixels.data(),
                  kSplashWidth,
                  kSplashHeight,
                  kSplashWidth * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

TfmSplash *fmSplash()
{
    return g_fmSplash;
}

TfmSplash::TfmSplash(Instance instance, QWidget *parent)
    : QDialog(parent)
    , m_picture(picture())
    , m_lasting(instance == Instance::Lasting)
{
    setObjectName(QStringLiteral("fmSplash"));
    // The start-up instance is a splash to the window system (no task-bar entry, kept
    // on top); the About window is an ordinary modal dialog. Neither has a frame.
    setWindowFlags((m_lasting ? Qt::Dialog : Qt::SplashScreen) | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWindowSize);

    // The window takes the picture's shape, also where the desktop cannot blend.
    setMask(shape(pictureOrigin()));

    if (m_lasting)
        g_fmSplash = this;
    centreOnScreen(this);
}

TfmSplash::~TfmSplash()
{
    if (g_fmSplash == this)
        g_fmSplash = nullptr;
}

void TfmSplash::FromAbout()
{
    // The file in use is known only once the database is open; the shape stays the same.
    if (const storage::TdmMain *dm = storage::dmMain()) {
        // A server's database is named by its connection, without a password.
        m_databaseFile = storage::isServerName(dm->path())
                             ? storage::databaseFile(dm->database())
                             : QDir::toNativeSeparators(QFileInfo(dm->path()).absoluteFilePath());
        m_picture = splashPicture(appVersion(), m_databaseFile);
    }
    isAbout = true;
    exec();
}

QPoint TfmSplash::pictureOrigin() const
{
    return QPoint((kWindowSize.width() - kPictureSize.width()) / 2,
                  (kWindowSize.height() - kPictureSize.height()) / 2);
}

void TfmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(pictureOrigin(), m_picture);
}

void TfmSplash::keyPressEvent(QKeyEvent *event)
{
    // During start-up no key does anything; as About only Esc closes it.
    if (event->key() == Qt::Key_Escape && isAbout)
        reject();
    event->accept();
}

void TfmSplash::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TfmSplash::mouseReleaseEvent(QMouseEvent *event)
{
    if (isAbout && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        reject();
    event->accept();
}

void TfmSplash::showEvent(QShowEvent *event)
{
    centreOnScreen(this);
    QDialog::showEvent(event);
}

void TfmSplash::hideEvent(QHideEvent *event)
{
    isAbout = false;
    QDialog::hideEvent(event);
}

} // namespace kesp::app
