// Standard input lines in bounded memory: lines as they come, however the bytes are chunked,
// and over-long lines dropped without being collected.
#include "app/line_splitter.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>

namespace {

// The lines and drops of a stream fed in the given chunks, as "line" and "dropped <n>".
QStringList Split(const std::vector<QByteArray> &chunks, qsizetype limit = 8) {
  QStringList seen;
  LineSplitter splitter(limit);
  splitter.onLine = [&](const QByteArray &line) { seen << QString::fromLatin1(line); };
  splitter.onDropped = [&](qint64 length) { seen << QStringLiteral("dropped %1").arg(length); };
  for (const QByteArray &chunk : chunks)
    splitter.feed(chunk);
  splitter.finish();
  return seen;
}

TEST(LineSplitterTest, LinesWhateverTheChunks) {
  const struct {
    std::vector<QByteArray> chunks;
    QStringList lines;
  } cases[] = {
      {{"a\nbb\n"}, {"a", "bb"}},
      {{"a", "b\nc", "d\n"}, {"ab", "cd"}},
      {{"12345678\n"}, {"12345678"}}, // exactly the limit
      {{"1234", "5678", "\n"}, {"12345678"}},
      {{"\n\n"}, {"", ""}},
      {{"last"}, {"last"}}, // no final line break
      {{}, {}},
      {{"123456789\nok\n"}, {"dropped 9", "ok"}},
      {{"12345", "67890", "12\nok"}, {"dropped 12", "ok"}},
      {{"123456789"}, {"dropped 9"}}, // over-long and never ended
  };
  for (const auto &c : cases)
    EXPECT_EQ(Split(c.chunks), c.lines) << c.chunks.size();
}

// A line handler that lets events through, as the announcement does, so that bytes read
// meanwhile are fed from inside it: every line still arrives whole, in the stream's order.
TEST(LineSplitterTest, BytesFedFromInsideTheHandlerWaitTheirTurn) {
  const struct {
    const char *name;
    QByteArray first;
    // Fed while the handler runs for the line of that index (the first call only).
    std::map<int, QByteArray> during;
    bool finishDuring; // the stream ends while the last handler runs
    QStringList lines;
  } cases[] = {
      {"next line during the first", "A\n", {{0, "B\n"}}, false, {"A", "B"}},
      {"behind lines not yet served", "A\nC\n", {{0, "B\n"}}, false, {"A", "C", "B"}},
      {"half a line behind", "A\nC", {{0, "D\n"}}, false, {"A", "CD"}},
      {"a line in two pieces fed in two lines",
       "A\nC\n",
       {{0, "B"}, {1, "x\n"}},
       false,
       {"A", "C", "Bx"}},
      {"the line during its successor",
       "A\n",
       {{0, "B\nC\n"}, {1, "D\n"}},
       false,
       {"A", "B", "C", "D"}},
      {"a drop during a line", "A\n", {{0, "123456789\nok\n"}}, false, {"A", "dropped 9", "ok"}},
      {"end of input during a line", "A\n", {{0, "tail"}}, true, {"A", "tail"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList seen;
    LineSplitter splitter(8);
    int calls = 0;
    const auto duringCall = [&] {
      const int index = calls++;
      if (const auto it = c.during.find(index); it != c.during.end())
        splitter.feed(it->second);
      if (c.finishDuring && index == 0)
        splitter.finish();
    };
    splitter.onLine = [&](const QByteArray &line) {
      seen << QString::fromLatin1(line);
      EXPECT_TRUE(splitter.delivering());
      duringCall();
    };
    splitter.onDropped = [&](qint64 length) {
      seen << QStringLiteral("dropped %1").arg(length);
      duringCall();
    };
    splitter.feed(c.first);
    if (!c.finishDuring)
      splitter.finish();
    EXPECT_EQ(seen, c.lines);
    EXPECT_FALSE(splitter.delivering());
  }
}

TEST(LineSplitterTest, EndlessLineHoldsNoMoreThanTheLimit) {
  LineSplitter splitter(1024);
  qint64 dropped = 0;
  splitter.onDropped = [&](qint64 length) { dropped = length; };
  const QByteArray chunk(4096, 'x');
  for (int i = 0; i < 16 * 1024; ++i) // 64 MiB without a line break
    splitter.feed(chunk);
  splitter.feed("\n");
  EXPECT_EQ(dropped, 64LL * 1024 * 1024);
}

} // namespace
