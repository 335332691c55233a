#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

// The format of the PCM handed to a device.
struct TPcmFormat {
  uint32_t Bits = 16;
  uint32_t Channels = 2;
  uint32_t Rate = 44100;
};

// One playback device as the output's ring sees it: a queue of frames the device plays in the
// background. Errors are negative errno values; -EPIPE means the device ran dry (an underrun).
class PlaybackDevice {
public:
  virtual ~PlaybackDevice() = default;
  // Opens the named device; 0 or an error.
  virtual int Create(const QString &name) = 0;
  // Sets the format and a ring of about `frames` frames (updated to what the device gave);
  // 0 or an error. The device does not play until Start.
  virtual int CreateBuffer(const TPcmFormat &format, uint32_t &frames) = 0;
  // Frames that can be written now, or an error.
  virtual long Available() = 0;
  // Queues up to `frames` frames; the frames taken or an error.
  virtual long Write(const void *data, long frames) = 0;
  virtual int Start() = 0;
  // Stops a playing device, dropping what it still holds; a stopped device is left as it is.
  virtual int Stop() = 0;
  // After an underrun or suspend: ready to be written and started again; 0 or an error.
  virtual int Recover(int error) = 0;
  // The reason of an error this device returned, in the sound system's words.
  virtual QString ErrorText(int error) const {
    return QString::fromLocal8Bit(std::strerror(-error));
  }
};

using PlaybackDeviceFactory = std::function<std::unique_ptr<PlaybackDevice>()>;

// One capture device: a ring the device fills in the background once started. Errors are
// negative errno values; -EPIPE means the ring overflowed (an overrun).
class CaptureDevice {
public:
  virtual ~CaptureDevice() = default;
  // Opens the named device; 0 or an error.
  virtual int Create(const QString &name) = 0;
  // Sets the format and a ring of about `frames` frames (updated to what the device gave).
  virtual int CreateBuffer(const TPcmFormat &format, uint32_t &frames) = 0;
  virtual int Start() = 0;
  // Frames that can be read now, or an error.
  virtual long Available() = 0;
  // Takes up to `frames` frames; the frames read (0 when none are ready) or an error.
  virtual long Read(void *data, long frames) = 0;
  virtual int Stop() = 0;
  // After an overrun or suspend: capturing again; 0 or an error.
  virtual int Recover(int error) = 0;
  // The reason of an error this device returned, in the sound system's words.
  virtual QString ErrorText(int error) const {
    return QString::fromLocal8Bit(std::strerror(-error));
  }
};

using CaptureDeviceFactory = std::function<std::unique_ptr<CaptureDevice>()>;

// The system's playback devices: "default" first, then the devices it lists for output (not
// "null", no repeats), at most 16 in all.
QStringList ListPlaybackDevices();
// A device of the system's sound interface.
std::unique_ptr<PlaybackDevice> CreateSystemPlaybackDevice();
// The system's capture devices, listed as the playback devices are.
QStringList ListCaptureDevices();
std::unique_ptr<CaptureDevice> CreateSystemCaptureDevice();

// Where the sound system's own messages go (ALSA would print them to standard error): one call
// per message, from the thread that called into it, with the text as the sound system wrote it.
// Until a sink is set they go to the program's log as warnings.
using SoundSystemMessageSink = std::function<void(const QString &message)>;
// Sets the sink for every later message; an empty sink restores the default.
void SetSoundSystemMessageSink(SoundSystemMessageSink sink);
