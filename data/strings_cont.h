#pragma once

#include "data/error.h"

#include <QStringList>

// A list of whole command texts (lines separated by CR LF inside an item), addressed by
// 0-based index.
class TStrs {
public:
  TStrs() = default;
  TStrs(QStringList items) : items_(std::move(items)) {}

  qsizetype count() const { return items_.size(); }
  // Item index; throws Error("List index out of bounds (index)") outside 0..count-1.
  const QString &operator[](qsizetype index) const {
    if (index < 0 || index >= items_.size())
      throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items_[index];
  }
  const QStringList &items() const { return items_; }
  void add(const QString &item) { items_ << item; }

private:
  QStringList items_;
};

// The container of named SQL texts that a query takes its commands from by position.
class TStringsCont {
public:
  const TStrs &Strings() const { return strings_; }
  // Replaces all items by copies of the given ones.
  void SetStrings(const TStrs &strings) { strings_ = strings; }

private:
  TStrs strings_;
};
