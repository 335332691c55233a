#pragma once

#include "data/error.h"

#include <QString>
#include <optional>
#include <variant>

// A value that cannot be converted to the kind asked for, e.g. an empty text read as a boolean.
class EVariantError : public Error {
public:
  using Error::Error;
};

// The value an item holds: empty (never set), null (a database NULL), a boolean, an integer or a
// text. Conversions follow the settings' own rules: "True"/"False" in any letter case or a number
// read as a boolean, decimal (or "$"/"0x" hexadecimal) texts read as integers.
class SettingValue {
public:
  enum class Kind { Empty, Null, Boolean, Integer, Text };

  SettingValue() = default;
  SettingValue(bool value) : value_(value) {}
  SettingValue(int value) : value_(qint64(value)) {}
  SettingValue(qint64 value) : value_(value) {}
  SettingValue(const QString &text) : value_(text) {}
  SettingValue(const char *text) : value_(QString::fromUtf8(text)) {}
  static SettingValue null();

  Kind kind() const { return Kind(value_.index()); }
  bool isEmpty() const { return kind() == Kind::Empty; }
  bool isNull() const { return kind() == Kind::Null; }

  // Empty gives false, a number true when not 0, a text by its boolean reading; null and a text
  // without one throw EVariantError.
  bool toBoolean() const;
  // Empty and null give 0 (as the items read them); a text must hold a 32-bit integer, a number
  // must fit 32 bits, else EVariantError. True reads as 1.
  int toInteger() const;
  // Empty and null give the empty text, booleans "True"/"False", numbers their decimal text.
  QString toText() const;

  // The kind's name as conversion errors show it ("Empty", "Null", "Boolean", "Integer",
  // "String").
  QString kindName() const;

  bool operator==(const SettingValue &other) const = default;

private:
  struct NullTag {
    bool operator==(const NullTag &) const = default;
  };
  std::variant<std::monostate, NullTag, bool, qint64, QString> value_;
};

// The boolean reading of a text: "True"/"False" in any letter case, or a number (true when not
// 0); none for anything else, the empty text included.
std::optional<bool> BooleanReading(const QString &text);
