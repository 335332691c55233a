/* An ALSA playback device for the benchmarks that plays in real time: it takes frames at the
 * sample rate, as a sound card does, and throws them away. ALSA's null and file devices take
 * everything at once, so a program's waits for the device would not show.
 *
 * Every start and stop is appended to the file named by the "log" setting, one line each:
 *   start <CLOCK_MONOTONIC ns> <rate> <channels>
 *   stop <CLOCK_MONOTONIC ns> <frames taken since the start>
 *   loud <CLOCK_MONOTONIC ns>
 * "loud" is when the first sample above -30 dBFS after a prepare plays (so a program's own
 * lead-in of silence counts as waiting); its time is computed from the pace, not observed.
 * Running dry while playing is an underrun, as on a card; the program's restart after it logs
 * a second start without a stop before it.
 *
 * ALSA configuration:
 *   pcm_type.hlasatel_paced { lib "/path/to/libasound_module_pcm_hlasatel_paced.so" }
 *   pcm.!default { type hlasatel_paced log "/tmp/sound.log" }
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  snd_pcm_ioplug_t io;
  int timer;         /* fires every period, for callers that poll */
  char *log;         /* may be NULL */
  uint64_t startNs;  /* when `base` frames had been played */
  uint64_t base;     /* frames played at startNs */
  uint64_t taken;    /* frames written since prepare */
  uint64_t played;   /* frames played since prepare */
  int64_t loudFrame; /* frame index of the first loud sample since prepare, -1 before it */
  int loudLogged;
} Paced;

static uint64_t NowNs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static void Log(Paced *p, const char *line) {
  if (!p->log)
    return;
  const int fd = open(p->log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  if (write(fd, line, strlen(line)) < 0) {
    /* a lost line shows as a missing measurement */
  }
  close(fd);
}

static void ArmTimer(Paced *p, int on) {
  struct itimerspec spec;
  memset(&spec, 0, sizeof spec);
  if (on && p->io.rate > 0) {
    const uint64_t ns = (uint64_t)p->io.period_size * 1000000000u / p->io.rate;
    spec.it_interval.tv_sec = (time_t)(ns / 1000000000u);
    spec.it_interval.tv_nsec = (long)(ns % 1000000000u);
    spec.it_value = spec.it_interval;
  }
  timerfd_settime(p->timer, 0, &spec, NULL);
}

/* Logs when the first loud frame plays, once the stream runs and the frame is known. */
static void LogLoud(Paced *p) {
  char line[64];
  if (p->loudLogged || p->loudFrame < 0 || p->io.state != SND_PCM_STATE_RUNNING)
    return;
  const uint64_t at = p->startNs + ((uint64_t)p->loudFrame - p->base) * 1000000000u / p->io.rate;
  snprintf(line, sizeof line, "loud %llu\n", (unsigned long long)at);
  Log(p, line);
  p->loudLogged = 1;
}

/* Whether a sample is above -30 dBFS (1000 of 32768). */
static int Loud(const snd_pcm_channel_area_t *area, snd_pcm_uframes_t frame,
                snd_pcm_format_t format) {
  const char *at = (const char *)area->addr + (area->first + frame * area->step) / 8;
  switch (format) {
  case SND_PCM_FORMAT_U8:
    return abs(*(const uint8_t *)at - 128) > 4;
  case SND_PCM_FORMAT_S16_LE:
    return abs(*(const int16_t *)at) > 1000;
  case SND_PCM_FORMAT_S32_LE:
    return llabs((long long)*(const int32_t *)at) > (1000ll << 16);
  default:
    return 0;
  }
}

static int PacedStart(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  char line[96];
  p->startNs = NowNs();
  p->base = p->played;
  snprintf(line, sizeof line, "start %llu %u %u\n", (unsigned long long)p->startNs, io->rate,
           io->channels);
  Log(p, line);
  LogLoud(p);
  return 0;
}

static int PacedStop(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  char line[96];
  snprintf(line, sizeof line, "stop %llu %llu\n", (unsigned long long)NowNs(),
           (unsigned long long)p->taken);
  Log(p, line);
  return 0;
}

static snd_pcm_sframes_t PacedPointer(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  if (io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING) {
    const uint64_t now = NowNs();
    uint64_t played = p->base + (now - p->startNs) * io->rate / 1000000000u;
    if (played >= p->taken) {
      played = p->taken;
      p->base = played;
      p->startNs = now;
      p->played = played;
      /* Ran dry while running: an underrun, as a card reports it. Draining ends here. */
      if (io->state == SND_PCM_STATE_RUNNING)
        return -EPIPE;
    }
    p->played = played;
  }
  return (snd_pcm_sframes_t)(p->played % io->buffer_size);
}

static snd_pcm_sframes_t PacedTransfer(snd_pcm_ioplug_t *io, const snd_pcm_channel_area_t *areas,
                                       snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  Paced *p = io->private_data;
  for (snd_pcm_uframes_t i = 0; p->loudFrame < 0 && i < size; ++i)
    for (unsigned int c = 0; c < io->channels; ++c)
      if (Loud(&areas[c], offset + i, io->format)) {
        p->loudFrame = (int64_t)(p->taken + i);
        break;
      }
  p->taken += size;
  LogLoud(p);
  return (snd_pcm_sframes_t)size;
}

static int PacedPrepare(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  p->taken = p->played = p->base = 0;
  p->loudFrame = -1;
  p->loudLogged = 0;
  ArmTimer(p, 1);
  return 0;
}

static int PacedPollRevents(snd_pcm_ioplug_t *io, struct pollfd *pfd, unsigned int nfds,
                            unsigned short *revents) {
  Paced *p = io->private_data;
  uint64_t ticks;
  (void)nfds;
  if (read(p->timer, &ticks, sizeof ticks) < 0) {
    /* not fired yet */
  }
  *revents = (pfd[0].revents & POLLIN) ? POLLOUT : 0;
  return 0;
}

static int PacedClose(snd_pcm_ioplug_t *io) {
  Paced *p = io->private_data;
  close(p->timer);
  free(p->log);
  free(p);
  return 0;
}

static const snd_pcm_ioplug_callback_t Callbacks = {
    .start = PacedStart,
    .stop = PacedStop,
    .pointer = PacedPointer,
    .transfer = PacedTransfer,
    .close = PacedClose,
    .prepare = PacedPrepare,
    .poll_revents = PacedPollRevents,
};

static int Constrain(snd_pcm_ioplug_t *io) {
  static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  static const unsigned int formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE,
                                         SND_PCM_FORMAT_S32_LE};
  int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 3, formats);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 4 << 20);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
  if (err >= 0)
    err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
  return err;
}

