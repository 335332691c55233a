#include "reader/tcp_klavesnice.h"

#include "data/clock.h"
#include "data/text_utils.h"

#include <algorithm>

namespace {

// Field k of a comma-separated line, taken without trimming; missing fields are empty.
QString Field(const QStringList &fields, int k) {
  return k < fields.size() ? fields[k] : QString();
}

} // namespace

TKonfCtecky ParseKonfCtecky(const QString &line) {
  TKonfCtecky k;
  // The text after the last comma counts as a field too, so a line needs no trailing comma.
  const QStringList fields = line.split(u',');
  const QString start = Field(fields, 0), end = Field(fields, 1);
  k.Platny = !start.isEmpty() && !end.isEmpty();
  if (k.Platny) {
    k.Zacatek = start[0];
    k.Konec = end[0];
  }
  k.Delka = uint8_t(StrToIntDefault(Field(fields, 2), 0));
  const QString typ = Field(fields, 3).trimmed().toLower();
  k.Typ = typ == u"tzcip" ? 0 : typ == u"tzcarkod" ? 1 : 2;
  k.Limit = uint16_t(StrToIntDefault(Field(fields, 4), 0));
  k.Priznak = Field(fields, 5) == u"T";
  k.Povoleno = Field(fields, 6) == u"T";
  return k;
}

TcpKlavesnice::TcpKlavesnice(QObject *owner) : QObject(owner) {}

void TcpKlavesnice::setConfCtecka(const QStringList &lines) {
  conf = lines;
  // A read in progress refers to a line by its position, which a new configuration reuses.
  cte = false;
  index = -1;
  NactiKonfiguraci();
}

void TcpKlavesnice::NactiKonfiguraci() {
  konfigurace.clear();
  for (const QString &line : conf)
    konfigurace.push_back(ParseKonfCtecky(line));
}

void TcpKlavesnice::endRead() {
  cte = false;
  if (OnAfterCteme)
    OnAfterCteme(this);
  index = -1;
}

void TcpKlavesnice::completeRead() {
  endRead();
  polknoutEnter = true;
  zaznam.KodObraceny = zaznam.Kod;
  std::reverse(zaznam.KodObraceny.begin(), zaznam.KodObraceny.end());
  if (OnPrecteno)
    OnPrecteno(zaznam);
}

bool TcpKlavesnice::OwnKeyDown(ReaderKey key) {
  vlastniKlavesa = true;
  return keystroke(key);
}

void TcpKlavesnice::OwnKeyUp() { vlastniKlavesa = false; }

bool TcpKlavesnice::HookKey(ReaderKey key) { return !vlastniKlavesa && keystroke(key); }

bool TcpKlavesnice::keystroke(ReaderKey key) {
  const QChar c(key.character);
  if (cte)
    continueRead(c);
  else
    startRead(c);
  if (polknoutEnter && key.isEnter()) {
    polknoutEnter = false;
    return true;
  }
  return false;
}

void TcpKlavesnice::startRead(QChar c) {
  index = -1;
  pocet = 0;
  zaznam.Kod.clear();
  zaznam.Prijato.clear();
  // Every line is examined: the last enabled match wins, any disabled match blocks.
  bool zakazanyZacatek = false;
  for (size_t i = 0; i < konfigurace.size(); ++i) {
    const TKonfCtecky &k = konfigurace[i];
    if (!k.Platny || k.Zacatek != c)
      continue;
    if (k.Povoleno) {
      index = int(i);
      start = GetTickCount();
    } else {
      zakazanyZacatek = true;
    }
  }
  if (index == -1 || zakazanyZacatek)
    return;
  zaznam.Typ = konfigurace[index].Typ;
  zaznam.Prijato = c;
  zaznam.Kod.clear();
  pocet = 1;
  cte = true;
  if (OnBeforeCteme)
    OnBeforeCteme(this);
}

void TcpKlavesnice::continueRead(QChar c) {
  const TKonfCtecky k = konfigurace[index];
  zaznam.Prijato += c;
  // Unsigned difference: survives the wrap of the tick count.
  if (GetTickCount() - start >= k.Limit) {
    endRead();
    // Too slow for a reader: typed by hand, and forgotten.
    zaznam.Prijato.clear();
    zaznam.Kod.clear();
    zaznam.KodObraceny.clear();
    zaznam.Typ = 2;
  } else if (c == k.Konec || (k.Delka != 0 && pocet >= k.Delka)) {
    completeRead();
  } else {
    ++pocet;
    zaznam.Kod += c;
    if (pocet == k.Delka)
      completeRead();
  }
}
