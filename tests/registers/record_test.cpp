/*
 * Pins how a fixed-width line is built: a field must start where the last one ended and match its
 * width, and the line is handed over only when full.
 */
#include <gtest/gtest.h>

#include "Cli_kal00700/registers/record.h"

using cli::registers::FixedRecord;
using cli::registers::LayoutError;

TEST(FixedRecord, PlacesFieldsInOrder) {
  FixedRecord r("X1", 8);
  // Widths count characters: AÇÃO fills 4 positions though it takes 6 bytes in UTF-8.
  r.put(1, 2, "X1").put(3, 4, "AÇÃO").put(7, 2, "00");
  EXPECT_EQ(r.str(), "X1AÇÃO00");
}

TEST(FixedRecord, LayoutErrorsFailLoudly) {
  FixedRecord gap("X1", 6);
  gap.put(1, 2, "X1");
  EXPECT_THROW(gap.put(4, 3, "abc"), LayoutError);    // position 3 skipped
  EXPECT_THROW(gap.put(3, 3, "ab"), LayoutError);     // text shorter than its width
  EXPECT_THROW(gap.put(3, 5, "abcde"), LayoutError);  // runs past the line
  // The refused puts must not have moved the record, so position 3 is still next.
  gap.put(3, 2, "ab");
  EXPECT_THROW(gap.str(), LayoutError);  // two characters missing
  try {
    FixedRecord r("R04", 10);
    r.put(1, 3, "R0");
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find("R04"), std::string::npos);
  }
}
