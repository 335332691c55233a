#pragma once

#include <QWidget>

// A horizontal level meter: a bar up to the RMS level and a mark at the peak, over a scale
// from FloorDb to 0 dB of full scale. Shows what it is given; it measures nothing itself.
class TLevelMeter : public QWidget {
  Q_OBJECT
public:
  explicit TLevelMeter(QWidget *parent = nullptr);

  static constexpr float FloorDb = -60.0f;

  // Levels in dB of full scale; anything below the floor shows as the floor.
  void SetLevels(float peakDb, float rmsDb);
  float PeakDb() const { return FPeakDb; }
  float RmsDb() const { return FRmsDb; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  // Position of a level along the width, 0 at the floor.
  int XOf(float db) const;

  float FPeakDb = FloorDb;
  float FRmsDb = FloorDb;
};
