/*
 * Times FillFromRecord against two QString::replace calls that put the same values into the same
 * placeholders, so the gap shows the cost of the generic filling. Both loops pass their result to
 * DoNotOptimize so the compiler cannot drop the work.
 */
#include "data/text_utils.h"

#include <benchmark/benchmark.h>

// Template filling against a plain QString::replace of the same placeholders, as reference.
static void BM_FillFromRecord(benchmark::State &state) {
  // Answers "polevka" for ident in any letter case and "2" for every other name, so #pocet# gets
  // the same value the reference writes in.
  struct Row : RecordSource {
    std::optional<QString> fieldText(const QString &name) const override {
      return name.compare(QLatin1String("ident"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("polevka")
                 : QStringLiteral("2");
    }
  } row;
  for (auto _ : state)
    benchmark::DoNotOptimize(FillFromRecord(&row, QStringLiteral("#ident# - - #pocet# $ks")));
}
BENCHMARK(BM_FillFromRecord);

// Builds a new string on each pass, because replace changes it in place.
static void BM_ReferenceReplace(benchmark::State &state) {
  for (auto _ : state) {
    QString s = QStringLiteral("#ident# - - #pocet# $ks");
    s.replace(QLatin1String("#ident#"), QLatin1String("polevka"), Qt::CaseInsensitive);
    s.replace(QLatin1String("#pocet#"), QLatin1String("2"), Qt::CaseInsensitive);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ReferenceReplace);

BENCHMARK_MAIN();
