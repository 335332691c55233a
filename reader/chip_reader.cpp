#include "reader/chip_reader.h"

#include "reader/hook_kb.h"
#include "reader/key_message_filter.h"

QString CodeToAnnounce(int kind, const QString &kodObraceny) {
  if (kind == 0 && kodObraceny.size() > 8)
    return kodObraceny.right(8);
  return kodObraceny;
}

const QStringList &ChipReader::Configuration() {
  static const QStringList lines{QStringLiteral("[,],12,tzcip,500,F,F"),
                                 QStringLiteral(";, ,11,tzcip,500,F,T")};
  return lines;
}

ChipReader::ChipReader(QObject *parent) : ChipReader(HookKB, parent) {}

ChipReader::ChipReader(std::function<bool(const QString &)> startKeySources, QObject *parent)
    : QObject(parent), startKeySources(std::move(startKeySources)) {
  klav.setConfCtecka(Configuration());
  klav.OnPrecteno = [this](TZaznam &Vysl) {
    // The record is the decoder's own and a handler may let events through: copy it first.
    const QString whole = Vysl.KodObraceny;
    const int kind = Vysl.Typ;
    emit read(whole);
    const QString code = CodeToAnnounce(kind, whole);
    if (!code.isEmpty())
      emit codeRead(code, kind);
  };
}

bool ChipReader::Start(const QString &readerDevice) {
  if (!keyFilter)
    keyFilter = InstallKeyMessageFilter(&klav);
  return startKeySources(readerDevice);
}
