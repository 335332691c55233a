/*
 * Implements the conversions of SettingValue. Each to* method switches on the kind held in the
 * variant, and texts are read through BooleanReading or integerReading. Any failed conversion
 * throws EVariantError naming the source kind and the target type.
 */
#include "settings/setting_value.h"

#include "data/text_utils.h"

#include <limits>

namespace {

[[noreturn]] void cannotConvert(const SettingValue &value, const char *target) {
  throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(value.kindName(), QString::fromLatin1(target)));
}

// The text is trimmed before it is parsed, so " 42 " reads as 42.
std::optional<qint64> integerReading(const QString &text) {
  return ParseInteger(text.trimmed(), true);
}

} // namespace

SettingValue SettingValue::null() {
  SettingValue v;
  v.value_ = NullTag{};
  return v;
}

std::optional<bool> BooleanReading(const QString &text) {
  // The words are tried first, then an integer, then a real number. "0.0" gives false, "2" gives
  // true and "" gives none.
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  if (const auto number = integerReading(t))
    return *number != 0;
  bool ok = false;
  const double real = t.toDouble(&ok);
  if (ok)
    return real != 0.0;
  return std::nullopt;
}

bool SettingValue::toBoolean() const {
  switch (kind()) {
  case Kind::Empty:
    return false;
  case Kind::Boolean:
    return std::get<bool>(value_);
  case Kind::Integer:
    return std::get<qint64>(value_) != 0;
  case Kind::Text:
    // A text with no boolean reading breaks out to the same error that Null reaches.
    if (const auto b = BooleanReading(std::get<QString>(value_)))
      return *b;
    break;
  case Kind::Null:
    break;
  }
  cannotConvert(*this, "Boolean");
}

int SettingValue::toInteger() const {
  qint64 number = 0;
  switch (kind()) {
  case Kind::Empty:
  case Kind::Null:
    return 0;
  case Kind::Boolean:
    return std::get<bool>(value_) ? 1 : 0;
  case Kind::Integer:
    number = std::get<qint64>(value_);
    break;
  case Kind::Text: {
    const auto reading = integerReading(std::get<QString>(value_));
    if (!reading)
      cannotConvert(*this, "Integer");
    number = *reading;
    break;
  }
  }
  // A text such as "3000000000" parses as 64 bits but is larger than qint32 allows, so it throws.
  if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
    cannotConvert(*this, "Integer");
  return int(number);
}

QString SettingValue::toText() const {
  switch (kind()) {
  case Kind::Empty:
  case Kind::Null:
    return {};
  case Kind::Boolean:
    // BooleanReading reads these words back, in any letter case.
    return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
  case Kind::Integer:
    return QString::number(std::get<qint64>(value_));
  case Kind::Text:
    return std::get<QString>(value_);
  }
  return {};
}

QString SettingValue::kindName() const {
  static const char *const names[] = {"Empty", "Null", "Boolean", "Integer", "String"};
  // The table is indexed by the variant's alternative index, so it must follow the alternatives'
  // order: monostate, NullTag, bool, qint64, QString.
  return QString::fromLatin1(names[value_.index()]);
}
