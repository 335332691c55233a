/*
 * Cuts the input into blocks of a fifth of a second, measures each with the shared ReplayGain
 * analysis and hands out the block before the newest one. DoOpen checks the format, starts the
 * analysis and allocates two blocks. DoRead refills when the delivered block is used up, runs the
 * silence state machine on the newest block's Level, and hands out either the rest of the block
 * or, while skipping, a single frame, which Smooth then averages when it is 16-bit. AnalysisLock
 * and AnalysisOwner decide when a stage must start the process-wide analysis again.
 */
#include "audio/gain_processor.h"

#include "data/format.h"

#include <replaygain/gain_analysis.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The analysis library keeps one analysis for the whole process: a stage that finds another
// stage's analysis in it starts its own again (losing only the filters' short memory).
std::mutex AnalysisLock;
const void *AnalysisOwner = nullptr;

// The classic ReplayGain title gain is this reference less the loudness the library reports.
constexpr double ReferenceLevel = 64.82;

// Returns one signed sample: 8-bit is unsigned and shifted down by 128 (200 gives 72), 16 and 32
// bits are copied in host order, and 24-bit little-endian is built in the top three bytes and
// shifted back so the sign carries (FF FF FF gives -1).
int32_t ReadSample(const uint8_t *p, uint16_t sampleBytes) {
  switch (sampleBytes) {
  case 1:
    return int32_t(p[0]) - 128;
  case 2: {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case 3:
    return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
  default: {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  }
}

} // namespace

TGainProcessor::TGainProcessor(QObject *owner) : TAuConverter(owner) {}

// Clears the owner so that a later stage created at the same address does not take the stale
// analysis as its own.
TGainProcessor::~TGainProcessor() {
  std::lock_guard<std::mutex> lock(AnalysisLock);
  if (AnalysisOwner == this)
    AnalysisOwner = nullptr;
}

void TGainProcessor::DoOpen() {
  if (!FInput)
    throw EAuException(QStringLiteral("Input is not assigned"));
  FInUse = true;
  try {
    FInput->Open();
  } catch (...) {
    FInUse = false;
    throw;
  }
  FChannels = FInput->InChannels();
  FRate = FInput->InSampleRate();
  const uint32_t bits = FInput->InBitsPerSample() & ~0x80u;
  // Each refusal resets the input that was just opened before throwing; a throw inside the
  // lock_guard's scope releases AnalysisLock as it unwinds.
  auto refuse = [this](const QString &text) {
    FInput->Reset();
    FInUse = false;
    throw EAuException(text);
  };
  if (FChannels > 2)
    refuse(QStringLiteral("Only mono or stereo soures are supported."));
  if (FChannels == 0 || bits % 8 != 0 || bits == 0 || bits > 32)
    refuse(QStringLiteral("Unsupported sample format"));
  {
    std::lock_guard<std::mutex> lock(AnalysisLock);
    if (gain_init_analysis(long(FRate)) != INIT_GAIN_ANALYSIS_OK)
      refuse(Format(QStringLiteral("Failed to set up gain analysis. Possible cause: sample rate "
                                   "%d is not supported."),
                    {qint64(FRate)}));
    AnalysisOwner = this;
  }

  FSampleBytes = uint16_t(bits / 8);
  FFrameBytes = uint16_t(FChannels * FSampleBytes);
  // A block is a fifth of a second: 44100 Hz stereo 16-bit gives 8820 frames of 4 bytes, 35280
  // bytes.
  FBlockFrames = FRate / 5;
  FBlockBytes = FBlockFrames * FFrameBytes;
  FTotalBytes = -1;
  FBytesDelivered = 0;

  FOutBlock.assign(FBlockBytes, 0);
  FInBlock.assign(FBlockBytes, 0);
  FFloats.assign(FBlockBytes / FSampleBytes, 0.0f);
  FChannelA.assign(FBlockBytes / FSampleBytes, 0.0);
  FChannelB.assign(FBlockBytes / FSampleBytes, 0.0);

  // A used-up read position makes the first DoRead refill; as both blocks start zeroed, the first
  // block handed out is all zero bytes.
  FReadOffset = FBlockBytes;
  FSourceEnded = false;
  FSilenceState = 1;
  FSilenceTime = 0;
  FLevelUpdates = 0;
  FHistoryPos = 0;
  FAcc[0] = FAcc[1] = 0;
  std::memset(FHistory, 0, sizeof FHistory);
}

void TGainProcessor::Refill() {
  // The block measured last becomes the one delivered; the new block is zeroed first, so a short
  // final read leaves zeros after its data.
  std::swap(FOutBlock, FInBlock);
  std::fill(FInBlock.begin(), FInBlock.end(), 0);
  FReadOffset = 0;
  FPendingBytes = 0;
  ReadFull(FInput, FInBlock.data(), FBlockBytes, FSourceEnded,
           [this](const uint8_t *piece, uint32_t bytes) { MeasureInputLevel(piece, bytes); });

  // Samples are scaled to -1..1 by their width, indexed by bytes per sample, then to the 16-bit
  // range used for the analysis; mono is copied to both channels.
  static const float scale[] = {0, 128.0f, 32768.0f, 8388608.0f, 2147483648.0f};
  const size_t samples = FFloats.size();
  for (size_t i = 0; i < samples; ++i)
    FFloats[i] =
        float(ReadSample(FInBlock.data() + i * FSampleBytes, FSampleBytes)) / scale[FSampleBytes];
  for (uint32_t i = 0; i < FBlockFrames; ++i) {
    if (FChannels == 2) {
      FChannelA[i] = double(FFloats[2 * i]) * 32768.0;
      FChannelB[i] = double(FFloats[2 * i + 1]) * 32768.0;
    } else {
      FChannelA[i] = double(FFloats[i]) * 32768.0;
      FChannelB[i] = FChannelA[i];
    }
  }

  std::lock_guard<std::mutex> lock(AnalysisLock);
  // Another stage has used the shared analysis since this one's last block, so it is started again
  // at this rate.
  if (AnalysisOwner != this) {
    gain_init_analysis(long(FRate));
    AnalysisOwner = this;
  }
  gain_analyze_samples(FChannelB.data(), FChannelA.data(), FBlockFrames, 2);
  FLevel = float(32.0 - (ReferenceLevel - gain_get_title()));
}

void TGainProcessor::MeasureInputLevel(const uint8_t *piece, uint32_t bytes) {
  // The piece lies in InBlock right after the bytes before it, so a sample it completes
  // starts FPendingBytes before it.
  piece -= FPendingBytes;
  bytes += FPendingBytes;
  // For 16-bit samples, a 1001-byte piece measures 500 samples and carries 1 byte; a following
  // 999-byte piece then starts one byte earlier and measures 500.
  const uint32_t samples = bytes / FSampleBytes;
  FPendingBytes = bytes % FSampleBytes;
  if (samples == 0)
    return;
  static const double fullScale[] = {1, 128.0, 32768.0, 8388608.0, 2147483648.0};
  double peak = 0, sumSquares = 0;
  for (uint32_t i = 0; i < samples; ++i) {
    const double x = std::abs(double(ReadSample(piece + i * FSampleBytes, FSampleBytes))) /
                     fullScale[FSampleBytes];
    peak = std::max(peak, x);
    sumSquares += x * x;
  }
  auto decibels = [](double amplitude) {
    return amplitude > 0 ? std::max(SilentDb, float(20 * std::log10(amplitude))) : SilentDb;
  };
  FPeakDb = decibels(peak);
  FRmsDb = decibels(std::sqrt(sumSquares / samples));
  ++FLevelUpdates;
}

void TGainProcessor::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  if (FReadOffset >= FBlockBytes) {
    if (FSourceEnded) {
      buffer = nullptr;
      bytes = 0;
      return;
    }
    Refill();
  }

  const bool silent = float(FSilenceThreshold) > FLevel;
  switch (FSilenceState) {
  case 0:
    if (silent) {
      FSilenceState = 1;
      FSilenceTime = 0;
    }
    break;
  case 1:
    if (silent) {
      // Time is counted in ten-thousandths of a second from the requested size: 4096 bytes at
      // 44100 Hz stereo 16-bit add 232, and a MinSilenceInterval of 1 s needs 10000.
      FSilenceTime += uint32_t(uint64_t(bytes) * 10000 / (uint64_t(FRate) * FFrameBytes));
      if (FSilenceTime >= uint32_t(FMinSilenceInterval) * 10000) {
        FSilenceState = 2;
        if (OnStateChanged)
          OnStateChanged(this);
      }
    } else {
      FSilenceState = 0;
    }
    break;
  default:
    if (!silent) {
      FSilenceState = 0;
      if (OnStateChanged)
        OnStateChanged(this);
    }
    break;
  }
  // With skipping off, the state goes back to 0 on every read, so whole blocks are delivered.
  if (!FSkipSilenceEnabled)
    FSilenceState = 0;

  if (FSilenceState == 2) {
    // While skipping, the first frame of the older block stands for all of it; the rest is
    // dropped, so the next read refills.
    bytes = FFrameBytes;
    buffer = FOutBlock.data();
    FReadOffset = FBlockBytes;
  } else {
    bytes = std::min(bytes, FBlockBytes - FReadOffset);
    buffer = FOutBlock.data() + FReadOffset;
    FReadOffset += bytes;
  }
  Smooth(buffer, bytes);
}

