/*
 * Draws the main window's button pictures into 16-pixel square images at run time, and names each
 * picture for the help page. ButtonPicture makes a transparent image, turns on antialiasing and
 * hands the painter to one draw function per picture. ButtonPictureUrl gives the "bild:" name by
 * which a help page refers to the same picture. The draw functions share only the colour constants
 * and work in the image's own pixel coordinates.
 */
#include "app/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int pictureSize = 16;

const QColor outline(0x33, 0x33, 0x33);
const QColor databaseBlue(0x4a, 0x7f, 0xc1);
const QColor arrowGreen(0x1e, 0x8c, 0x2e);
const QColor folderYellow(0xe8, 0xb8, 0x30);
const QColor paper(0xfb, 0xf8, 0xee);

// A database drum (a box with an ellipse below and a lighter one on top) with a green arrow
// pointing right out of it. Thin lines sit on half-pixel coordinates so that an antialiased
// one-pixel pen covers whole pixels rather than blurring over two.
void drawConnect(QPainter& p)
{
    p.setPen(outline);
    p.setBrush(databaseBlue);
    p.drawRect(QRectF(1.5, 3, 8, 10));
    p.drawEllipse(QRectF(1.5, 11, 8, 3.5));
    p.setBrush(databaseBlue.lighter(140));
    p.drawEllipse(QRectF(1.5, 1.5, 8, 3.5));
    p.setPen(QPen(arrowGreen, 2));
    p.drawLine(QPointF(8, 8.5), QPointF(14.5, 8.5));
    p.drawPolyline(QPolygonF({QPointF(11.5, 5.5), QPointF(14.5, 8.5), QPointF(11.5, 11.5)}));
}

void drawDocument(QPainter& p)
{
    p.setPen(outline);
    p.setBrush(paper);
    p.drawPolygon(QPolygonF(
        {QPointF(2.5, 1.5), QPointF(9.5, 1.5), QPointF(13.5, 5.5), QPointF(13.5, 14.5), QPointF(2.5, 14.5)}));
}

void drawChoose(QPainter& p)
{
    drawDocument(p);
    p.setPen(Qt::NoPen);
    p.setBrush(databaseBlue.darker(150));
    for (double x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, 10.5), 1.3, 1.3);
}

// A folder: the back with its tab, then a lighter front flap slanting out to the right.
void drawOpenFile(QPainter& p)
{
    p.setPen(outline);
    p.setBrush(folderYellow);
    p.drawPolygon(QPolygonF({QPointF(1.5, 3.5), QPointF(6, 3.5), QPointF(7.5, 5), QPointF(13.5, 5),
                             QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
    p.setBrush(folderYellow.lighter(125));
    p.drawPolygon(QPolygonF({QPointF(1.5, 13.5), QPointF(4, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5)}));
}

void drawRefresh(QPainter& p)
{
    p.setPen(QPen(arrowGreen, 2.2));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, so this arc starts at 60 degrees and runs for
    // 300. That leaves a gap near the top, where the arrowhead is drawn.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(arrowGreen);
    p.drawPolygon(QPolygonF({QPointF(8.5, 0.5), QPointF(14, 2.5), QPointF(10, 6.8)}));
}

void drawSendMail(QPainter& p)
{
    p.setPen(outline);
    p.setBrush(paper);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
}

void drawSaveFile(QPainter& p)
{
    p.setPen(outline);
    p.setBrush(databaseBlue.darker(120));
    p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(12.5, 1.5), QPointF(14.5, 3.5), QPointF(14.5, 14.5),
                             QPointF(1.5, 14.5)}));
    p.setBrush(paper);
    p.drawRect(QRectF(4, 1.5, 7, 4.5));
    p.drawRect(QRectF(3.5, 9, 9, 5.5));
}

} // namespace

QImage ButtonPicture(TButtonPicture picture)
{
    QImage image(pictureSize, pictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are undefined, so the fill is what makes the background transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case bpConnect:
        drawConnect(painter);
        break;
    case bpChoose:
        drawChoose(painter);
        break;
    case bpOpenFile:
        drawOpenFile(painter);
        break;
    case bpRefresh:
        drawRefresh(painter);
        break;
    case bpSendMail:
        drawSendMail(painter);
        break;
    case bpSaveFile:
        drawSaveFile(painter);
        break;
    }
    return image;
}

QString ButtonPictureUrl(TButtonPicture picture)
{
    // The array is indexed by the enum's value, so the names must stay in the same order as
    // TButtonPicture.
    static const char* const names[] = {"connect", "choose", "openfile", "refresh", "sendmail", "savefile"};
    return QStringLiteral("bild:") + QLatin1String(names[picture]);
}
