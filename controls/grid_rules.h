#pragma once

#include "controls/color_names.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// A text field shown and edited as a check box: "field,trueValue,falseValue".
struct BoolFieldRule {
  QString field;
  QString trueValue;
  QString falseValue;
};

// Rule lines; a line beginning with "#" is a comment, an empty line is skipped.
std::vector<BoolFieldRule> ParseBoolFields(const QStringList &lines);
// The rule of a field (names compared without regard to case), or null.
const BoolFieldRule *FindBoolField(const std::vector<BoolFieldRule> &rules, const QString &field);

// Cell colours by field values: "field;(v1,v2,...);(c1,c2,...)", value i going with colour i.
struct ColorRule {
  QString field;
  QStringList values;
  // The colour of each value; nothing where the colour text is neither a name nor a number
  // (such a cell is drawn normally).
  std::vector<std::optional<TColor>> colors;
};

struct ColorRules {
  std::vector<ColorRule> rules;
  // One message per line that cannot be read as it stands, for the operator.
  QStringList problems;
};

ColorRules ParseColorRules(const QStringList &lines);

// The colour of a cell: the first rule whose field the row has and whose values hold the
// field's text (case-sensitive; the last matching value of that rule counts). Nothing when
// no rule matches or the matching colour is unusable. fieldText gives a field's text, or
// nothing when the row has no such field.
std::optional<TColor>
MatchColorRules(const std::vector<ColorRule> &rules,
                const std::function<std::optional<QString>(const QString &)> &fieldText);
