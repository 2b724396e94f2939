// The exported status code tables: shapes, the texts shared between the
// PAP tables, and their rows.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/model/StatusEnums.h"
#include "driver/status/StatusCodeTables.h"

namespace {

// Taking the array by reference lets N be deduced, so tables of different lengths work without a
// count. A pointer to a table would not compile here.
template <std::size_t N>
std::vector<std::string> Texts(PAPStatusRow const (&rows)[N]) {
  std::vector<std::string> out;
  // Each text becomes a std::string, so comparing two results compares the characters and not the
  // addresses in the tables.
  for (const auto& row : rows) out.push_back(row.papStatus);
  return out;
}

TEST(StatusCodeTables, PAPTablesShareTheirTexts) {
  // The exported counts must match the real array sizes, since code that loops up to a count, as
  // PAPRows does, would otherwise miss rows or run past the end.
  EXPECT_EQ(std::size(kPAPStatusStateMap), kNumPAPStatusStateStrings);
  EXPECT_EQ(std::size(kPAPStatusLidMap), kNumPAPStatusLidStrings);
  EXPECT_EQ(std::size(kPAPStatusPMLDeviceStatusMap), kNumPAPStatusPMLDeviceStatusStrings);
  EXPECT_EQ(std::size(kPAPStatusPMLPrinterStatusMap), kNumPAPStatusPMLPrinterStatusStrings);
  EXPECT_EQ(std::size(kPAPStatusPMLPrinterErrorMap), kNumPAPStatusPMLPrinterErrorStrings);
  EXPECT_EQ(kNumPAPStatusStateStrings, 25u);
  EXPECT_EQ(kNumPAPStatusPMLPrinterErrorStrings, 14u);
  // Same texts in the same order, so one row index means the same status text in both tables.
  // PAPRows relies on this when it indexes several tables with one `i`.
  EXPECT_EQ(Texts(kPAPStatusStateMap), Texts(kPAPStatusLidMap));
  EXPECT_EQ(Texts(kPAPStatusPMLDeviceStatusMap), Texts(kPAPStatusPMLPrinterStatusMap));
  EXPECT_EQ(Texts(kPAPStatusPMLDeviceStatusMap), Texts(kPAPStatusPMLPrinterErrorMap));
  // The PML texts are the PAP texts, in order, without these eleven.
  const std::set<std::string> dropped = {"PrinterError: manual feed",
                                         "PrinterError: out of memory",
                                         "PrinterError: output bin full",
                                         "PrinterError: page protect needed",
                                         "initializing",
                                         "printing test page",
                                         "resetting",
                                         "waiting",
                                         "warming up",
                                         "media size mismatch",
                                         "media width sensor warning"};
  // Filters without reordering: 25 texts less the eleven dropped ones leave 14, the size checked
  // above. The comparison with the PML table then covers both content and order.
  std::vector<std::string> kept;
  for (const std::string& text : Texts(kPAPStatusStateMap)) {
    if (!dropped.count(text)) kept.push_back(text);
  }
  EXPECT_EQ(kept, Texts(kPAPStatusPMLDeviceStatusMap));
}

TEST(StatusCodeTables, PAPRows) {
  // One loop may index both tables because they have the same 25 rows.
  for (std::size_t i = 0; i < kNumPAPStatusLidStrings; ++i) {
    EXPECT_STREQ(kPAPStatusLidMap[i].key, kPenLidStateAttr);
    EXPECT_STREQ(kPAPStatusStateMap[i].key, kPrinterStateAttr);
    // Only row 0 has the value 2. In the interpreter tests a pen-lid-state of 2 gives the
    // cover-open record and 1 does not.
    EXPECT_EQ(kPAPStatusLidMap[i].value, i == 0 ? 2 : 1) << kPAPStatusLidMap[i].papStatus;
  }
  // A sample of eleven rows, given by their index in kPAPStatusStateMap. Inserting a row into that
  // table shifts the later indexes, and these have to move with it.
  struct {
    std::size_t row;
    long state;
  } const states[] = {{0, kPenChangingState},
                      {2, kNeedsAttentionMetaState},
                      {4, kOffLineMetaState},
                      {11, kDisconnectedMetaState},
                      {12, kInkOutMetaState},
                      {13, kPenSupplyMissingMetaState},
                      {15, kIdleState},
                      {18, kInternalPrintingState},
                      {19, kResettingMetaState},
                      {20, kInkLowMetaState},
                      {24, kMediaSizeMismatchState}};
  for (const auto& s : states) EXPECT_EQ(kPAPStatusStateMap[s.row].value, s.state) << s.row;
  // Read the three arrays by column, one column per PML row. Row 0 is device 5, printer 1, error
  // 8; row 10 is device 2, printer 4, error 0. Rows 10 to 12 are the ones without an error value.
  const long device[] = {5, 3, 5, 5, 5, 5, 5, 5, 3, 5, 2, 2, 2, 3};
  const long printer[] = {1, 4, 1, 1, 1, 1, 1, 1, 2, 1, 4, 3, 4, 2};
  const long error[] = {8, 1, 16, 2, 64, 64, 4, 2, 32, 16, 0, 0, 0, 32};
  // 14 is the length of the three arrays above and the row count that PAPTablesShareTheirTexts
  // checks for the PML tables.
  for (std::size_t i = 0; i < 14; ++i) {
    EXPECT_EQ(kPAPStatusPMLDeviceStatusMap[i].value, device[i]) << i;
    EXPECT_EQ(kPAPStatusPMLPrinterStatusMap[i].value, printer[i]) << i;
    EXPECT_EQ(kPAPStatusPMLPrinterErrorMap[i].value, error[i]) << i;
    EXPECT_STREQ(kPAPStatusPMLPrinterErrorMap[i].key, khrPrinterErrorKey);
  }
  EXPECT_STREQ(khrPrinterDetectedErrorStateOID, "3.3.5.1.2.1");
}

TEST(StatusCodeTables, CodeAndNumberRows) {
  EXPECT_EQ(std::size(kPrinterStateMap), 23u);
  EXPECT_STREQ(kPrinterStateMap[0].code, "BMFD");
  EXPECT_EQ(kPrinterStateMap[0].value, kManualFeedBlockState);
  EXPECT_STREQ(kPrinterStateMap[22].code, "RPRT");
  EXPECT_EQ(kPrinterStateMap[22].value, kInternalPrintingState);
  // Starts at 1 to compare each code with the one before it. Strictly less means the codes are
  // sorted and no code occurs twice, so a new row has to go in at its alphabetical place.
  for (std::size_t i = 1; i < std::size(kPrinterStateMap); ++i) {
    // The left side is a std::string, which makes this a comparison of texts and not of pointers.
    EXPECT_LT(std::string(kPrinterStateMap[i - 1].code), kPrinterStateMap[i].code);
  }
  EXPECT_EQ(std::size(kPenTypeMap), 8u);
  EXPECT_EQ(kPenTypeMap[3].value, 255);
  EXPECT_EQ(std::size(kPenIDMap), 9u);
  EXPECT_EQ(kPenIDMap[8].value, 12);
  EXPECT_STREQ(kFormFeedMap[1].code, "ff");

  // ASSERT for these two sizes, because the loops below run to the fixed limits 63 and 64 and
  // would read past the end of a shorter table.
  ASSERT_EQ(std::size(kRev2ExtendedPrinterStateMap), 63u);
  ASSERT_EQ(std::size(kColorMap), 64u);
  // In this table and the next, the number of a row equals its index, so a gap or a swapped row
  // shows up here.
  for (long i = 0; i < 63; ++i) EXPECT_EQ(kRev2ExtendedPrinterStateMap[i].number, i);
  for (long i = 0; i < 64; ++i) EXPECT_EQ(kColorMap[i].number, i);
  // Number and value agree at 34 but part at the next row: 35 gives 50, and 58 gives 78. The
  // difference is 15 in one place and 20 in the other, so the value has to be looked up and cannot
  // be computed with one offset.
  EXPECT_EQ(kRev2ExtendedPrinterStateMap[34].value, 34);
  EXPECT_EQ(kRev2ExtendedPrinterStateMap[35].value, 50);
  EXPECT_EQ(kRev2ExtendedPrinterStateMap[58].value, 78);
  EXPECT_EQ(kRev2ExtendedPrinterStateMap[62].value, kPrintingState);
  // 255 is the value of rows 0, 20 and 63, so it also occurs between real colours and does not
  // mark the end of the table. The interpreter tests use 255 for a pen that names no colour.
  EXPECT_EQ(kColorMap[0].value, 255);
  EXPECT_EQ(kColorMap[12].value, kPenColorCCMMY);
  EXPECT_EQ(kColorMap[19].value, kPenColorPK);
  EXPECT_EQ(kColorMap[20].value, 255);
  EXPECT_EQ(kColorMap[39].value, kPenColorMK);
  EXPECT_EQ(kColorMap[63].value, 255);
  EXPECT_EQ(std::size(kCarrierColorMap), 7u);
  EXPECT_EQ(kCarrierColorMap[6].value, 19);
  EXPECT_EQ(std::size(kAIOStateMap), 11u);
  // Index 10 holds number 15, so unlike the two tables above this one has gaps, and a row must be
  // found by its number and not by its position.
  EXPECT_EQ(kAIOStateMap[10].number, 15);
  EXPECT_EQ(std::size(kALidStateMap), 3u);
  EXPECT_EQ(kALidStateMap[2].value, 2);
}

}  // namespace
