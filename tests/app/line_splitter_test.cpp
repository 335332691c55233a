// Standard input lines in bounded memory: lines as they come, however the bytes are chunked,
// and over-long lines dropped without being collected.
#include "app/line_splitter.h"

#include <QStringList>
#include <gtest/gtest.h>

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
