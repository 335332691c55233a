#include "reader/tcp_klavesnice.h"

#include "data/clock.h"
#include "data/text_utils.h"
#include "reader/hook_events.h"
#include "reader/hook_kb.h"
#include "reader/key_message_filter.h"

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

QChar KlavesaNaZnak(uint16_t virtualKey) {
  if (virtualKey == 13)
    return QChar(13);
  if (virtualKey == 20)
    return QChar(u' ');
  if (virtualKey >= 48 && virtualKey <= 57)
    return QChar(virtualKey);
  if (virtualKey >= 96 && virtualKey <= 105)
    return QChar(u'0' + (virtualKey - 96));
  if (virtualKey >= 65 && virtualKey <= 90)
    return QChar(virtualKey);
  switch (virtualKey) {
  case 186:
    return QChar(u';');
  case 188:
    return QChar(u'<');
  case 190:
    return QChar(u'>');
  case 219:
    return QChar(u'[');
  case 221:
    return QChar(u']');
  default:
    return QChar(0);
  }
}

TcpKlavesnice::TcpKlavesnice(QObject *owner) : QObject(owner) {}

TcpKlavesnice::~TcpKlavesnice() { delete filter; }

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

void TcpKlavesnice::SpustCteni() {
  if (!filter)
    filter = InstallKeyMessageFilter(this);
  cte = false;
}

void TcpKlavesnice::ZapniHook() { HookKB(ReaderDevice); }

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

void TcpKlavesnice::ZpracujZpravu(TMsg &Msg, bool &) {
  if (Msg.message == WM_KEYDOWN)
    vlastniKlavesa = true;
  const bool keystroke =
      Msg.message == WM_KEYDOWN || (Msg.message == uint32_t(KBHookMessage()) && !vlastniKlavesa);
  if (keystroke) {
    const uint16_t virtualKey = uint16_t(Msg.wParam & 0xFFFF);
    const QChar c = KlavesaNaZnak(virtualKey);
    if (!cte) {
      index = -1;
      pocet = 0;
      zaznam.Kod.clear();
      zaznam.Prijato.clear();
      // Every line is examined: the last enabled match wins, any disabled match blocks.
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
      if (index != -1 && !zakazanyZacatek) {
        zaznam.Typ = konfigurace[index].Typ;
        zaznam.Prijato = c;
        zaznam.Kod.clear();
        pocet = 1;
        cte = true;
        if (OnBeforeCteme)
          OnBeforeCteme(this);
      }
    } else {
      const TKonfCtecky k = konfigurace[index];
      zaznam.Prijato += c;
      // Unsigned difference: survives the wrap of the tick count.
      if (GetTickCount() - start >= k.Limit) {
        vyprsenyCas = true;
        endRead();
      } else if (c == k.Konec || (k.Delka != 0 && pocet >= k.Delka)) {
        completeRead();
      } else {
        ++pocet;
        zaznam.Kod += c;
        if (pocet == k.Delka)
          completeRead();
      }
    }
    zakazanyZacatek = false;
    if (polknoutEnter && virtualKey == 13) {
      Msg.wParam = 0;
      polknoutEnter = false;
    }
  } else {
    zakazanyZacatek = false;
  }
  if (vyprsenyCas) {
    zaznam.Prijato.clear();
    zaznam.Kod.clear();
    zaznam.KodObraceny.clear();
    zaznam.Typ = 2;
    vyprsenyCas = false;
    cte = false;
    index = -1;
  }
  if (Msg.message == WM_KEYUP)
    vlastniKlavesa = false;
}
