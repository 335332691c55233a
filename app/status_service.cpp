/*
 * Collects the counter's health in a StatusRecorder and, when a status port is given, serves
 * snapshots of it through a StatusServer. The database, sound, reader, chip, announcement and mark
 * calls write their parts and failure counts at once. The display is the exception: its state is
 * worked out at each snapshot from the display's port and connection, and from the last line its
 * log sink gave while it was disconnected. The constructor installs that sink and the destructor
 * clears it.
 */
#include "app/status_service.h"

#include "data/error.h"
#include "data/log_file.h"
#include "display/display_log.h"
#include "display/display_pok.h"
#include "reader/hook_kb.h"

#include <QCoreApplication>
#include <QDebug>
#include <cstdio>

namespace {

using Part = StatusRecorder::Part;

// Failures by kind, as /status and /metrics name them.
const QString kDatabase = QStringLiteral("database");
const QString kDisplay = QStringLiteral("display");
const QString kSound = QStringLiteral("sound");
const QString kMark = QStringLiteral("mark");

// Said where the counter's operator looks: its log, and standard error (a terminal or the
// journal of a service).
void ReportToOperator(const QString &line) {
  LogProgramLine(line);
  std::fprintf(stderr, "hlasatel: %s\n", qUtf8Printable(line));
  std::fflush(stderr);
}

} // namespace

StatusService::StatusService(const TDisplayPok &display, QDateTime startedAt)
    : recorder_(QCoreApplication::applicationVersion(), 0, std::move(startedAt)),
      display_(display) {
  SetDisplayLogSink([this](const QString &line) { DisplayLogged(line); });
}

StatusService::~StatusService() { SetDisplayLogSink({}); }

void StatusService::SetTermid(int termid) { recorder_.setTermid(termid); }

// An empty failure marks the database Ok, with the data source in use as its detail. Any other
// text marks it Failed and counts a "database" failure.
void StatusService::DatabaseOutcome(const QString &failure, const QString &dataSource) {
  if (failure.isEmpty()) {
    recorder_.setPart(Part::Database, PartState::Ok, dataSource);
    return;
  }
  recorder_.setPart(Part::Database, PartState::Failed, failure);
  recorder_.failed(kDatabase, QDateTime::currentDateTime());
}

void StatusService::Play(const std::function<void()> &playback) {
  try {
    playback();
  } catch (const Error &error) {
    recorder_.setPart(Part::Sound, PartState::Failed, error.message());
    recorder_.failed(kSound, QDateTime::currentDateTime());
    // The caller still gets the error. Ok is set only when playback returns, so an exception that
    // is not an Error leaves the sound part as it was.
    throw;
  }
  recorder_.setPart(Part::Sound, PartState::Ok);
}

void StatusService::ReaderStarted(bool systemWide, const QString &fallback) {
  if (systemWide)
    recorder_.setPart(Part::Reader, PartState::Ok, HookKBReport());
  else
    recorder_.setPart(Part::Reader, PartState::Failed, fallback);
}

void StatusService::ChipRead() { recorder_.chipRead(QDateTime::currentDateTime()); }

void StatusService::Announced() { recorder_.announced(QDateTime::currentDateTime()); }

void StatusService::MarkFailed() { recorder_.failed(kMark, QDateTime::currentDateTime()); }

bool StatusService::Serve(const QString &statusPort) {
  QString error;
  const std::optional<ListenAddress> address = ListenFromStatusPort(statusPort, &error);
  // No address with an empty error means the value names no port. That case is silent; only a
  // non-empty error is reported.
  if (!address) {
    if (!error.isEmpty())
      ReportToOperator(QStringLiteral("StatusPort: %1; the status is not served").arg(error));
    return false;
  }
  // Each request calls Snapshot, so the display part is refreshed before it is served.
  auto server = std::make_unique<StatusServer>([this] { return Snapshot(); });
  if (!server->listen(*address, &error)) {
    ReportToOperator(QStringLiteral("StatusPort: %1; the status is not served").arg(error));
    return false;
  }
  // Kept only after listen succeeds, so Port() stays 0 when binding fails.
  server_ = std::move(server);
  return true;
}

CounterStatus StatusService::Snapshot() {
  const PartStatus display = DisplayPart();
  recorder_.setPart(Part::Display, display.state, display.detail);
  return recorder_.snapshot(QDateTime::currentDateTime());
}

void StatusService::DisplayLogged(const QString &line) {
  qWarning().noquote() << line; // where the display's lines go without a sink
  // Logged while not connected: the display is absent or was lost (once per outage). A
  // counter without DispCom has no display to fail.
  if (display_.Connected() || display_.Port().isEmpty())
    return;
  displayProblem_ = line;
  recorder_.failed(kDisplay, QDateTime::currentDateTime());
}

// Checked in order: no port gives Off, connected gives Ok with the port, and disconnected after a
// logged line gives Failed with that line. Disconnected with no line yet gives the default
// PartStatus.
PartStatus StatusService::DisplayPart() const {
  if (display_.Port().isEmpty())
    return {PartState::Off, QStringLiteral("DispCom is not set")};
  if (display_.Connected())
    return {PartState::Ok, display_.Port()};
  if (!displayProblem_.isEmpty())
    return {PartState::Failed, displayProblem_};
  return {};
}
