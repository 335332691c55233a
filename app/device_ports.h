#pragma once

// The announcement's ports over the program's devices: the voice table played through the
// sound output, the serial customer display, and the program's clock and event loop.

#include "counter/announcement.h"

#include <functional>

class TDisplayPok;

// Clips of the voice table, each played to its end by a callback (the program's player),
// and missing words spoken by another (its synthesis).
class VoiceTableClips : public ClipPlayer {
public:
  using Player = std::function<bool(const QString &)>;
  using Speaker = std::function<bool(const QString &word, const QString &itemName)>;
  VoiceTableClips(Player play, Speaker speakMissing)
      : play_(std::move(play)), speakMissing_(std::move(speakMissing)) {}
  bool Play(const QString &ident) override { return play_(ident); }
  bool SpeakMissing(const QString &word, const QString &itemName) override {
    return speakMissing_(word, itemName);
  }

private:
  Player play_;
  Speaker speakMissing_;
};

class DisplayPokRows : public CustomerDisplay {
public:
  explicit DisplayPokRows(TDisplayPok &display) : display_(display) {}
  void Clear() override;
  void WriteRow(int row, const QString &text) override;

private:
  TDisplayPok &display_;
};

// Waits on the program's clock and lets the GUI thread's queued events through.
class EventLoopPacer : public Pacer {
public:
  void Wait(int ms) override;
  uint32_t Now() override;
  void LetEventsThrough() override;
};
