#include "counter/counts_refresher.h"

#include "counter/announcement.h"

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
  lastIdleRefresh_ = now_();
  if (running_)
    return; // its counts are on their way
  display_.Clear();
  // A refresh that fails or cannot start leaves the idle refresh due: it tries again
  // kIdleDelayMs later.
  Refresh(Origin::Idle);
}

void CountsRefresher::Tick() {
  if (timerOn_)
    Refresh(Origin::Other);
}

void CountsRefresher::AnnouncingChanged(bool announcing) {
  idleDue_ = !announcing;
  timerOn_ = !announcing;
  // The announcement owns the display now; counts read before it would overwrite its lines.
  if (announcing && running_)
    overtaken_ = true;
}

bool CountsRefresher::Refresh() { return Refresh(Origin::Other); }

bool CountsRefresher::Refresh(Origin origin) {
  // The error box of a failing refresh is modal and lets the timer run under it, and the
  // counts may take a while to arrive: no further refresh starts until that one has
  // finished.
  if (running_)
    return false;
  const CountsSettings settings = settings_();
  if (settings.termid == 0) {
    if (origin == Origin::Idle)
      idleDue_ = false;
    return true;
  }
  // Without a data source there is nothing to ask (start-up has said so); while the server
  // does not answer, tries are spaced out so that it is not asked every 10 s in vain.
  // A connection open again (a chip was served meanwhile) means the server is back.
  const uint32_t start = now_();
  if (!source_.Configured() || (!source_.Connected() && !backoff_.due(start)))
    return false;
  running_ = true;
  overtaken_ = false;
  display_.Clear();
  // The first failure of a run of failures is shown; the later ones only go to the log until
  // the counts answer again, instead of a box every 10 s.
  try {
    source_.Read(settings.termid, settings.filter, failing_,
                 [this, origin, start](const CountsSource::Answer &counts, uint32_t tookMs) {
                   Arrived(origin, counts, start, tookMs);
                 });
  } catch (...) {
    running_ = false;
    throw;
  }
  return true;
}

void CountsRefresher::Arrived(Origin origin, const CountsSource::Answer &counts, uint32_t startedAt,
                              uint32_t tookMs) {
  running_ = false;
  failing_ = !counts;
  if (failing_) {
    backoff_.failed(startedAt, tookMs);
    return;
  }
  backoff_.succeeded();
  if (overtaken_)
    return; // the next idle moment after the announcement refreshes again
  if (origin == Origin::Idle)
    idleDue_ = false;
  const CountsRows shown = CountsDisplayRows(*counts);
  display_.WriteRow(1, shown.row1);
  display_.WriteRow(2, shown.row2);
}
