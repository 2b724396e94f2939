#pragma once
// The Dallow row filter: a lossy smoothing of colour rows for better
// compression.  Rows are taken in groups of four; neighbouring pixels whose
// colours differ by less than a threshold (halved at each level) are
// replaced by their average, in pairs, then 2×2, 4×1, 1×4, 4×2, 2×4, 4×4
// and 8×4 blocks.  The block grid shifts from one group to the next.
//
// Submitted rows are rewritten in place when their group completes or at
// writeBufferedRows; they must stay valid until then.  Byte 0 of 4-byte
// pixels is never changed.  One filter serves one page on one thread.
//
// White is never merged, and no merge reaches past columns that are white
// in both rows of a pair: a pair's blocks of eight columns white in both
// rows are neither read into the filter, nor looked at, nor written back.

#include <cstdint>
#include <vector>

class TDallowFilter {
 public:
  // `pixelTypes` is the bytes per input pixel: 3 or 4.  The filter takes
  // the processor's widest vector path; `widePaths` false keeps it to the
  // 128-bit one (for tests that compare the two; the bytes are the same).
  TDallowFilter(int width, std::uint8_t pixelTypes, unsigned threshold, bool widePaths = true);

  void submitRowToFilter(unsigned char* row);
  // Filters and writes back the rows of an incomplete group.
  void writeBufferedRows();

  int GetBufferedRows() const { return fBufferedRows; }
  // Where in the cycle of block grid offsets the next group of four rows
  // starts (each complete group moves it on by one): a filter given the
  // index another has at some group filters the groups from there as that
  // one would.
  int GetOffsetIndex() const { return fOffsetIndex; }
  void SetOffsetIndex(int index) { fOffsetIndex = index % 8; }

 private:
  typedef std::uint32_t Pixel;
  // Columns from .. to − 1 (from the group's start offset) of a pair of
  // rows that may hold other than white.
  struct Span {
    long from, to;
  };
  typedef std::vector<Span> Spans;

  void ReadRow(int index, long from, long count);
  void ReadPair(int pair, long skip, long count);
  void ClearGaps(int pair, long skip, long count);
  void WritePair(int pair, long skip);
  void Filter1RawRow(Pixel* row, long count, std::uint32_t* flags);
  void Filter2RawRows(Pixel* lowerRow, Pixel* upperRow, const Spans& spans, std::uint32_t* flags);
  void Filter2PairsOfFilteredRows(Pixel* row0, Pixel* row1, Pixel* row2, Pixel* row3, long skip);
  void Filter3FilteredRows(Pixel* row0, Pixel* row1, Pixel* row2);
  void MarkColumns(Pixel* lowerRow, Pixel* upperRow, long from, long to, std::uint32_t* flags);
  void MergeWholeColumns(Pixel* const rows[4], long from, long to);
  void MergeGroup(Pixel* lowerRow, Pixel* upperRow, long i, std::uint32_t* flags);
  void TryPair(Pixel* row, long i, std::uint32_t* flags, bool upper);
  bool LowerCases(Pixel* row1, Pixel* row2, long& i);
  std::size_t CopyRowOut(unsigned char* destination, const Pixel* source,
                         std::uint8_t bytesPerPixel, long count);
  long Count(unsigned offset) const;

  std::vector<Pixel> fRows[4];
  unsigned char* fCallerRows[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<std::uint32_t> fFlags[2];
  // Each pair's spans, and where both pairs have theirs.
  Spans fSpans[2], fBoth;
  // The pair pass's per-column table (MarkColumns).
  std::vector<unsigned char> fMarks;
  std::vector<Pixel> fAverages, fBlocks;
  int fBufferedRows = 0;
  static constexpr unsigned kStartOffsets[8] = {0, 5, 2, 7, 1, 4, 6, 3};
  int fOffsetIndex = 0;
  long fWidth;
  std::uint8_t fInputBytesPerPixel;
  unsigned fThreshold;
  bool fWide;
};
