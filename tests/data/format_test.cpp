/*
 * Checks Format's placeholders: %n:s takes argument n as a string, inserted without quoting, %n:d
 * takes it as an integer, %% is a percent sign, and a bare %s takes the next argument in turn. A
 * missing argument, a type mismatch, an unknown letter or a trailing % throws EFormatError naming
 * the placeholder. toCp1250 gives one byte per character and round-trips Czech text and the euro
 * sign, while characters outside the code page become '?'.
 */
#include "data/cp1250.h"
#include "data/error.h"
#include "data/format.h"

#include <gtest/gtest.h>

TEST(Format, FillsPositionalPlaceholders) {
  struct Case {
    const char *format;
    FormatArgs args;
    const char *expected;
  };
  const Case cases[] = {
      {"a = '%0:s'", {"x'y"}, "a = 'x'y'"},
      {"id = %0:d", {42}, "id = 42"},
      {"%0:d", {-7}, "-7"},
      {"%1:s-%0:s-%1:s", {"a", "b"}, "b-a-b"},
      {"100%% %0:s", {"x"}, "100% x"},
      {"line1\r\nline2 %0:s\r\n", {"z"}, "line1\r\nline2 z\r\n"},
      {"%s and %s", {"p", "q"}, "p and q"},
      {"no placeholders", {}, "no placeholders"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected))
        << c.format;
}

TEST(Format, RejectsMissingOrMismatchedArguments) {
  struct Case {
    const char *format;
    FormatArgs args;
    const char *placeholder;
  };
  const Case cases[] = {
      {"x %1:s", {"only one"}, "%1:s"}, {"x %0:d", {"text"}, "%0:d"}, {"x %0:s", {5}, "%0:s"},
      {"x %0:q", {"a"}, "%0:q"},        {"trailing %", {}, "%"},
  };
  for (const Case &c : cases) {
    try {
      Format(QString::fromUtf8(c.format), c.args);
      ADD_FAILURE() << "no error for " << c.format;
    } catch (const EFormatError &e) {
      EXPECT_EQ(e.message(), QStringLiteral("Format '%1' invalid or incompatible with argument")
                                 .arg(QString::fromUtf8(c.placeholder)));
    }
  }
}

TEST(Cp1250, RoundTripsCzechAndMarksUnmappable) {
  const QString czech = QStringLiteral("Kuřecí řízek, ŽLUŤOUČKÝ kůň, €");
  const QByteArray bytes = toCp1250(czech);
  EXPECT_EQ(bytes.size(), czech.size());
  EXPECT_EQ(uchar(bytes[2]), 0xF8);     // ř
  EXPECT_EQ(uchar(bytes.back()), 0x80); // €
  EXPECT_EQ(fromCp1250(bytes), czech);
  EXPECT_EQ(toCp1250(QStringLiteral("a→b日")), QByteArray("a?b?"));
}
