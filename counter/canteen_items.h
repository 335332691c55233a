#pragma once

// The announcement's ports over the data module's parts: the work query and the marking
// commands of the named SQL texts, the voice table played through the sound output, the
// serial customer display, and the program's clock and event loop.

#include "app/announcement.h"

class TADOQueryX;
class TStringsCont;
class TDisplayPok;

// Today's items of a code from the canteen's database, marked with the named commands. The
// code's lock is a named lock of the database server, held by this terminal's session.
class CanteenItems : public ItemSource {
public:
  CanteenItems(TADOQueryX &query, const TStringsCont &sqlTexts);

  // Seconds a terminal waits for another one announcing the same code.
  static constexpr int kLockWaitS = 5;
  // The server's lock name of a code: a fixed prefix and a hash, so any code makes a name
  // within the server's 64 characters and with nothing to quote.
  static QString LockName(const QString &code);

  bool LockCode(const QString &code) override;
  void UnlockCode() override;
  bool OpenPass(Pass pass, const QString &code) override;
  int RowCount() const override;
  const RecordSource &Row() const override;
  QString TextField(const QString &name) const override;
  int IntField(const QString &name) const override;
  void Next() override;
  bool MarkHandedOut() override;

private:
  TADOQueryX &query_;
  const TStringsCont &sqlTexts_;
  Pass pass_ = Pass::Meals;
  QString heldLock_;
};

// Clips of the voice table, each played to its end by a callback (the data module's player),
// and missing words spoken by another (the data module's synthesis).
class VoiceTableClips : public ClipPlayer {
public:
  using Player = std::function<bool(const QString &)>;
  VoiceTableClips(Player play, Player speakMissing)
      : play_(std::move(play)), speakMissing_(std::move(speakMissing)) {}
  bool Play(const QString &ident) override { return play_(ident); }
  bool SpeakMissing(const QString &word) override { return speakMissing_(word); }

private:
  Player play_;
  Player speakMissing_;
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
