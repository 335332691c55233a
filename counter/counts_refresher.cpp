#include "counter/counts_refresher.h"

#include "counter/announcement.h"

#include <QElapsedTimer>
#include <QScopeGuard>

CountsRefresher::CountsRefresher(CountsSource &source, CustomerDisplay &display,
                                 std::function<uint32_t()> now,
                                 std::function<CountsSettings()> settings)
    : source_(source), display_(display), now_(std::move(now)), settings_(std::move(settings)) {}

void CountsRefresher::Start() {
  lastIdleRefresh_ = now_();
  idleDue_ = true;
  timerOn_ = true;
}

void CountsRefresher::Idle() {
  if (!idleDue_)
    return;
  if (uint32_t(now_() - lastIdleRefresh_) <= kIdleDelayMs)
    return;
  display_.Clear();
  lastIdleRefresh_ = now_();
  // A failed refresh leaves the idle refresh due: it tries again kIdleDelayMs later.
  if (Refresh())
    idleDue_ = false;
}

void CountsRefresher::Tick() {
  if (timerOn_)
    Refresh();
}

void CountsRefresher::AnnouncingChanged(bool announcing) {
  idleDue_ = !announcing;
  timerOn_ = !announcing;
}

bool CountsRefresher::Refresh() {
  // The error box of a failing refresh is modal and lets the timer run under it: no further
  // refresh starts until that one has finished.
  if (running_)
    return false;
  const CountsSettings settings = settings_();
  if (settings.termid == 0)
    return true;
  // Without a data source there is nothing to ask (start-up has said so); while the server
  // does not answer, tries are spaced out so that the window is not kept waiting every 10 s.
  // A connection open again (a chip was served meanwhile) means the server is back.
  const uint32_t start = now_();
  if (!source_.Configured() || (!source_.Connected() && !backoff_.due(start)))
    return false;
  QElapsedTimer took;
  took.start();
  running_ = true;
  auto done = qScopeGuard([this] { running_ = false; });
  display_.Clear();
  // The first failure of a run of failures is shown; the later ones only go to the log until
  // the counts answer again, instead of a box every 10 s.
  const auto counts = source_.Read(settings.termid, settings.filter, failing_);
  failing_ = !counts;
  if (failing_) {
    backoff_.failed(start, uint32_t(took.elapsed()));
    return false;
  }
  backoff_.succeeded();
  const CountsRows shown = CountsDisplayRows(*counts);
  display_.WriteRow(1, shown.row1);
  display_.WriteRow(2, shown.row2);
  return true;
}
