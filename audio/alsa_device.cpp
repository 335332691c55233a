// Playback and capture devices over ALSA PCMs.
#include "audio/sound_device.h"

#include <alsa/asoundlib.h>

#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

// Guards messageSink, which SetSoundSystemMessageSink may replace while ALSA reports from another
// thread.
QMutex sinkMutex;
SoundSystemMessageSink messageSink;

// Without a sink the message goes to qWarning.
void PassOn(const QString &message) {
  SoundSystemMessageSink sink;
  {
    QMutexLocker lock(&sinkMutex);
    sink = messageSink; // called unlocked: it may well call into ALSA again
  }
  if (sink)
    sink(message);
  else
    qWarning("ALSA: %s", qUtf8Printable(message));
}

// ALSA's error printer, replaced so that its messages reach the program's failure reporting
// instead of standard error.
void OnAlsaMessage(const char *, int, const char *function, int err, const char *format, ...) {
  // vsnprintf cuts longer messages to 1023 characters.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  QString message = QString::fromLocal8Bit(text);
  if (function && *function)
    message = QString::fromLocal8Bit(function) + QStringLiteral(": ") + message;
  if (err != 0)
    message += QStringLiteral(" (") + QString::fromLocal8Bit(snd_strerror(err)) + u')';
  PassOn(message);
}

// Before the first call into ALSA.
void RouteAlsaMessages() {
  // A function-local static is initialised once, even across threads, so the handler is installed
  // exactly once, whichever entry point runs first.
  static const bool routed = (snd_lib_error_set_handler(OnAlsaMessage), true);
  Q_UNUSED(routed);
}

// ALSA's own text for its error codes; the system's for errno values.
QString AlsaErrorText(int error) { return QString::fromLocal8Bit(snd_strerror(error)); }

// Maps a bit depth to a little-endian PCM format: 8 bits unsigned, the others signed, 24 bits
// packed into three bytes; any other depth gives UNKNOWN, which SetHardware turns into -EINVAL.
snd_pcm_format_t AlsaFormat(uint32_t bits) {
  switch (bits) {
  case 8:
    return SND_PCM_FORMAT_U8;
  case 16:
    return SND_PCM_FORMAT_S16_LE;
  case 24:
    return SND_PCM_FORMAT_S24_3LE;
  case 32:
    return SND_PCM_FORMAT_S32_LE;
  default:
    return SND_PCM_FORMAT_UNKNOWN;
  }
}

// Interleaved frames of `format` in a ring of about `buffer` frames (updated), four periods.
int SetHardware(snd_pcm_t *pcm, const TPcmFormat &format, snd_pcm_uframes_t &buffer) {
  const snd_pcm_format_t pcmFormat = AlsaFormat(format.Bits);
  if (pcmFormat == SND_PCM_FORMAT_UNKNOWN)
    return -EINVAL;
  snd_pcm_hw_params_t *hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  // Each step runs only after the previous one has succeeded, so the first error is the one
  // returned.
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0)
    err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0)
    err = snd_pcm_hw_params_set_format(pcm, hw, pcmFormat);
  if (err >= 0)
    err = snd_pcm_hw_params_set_channels(pcm, hw, format.Channels);
  if (err >= 0)
    err = snd_pcm_hw_params_set_rate(pcm, hw, format.Rate, 0);
  if (err >= 0)
    err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  // A quarter of the buffer ALSA granted, at least one frame: a granted 4096 frames asks for
  // periods near 1024.
  snd_pcm_uframes_t period = std::max<snd_pcm_uframes_t>(buffer / 4, 1);
  if (err >= 0)
    err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  if (err >= 0)
    err = snd_pcm_hw_params(pcm, hw);
  if (err >= 0)
    err = snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  return err < 0 ? err : 0;
}

class AlsaPlaybackDevice : public PlaybackDevice {
public:
  ~AlsaPlaybackDevice() override {
    if (FPcm)
      snd_pcm_close(FPcm);
  }

  int Create(const QString &name) override {
    // Non-blocking, so a device that stops taking data can never hang the caller.
    return snd_pcm_open(&FPcm, name.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK,
                        SND_PCM_NONBLOCK);
  }

  int CreateBuffer(const TPcmFormat &format, uint32_t &frames) override {
    snd_pcm_uframes_t buffer = frames;
    int err = SetHardware(FPcm, format, buffer);
    if (err < 0)
      return err;
    // The caller learns the ring size that was actually granted.
    frames = uint32_t(buffer);

    // Playback starts only when asked (after priming), and stops when the ring runs dry.
    snd_pcm_sw_params_t *sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_uframes_t boundary = 0;
    err = snd_pcm_sw_params_current(FPcm, sw);
    if (err >= 0)
      err = snd_pcm_sw_params_get_boundary(sw, &boundary);
    if (err >= 0)
      err = snd_pcm_sw_params_set_start_threshold(FPcm, sw, boundary);
    if (err >= 0)
      err = snd_pcm_sw_params_set_stop_threshold(FPcm, sw, buffer);
    if (err >= 0)
      err = snd_pcm_sw_params(FPcm, sw);
    return err < 0 ? err : 0;
  }

