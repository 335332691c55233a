/*
 * Keeps one entry per configured counter, each starting amber while it waits for an answer. On
 * each timer tick it sends GET /status to every counter at once. Each reply, matched by index,
 * replaces that counter's status and health and rebuilds the whole JSON. changed is emitted only
 * when those bytes differ from the last JSON, so unchanged polls stay quiet.
 */
#include "board/counter_watch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

CounterWatch::CounterWatch(QStringList addresses, int intervalMs, QObject *parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {
  for (const QString &address : addresses)
    counters_.push_back(
        {address.trimmed(), {}, {HealthLevel::Amber, QStringLiteral("čeká na odpověď")}});
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &CounterWatch::poll);
  // Seeds the comparison so that an answer which leaves the view unchanged emits nothing.
  lastJson_ = json();
}

CounterWatch::~CounterWatch() = default;

void CounterWatch::start() {
  // With no counters, the timer never runs.
  if (counters_.empty())
    return;
  timer_.start();
  // Polls at once rather than waiting one interval.
  poll();
}

void CounterWatch::poll() {
  for (size_t i = 0; i < counters_.size(); ++i) {
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/status").arg(counters_[i].address)));
    // An answer later than the next poll is as good as none.
    request.setTransferTimeout(std::max(500, timer_.interval() - 200));
    QNetworkReply *reply = network_->get(request);
    // Capturing the index works because counters_ is never resized after construction.
    connect(reply, &QNetworkReply::finished, this, [this, reply, i] {
      // deleteLater, because the reply is still emitting finished.
      reply->deleteLater();
      if (reply->error() != QNetworkReply::NoError)
        return answered(i, {}, reply->errorString());
      QJsonParseError parseError;
      const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
      if (!document.isObject())
        return answered(i, {}, QStringLiteral("odpověď není JSON stavu pokladny"));
      answered(i, document.object(), {});
    });
  }
}

// On error the status becomes empty, so the old termid and last_chip no longer show.
void CounterWatch::answered(size_t index, const QJsonObject &status, const QString &error) {
  Counter &counter = counters_[index];
  counter.status = status;
  counter.health = error.isEmpty() ? HealthOfStatus(status) : HealthOfUnreachable(error);
  const QByteArray now = json();
  if (now == lastJson_)
    return;
  lastJson_ = now;
  emit changed(now);
}

QByteArray CounterWatch::json() const {
  QJsonArray array;
  for (const Counter &counter : counters_)
    array.append(QJsonObject{
        {"address", counter.address},
        {"termid", counter.status.value(QStringLiteral("termid"))},
        {"level", HealthLevelName(counter.health.level)},
        {"reason", counter.health.reason},
        {"last_chip", counter.status.value(QStringLiteral("last_chip"))},
        {"announcements_today", counter.status.value(QStringLiteral("announcements_today"))},
        {"status", counter.status}});
  // Compact output makes the byte comparison in answered depend only on the content.
  return QJsonDocument(QJsonObject{{"counters", array}}).toJson(QJsonDocument::Compact);
}
