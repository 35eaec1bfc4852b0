// Build step: draws the start-up splash picture once, for the version being built, and
// writes its pixels (ARGB32, premultiplied, row after row) to the file given. The program
// shows these pixels instead of drawing the picture at every start.
#include "splashpicture.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VERSION OUT\n", argv[0]);
        return 2;
    }
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage picture = kesp::app::splashPicture(QString::fromUtf8(argv[1]))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    for (int y = 0; y < picture.height(); ++y)
        out.write(reinterpret_cast<const char *>(picture.constScanLine(y)), picture.width() * 4);
    return out.flush() ? 0 : 1;
}
