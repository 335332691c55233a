/*
 * Serves PCM held in a byte array as an input: Open resets the position and totals, and each read
 * hands out a pointer into the array.
 */
#include "audio/pcm_in.h"

#include <algorithm>

TPcmIn::TPcmIn(QObject *owner) : TAuInput(owner) {}

void TPcmIn::SetPcm(const QByteArray &pcm, uint32_t bits, uint32_t channels, uint32_t rate) {
  FPcm = pcm;
  FBits = bits;
  FChannels = channels;
  FRate = rate;
}

void TPcmIn::DoOpen() {
  if (FInUse)
    throw EAuException(QStringLiteral("The component is Busy"));
  FInUse = true;
  FPos = 0;
  FBytesDelivered = 0;
  // Bytes per frame, such as 2 x 16 / 8 = 4 for 16-bit stereo.
  FFrameBytes = uint16_t(FChannels * FBits / 8);
  FTotalBytes = FPcm.size();
}

void TPcmIn::DoClose() { FInUse = false; }

void TPcmIn::DoRead(uint8_t *&buffer, uint32_t &bytes) {
  // Clamps the request to the bytes left, so a read at the end gets 0 bytes and a null buffer.
  bytes = uint32_t(std::min<qsizetype>(bytes, FPcm.size() - FPos));
  buffer = bytes ? reinterpret_cast<uint8_t *>(FPcm.data()) + FPos : nullptr;
  FPos += bytes;
  FBytesDelivered += bytes;
}