  long Available() override { return snd_pcm_avail_update(FPcm); }

  long Write(const void *data, long frames) override {
    const snd_pcm_sframes_t written = snd_pcm_writei(FPcm, data, snd_pcm_uframes_t(frames));
    // A full ring counts as zero frames written, not as an error; other negative codes are left
    // for Recover.
    return written == -EAGAIN ? 0 : written;
  }

  int Start() override {
    // Only a prepared stream is started; in any other state Start does nothing and returns 0.
    if (snd_pcm_state(FPcm) != SND_PCM_STATE_PREPARED)
      return 0;
    return snd_pcm_start(FPcm);
  }

  int Stop() override {
    const snd_pcm_state_t state = snd_pcm_state(FPcm);
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_DRAINING)
      return 0;
    // Drop discards the queued frames, and prepare makes the stream ready for the next Start.
    const int err = snd_pcm_drop(FPcm);
    return err < 0 ? err : snd_pcm_prepare(FPcm);
  }

  // The last argument keeps snd_pcm_recover from printing its own message.
  int Recover(int error) override { return snd_pcm_recover(FPcm, error, 1); }

  QString ErrorText(int error) const override { return AlsaErrorText(error); }

private:
  snd_pcm_t *FPcm = nullptr;
};

class AlsaCaptureDevice : public CaptureDevice {
public:
  ~AlsaCaptureDevice() override {
    if (FPcm)
      snd_pcm_close(FPcm);
  }

  int Create(const QString &name) override {
    return snd_pcm_open(&FPcm, name.toLocal8Bit().constData(), SND_PCM_STREAM_CAPTURE,
                        SND_PCM_NONBLOCK);
  }

  int CreateBuffer(const TPcmFormat &format, uint32_t &frames) override {
    snd_pcm_uframes_t buffer = frames;
    const int err = SetHardware(FPcm, format, buffer);
    if (err < 0)
      return err;
    frames = uint32_t(buffer);
    return 0;
  }

  int Start() override {
    if (snd_pcm_state(FPcm) != SND_PCM_STATE_PREPARED)
      return 0;
    return snd_pcm_start(FPcm);
  }

  long Available() override { return snd_pcm_avail_update(FPcm); }

  long Read(void *data, long frames) override {
    const snd_pcm_sframes_t read = snd_pcm_readi(FPcm, data, snd_pcm_uframes_t(frames));
    return read == -EAGAIN ? 0 : read;
  }

  int Stop() override {
    const snd_pcm_state_t state = snd_pcm_state(FPcm);
    // Unlike playback, capture also stops from an overrun and is not prepared again afterwards.
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_XRUN)
      return 0;
    return snd_pcm_drop(FPcm);
  }

  int Recover(int error) override {
    const int err = snd_pcm_recover(FPcm, error, 1);
    // A successful recovery leaves the stream prepared, so Start resumes capture at once.
    return err < 0 ? err : Start();
  }

  QString ErrorText(int error) const override { return AlsaErrorText(error); }

private:
  snd_pcm_t *FPcm = nullptr;
};

} // namespace

void SetSoundSystemMessageSink(SoundSystemMessageSink sink) {
  RouteAlsaMessages();
  QMutexLocker lock(&sinkMutex);
  messageSink = std::move(sink);
}

static QStringList ListDevices(const char *direction) {
  RouteAlsaMessages();
  // "default" always comes first, even when the hint list cannot be read.
  QStringList devices{QStringLiteral("default")};
  void **hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0)
    return devices;
  // At most 16 entries, "default" included.
  for (void **hint = hints; *hint && devices.size() < 16; ++hint) {
    char *name = snd_device_name_get_hint(*hint, "NAME");
    char *ioid = snd_device_name_get_hint(*hint, "IOID");
    const QString text = QString::fromLocal8Bit(name ? name : "");
    // A hint without IOID serves both directions; empty names, "null" and duplicates are left out.
    const bool wanted = ioid == nullptr || qstrcmp(ioid, direction) == 0;
    if (wanted && !text.isEmpty() && text != QLatin1String("null") && !devices.contains(text))
      devices.append(text);
    // The hint strings are allocated by ALSA, and the caller has to free them.
    free(name);
    free(ioid);
  }
  snd_device_name_free_hint(hints);
  return devices;
}

QStringList ListPlaybackDevices() { return ListDevices("Output"); }

QStringList ListCaptureDevices() { return ListDevices("Input"); }

// The error handler is installed before the device makes its first ALSA call.
std::unique_ptr<PlaybackDevice> CreateSystemPlaybackDevice() {
  RouteAlsaMessages();
  return std::make_unique<AlsaPlaybackDevice>();
}

std::unique_ptr<CaptureDevice> CreateSystemCaptureDevice() {
  RouteAlsaMessages();
  return std::make_unique<AlsaCaptureDevice>();
}
