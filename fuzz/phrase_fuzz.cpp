// Phrase templates filled from a row: the item template, the template for items handed out
// before and the one for a single piece (first three lines), the count and the handed-out
// count (next two), then the row's fields as "name=value" lines.
#include "counter/announce_rules.h"
#include "data/record_source.h"
#include "data/text_utils.h"
#include "fuzz/fuzz_input.h"

#include <QMap>

namespace {

class FuzzRow : public RecordSource {
public:
  std::optional<QString> fieldText(const QString &name) const override {
    const auto it = fields.constFind(name.toLower());
    return it == fields.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  QMap<QString, QString> fields;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput input(data, size);
  PhraseTemplates templates;
  templates.format = input.text();
  templates.vydFormat = input.text();
  templates.kusPolF = input.text();
  templates.kusPol = !templates.kusPolF.isEmpty();
  const int count = input.text().toInt();
  const int vyd = input.text().toInt();
  FuzzRow row;
  while (!input.atEnd()) {
    const QString line = input.text();
    const qsizetype equals = line.indexOf(u'=');
    row.fields.insert(line.left(equals).toLower(), equals < 0 ? QString() : line.mid(equals + 1));
  }

  const QString filled = FillFromRecord(&row, ItemTemplate(templates, count, vyd));
  if (!filled.contains(u'#'))
    Require(FillFromRecord(&row, filled) == filled, "a text without placeholders changed");
  for (const bool continues : {false, true})
    for (const PhraseStep &step : PhrasePlan(filled, continues))
      Require(step.pause != !step.idents.isEmpty(), "a step is neither a pause nor a clip");
  QStringList refused;
  const PhraseTemplates bounded = BoundedTemplates(templates, refused);
  for (const QString *text : {&bounded.format, &bounded.vydFormat, &bounded.kusPolF})
    Require(text->size() <= kMaxPhraseLength, "a template beyond its bound kept");
  const QString spoken = BoundedPhrase(filled);
  Require(spoken.size() <= kMaxPhraseLength, "a phrase beyond its bound spoken");
  Require(filled.startsWith(spoken), "a bounded phrase that is not the phrase's start");
  const QString shown = ItemDisplayLine(row.fieldText(QStringLiteral("ident")).value_or(QString()),
                                        vyd, QString::number(count));
  Require(shown.size() >= 20, "a display line shorter than the display");
  return 0;
}
