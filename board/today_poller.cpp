/*
 * Polls the counts on a worker thread, attaches a database status to each result, and emits the
 * compact JSON only when its text differs from the last one emitted. A failed read keeps the
 * previous counts and changes only the status.
 */
#include "board/today_poller.h"

#include "board/today_counts.h"
#include "data/ado_connection_x.h"
#include "data/error.h"

#include <QJsonDocument>
#include <QThread>

TodayPoller::TodayPoller(QString connectionString, ConnectionTimeouts timeouts, int intervalMs)
    : connectionString_(std::move(connectionString)), timeouts_(timeouts), intervalMs_(intervalMs) {
  // Empty counts, so a first read that fails still reports empty course and terminal lists.
  lastCounts_ = TodayJson({});
}

TodayPoller::~TodayPoller() {
  // Nothing to stop when start was never called; otherwise the teardown below blocks until it has
  // run on the poller's thread, so this destructor must run on a different thread.
  if (thread_) {
    // The timer and the connection belong to the thread: end them there.
    QMetaObject::invokeMethod(
        this,
        [this] {
          delete timer_;
          connection_.reset();
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
  }
}

void TodayPoller::start() {
  thread_ = new QThread;
  thread_->setObjectName(QStringLiteral("today-poller"));
  // Moved before the thread starts, so the started handler, whose context is this, runs on the new
  // thread.
  moveToThread(thread_);
  connect(thread_, &QThread::started, this, [this] {
    connection_ = std::make_unique<TADOConnectionX>(connectionString_);
    connection_->setTimeouts(timeouts_);
    timer_ = new QTimer;
    timer_->setInterval(intervalMs_);
    connect(timer_, &QTimer::timeout, this, &TodayPoller::poll);
    timer_->start();
    poll();
  });
  thread_->start();
}

void TodayPoller::poll() {
  QJsonObject database{{"ok", true}, {"error", QString()}};
  try {
    lastCounts_ = TodayJson(ReadTodayCounts(*connection_));
  } catch (const Error &error) {
    database = QJsonObject{{"ok", false}, {"error", error.message()}};
  }
  QJsonObject json = lastCounts_;
  json[QStringLiteral("database")] = database;
  const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
  if (text == lastJson_)
    return;
  lastJson_ = text;
  emit changed(text);
}
