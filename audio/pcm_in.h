#pragma once

#include "audio/au_input.h"

#include <QByteArray>

// A source of PCM held in memory, in the format it is given.
class TPcmIn : public TAuInput {
public:
  explicit TPcmIn(QObject *owner = nullptr);

  // Takes effect at the next Open.
  void SetPcm(const QByteArray &pcm, uint32_t bits, uint32_t channels, uint32_t rate);

  uint32_t InBitsPerSample() override { return FBits; }
  uint32_t InChannels() override { return FChannels; }
  uint32_t InSampleRate() override { return FRate; }

protected:
  void DoOpen() override;
  void DoClose() override;
  void DoRead(uint8_t *&buffer, uint32_t &bytes) override;

private:
  QByteArray FPcm;
  uint32_t FBits = 16, FChannels = 1, FRate = 44100;
  qsizetype FPos = 0;
};
