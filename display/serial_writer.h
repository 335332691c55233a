#pragma once

#include "display/serial_device.h"

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Owns one open serial device and writes to it from a thread of its own, in the order the bytes
// were queued, so that the caller never waits for the line: a display at 9600 bit/s takes about
// a millisecond per byte, and the announcement must not wait for it before the voice starts.
// The first failure is kept until the caller takes it; bytes queued after it are dropped.
class SerialWriter {
public:
  explicit SerialWriter(std::unique_ptr<SerialDevice> device);
  // Lets what is queued go out, each write within its own time limit, then releases the device.
  ~SerialWriter();

  // Queues bytes to be written within timeoutMs (negative: no limit).
  void Queue(QByteArray bytes, int timeoutMs);
  // Waits until everything queued so far has gone out or failed.
  void WaitIdle();
  // The system error of the first write that failed since the last call, 0 when none.
  int TakeFailure();
  // True when the device has gone away under the open handle.
  bool HungUp() const { return FDevice->hungUp(); }
  // Discards whatever has been received and not read; 0 or the system's error code.
  int Purge() { return FDevice->purge(); }

private:
  struct Pending {
    QByteArray bytes;
    int timeoutMs;
  };

  void Run();

  std::unique_ptr<SerialDevice> FDevice;
  std::mutex FLock;
  std::condition_variable FWake; // bytes queued, or stopping
  std::condition_variable FIdle; // the queue has gone out
  std::deque<Pending> FQueue;    // guarded by FLock, as are the three below
  bool FWriting = false;
  bool FStopping = false;
  int FFailure = 0;
  std::thread FThread;
};
