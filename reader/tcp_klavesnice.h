#pragma once

#include "reader/reader_key.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// The result of one read.
struct TZaznam {
  uint8_t Typ = 0;     // 0 chip, 1 bar code, 2 other or abandoned
  QString Kod;         // the characters after the start character, without the end character
  QString KodObraceny; // Kod reversed
  QString Prijato;     // every character of the run: start, code and the one that ended it
};

// One parsed line of the reader configuration.
struct TKonfCtecky {
  QChar Zacatek;         // start character
  QChar Konec;           // end character
  uint8_t Delka = 0;     // run length counting the start character; 0 for none
  uint8_t Typ = 2;       // 0 "tzcip", 1 "tzcarkod", 2 anything else
  uint16_t Limit = 0;    // ms from the start character within which the run must arrive
  bool Priznak = false;  // stored, not used by the decoding
  bool Povoleno = false; // enabled
  // False for a line without a start or an end character: it neither starts nor blocks a read.
  bool Platny = false;
};

// Parses one configuration line "start,end,length,type,limit,flag,enabled".
TKonfCtecky ParseKonfCtecky(const QString &line);

// The chip reader decoder: takes the program's own key presses and releases and the key presses
// elsewhere (hook messages), and turns a timed run that starts with a configured start
// character into one reader code, raised through OnPrecteno. Everything runs on the GUI thread.
class TcpKlavesnice : public QObject {
  Q_OBJECT
public:
  explicit TcpKlavesnice(QObject *owner = nullptr);

  const QStringList &ConfCtecka() const { return conf; }
  // Copies the lines and rebuilds Konfigurace.
  void setConfCtecka(const QStringList &lines);
  const std::vector<TKonfCtecky> &Konfigurace() const { return konfigurace; }

  std::function<void(TZaznam &Vysl)> OnPrecteno;
  std::function<void(QObject *Sender)> OnBeforeCteme;
  std::function<void(QObject *Sender)> OnAfterCteme;

  // A key pressed in one of the program's own windows. True when the decoder swallows it: the
  // Enter that completes a read (or the first Enter after it), which must type nothing.
  bool OwnKeyDown(ReaderKey key);
  void OwnKeyUp();
  // A key pressed anywhere in the system. While an own key is held it is that key's copy and
  // not decoded. True as OwnKeyDown; such a press cannot be changed any more.
  bool HookKey(ReaderKey key);

  // Whether a read is in progress.
  bool Cte() const { return cte; }

private:
  void NactiKonfiguraci();
  bool keystroke(ReaderKey key);
  void startRead(QChar c);
  void continueRead(QChar c);
  void completeRead();
  void endRead();

  QStringList conf;
  std::vector<TKonfCtecky> konfigurace;
  TZaznam zaznam;
  bool cte = false;
  int index = -1;
  int pocet = 0;
  uint32_t start = 0;
  bool vlastniKlavesa = false; // an own key is held
  bool polknoutEnter = false;
};
