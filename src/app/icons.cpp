/*
 * Draws the program's menu and button pictures in code instead of reading image files. paint()
 * draws each kind with QPainter on a 16 by 16 unit grid, using shared colours and helpers for a
 * sheet with a folded corner, ruled lines, a right arrow and a printer. icon() wraps a kind in
 * PaintedIcon, a QIconEngine that scales that grid to the requested square size and renders only
 * on request. Each rendered pixmap is cached per size and mode, and non-normal modes take their
 * look from the current style.
 */
#include "icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace kesp::app {

namespace {

// kOutline strokes the edges of most pictures and kPaper fills every sheet; the other four are
// accent colours.
const QColor kOutline(52, 64, 84);
const QColor kPaper(252, 252, 250);
const QColor kBlue(40, 110, 190);
const QColor kGreen(46, 150, 80);
const QColor kRed(200, 50, 50);
const QColor kAmber(226, 160, 40);

// A sheet with a folded corner, the base of several pictures.
void page(QPainter &p, const QRectF &r, const QColor &fold = QColor(210, 218, 228))
{
    // The top edge stops 3.5 units short of the right and meets the right edge 3.5 units down. For
    // QRectF(1.5, 1.5, 10, 13) the right edge is at 11.5, so the cut runs from (8, 1.5) to (11.5,
    // 5). The corner triangle is drawn after the sheet so that its fold colour lies on top.
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - 3.5, r.top());
    sheet.lineTo(r.right(), r.top() + 3.5);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(QPen(kOutline, 0.9));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(r.right() - 3.5, r.top());
    corner.lineTo(r.right() - 3.5, r.top() + 3.5);
    corner.lineTo(r.right(), r.top() + 3.5);
    corner.closeSubpath();
    p.setBrush(fold);
    p.drawPath(corner);
}

void lines(QPainter &p, qreal left, qreal right, qreal top, int count, qreal step = 2.2)
{
    // The helper sets its own pen, so a caller that wants another pen afterwards must set it
    // again. lines(p, 3, 9, 4.5, 3) draws rules at y 4.5, 6.7 and 8.9.
    p.setPen(QPen(QColor(140, 150, 165), 0.9));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void arrowRight(QPainter &p, const QPointF &from, qreal length, const QColor &colour)
{
    // The head is two strokes going 2.8 units back at 45 degrees. Exit's arrow starts at (8.5, 8)
    // with length 6, so it ends at the grid's edge, 14.5.
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF to(from.x() + length, from.y());
    p.drawLine(from, to);
    p.drawLine(to, to + QPointF(-2.8, -2.8));
    p.drawLine(to, to + QPointF(-2.8, 2.8));
}

void printer(QPainter &p)
{
    // The paper sticking out of the top is drawn first, so the body, which starts at y 6, covers
    // the lower part of it.
    page(p, QRectF(4, 1.5, 8, 6));
    p.setPen(QPen(kOutline, 0.9));
    QLinearGradient body(0, 6, 0, 12);
    body.setColorAt(0, QColor(190, 198, 210));
    body.setColorAt(1, QColor(130, 140, 156));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.2, 1.2);
    p.setBrush(kPaper);
    // The printed sheet comes out at the bottom and is drawn after the body, so it lies in front
    // of it.
    p.drawRect(QRectF(4, 10, 8, 4.5));
    lines(p, 5.2, 10.8, 11.6, 2, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12.6, 7.8), 0.7, 0.7);
}