SND_PCM_PLUGIN_DEFINE_FUNC(hlasatel_paced) {
  snd_config_iterator_t i, next;
  const char *log = NULL;
  (void)root;
  snd_config_for_each(i, next, conf) {
    snd_config_t *n = snd_config_iterator_entry(i);
    const char *id;
    if (snd_config_get_id(n, &id) < 0)
      continue;
    if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint"))
      continue;
    if (!strcmp(id, "log") && snd_config_get_string(n, &log) >= 0)
      continue;
    SNDERR("Unknown field %s", id);
    return -EINVAL;
  }
  if (stream != SND_PCM_STREAM_PLAYBACK)
    return -EINVAL;

  Paced *p = calloc(1, sizeof *p);
  if (!p)
    return -ENOMEM;
  p->log = log ? strdup(log) : NULL;
  p->loudFrame = -1;
  p->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (p->timer < 0) {
    free(p->log);
    free(p);
    return -errno;
  }
  p->io.version = SND_PCM_IOPLUG_VERSION;
  p->io.name = "Hlasatel paced playback";
  p->io.callback = &Callbacks;
  p->io.private_data = p;
  p->io.poll_fd = p->timer;
  p->io.poll_events = POLLIN;
  p->io.flags = SND_PCM_IOPLUG_FLAG_MONOTONIC;
  int err = snd_pcm_ioplug_create(&p->io, name, stream, mode);
  if (err < 0) {
    close(p->timer);
    free(p->log);
    free(p);
    return err;
  }
  err = Constrain(&p->io);
  if (err < 0) {
    snd_pcm_ioplug_delete(&p->io);
    return err;
  }
  *pcmp = p->io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(hlasatel_paced);
