/*
 * Wraps a serial device so that writes go out one byte at a time on a schedule set by a byte rate.
 * Every other call goes straight to the wrapped device. CreatePacedLine builds one around
 * CreateSerialDevice.
 */
#include "paced_line.h"

#include <chrono>
#include <thread>

namespace {

class PacedLine : public SerialDevice {
public:
  PacedLine(std::unique_ptr<SerialDevice> device, int bytesPerSecond)
      : device_(std::move(device)), bytesPerSecond_(bytesPerSecond) {}

  int open(const QString &path) override { return device_->open(path); }
  int applySettings(const TComSettings &settings) override {
    return device_->applySettings(settings);
  }
  // Byte i is sent at start plus i/rate seconds. At 960 bytes a second, byte 1 waits 1000000/960 =
  // 1041 µs, and a 3-byte write returns after 3125 µs.
  int write(const QByteArray &bytes, int timeoutMs, qsizetype *written) override {
    *written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      // Byte i leaves the line when the bytes before it have had their time.
      std::this_thread::sleep_until(start +
                                    std::chrono::microseconds(1000000 * i / bytesPerSecond_));
      qsizetype one = 0;
      // A failing inner write returns its error at once, and *written then counts only the bytes
      // sent before it.
      if (const int error = device_->write(bytes.mid(i, 1), timeoutMs, &one))
        return error;
      *written += one;
    }
    // Sleeping until the slot after the last byte makes the call return only when the whole buffer
    // has had its time on the line.
    std::this_thread::sleep_until(
        start + std::chrono::microseconds(1000000 * bytes.size() / bytesPerSecond_));
    return 0;
  }
  bool hungUp() const override { return device_->hungUp(); }
  int purge() override { return device_->purge(); }
  void close() override { device_->close(); }

private:
  std::unique_ptr<SerialDevice> device_;
  int bytesPerSecond_;
};

} // namespace

std::unique_ptr<SerialDevice> CreatePacedLine(int bytesPerSecond) {
  return std::make_unique<PacedLine>(CreateSerialDevice(), bytesPerSecond);
}
