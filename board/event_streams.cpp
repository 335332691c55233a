#include "board/event_streams.h"

#include <QHttpServerResponder>

namespace {

QByteArray Block(const QByteArray &event, const QByteArray &data) {
  return "event: " + event + "\ndata: " + data + "\n\n";
}

} // namespace

EventStreams::EventStreams(QObject *parent) : QObject(parent) {
  // A comment line now and then lets proxies and the browser see the stream is alive, and
  // us notice a stream whose reader is gone.
  keepAlive_.setInterval(15000);
  connect(&keepAlive_, &QTimer::timeout, this, [this] {
    for (const QPointer<QTcpSocket> &socket : sockets_)
      write(socket, ": keep-alive\n\n");
    dropClosed();
  });
  keepAlive_.start();
}

void EventStreams::open(QHttpServerResponder &&responder,
                        const std::vector<std::pair<QByteArray, QByteArray>> &first) {
  responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
  responder.writeHeaders({{"Content-Type", "text/event-stream; charset=utf-8"},
                          {"Cache-Control", "no-cache"},
                          {"Connection", "keep-alive"}});
  // No length, no chunks: the body is everything until either end closes.
  responder.writeBody(QByteArray("retry: 1000\n\n"));
  QTcpSocket *socket = responder.socket();
  for (const auto &[event, data] : first)
    write(socket, Block(event, data));
  connect(socket, &QTcpSocket::disconnected, this, &EventStreams::dropClosed, Qt::QueuedConnection);
  sockets_.emplace_back(socket);
}

void EventStreams::send(const QByteArray &event, const QByteArray &data) {
  dropClosed();
  for (const QPointer<QTcpSocket> &socket : sockets_)
    write(socket, Block(event, data));
}

void EventStreams::write(QTcpSocket *socket, const QByteArray &block) {
  if (socket && socket->state() == QAbstractSocket::ConnectedState)
    socket->write(block);
}

void EventStreams::dropClosed() {
  std::erase_if(sockets_, [](const QPointer<QTcpSocket> &socket) {
    return !socket || socket->state() != QAbstractSocket::ConnectedState;
  });
}
