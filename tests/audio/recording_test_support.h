#pragma once

#include "audio_test_support.h"

#include <QByteArray>
#include <QString>
#include <vector>

// 16-bit stereo PCM at 44100 Hz: a sine of `hz` for `seconds`, made with sox, at -6 dB.
QByteArray SoxTone(const QString &dir, int hz, double seconds, int channels = 2, int rate = 44100);
// Digital silence of the same format.
QByteArray Silence(double seconds, int channels = 2, int rate = 44100);

// Replaces what the ALSA service's capture device delivers (then silence) with `pcm`.
void WriteCaptureSource(const QByteArray &pcm);
// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString &path);
// What a finished recording with an empty tag set ends in.
QByteArray EmptyId3v1Block();

// The samples of an MP3 file decoded with the mpg123 program.
WavData DecodeMp3(const QString &mp3);

// One MPEG audio frame header found walking the file from its start.
struct MpegFrame {
  int version = 0; // 1 for MPEG-1
  int layer = 0;
  int kbps = 0;
  int rate = 0;
  int mode = 0; // 0 stereo, 1 joint, 2 dual, 3 mono
  int size = 0;
};
// The frames of a file that is nothing but an optional ID3v2 tag, MPEG frames and `trailer`
// bytes; stops at the first byte that is not a frame header. `walked`: where it stopped.
std::vector<MpegFrame> WalkFrames(const QByteArray &file, int trailer, int *walked = nullptr);

// A stretch of the signal louder than a floor.
struct LoudStretch {
  double start = 0, seconds = 0;
  double hz = 0; // from zero crossings of the first channel
};
// The loud stretches of interleaved samples (windows of 10 ms above `floor` RMS), joined when
// closer than 50 ms.
std::vector<LoudStretch> LoudStretches(const WavData &wav, double floor = 1000);
