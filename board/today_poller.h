#pragma once

#include "data/odbc_connection.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>

class TADOConnectionX;

// Reads today's counts from the database once a second and reports the JSON the board
// serves (TodayJson plus "database": {"ok", "error"}) whenever it changes. A failed
// read keeps the last counts and reports the error; the next read tries again.
//
// Lives on a thread of its own (start() moves it there), so that a database that stops
// answering holds up only this thread and never the HTTP server; its connection is made and
// used on that thread only.
class TodayPoller : public QObject {
  Q_OBJECT
public:
  // connectionString: as the counter builds it from DataSource.
  TodayPoller(QString connectionString, ConnectionTimeouts timeouts, int intervalMs = 1000);
  ~TodayPoller() override;

  // Starts the thread and the first read at once.
  void start();

signals:
  void changed(const QByteArray &json);

private:
  void poll();

  QString connectionString_;
  ConnectionTimeouts timeouts_;
  int intervalMs_;
  QThread *thread_ = nullptr;
  QTimer *timer_ = nullptr;
  std::unique_ptr<TADOConnectionX> connection_;
  QJsonObject lastCounts_;
  QByteArray lastJson_;
};
