/*
 * Serves two GET routes through an owned QHttpServer. Each request calls the snapshot function
 * once and formats that copy with the current time: as JSON for /status, as text for /metrics.
 * listen keeps the bound port. ListenFromStatusPort turns the setting's text into an address, or
 * into nothing when the server is off.
 */
#include "status/status_server.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>

StatusServer::StatusServer(Snapshot snapshot, QObject *parent)
    : QObject(parent), snapshot_(std::move(snapshot)), http_(std::make_unique<QHttpServer>()) {
  http_->route(QStringLiteral("/status"), QHttpServerRequest::Method::Get, [this] {
    return QHttpServerResponse(
        "application/json",
        QJsonDocument(StatusJson(snapshot_(), QDateTime::currentDateTime())).toJson());
  });
  http_->route(QStringLiteral("/metrics"), QHttpServerRequest::Method::Get, [this] {
    return QHttpServerResponse("text/plain; version=0.0.4; charset=utf-8",
                               StatusMetrics(snapshot_(), QDateTime::currentDateTime()));
  });
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(const ListenAddress &address, QString *error) {
  // QHttpServer::listen gives the bound port or 0 on failure, so port_ is also the success flag;
  // error is written only then.
  port_ = http_->listen(address.host, address.port);
  if (port_ == 0)
    *error = QStringLiteral("cannot listen on %1").arg(ListenAddressText(address));
  return port_ != 0;
}

std::optional<ListenAddress> ListenFromStatusPort(const QString &statusPort, QString *error) {
  const QString text = statusPort.trimmed();
  if (text.isEmpty() || text == QLatin1String("0"))
    return std::nullopt;
  return ParseListenAddress(text, QHostAddress(QHostAddress::LocalHost), error);
}
