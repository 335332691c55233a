#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// Rows of the test canteen that the application tests add to the shared test database and
// remove again: diners with chips, today's orders of two courses and a buffet receipt, and
// voice clips (distinct tones) for every word their phrases use.
class CanteenWorld {
public:
  // The data source of the test database service.
  CanteenWorld();
  ~CanteenWorld();

  // Runs a command; fails the test on an error.
  void exec(const QString &sql);
  // The first column of the first row, as text ("" for none or null).
  QString value(const QString &sql);

  // Chip codes as the announcement looks them up.
  static inline const QString chipA = QStringLiteral("87654321"); // two meals, one buffet item
  static inline const QString chipB = QStringLiteral("11112222"); // one meal

  // Tone frequency of each clip identifier that has a clip.
  static const QMap<QString, int> &Tones();
  static std::vector<int> ToneFrequencies();
  // The identifiers of a sequence of frequencies, for readable failures.
  static QStringList IdentsOf(const std::vector<int> &frequencies);

private:
  QString dsn_;
};