void TGainProcessor::Smooth(uint8_t *data, uint32_t bytes) {
  // Only 16-bit sound is smoothed; other widths pass as they are.
  if (FSampleBytes != 2)
    return;
  const uint32_t frames = bytes / FFrameBytes;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < FChannels; ++c) {
      uint8_t *p = data + (f * FChannels + c) * 2;
      int16_t sample;
      std::memcpy(&sample, p, 2);
      // An exact running sum: accumulating truncated differences instead drifts into a
      // DC offset that grows with every period of a tone and clicks when the sound stops.
      const int32_t x = sample;
      // FAcc holds the sum of the channel's last 8 samples: a step from 0 to 800 comes out as 100,
      // 200 and so on, reaching 800 after eight frames. The history slot advances once per frame,
      // shared by both channels, and carries over between reads.
      FAcc[c] += x - FHistory[c][FHistoryPos];
      FHistory[c][FHistoryPos] = x;
      const auto out = int16_t(std::clamp(FAcc[c] / 8, -32768, 32767));
      std::memcpy(p, &out, 2);
    }
    FHistoryPos = (FHistoryPos + 1) % 8;
  }
}

void TGainProcessor::Release() {
  FOutBlock = {};
  FInBlock = {};
  FFloats = {};
  FChannelA = {};
  FChannelB = {};
}

void TGainProcessor::DoClose() {
  FLevel = 0;
  FPeakDb = SilentDb;
  FRmsDb = SilentDb;
  if (FInput && FInUse)
    FInput->Reset();
  Release();
  FInUse = false;
}
