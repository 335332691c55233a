/*
 * Parses rule lines into check-box field rules and cell colour rules, and looks them up. Both
 * parsers skip blank lines and lines starting with '#'. The colour parser does not stop at a bad
 * line: it collects one message per problem in problems and goes on. MatchColorRules walks the
 * rules in order and gets each field's text through a callback.
 */
#include "controls/grid_rules.h"

#include "data/format.h"

namespace {

bool skipped(const QString &line) {
  // The '#' must be the very first character, so "  # note" is not skipped.
  return line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'));
}

// "(a,b)" without its first and last characters, split at commas.
QStringList bracketed(const QString &part) {
  // Whatever the first and last characters are, they are dropped: "(red,blue)" gives ["red",
  // "blue"]. The items are not trimmed.
  return part.mid(1, part.size() - 2).split(QLatin1Char(','));
}

} // namespace

std::vector<BoolFieldRule> ParseBoolFields(const QStringList &lines) {
  std::vector<BoolFieldRule> rules;
  for (const QString &line : lines) {
    if (skipped(line))
      continue;
    const QStringList parts = line.split(QLatin1Char(','));
    // Missing parts become empty strings, and parts beyond the third are ignored; "Paid,A" gives
    // trueValue "A" and an empty falseValue. Only the field name is trimmed.
    rules.push_back({parts.value(0).trimmed(), parts.value(1), parts.value(2)});
  }
  return rules;
}

const BoolFieldRule *FindBoolField(const std::vector<BoolFieldRule> &rules, const QString &field) {
  // The first rule that matches wins. The pointer is into rules, so it is valid only while that
  // vector is unchanged.
  for (const BoolFieldRule &rule : rules)
    if (rule.field.compare(field, Qt::CaseInsensitive) == 0)
      return &rule;
  return nullptr;
}

ColorRules ParseColorRules(const QStringList &lines) {
  ColorRules parsed;
  for (const QString &line : lines) {
    if (skipped(line))
      continue;
    const QStringList parts = line.split(QLatin1Char(';'));
    // This catches a line with fewer than two ';'.
    if (parts.size() < 3) {
      parsed.problems << Format(QStringLiteral("Pravidlo barev '%0:s' nemá tvar "
                                               "pole;(hodnoty);(barvy)."),
                                {line});
      continue;
    }
    ColorRule rule{parts[0].trimmed(), bracketed(parts[1]), {}};
    const QStringList colors = bracketed(parts[2]);
    // The loop runs over the values, so colors always has exactly one entry per value. A missing
    // colour is read from empty text, and extra colours are ignored; this keeps the index used in
    // MatchColorRules in range.
    for (int i = 0; i < rule.values.size(); ++i) {
      const QString text = colors.value(i);
      rule.colors.push_back(StringToColor(text));
      if (!rule.colors.back())
        parsed.problems << Format(QStringLiteral("Pravidlo barev '%0:s': '%1:s' není název "
                                                 "barvy ani číslo; buňky se kreslí bez barvy."),
                                  {line, text});
    }
    parsed.rules.push_back(std::move(rule));
  }
  return parsed;
}

std::optional<TColor>
MatchColorRules(const std::vector<ColorRule> &rules,
                const std::function<std::optional<QString>(const QString &)> &fieldText) {
  for (const ColorRule &rule : rules) {
    const std::optional<QString> text = fieldText(rule.field);
    if (!text)
      continue;
    // With a repeated value the last one wins: values ["A","A"] with colours [red, blue] give
    // blue.
    const int found = int(rule.values.lastIndexOf(*text));
    // This returns even when that colour is empty, so later rules are not tried.
    if (found >= 0)
      return rule.colors[found];
  }
  return std::nullopt;
}
