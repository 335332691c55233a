/*
 * Serves the board page over HTTP. The constructor routes the three compiled-in files, two JSON
 * endpoints that return the stored snapshots, and /events, which opens a server-sent stream with
 * both current snapshots. setToday and setCounters replace a snapshot and pass it to the open
 * streams. Nothing is reachable until listen succeeds.
 */
#include "board/board_server.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>

// The page's files are compiled into this static library; its users must register them.
static void RegisterPageFiles() { Q_INIT_RESOURCE(board); }

namespace {

// Reads under the resource prefix :/board/. A missing resource gives 404 rather than an empty
// body.
QHttpServerResponse Asset(const QString &name, const QByteArray &mimeType) {
  QFile file(QStringLiteral(":/board/") + name);
  if (!file.open(QIODevice::ReadOnly))
    return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
  return QHttpServerResponse(mimeType, file.readAll());
}

// no-store keeps browsers from showing cached, stale figures.
QHttpServerResponse Json(const QByteArray &json) {
  QHttpServerResponse response("application/json", json);
  response.addHeader("Cache-Control", "no-store");
  return response;
}

} // namespace

BoardServer::BoardServer(QObject *parent)
    : QObject(parent), http_(std::make_unique<QHttpServer>()), today_(R"({"courses":[]})"),
      counters_(R"({"counters":[]})") {
  // Registration must come before any Asset call, so it happens before the routes exist.
  RegisterPageFiles();
  using Method = QHttpServerRequest::Method;
  http_->route(QStringLiteral("/"), Method::Get,
               [] { return Asset(QStringLiteral("index.html"), "text/html; charset=utf-8"); });
  http_->route(QStringLiteral("/board.css"), Method::Get,
               [] { return Asset(QStringLiteral("board.css"), "text/css; charset=utf-8"); });
  http_->route(QStringLiteral("/board.js"), Method::Get,
               [] { return Asset(QStringLiteral("board.js"), "text/javascript; charset=utf-8"); });
  http_->route(QStringLiteral("/api/today"), Method::Get, [this] { return Json(today_); });
  http_->route(QStringLiteral("/api/counters"), Method::Get, [this] { return Json(counters_); });
  http_->route(QStringLiteral("/events"), Method::Get, [this](QHttpServerResponder &&responder) {
    streams_.open(std::move(responder), {{"today", today_}, {"counters", counters_}});
  });
}

BoardServer::~BoardServer() = default;

bool BoardServer::listen(const ListenAddress &address, QString *error) {
  // QHttpServer::listen returns the bound port, or 0 on failure. Asking for port 0 binds a free
  // port, which port() then reports.
  port_ = http_->listen(address.host, address.port);
  if (port_ == 0)
    *error = QStringLiteral("cannot listen on %1").arg(ListenAddressText(address));
  return port_ != 0;
}

void BoardServer::setToday(const QByteArray &json) {
  // Storing the snapshot before sending means a client that connects later gets the same JSON the
  // open streams were sent.
  today_ = json;
  streams_.send("today", json);
}

void BoardServer::setCounters(const QByteArray &json) {
  counters_ = json;
  streams_.send("counters", json);
}