void paint(QPainter &p, IconKind kind)
{
    // All coordinates are in 16 units; PaintedIcon scales the painter to the pixmap before calling
    // this. A kind with no case draws nothing, and the pixmap stays transparent.
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case IconKind::Exit: {
        p.setPen(QPen(kOutline, 0.9));
        p.setBrush(QColor(168, 112, 64));
        p.drawRect(QRectF(2, 1.5, 7, 13));
        p.setBrush(QColor(205, 150, 96));
        // The lighter quadrilateral is the door leaf swung open inside the darker frame.
        QPolygonF door;
        door << QPointF(2, 1.5) << QPointF(6.5, 3) << QPointF(6.5, 15.5) << QPointF(2, 14.5);
        p.drawPolygon(door);
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(5.6, 9), 0.6, 0.6);
        arrowRight(p, QPointF(8.5, 8), 6, kRed);
        break;
    }
    case IconKind::Activities: {
        p.setPen(QPen(kOutline, 0.9));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(5.5, 2.5, 5, 3), 1, 1);
        QLinearGradient leather(0, 4, 0, 14);
        leather.setColorAt(0, QColor(176, 120, 70));
        leather.setColorAt(1, QColor(128, 80, 42));
        p.setBrush(leather);
        p.drawRoundedRect(QRectF(1.5, 5, 13, 9), 1.5, 1.5);
        p.setPen(QPen(QColor(90, 56, 28), 0.9));
        p.drawLine(QPointF(1.5, 9), QPointF(14.5, 9));
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(kAmber);
        p.drawRect(QRectF(7, 8, 2, 2.2));
        break;
    }
    case IconKind::Chemicals: {
        QPainterPath flask;
        flask.moveTo(6, 1.5);
        flask.lineTo(10, 1.5);
        flask.lineTo(10, 6);
        flask.lineTo(14, 13);
        flask.quadTo(14.5, 14.5, 13, 14.5);
        flask.lineTo(3, 14.5);
        flask.quadTo(1.5, 14.5, 2, 13);
        flask.lineTo(6, 6);
        flask.closeSubpath();
        p.setPen(QPen(kOutline, 0.9));
        p.setBrush(QColor(236, 244, 250));
        p.drawPath(flask);
        QPainterPath liquid;
        liquid.moveTo(4.2, 9.5);
        liquid.lineTo(11.8, 9.5);
        liquid.lineTo(14, 13);
        liquid.quadTo(14.5, 14.5, 13, 14.5);
        liquid.lineTo(3, 14.5);
        liquid.quadTo(1.5, 14.5, 2, 13);
        liquid.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPath(liquid);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(7, 12), 0.9, 0.9);
        p.drawEllipse(QPointF(9.8, 11), 0.6, 0.6);
        break;
    }
    case IconKind::Settlements: {
        p.setPen(QPen(kOutline, 0.9));
        p.setBrush(QColor(240, 232, 214));
        p.drawRect(QRectF(3, 7.5, 10, 7));
        QPolygonF roof;
        roof << QPointF(1.5, 8) << QPointF(8, 2) << QPointF(14.5, 8);
        p.setBrush(kRed);
        p.drawPolygon(roof);
        p.setBrush(kBlue.lighter(150));
        p.drawRect(QRectF(4.5, 9, 3, 2.6));
        p.setBrush(QColor(150, 98, 56));
        p.drawRect(QRectF(9, 10, 2.6, 4.5));
        break;
    }
    case IconKind::Sign: {
        page(p, QRectF(1.5, 1.5, 10, 13));
        lines(p, 3, 9, 4.5, 3);
        p.setPen(QPen(kBlue, 1.1, Qt::SolidLine, Qt::RoundCap));
        QPainterPath scribble;
        scribble.moveTo(3, 12);
        scribble.cubicTo(4, 9.5, 5, 13.5, 6.2, 11.2);
        scribble.cubicTo(7, 10, 7.6, 12.8, 8.8, 11.6);
        p.setBrush(Qt::NoBrush);
        p.drawPath(scribble);
        // The seal of the qualified signature.
        p.setPen(QPen(QColor(150, 30, 30), 0.8));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(12, 11.5), 3, 3);
        // A white tick is drawn over the red seal.
        p.setPen(QPen(Qt::white, 0.9));
        p.drawLine(QPointF(10.8, 11.6), QPointF(11.7, 12.5));
        p.drawLine(QPointF(11.7, 12.5), QPointF(13.3, 10.6));
        break;
    }
    case IconKind::BlankDeclaration:
    case IconKind::BlankNotification: {
        // One drawing serves both blanks; only the fold and heading colours, blue or green, tell
        // them apart.
        const bool declaration = kind == IconKind::BlankDeclaration;
        page(p, QRectF(3, 1, 10, 14), declaration ? kBlue.lighter(160) : kGreen.lighter(160));
        p.setPen(QPen(declaration ? kBlue : kGreen, 1.4));
        p.drawLine(QPointF(4.5, 3.2), QPointF(8.5, 3.2));
        p.setPen(QPen(QColor(190, 198, 210), 0.8, Qt::DotLine));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4.5, 6 + i * 2.2), QPointF(11.5, 6 + i * 2.2));
        break;
    }
    case IconKind::WorkingCopy: {
        page(p, QRectF(3, 1, 10, 14));
        lines(p, 4.5, 11.5, 3.5, 5);
        p.setPen(Qt::NoPen);
        // A translucent red band runs across the ruled sheet, so the lines show through it.
        p.setBrush(QColor(200, 50, 50, 190));
        QPolygonF stripe;
        stripe << QPointF(3, 12.5) << QPointF(11, 4.5) << QPointF(13, 4.5) << QPointF(13, 6.5)
               << QPointF(6.5, 13) << QPointF(3, 13);
        p.drawPolygon(stripe);
        break;
    }
    case IconKind::Import: {
        page(p, QRectF(5, 1, 9.5, 14));
        p.setPen(QPen(kOutline, 0.9));
        lines(p, 8.5, 13, 4, 4);
        arrowRight(p, QPointF(1, 10.5), 7, kGreen);
        break;
    }
    case IconKind::Directorates: {
        p.setPen(QPen(kOutline, 0.9));
        QPolygonF pediment;
        pediment << QPointF(1.5, 5.5) << QPointF(8, 1.5) << QPointF(14.5, 5.5);
        p.setBrush(QColor(226, 222, 210));
        p.drawPolygon(pediment);
        p.drawRect(QRectF(2, 5.5, 12, 1.5));
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(3 + i * 3, 7.5, 1.6, 5));
        p.setBrush(QColor(200, 194, 178));
        p.drawRect(QRectF(1.5, 13, 13, 1.8));
        break;
    }
    case IconKind::RemoteSupport: {
        p.setPen(QPen(kOutline, 0.9));
        p.setBrush(QColor(70, 80, 96));
        p.drawRoundedRect(QRectF(1, 2, 14, 9.5), 1, 1);
        QLinearGradient screen(0, 3, 0, 10);
        screen.setColorAt(0, QColor(120, 180, 235));
        screen.setColorAt(1, QColor(40, 110, 190));
        p.setBrush(screen);
        p.drawRect(QRectF(2.2, 3.2, 11.6, 7));
        p.setBrush(QColor(130, 140, 156));
        p.drawRect(QRectF(6.5, 11.5, 3, 2));
        p.drawRect(QRectF(4, 13.5, 8, 1.3));
        p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 5.5), QPointF(10.5, 5.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(9, 4.3));
        p.drawLine(QPointF(11.5, 8), QPointF(5.5, 8));
        p.drawLine(QPointF(5.5, 8), QPointF(7, 9.2));
        break;
    }
    case IconKind::Database: {
        // A stack of three discs, the usual sign of a database.
        p.setPen(QPen(kOutline, 0.9));
        // The discs go from the bottom up, and each disc's side comes before its top ellipse. Each
        // upper disc therefore covers the top of the one below it.
        for (const double top : {10.0, 6.5, 3.0}) {
            p.setBrush(kBlue.lighter(130));
            p.drawRect(QRectF(3, top + 1.2, 10, 2.6));
            p.setBrush(kBlue.lighter(160));
            p.drawEllipse(QRectF(3, top, 10, 2.6));
        }
        break;
    }
    case IconKind::About: {
        // The gradient's centre sits up and to the left of the ball's centre, which gives the ball
        // its highlight.
        QRadialGradient ball(QPointF(6, 5), 9);
        ball.setColorAt(0, kBlue.lighter(150));
        ball.setColorAt(1, kBlue);
        p.setPen(QPen(kBlue.darker(130), 0.9));
        p.setBrush(ball);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.6), 1.1, 1.1);
        p.drawRoundedRect(QRectF(7, 6.6, 2, 6), 0.6, 0.6);
        break;
    }
    case IconKind::Add: {
        page(p, QRectF(1.5, 1, 10, 13.5));
        lines(p, 3, 9.5, 4, 3);
        p.setPen(QPen(kGreen.darker(120), 0.8));
        p.setBrush(kGreen);
        QPainterPath plus;
        plus.addRect(QRectF(10.8, 7.5, 2.4, 8));
        plus.addRect(QRectF(8, 10.3, 8, 2.4));
        // The two bars are joined with the winding rule and simplified, so the cross is drawn as
        // one outline with no lines where the bars overlap.
        plus.setFillRule(Qt::WindingFill);
        p.drawPath(plus.simplified());
        break;
    }
    case IconKind::Edit: {
        page(p, QRectF(1.5, 1, 10, 13.5));
        lines(p, 3, 9.5, 4, 4);
        // The painter is saved before the pencil is moved and turned 45 degrees, and restored
        // after, so the pencil can be drawn along its own axis without shifting anything drawn
        // later.
        p.save();
        p.translate(10.5, 9.5);
        p.rotate(45);
        p.setPen(QPen(kOutline, 0.8));
        p.setBrush(kAmber);
        p.drawRect(QRectF(-1.3, -6, 2.6, 8));
        p.setBrush(QColor(240, 200, 170));
        QPolygonF tip;
        tip << QPointF(-1.3, 2) << QPointF(1.3, 2) << QPointF(0, 4.5);
        p.drawPolygon(tip);
        p.setBrush(kRed);
        p.drawRect(QRectF(-1.3, -7.5, 2.6, 1.5));
        p.restore();
        break;
    }
    case IconKind::Delete: {
        p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    case IconKind::Print:
        printer(p);
        break;
    case IconKind::Xml: {
        page(p, QRectF(2, 1, 12, 14), kAmber.lighter(140));
        p.setPen(QPen(kBlue, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(6, 6) << QPointF(4, 8.5) << QPointF(6, 11));
        p.drawPolyline(QPolygonF() << QPointF(10, 6) << QPointF(12, 8.5) << QPointF(10, 11));
        p.setPen(QPen(kOutline, 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.8, 5.5), QPointF(7.2, 11.5));
        break;
    }
    }
}

} // namespace

