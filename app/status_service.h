#pragma once

#include "status/status_recorder.h"
#include "status/status_server.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class TDisplayPok;

// The counter's own health: the StatusRecorder its parts report to, and the StatusServer that
// serves it at /status and /metrics when [Setup] StatusPort names a port. The database, the
// sound, the reader and the announcement report through the calls below; the display is read
// from the display itself (connected or not) and from its log lines.
class StatusService {
public:
  explicit StatusService(const TDisplayPok &display,
                         QDateTime startedAt = QDateTime::currentDateTime());
  ~StatusService();
  StatusService(const StatusService &) = delete;
  StatusService &operator=(const StatusService &) = delete;

  void SetTermid(int termid);
  // One statement's outcome (the connection's outcome observer): an empty failure when it ran.
  // From any thread.
  void DatabaseOutcome(const QString &failure, const QString &dataSource);
  // Runs one playback on the sound output and notes how it went; its error still leaves.
  void Play(const std::function<void()> &playback);
  // Whether a system-wide key source started; when none did, the reader is only read through
  // fallback ("own window only", "standard input only").
  void ReaderStarted(bool systemWide, const QString &fallback);
  void ChipRead();
  void Announced();
  void MarkFailed();

  // Starts serving when statusPort names a port (ListenFromStatusPort); a value that names
  // none, or an address that cannot be bound, is reported once (the log and standard error)
  // and the counter goes on without it. False when nothing listens.
  bool Serve(const QString &statusPort);
  // The port served on; 0 when nothing listens.
  quint16 Port() const { return server_ ? server_->port() : 0; }

  CounterStatus Snapshot();

private:
  void DisplayLogged(const QString &line);
  PartStatus DisplayPart() const;

  StatusRecorder recorder_;
  const TDisplayPok &display_;
  QString displayProblem_; // the display's last log line while it was not connected
  std::unique_ptr<StatusServer> server_;
};
