#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// Message ids the decoder tells apart; the hook message's id is KBHookMessage().
constexpr uint32_t WM_KEYDOWN = 256;
constexpr uint32_t WM_KEYUP = 257;

// One message as the decoder sees it: its id and parameters. wParam of a key message holds the
// virtual-key code in its low 16 bits.
struct TMsg {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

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

// The character a virtual-key code stands for; 0 when the key has none.
QChar KlavesaNaZnak(uint16_t virtualKey);

// The chip reader decoder: watches the program's own key presses and the hook messages of
// key presses elsewhere, and turns a timed run that starts with a configured start character
// into one reader code, raised through OnPrecteno. Everything runs on the GUI thread.
class TcpKlavesnice : public QObject {
  Q_OBJECT
public:
  explicit TcpKlavesnice(QObject *owner = nullptr);
  ~TcpKlavesnice() override;

  // Stored with the owner; only ConfCtecka changes the decoding.
  bool Active = false;
  uint32_t TimeOut = 500;
  int32_t MaxDelkaRetezce = 20;
  bool PosilatKodDal = true;
  uint32_t CheckTime = 0;
  uint8_t TimeCount = 6;
  bool EnableTimer = false;
  // The input device kept for the reader alone (the ReaderDevice setting); empty: every
  // keyboard. Read by ZapniHook.
  QString ReaderDevice;

  const QStringList &ConfCtecka() const { return conf; }
  // Copies the lines and rebuilds Konfigurace.
  void setConfCtecka(const QStringList &lines);
  // To be called once the owner's stored properties have been assigned.
  void Loaded() { NactiKonfiguraci(); }
  const std::vector<TKonfCtecky> &Konfigurace() const { return konfigurace; }

  std::function<void(TZaznam &Vysl)> OnPrecteno;
  std::function<void(QObject *Sender)> OnBeforeCteme;
  std::function<void(QObject *Sender)> OnAfterCteme;

  // Starts watching the program's own keys and the hook messages. Clears Cte.
  void SpustCteni();
  // Starts the system-wide key sources (once per process); the result is not needed.
  void ZapniHook();

  // Decodes one message taken from the queue. Never sets handled; may zero wParam of the
  // Enter that completes a read (or of the first decoded Enter after it).
  void ZpracujZpravu(TMsg &Msg, bool &Handled);

  // Whether a read is in progress.
  bool Cte() const { return cte; }

private:
  void NactiKonfiguraci();
  void completeRead();
  void endRead();

  QStringList conf;
  std::vector<TKonfCtecky> konfigurace;
  TZaznam zaznam;
  bool cte = false;
  int index = -1;
  int pocet = 0;
  uint32_t start = 0;
  bool vlastniKlavesa = false;
  bool zakazanyZacatek = false;
  bool vyprsenyCas = false;
  bool polknoutEnter = false;
  QObject *filter = nullptr;
};