namespace {

// Draws a picture at the size asked for, when it is first asked for: start-up makes
// every menu item and button, but only the sizes on the screen are ever painted.
class PaintedIcon : public QIconEngine
{
public:
    explicit PaintedIcon(IconKind kind)
        : m_kind(kind)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The picture is square, so its side is the smaller dimension. paint() then stretches that
        // square to whatever rect it was given.
        const int px = std::min(size.width(), size.height());
        // An empty size gives a null pixmap, and nothing is cached for it.
        if (px <= 0)
            return QPixmap();
        // The size is shifted past the low 8 bits and the mode fills them. With Normal 0 and
        // Disabled 1, 24 px disabled gives 24 << 8 | 1 = 6145. State is not part of the key, so on
        // and off share one entry.
        const quint64 key = (quint64(px) << 8) | quint64(mode);
        if (const auto it = m_cache.constFind(key); it != m_cache.cend())
            return *it;
        QPixmap pixmap(px, px);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // 24 px gives a scale of 1.5, so the grid point (16, 16) falls on the pixmap's corner.
        p.scale(px / 16.0, px / 16.0);
        app::paint(p, m_kind);
        // The painter is ended before the pixmap is handed to the style or copied into the cache.
        p.end();
        // Disabled and selected looks come from the style, as for any icon.
        if (mode != QIcon::Normal) {
            QStyleOption opt;
            opt.palette = QGuiApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &opt);
        }
        // Each engine has its own cache, so a clone starts empty.
        m_cache.insert(key, pixmap);
        return pixmap;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int px = std::min(size.width(), size.height());
        return QSize(px, px);
    }
    // Only the kind is copied; the clone paints its own pixmaps again when they are asked for.
    QIconEngine *clone() const override { return new PaintedIcon(m_kind); }

private:
    IconKind m_kind;
    QHash<quint64, QPixmap> m_cache;
};

} // namespace

QIcon icon(IconKind kind)
{
    // The QIcon takes ownership of the engine and deletes it with the last copy of the icon.
    return QIcon(new PaintedIcon(kind));
}

} // namespace kesp::app
