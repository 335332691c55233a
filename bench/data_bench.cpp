// Database work as the counter sees it, on a private server filled by the canteen generator
// (HLASATEL_BENCH_DINERS diners, default 300, a year of orders), or by the generator's SQL
// kept in the file HLASATEL_BENCH_CANTEEN. References measured in the same run: a bare
// "select 1" round trip, and the same result fetched by the raw connection without the
// dataset around it.
#include "counter/canteen_sql.h"
#include "data/ado_query_x.h"
#include "data/counts_query.h"
#include "data/log_file.h"
#include "data/strings_cont.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

TADOConnectionX *connection = nullptr;
int diners = 300;

QString ChipCode(int diner) {
  return QStringLiteral("%1").arg(0x10000000 + diner, 8, 16).toUpper();
}

void BM_ReferenceSelectOne(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(connection->query(QStringLiteral("select 1")));
}
BENCHMARK(BM_ReferenceSelectOne)->Unit(benchmark::kMicrosecond);

// What one diner waits for before the first clip: the meals and the buffet queries.
void BM_AnnouncementLookup(benchmark::State &state) {
  TStringsCont sc;
  sc.SetStrings(CanteenCommandTexts());
  TADOQueryObedo qWorkx(QStringLiteral("qWorkx"));
  qWorkx.SetStringsContysh(&sc);
  int diner = 0;
  for (auto _ : state) {
    const QString code = ChipCode(diner++ % diners + 1);
    qWorkx.OpenNamedWithParams(scGetObjednavky, {code});
    qWorkx.OpenNamedWithParams(scGetBufetObj, {code});
  }
}
BENCHMARK(BM_AnnouncementLookup)->Unit(benchmark::kMicrosecond);

void RunCountsQuery(benchmark::State &state) {
  TADOQueryObedo qPocty(QStringLiteral("qPocty"));
  qPocty.SetSQLFormat(CountsQueryFormat());
  for (auto _ : state)
    qPocty.OpenFormatted({1, QStringLiteral("AND ts.kategorie_id IN (1,2,3,4) ")});
}

// The counts refresh of the 10-second timer.
void BM_CountsQuery(benchmark::State &state) { RunCountsQuery(state); }
BENCHMARK(BM_CountsQuery)->Unit(benchmark::kMicrosecond);

// The same on a database without the index of the counts (as a customer's may be; the
// database check reports it). Drops the index for the benchmarks after it.
void BM_CountsQueryWithoutItsIndex(benchmark::State &state) {
  connection->execute(
      QStringLiteral("ALTER TABLE tobjednavky DROP INDEX IF EXISTS ix_tobjednavky_datum_chod"));
  RunCountsQuery(state);
}
BENCHMARK(BM_CountsQueryWithoutItsIndex)->Unit(benchmark::kMicrosecond);

const QString kAllOrders = QStringLiteral("select * from tobjednavky");

// A large result fetched whole into a dataset, against the raw fetch.
void BM_FetchOrdersDataSet(benchmark::State &state) {
  TADOQueryX query(QStringLiteral("q"));
  for (auto _ : state) {
    query.OpenSQL(kAllOrders);
    state.counters["rows"] = query.RecordCount();
  }
}
BENCHMARK(BM_FetchOrdersDataSet)->Unit(benchmark::kMillisecond);

void BM_ReferenceFetchOrdersRaw(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(connection->query(kAllOrders));
}
BENCHMARK(BM_ReferenceFetchOrdersRaw)->Unit(benchmark::kMillisecond);

bool Run(const QString &program, const QStringList &args, const QString &input = {}) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, args);
  if (!input.isEmpty()) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    while (!file.atEnd())
      process.write(file.read(1 << 20));
    process.closeWriteChannel();
  }
  return process.waitForFinished(600000) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString source = QStringLiteral(HLASATEL_SOURCE_DIR);
  diners = qEnvironmentVariableIntValue("HLASATEL_BENCH_DINERS");
  if (diners <= 0)
    diners = 300;
  QTemporaryDir dir;
  const QString script = source + QStringLiteral("/scripts/services/db.sh");
  if (!Run(script, {"start", dir.path()}))
    return 1;
  QString sock;
  QFile env(dir.path() + QStringLiteral("/db.env"));
  if (env.open(QIODevice::ReadOnly))
    for (const QByteArray &line : env.readAll().split('\n'))
      if (line.startsWith("HLASATEL_DB_SOCKET="))
        sock = QString::fromUtf8(line.mid(int(qstrlen("HLASATEL_DB_SOCKET="))));
  QString sql = qEnvironmentVariable("HLASATEL_BENCH_CANTEEN");
  bool generated = !sql.isEmpty();
  if (!generated) {
    sql = dir.path() + QStringLiteral("/canteen.sql");
    QProcess gen;
    gen.setStandardOutputFile(sql);
    gen.start(QStringLiteral("python3"), {source + QStringLiteral("/scripts/db/gen_canteen.py"),
                                          QStringLiteral("--with-schema"),
                                          QStringLiteral("--diners"), QString::number(diners)});
    generated = gen.waitForFinished(600000) && gen.exitCode() == 0;
  }
  const QStringList client = {"--no-defaults", "-S", sock, "-uroot"};
  const bool loaded =
      generated &&
      Run(QStringLiteral("mariadb"), client + QStringList{"-e", "create database gen"}) &&
      Run(QStringLiteral("mariadb"), client + QStringList{"gen"}, sql);
  int rc = 1;
  if (loaded) {
    qputenv("ODBCSYSINI", (dir.path() + QStringLiteral("/db")).toLocal8Bit());
    qputenv("ODBCINI", (dir.path() + QStringLiteral("/db/odbc.ini")).toLocal8Bit());
    TADOConnectionX conn(QStringLiteral("DSN=hlasatel_test;DATABASE=gen"));
    connection = &conn;
    DefaultConnection = &conn;
    SetLogFolder(dir.path() + QStringLiteral("/LOGS"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rc = 0;
  }
  Run(script, {"stop", dir.path()});
  return rc;
}
