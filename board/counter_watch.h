#pragma once

#include "board/counter_health.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <vector>

class QNetworkAccessManager;

// Polls the /status of the counters the board is told about (each "host:port") every
// intervalMs, and reports the board's view of them whenever it changes:
// {"counters": [{"address", "termid", "level", "reason", "last_chip", "announcements_today",
//  "status"}...]} in the order given.
class CounterWatch : public QObject {
  Q_OBJECT
public:
  explicit CounterWatch(QStringList addresses, int intervalMs = 2000, QObject *parent = nullptr);
  ~CounterWatch() override;

  void start();
  // The current JSON (every counter unknown until its first answer).
  QByteArray json() const;

signals:
  void changed(const QByteArray &json);

private:
  struct Counter {
    QString address;
    QJsonObject status; // the last answer; empty when unreachable
    CounterHealth health;
  };

  void poll();
  void answered(size_t index, const QJsonObject &status, const QString &error);

  std::vector<Counter> counters_;
  QNetworkAccessManager *network_;
  QTimer timer_;
  QByteArray lastJson_;
};
