#pragma once

#include <QString>

class TADOConnectionX;

// How the synthesiser should say a word of the templates whose clip is missing: the voice
// table's identifiers are plain ASCII ("jizvydano"), which the Czech voice reads wrongly, so
// a row may hold the word as spoken ("již vydáno") in a column of its own. The first use adds
// the column (empty for every row); the grid then shows it for the operator to fill in.
class ClipPronunciationColumn {
public:
  explicit ClipPronunciationColumn(TADOConnectionX &connection) : connection_(connection) {}

  static inline const QString Column = QStringLiteral("Vyslovnost");

  // The spoken text of the first row whose Ident equals ident (any letter case), in the voice
  // table's order; empty when there is none.
  QString Read(const QString &ident);

private:
  void AddColumnOnce();

  TADOConnectionX &connection_;
  bool hasColumn_ = false; // once seen, the column stays
};
