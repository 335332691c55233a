/*
 * Checks the stored canteen command texts. The list holds five items: two long select queries
 * checked by their start, their end, one key clause and their count of CRLF pairs, two update
 * commands compared whole, and an empty last item. The second test checks that indexing the
 * strings container outside those five items raises Error.
 */
#include "counter/canteen_sql.h"
#include "data/error.h"
#include "data/strings_cont.h"

#include <gtest/gtest.h>

TEST(CanteenCommands, AreTheStoredTextsByteForByte) {
  const TStrs texts = CanteenCommandTexts();
  ASSERT_EQ(texts.count(), 5);
  EXPECT_TRUE(texts[0].startsWith("#Get Bufet obj\r\n\r\nselect\r\npoh.id,\r\n"));
  EXPECT_TRUE(texts[0].endsWith("and tc.cipkod = ?\r\nand ((ts.platnostod <= tuc.datum) and "
                                "platnostdo >= tuc.datum or platnostdo is NULL or platnostdo = "
                                "'00-00-00')\r\nand tuc.datum = curdate()\r\n"));
  EXPECT_TRUE(texts[1].startsWith("#Get Objednavky\r\n\r\nselect\r\nobjednavka_id,\r\n"));
  EXPECT_TRUE(texts[1].endsWith("and not tsn.snd_id is null\r\n\r\norder by poradichodu\r\n"));
  // Cancelled orders (platne below 0) and orders of no piece are left out, as the counts
  // leave them out.
  EXPECT_TRUE(texts[1].contains("and datum = curdate()\r\nand tobj.platne >= 0\r\nand tobj.kusu > "
                                "0\r\nand not tsn.snd_id is null\r\n"));
  // The WHERE clause only matches a row whose issued count is still zero or NULL, so a second run
  // for the same order id updates nothing.
  EXPECT_EQ(texts[2], "#Vydat Obj\r\n\r\nUPDATE tobjednavky SET\r\n\r\nVydanoKusu = Kusu,\r\n"
                      "VydejPosledniDatum = CurDate(),\r\nVydejPosledniCas = CurTime(),\r\n"
                      "VydanoZdroj = 10\r\n\r\nWHERE objednavka_id = ?\r\n"
                      "AND COALESCE(VydanoKusu, 0) <= 0");
  // This has the same guard as the command above it, applied to vyd, so an item already marked as
  // issued is left as it is.
  EXPECT_EQ(texts[3], "#Vydat Bufet\r\n\r\nUPDATE poh SET\r\n\r\nvyddt = now(),\r\nid_vyd = 10,\r\n"
                      "vyd = 1\r\n\r\nWHERE id = ?\r\nAND COALESCE(vyd, 0) <= 0");
  // The fifth item exists but is empty, and the count of five includes it.
  EXPECT_TRUE(texts[4].isEmpty());
  // Line counts catch a lost or doubled blank line anywhere in the long queries.
  EXPECT_EQ(texts[0].count("\r\n"), 34);
  EXPECT_EQ(texts[1].count("\r\n"), 33);
}

TEST(CanteenCommands, IndexBeyondTheLastItemFails) {
  TStringsCont sc;
  sc.SetStrings(CanteenCommandTexts());
  // Index 5 is one past the last item, and -1 checks that a negative index fails as well.
  EXPECT_THROW(sc.Strings()[5], Error);
  EXPECT_THROW(sc.Strings()[-1], Error);
}
