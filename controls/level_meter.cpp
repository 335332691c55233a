/*
 * Draws a level bar up to the RMS value and a peak mark. Levels map linearly from FloorDb to 0 dB
 * across the inner width, and the bar colour is chosen from the peak. SetLevels clamps the values
 * and repaints only when they change.
 */
#include "controls/level_meter.h"

#include <QPainter>
#include <algorithm>

namespace {
// Levels above these are drawn in the warning and the overload colour.
constexpr float WarnDb = -12.0f;
constexpr float OverDb = -3.0f;
} // namespace

TLevelMeter::TLevelMeter(QWidget *parent) : QWidget(parent) {
  setMinimumHeight(8);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLevelMeter::SetLevels(float peakDb, float rmsDb) {
  // The clamp also cuts anything above 0 dB.
  peakDb = std::clamp(peakDb, FloorDb, 0.0f);
  rmsDb = std::clamp(rmsDb, FloorDb, 0.0f);
  if (peakDb == FPeakDb && rmsDb == FRmsDb)
    return;
  FPeakDb = peakDb;
  FRmsDb = rmsDb;
  update();
}

int TLevelMeter::XOf(float db) const {
  // Worked example with width 102: -30 dB gives 30/60·100 = 50, plus 1 = 51. The floor maps to 1
  // and 0 dB to 101.
  return int((db - FloorDb) / -FloorDb * float(width() - 2)) + 1;
}

void TLevelMeter::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const int top = 1, height = this->height() - 2;
  // The colour follows the peak, not the RMS: a peak of -2 dB gives red, -8 gives amber, -20 gives
  // green.
  const QColor colour = FPeakDb >= OverDb   ? QColor(Qt::red)
                        : FPeakDb >= WarnDb ? QColor(0xd0, 0xa0, 0x00)
                                            : QColor(0x20, 0xa0, 0x20);
  // At the floor XOf gives 1, so the bar has zero width.
  p.fillRect(1, top, XOf(FRmsDb) - 1, height, colour);
  // A 2-pixel mark starting one pixel left of the peak's position, left out at the floor.
  if (FPeakDb > FloorDb)
    p.fillRect(XOf(FPeakDb) - 1, top, 2, height, palette().color(QPalette::WindowText));
}
