#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <vector>

class QHttpServerResponder;

// The open server-sent event streams of the page. A stream is an HTTP response that never
// ends: its headers, then one "event:"/"data:" block per message. A stream whose browser went
// away is dropped when its socket is gone.
class EventStreams : public QObject {
  Q_OBJECT
public:
  explicit EventStreams(QObject *parent = nullptr);

  // Answers the request with the stream's headers, sends the first messages (each an event
  // name and its one-line data) and keeps the connection for later messages.
  void open(QHttpServerResponder &&responder,
            const std::vector<std::pair<QByteArray, QByteArray>> &first);
  // Sends the event to every open stream.
  void send(const QByteArray &event, const QByteArray &data);
  size_t count() const { return sockets_.size(); }

private:
  void write(QTcpSocket *socket, const QByteArray &block);
  void dropClosed();

  std::vector<QPointer<QTcpSocket>> sockets_;
  QTimer keepAlive_;
};
