#pragma once

#include "audio/au_file_out.h"

#include <QByteArray>
#include <vector>

enum TMP3BitRate : uint8_t {
  mbrAuto,
  mbr32,
  mbr40,
  mbr48,
  mbr56,
  mbr64,
  mbr80,
  mbr96,
  mbr112,
  mbr128,
  mbr144,
  mbr160,
  mbr192,
  mbr224,
  mbr256,
  mbr320
};
enum TMP3Mode : uint8_t { mmStereo = 0, mmJointStereo = 1, mmDual = 2, mmMono = 3 };
enum TMP3Quality : uint8_t {
  mp3ql0,
  mp3ql1,
  mp3ql2,
  mp3ql3,
  mp3ql4,
  mp3ql5,
  mp3ql6,
  mp3ql7,
  mp3ql8,
  mp3ql9
};

// The kbit/s of a bit rate value (0 for mbrAuto).
int BitRateKbps(TMP3BitRate rate);

// The 128-byte ID3v1 block for a tag set: "TAG", title, artist, album (30 bytes each), year (4),
// comment (30), genre 0. Texts are in CP1250, cut to 30 bytes and padded with zeros; the year is
// written only when it is a 4-digit number other than 0.
QByteArray Id3v1Block(const TId3v1Tags &tags);

struct lame_global_struct;

// The file output that encodes 16-bit PCM into an MP3 file with LAME, appends an ID3v1 block
// and, when TagLib's C library can be loaded, writes the ID3v2 fields of Id3v2Tags. A run's
// failure is kept in ErrorText and logged; the file is then incomplete or empty.
class TMP3Out : public TAuTaggedFileOut {
public:
  explicit TMP3Out(QObject *owner = nullptr);
  ~TMP3Out() override;

  TMP3BitRate BitRate() const { return FBitRate; }
  void SetBitRate(TMP3BitRate rate) { FBitRate = rate; }
  TMP3Mode Mode() const { return FMode; }
  void SetMode(TMP3Mode mode) { FMode = mode; }
  bool CRC() const { return FCRC; }
  void SetCRC(bool on) { FCRC = on; }
  // Kept for callers; the encoder is never told (the copyright bit stays clear).
  bool Copyright() const { return FCopyright; }
  void SetCopyright(bool on) { FCopyright = on; }
  bool Original() const { return FOriginal; }
  void SetOriginal(bool on) { FOriginal = on; }
  bool EnableBitReservoir() const { return FEnableBitReservoir; }
  void SetEnableBitReservoir(bool on) { FEnableBitReservoir = on; }
  bool StrictISO() const { return FStrictISO; }
  void SetStrictISO(bool on) { FStrictISO = on; }
  TMP3Quality VBRQuality() const { return FVBRQuality; }
  void SetVBRQuality(TMP3Quality quality) { FVBRQuality = quality; }
  bool EnableVBR() const { return FEnableVBR; }
  void SetEnableVBR(bool on) { FEnableVBR = on; }
  TMP3BitRate AverageBitrate() const { return FAverageBitrate; }
  void SetAverageBitrate(TMP3BitRate rate) { FAverageBitrate = rate; }
  TMP3BitRate MaximumBitrate() const { return FMaximumBitrate; }
  void SetMaximumBitrate(TMP3BitRate rate) { FMaximumBitrate = rate; }

  // PCM bytes the encoder takes per step (channels x one MPEG frame of 16-bit samples); valid
  // from the start of a run.
  uint32_t ChunkBytes() const { return FChunkBytes; }
  // Whether TagLib's C library was found.
  static bool TagLibraryLoaded();

protected:
  void BeginOutput() override;
  bool OutputStep(bool Abort) override;
  void EndOutput() override;

private:
  void WriteOut(const uint8_t *data, int bytes);
  void Encode(uint32_t bytes);
  void WriteId3v2Tags();

  TMP3BitRate FBitRate = mbr128;
  TMP3Mode FMode = mmStereo;
  bool FCRC = false;
  bool FCopyright = false;
  bool FOriginal = true;
  bool FEnableBitReservoir = false;
  bool FStrictISO = false;
  TMP3Quality FVBRQuality = mp3ql0;
  bool FEnableVBR = false;
  TMP3BitRate FAverageBitrate = mbrAuto;
  TMP3BitRate FMaximumBitrate = mbrAuto;

  lame_global_struct *FEncoder = nullptr;
  bool FInputOpened = false;
  uint32_t FChannels = 0;
  uint32_t FFrameBytes = 0;
  uint32_t FChunkBytes = 0;
  uint32_t FPending = 0; // bytes of a part frame kept at the start of the chunk
  std::vector<uint8_t> FChunk;
  std::vector<uint8_t> FMp3Buffer;
};
