#pragma once

// The serving counter without devices, by the names the program uses:
//   Announcement        a code's announcement: display lines, phrases and marks (this file)
//   ItemSource, ClipPlayer, CustomerDisplay, Pacer
//                       its ports; the program plugs in the database, the voice table with the
//                       sound output, the serial display and the clock (app/device_ports.h)
//   CanteenItems        today's items of a code and their marks over an SqlSession, with the
//                       named SQL texts of counter/canteen_sql.h
//   CountsRefresher     the terminal's counts on the display between diners
//   FailureRun          a run of failures reported once
//   MissingClipLog      words without a clip, logged once a day
// Of the data module, the rules live here; the parts are built in app/.

// The dispensing announcement without devices: for a code it walks today's meals, then
// today's buffet items, and for each shows a display line, speaks the item's phrase and
// marks it as handed out. It talks only to the four ports below; the program plugs in
// the database, the voice table with the sound output, the serial display and the clock,
// and the tests plug in tables.

#include "counter/announce_rules.h"
#include "data/record_source.h"

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

// The two passes of one announcement, in their order.
enum class Pass { Meals, Buffet };

// What came of marking an item as handed out.
enum class MarkOutcome {
  Marked,             // this terminal hands it out now
  HandedOutElsewhere, // another terminal did first: announced as handed out, not an error
  Gone,               // the row is no longer there (reported)
  Failed,             // not written (reported)
};

// Where the items of a code come from and where their hand-out is recorded.
class ItemSource {
public:
  virtual ~ItemSource() = default;
  // Takes the code's lock shared by all terminals, waiting a short while for a terminal that
  // is announcing the same code. False when it could not be had; the source has reported why.
  virtual bool LockCode(const QString &code) = 0;
  // Lets other terminals have the code again; does nothing when the lock is not held.
  virtual void UnlockCode() = 0;
  // Reads the rows of one pass for the code, the first row current. False when they could
  // not be read; the source has reported why.
  virtual bool OpenPass(Pass pass, const QString &code) = 0;
  virtual int RowCount() const = 0;
  // The current row, for filling phrase templates.
  virtual const RecordSource &Row() const = 0;
  virtual QString TextField(const QString &name) const = 0;
  virtual int IntField(const QString &name) const = 0;
  virtual void Next() = 0;
  // Records the current row as handed out unless it is already; Gone and Failed have been
  // reported by the source.
  virtual MarkOutcome MarkHandedOut() = 0;
};

// The voice clips.
class ClipPlayer {
public:
  virtual ~ClipPlayer() = default;
  // Plays the clip of the identifier to its end; false when there is none.
  virtual bool Play(const QString &ident) = 0;
  // Speaks a word that has no clip (neither variant) by other means, to its end; false when
  // it does not, and the word stays silent. itemName is the item's name as the database gives
  // it when the word is the item's own identifier, otherwise empty.
  virtual bool SpeakMissing(const QString &word, const QString &itemName) {
    (void)word;
    (void)itemName;
    return false;
  }
};

// The customer display's two rows.
class CustomerDisplay {
public:
  virtual ~CustomerDisplay() = default;
  virtual void Clear() = 0;
  // Writes the text left-aligned into row 1 or 2, blanking the rest of the row.
  virtual void WriteRow(int row, const QString &text) = 0;
};

// The announcement's sense of time.
class Pacer {
public:
  virtual ~Pacer() = default;
  virtual void Wait(int ms) = 0;
  // Milliseconds since an arbitrary start, wrapping at 2^32; compare by unsigned difference.
  virtual uint32_t Now() = 0;
  // Lets the events that queued up meanwhile be handled (a reader's next code among them).
  virtual void LetEventsThrough() = 0;
};

// The settings one announcement runs with, read once when it starts.
struct AnnouncementSettings {
  PhraseTemplates templates;
  bool useDisp = false;
  // The same code read again this soon after its announcement ended is ignored.
  int repeatWindowMs = 3000;
};

struct AnnouncementPorts {
  ItemSource &items;
  ClipPlayer &clips;
  CustomerDisplay &display;
  Pacer &pacer;
};

class Announcement {
public:
  // Runs one code's announcement, reporting what escapes it; the next code still runs.
  using Reporter = std::function<void(const std::function<void()> &)>;

  Announcement(AnnouncementPorts ports, std::function<AnnouncementSettings()> settings,
               Reporter report);

  // Announces everything the code is owed today, each new item marked before it is shown and
  // spoken (items handed out before, here or by another terminal a moment ago, are announced
  // as such, not marked again). A code that arrives while
  // one runs (events go through before every clip) waits and is announced when the running one has
  // finished, so the running one keeps its own rows; a code already waiting is not queued again,
  // and one that waited too long is dropped.
  void Announce(const QString &code);
  bool Busy() const { return busy_; }
  // Told when a run of announcements starts (true) and when its last code is done (false).
  std::function<void(bool)> onBusyChanged;
  // Told what the announcement leaves out on purpose (repeats, codes dropped from the queue,
  // texts beyond their bound).
  std::function<void(const QString &)> onLog;

  // A diner arrives every few seconds at best and a code waits at most kMaxWaitMs, so more
  // codes than this waiting at once means a reader gone wild, not a queue of diners.
  static constexpr int kMaxPending = 16;
  // Longer than this in the queue and the diner has most likely left the counter.
  static constexpr uint32_t kMaxWaitMs = 30000;
  // Shown on row 2 when a mark could not be written: the item must not be handed out.
  static inline const QString kMarkFailedLine = QStringLiteral("CHYBA - NEVYDAVAT");
  // Told of a word that had no clip (neither its "_v" variant nor the plain word), with the
  // name of the item that said it and the code; the phrase goes on with the next word.
  std::function<void(const QString &ident, const QString &item, const QString &code)> onMissingClip;

  // The display line of the item shown before the current one.
  QString PrevItemLine;

  // handedOut: the item is announced as handed out before.
  void SpeakItem(int k, int rowCount, bool handedOut);
  void SpeakPhrase(const QString &text, bool continues);
  bool PlayClip(const QString &ident);
  void ShowItemLine(int n, bool handedOut);
  // The current item's name when the word is its identifier (the item itself is spoken),
  // otherwise empty.
  QString ItemNameOf(const QString &word) const;

private:
  struct PendingCode {
    QString code;
    uint32_t readAt;
  };

  void Enqueue(const QString &code);
  // The next waiting code that has not waited too long; nothing when none is left.
  bool TakePending(QString &code);
  void AnnounceOne(const QString &code);
  bool IsRepeat(const QString &code);
  // One pass over its rows; false when the announcement must stop (rows not read, or a mark
  // not written).
  bool AnnouncePass(Pass pass, const QString &code, int &n);
  void Log(const QString &line);
  // Logs the line unless it was logged before: a text beyond its bound stays so for every code.
  void LogOnce(const QString &line);

  AnnouncementPorts ports_;
  std::function<AnnouncementSettings()> readSettings_;
  Reporter report_;
  AnnouncementSettings settings_;
  QString code_; // of the running announcement
  bool busy_ = false;
  QList<PendingCode> pending_;
  QSet<QString> loggedOnce_;
  // The code announced last and when its announcement ended, for the repeat window.
  QString lastCode_;
  uint32_t lastEndedAt_ = 0;
};
