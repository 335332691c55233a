#pragma once

#include <QString>
#include <variant>
#include <vector>

// One argument of the positional formatting: a text or an integer.
class FormatArg {
public:
  FormatArg(const QString &text) : value_(text) {}
  FormatArg(const char *text) : value_(QString::fromUtf8(text)) {}
  FormatArg(int number) : value_(qint64(number)) {}
  FormatArg(qint64 number) : value_(number) {}

  bool isText() const { return std::holds_alternative<QString>(value_); }
  const QString &text() const { return std::get<QString>(value_); }
  qint64 number() const { return std::get<qint64>(value_); }

private:
  std::variant<QString, qint64> value_;
};

using FormatArgs = std::vector<FormatArg>;

// The program's positional formatting: "%0:s" inserts argument 0 as text, "%1:d" argument 1
// as a decimal integer, "%%" one percent sign; "%s"/"%d" take the next argument in turn.
// Everything else, line breaks included, is copied. A placeholder whose argument is missing
// or of the other kind throws EFormatError
// ("Format '<placeholder>' invalid or incompatible with argument").
QString Format(const QString &format, const FormatArgs &args);
