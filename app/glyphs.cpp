/*
 * Paints the main window's action images with QPainter at run time, so no image files are needed.
 * Each draw call takes a fresh transparent canvas, sets antialiasing and a dark outline pen, runs
 * one painting lambda and appends the result. The order of the calls is therefore the image index
 * that the header lists.
 */
#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage Canvas() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// A floppy disk, the sign of storing.
void Disk(QPainter &p, const QColor &colour) {
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 5, 14, 8));
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(10, 18, 12, 9));
}

} // namespace

std::vector<QImage> ActionGlyphs() {
  std::vector<QImage> images;
  auto draw = [&](auto paint) {
    QImage image = Canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    paint(p);
    // Ends the painter before storing the image, so the image is complete and no painter is active
    // on it when it is copied.
    p.end();
    images.push_back(image);
  };
  draw([](QPainter &p) { // record
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(6, 6, 20, 20));
  });
  draw([](QPainter &p) { // stop
    p.setBrush(QColor(50, 50, 60));
    p.drawRect(QRectF(8, 8, 16, 16));
  });
  draw([](QPainter &p) { // play
    p.setBrush(QColor(30, 150, 60));
    p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(26, 16), QPointF(9, 26)}));
  });
  draw([](QPainter &p) { Disk(p, QColor(40, 90, 180)); }); // store file into clip
  draw([](QPainter &p) { // save settings: disk with a gear-like dot
    Disk(p, QColor(90, 90, 90));
    p.setBrush(QColor(240, 190, 40));
    // The 10-wide dot at (19, 19) reaches 29, past the disk's corner at 27, so it overlaps the
    // edge and stays visible.
    p.drawEllipse(QRectF(19, 19, 10, 10));
  });
  draw([](QPainter &p) { // display test: a two-line display
    p.setBrush(QColor(20, 60, 40));
    p.drawRoundedRect(QRectF(3, 8, 26, 16), 2, 2);
    // The pen set here applies only within this lambda, because each draw call starts a new
    // painter.
    p.setPen(QPen(QColor(120, 255, 160), 2));
    p.drawLine(QPointF(7, 13), QPointF(25, 13));
    p.drawLine(QPointF(7, 19), QPointF(19, 19));
  });
  draw([](QPainter &p) { // filter: a funnel
    p.setBrush(QColor(200, 140, 30));
    QPainterPath funnel;
    // The top edge runs from x 4 to 28 at y 6 and narrows to a spout 4 wide, between x 14 and 18.
    // The spout reaches y 27 on the right and y 24 on the left.
    funnel.moveTo(4, 6);
    funnel.lineTo(28, 6);
    funnel.lineTo(18, 17);
    funnel.lineTo(18, 27);
    funnel.lineTo(14, 24);
    funnel.lineTo(14, 17);
    funnel.closeSubpath();
    p.drawPath(funnel);
  });
  return images;
}
