#pragma once

#include "status/counter_status.h"
#include "status/listen_address.h"

#include <QObject>
#include <functional>
#include <memory>

class QHttpServer;

// A counter's status endpoint: GET /status answers StatusJson, GET /metrics StatusMetrics,
// both of the snapshot taken for that request. It serves on the thread that creates it, and
// calls snapshot there.
//
// Wiring in the counter: when [Setup] StatusPort is set (ListenFromStatusPort), the
// composition root creates one StatusServer with a snapshot function that copies its
// CounterStatus (StatusRecorder::snapshot) and calls listen(); an empty or "0" StatusPort
// means no server at all.
class StatusServer : public QObject {
  Q_OBJECT
public:
  using Snapshot = std::function<CounterStatus()>;

  explicit StatusServer(Snapshot snapshot, QObject *parent = nullptr);
  ~StatusServer() override;

  // Starts listening; false with error set when the address cannot be bound.
  bool listen(const ListenAddress &address, QString *error);
  // The port listened on (useful after listening on port 0); 0 before.
  quint16 port() const { return port_; }

private:
  Snapshot snapshot_;
  std::unique_ptr<QHttpServer> http_;
  quint16 port_ = 0;
};

// The address of the StatusPort setting: "PORT" listens on the loopback address only,
// "ADDR:PORT" where given. Nothing for an empty text or "0" (the server is off); nothing with
// error set for a text that names no port.
std::optional<ListenAddress> ListenFromStatusPort(const QString &statusPort, QString *error);
