#pragma once

#include <QObject>

class QSocketNotifier;
class StopDeadline;

// The signals that ask a Unix program to stop: SIGTERM (systemd's stop, kill), SIGINT (Ctrl+C)
// and SIGHUP (its terminal closed). The handler only writes the signal's number into a pipe,
// which a QSocketNotifier reads on the GUI thread, where stopRequested is emitted. The handler
// also arms the deadline, which acts even when the GUI thread does not get back to its event
// loop. One instance at a time; the signals' default handling returns when it goes.
class UnixStopSignals : public QObject {
  Q_OBJECT
public:
  explicit UnixStopSignals(StopDeadline *deadline = nullptr, QObject *parent = nullptr);
  ~UnixStopSignals() override;

signals:
  void stopRequested(int signalNumber);

private:
  void readPipe();

  int pipe_[2] = {-1, -1};
  QSocketNotifier *notifier_ = nullptr;
};
