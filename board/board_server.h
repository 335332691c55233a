#pragma once

#include "board/event_streams.h"
#include "status/listen_address.h"

#include <QByteArray>
#include <QObject>
#include <memory>

class QHttpServer;

// The board's HTTP side: the page and its assets (/, /board.css, /board.js, all compiled
// into the program), the figures as JSON (/api/today, /api/counters) and their changes as
// server-sent events (/events: "today" and "counters", each with the same JSON). It serves
// the latest JSON it was given; it never reads the database itself.
class BoardServer : public QObject {
  Q_OBJECT
public:
  explicit BoardServer(QObject *parent = nullptr);
  ~BoardServer() override;

  bool listen(const ListenAddress &address, QString *error);
  quint16 port() const { return port_; }

  void setToday(const QByteArray &json);
  void setCounters(const QByteArray &json);

private:
  std::unique_ptr<QHttpServer> http_;
  EventStreams streams_;
  QByteArray today_;
  QByteArray counters_;
  quint16 port_ = 0;
};
