#include "display/serial_writer.h"

#include <pthread.h>

SerialWriter::SerialWriter(std::unique_ptr<SerialDevice> device) : FDevice(std::move(device)) {
  FThread = std::thread([this] { Run(); });
  pthread_setname_np(FThread.native_handle(), "hlasatel-serial");
}

SerialWriter::~SerialWriter() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  FThread.join();
  FDevice->close();
}

void SerialWriter::Queue(QByteArray bytes, int timeoutMs) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back({std::move(bytes), timeoutMs});
  }
  FWake.notify_all();
}

void SerialWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(FLock);
  FIdle.wait(lock, [this] { return FQueue.empty() && !FWriting; });
}

int SerialWriter::TakeFailure() {
  std::lock_guard<std::mutex> lock(FLock);
  return std::exchange(FFailure, 0);
}

void SerialWriter::Run() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    // No timed wake-ups: the thread sleeps until there is something to write.
    FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
    if (FQueue.empty())
      return; // stopping, and everything has gone out
    Pending next = std::move(FQueue.front());
    FQueue.pop_front();
    if (FFailure != 0) {
      // The device has failed: what was queued behind the failure is not sent to it.
      FIdle.notify_all();
      continue;
    }
    FWriting = true;
    lock.unlock();
    qsizetype written = 0;
    const int error = FDevice->write(next.bytes, next.timeoutMs, &written);
    lock.lock();
    FWriting = false;
    if (error != 0)
      FFailure = error;
    if (FQueue.empty())
      FIdle.notify_all();
  }
}
