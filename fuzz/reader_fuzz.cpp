// The chip reader decoder: a configuration (lines up to an empty line) and then a key stream,
// two bytes a key event: the kind and time step, then the key's character. The decoder must
// never fire twice for one run, never hand out a code longer than its line allows, and its
// record must agree with itself.
#include "data/clock.h"
#include "fuzz/fuzz_input.h"
#include "reader/tcp_klavesnice.h"

#include <algorithm>

namespace {

class FuzzClock : public Clock {
public:
  uint32_t tickCount() override { return now; }
  void sleep(uint32_t milliseconds) override { now += milliseconds; }
  uint32_t now = 0xFFFFF000u; // close to the wrap, which the decoder must survive
};

// The line a start character opens, as the decoder chooses it: the last enabled match, none
// when a disabled line matches too.
const TKonfCtecky *StartingLine(const std::vector<TKonfCtecky> &lines, QChar c) {
  const TKonfCtecky *found = nullptr;
  for (const TKonfCtecky &k : lines) {
    if (!k.Platny || k.Zacatek != c)
      continue;
    if (!k.Povoleno)
      return nullptr;
    found = &k;
  }
  return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzClock clock;
  SetAppClock(&clock);
  FuzzInput input(data, size);
  TcpKlavesnice klav;
  klav.setConfCtecka(input.textBlock());

  const TKonfCtecky *line = nullptr; // the line of the read in progress
  bool running = false;
  QChar key;
  klav.OnBeforeCteme = [&](QObject *) {
    Require(!running, "a read started inside another");
    line = StartingLine(klav.Konfigurace(), key);
    Require(line != nullptr, "a read started without an enabled start character");
    running = true;
  };
  klav.OnAfterCteme = [&](QObject *) {
    Require(running, "a read ended that never started");
    running = false;
  };
  klav.OnPrecteno = [&](TZaznam &z) {
    Require(!running && line != nullptr, "a code came without its own run");
    if (line->Delka != 0)
      Require(z.Kod.size() < line->Delka, "a code longer than its line allows");
    QString reversed = z.Kod;
    std::reverse(reversed.begin(), reversed.end());
    Require(z.KodObraceny == reversed, "the reversed code is not the code reversed");
    Require(z.Prijato.size() >= z.Kod.size() + 1 && z.Prijato.size() <= z.Kod.size() + 2,
            "the received characters do not frame the code");
    Require(z.Typ == line->Typ, "the record's type is not its line's");
    line = nullptr; // a second OnPrecteno for this run fails above
  };

  while (!input.atEnd()) {
    const uint8_t kind = input.byte();
    const ReaderKey pressed{char16_t(input.byte())};
    clock.now += uint32_t(kind >> 2) * 25; // up to 1.6 s between keys
    key = QChar(pressed.character);
    bool swallowed = false;
    switch (kind & 3) {
    case 0:
      swallowed = klav.OwnKeyDown(pressed);
      break;
    case 1:
      klav.OwnKeyUp();
      break;
    case 2:
      swallowed = klav.HookKey(pressed);
      break;
    default: // a key event of no interest to the decoder
      break;
    }
    Require(!swallowed || pressed.isEnter(), "the decoder swallowed a key other than Enter");
    Require(klav.Cte() == running, "the decoder's state and its events disagree");
    if (!running)
      line = nullptr; // the run is over, complete or abandoned
  }
  return 0;
}
