#pragma once
// One TIFF file: its header, the current subfile's description (the values
// of the baseline tags, which callers fill directly before PutSubfile),
// the current directory's table of entries and the strip bookkeeping.
//
// Uncompressed subfiles are written by this codec itself, in the layout of
// docs/scan-pipeline.md (values before the directory, the strip after it,
// the directory rewritten in place by UpdateSubfile). Subfiles with
// Modified Huffman (2), LZW (5, predictor 1 or 2) or PackBits (32773)
// compression are written by libtiff over the same file object.
// Directories are read by this codec, against named limits, before
// anything is allocated; rows are read through libtiff.
//
// Results: 0 success, 2 cannot create, 3 cannot open, 4 read or seek
// failed or data missing, 6 write failed, 7 not a TIFF file of this kind,
// 8 not open or table full, 13 no such tag, 14 no memory, 15 unsupported
// compression or predictor. One codec object is used by one stage on one
// thread.

#include "scanner/pipeline/FileIO.h"

#include <cstdint>
#include <memory>
#include <vector>

class cTiffLibrary {
 public:
  static constexpr int kMaxEntries = 42;  // a 512-byte table of 12-byte entries
  static constexpr int kMaxSamples = 10;
  static constexpr int kMaxDirectories = 10;
  // Limits of what is read.
  static constexpr std::uint32_t kMaxDimension = 1000000;
  static constexpr std::int64_t kMaxRowBytes = std::int64_t(64) << 20;

  // Field types and their sizes.
  enum : std::uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSByte = 6,
    kUndefined = 7,
    kSShort = 8,
    kSLong = 9,
    kSRational = 10,
    kFloat = 11,
    kDouble = 12,
  };
  static int KindLength(std::uint16_t type);

  // A directory entry, in native byte order: values of at most 4 bytes
  // stand in `value` left-justified (a SHORT in bytes 0-1, a second in
  // 2-3), larger ones at the offset `value` holds.
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t value[4] = {};
  };

  // The subfile description, with the defaults of CreateSubfile.
  struct Subfile {
    std::uint32_t newSubfileType = 0;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageLength = 0;
    std::uint16_t bitsPerSample[kMaxSamples] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::uint16_t compression = 1;
    std::uint16_t photometricInterpretation = 0;
    std::uint16_t samplesPerPixel = 1;
    std::int32_t rowsPerStrip = -1;  // unset: the whole image is one strip
    std::uint16_t stripOffsetsType = kLong;
    std::uint16_t stripByteCountsType = kLong;
    std::uint16_t planarConfiguration = 1;
    std::uint32_t xResolution[2] = {300, 1};
    std::uint32_t yResolution[2] = {300, 1};
    std::uint16_t resolutionUnit = 2;
    // The types a read file had, kept for writing.
    std::uint16_t imageWidthType = kLong;
    std::uint16_t imageLengthType = kLong;
    std::uint16_t rowsPerStripType = kLong;
    // Derived by PutSubfile, UpdateSubfile and GetSubfile.
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t bytesPerRow = 0;

    // An uncompressed image in one strip, `bits` per sample: grey, or RGB
    // for three samples; resolutions in dots per inch.
    void DescribeImage(std::uint32_t width, std::uint32_t length, std::uint16_t samples,
                       std::uint16_t bits, std::uint32_t xDpi, std::uint32_t yDpi);
  };

  // `byteOrder` 0x4949 ("II", little-endian) or 0x4D4D ("MM") for new files.
  cTiffLibrary(const char* path, std::uint16_t byteOrder);
  cTiffLibrary(std::unique_ptr<FileIO> file, std::uint16_t byteOrder);
  cTiffLibrary(const cTiffLibrary&) = delete;
  cTiffLibrary& operator=(const cTiffLibrary&) = delete;
  // Releases libtiff's handles; the file object closes a handle still open.
  ~cTiffLibrary();

  std::int16_t CreateTiff();
  std::int16_t OpenTiff();
  std::int16_t CloseTiff();

  // The description's defaults (and an empty table).
  std::int16_t CreateSubfile();
  // Appends a directory for the description (and any entries added to the
  // table) and links it at the end of the chain.
  std::int16_t PutSubfile();
  std::int16_t GetSubfile(std::int32_t index);
  // Rewrites directory `index` (the current one) from the description, the
  // strips as written: used to shrink ImageLength after a short write.
  std::int16_t UpdateSubfile(std::int32_t index);
  // The offset of directory `index` (-1: of the last zero link); false when
  // there is none.
  bool IndexSubfile(std::int32_t index, std::uint32_t* offset);

  // Rows lie `stride` bytes apart in the caller's memory; each carries
  // bytes-per-row bytes.
  std::int16_t PutImage(std::int16_t plane, std::int32_t firstRow, std::int32_t rowCount,
                        const std::uint8_t* rows, std::int64_t stride);
  std::int16_t GetImage(std::int16_t plane, std::int32_t firstRow, std::int32_t rowCount,
                        std::uint8_t* rows, std::int64_t stride);

  // The directory table.
  std::int16_t GetTagData(std::uint16_t tag, Entry* out) const;
  // Values first ... first + count - 1 (count -1: to the last) of a tag, in
  // native order, at most what `bufferBytes` holds; without a buffer only
  // the type and count are reported.
  std::int16_t GetEntryData(std::uint16_t tag, std::uint32_t first, std::int32_t count,
                            std::int32_t bufferBytes, std::uint16_t* type,
                            std::uint32_t* valueCount, void* buffer);
  // Values of at most 4 bytes in the entry, larger ones appended at the end
  // of the file (ASCII padded to an even length; a count of 0 for ASCII is
  // the string's length with its terminator).
  std::int16_t PutEntryData(std::uint16_t tag, std::uint16_t type, const void* values,
                            std::uint32_t count);
  // Inserts or replaces an entry whose value is `value` (left-justified
  // when it fits: two SHORTs from the upper then the lower half, bytes from
  // the highest used byte down).
  std::int16_t MakeEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value,
                         std::uint32_t count);
  std::int16_t DeleteEntry(std::uint16_t tag);
  // Writes value `index` of a tag of the current directory in the file
  // (and in the table); -1 when the file is not open.
  std::int16_t UpdateEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value,
                           std::uint32_t index, std::uint32_t count);
  // Between native and file byte order.
  void ConvertEntry(Entry& entry, bool toFileOrder) const;

  Subfile fSubfile;

 private:
  struct Libtiff;

  // No directory, table or strips known yet: a file just created or opened.
  void Forget();
  bool Swapped() const;
  std::uint16_t Order16(std::uint16_t v) const;
  std::uint32_t Order32(std::uint32_t v) const;
  Entry* Find(std::uint16_t tag);
  const Entry* Find(std::uint16_t tag) const;
  std::uint32_t InlineValue(const Entry& entry, std::uint32_t index) const;
  void SetInlineValue(Entry& entry, std::uint32_t index, std::uint32_t value) const;
  // Appends values (native) at the end of the file in file order; their
  // offset, or -1.
  std::int64_t Append(std::uint16_t type, const void* values, std::uint32_t count);
  std::int16_t BuildEntries(bool strips);
  std::int16_t PutStripInfo();
  std::int16_t WriteDirectory(std::uint32_t position);
  void Derive();
  std::uint32_t StripsPerPlane() const;
  std::uint32_t Strips() const;
  std::uint32_t RowsPerStrip() const;
  std::int16_t PackTight(const std::uint8_t* rows, std::int32_t rowCount, std::int64_t stride,
                         std::uint32_t rowBytes, std::int64_t* written);
  std::int16_t CheckLimits() const;
  std::int16_t ReadValue(std::uint16_t tag, std::uint32_t index, std::uint32_t* value);

  // The libtiff side (TiffLibtiff.cpp).
  bool Writing() const;
  std::int16_t OpenWriter();
  std::int16_t PutImageLibtiff(std::int16_t plane, std::int32_t firstRow, std::int32_t rowCount,
                               const std::uint8_t* rows, std::int64_t stride);
  std::int16_t UpdateLibtiff();
  void CloseWriter();
  void CloseReader();

  std::unique_ptr<FileIO> fFile;
  std::uint16_t fByteOrder;
  std::vector<Entry> fTable;  // sorted by tag, at most kMaxEntries
  std::uint32_t fCurrentDirectory = 0;
  std::int32_t fCurrentIndex = 0;  // the current directory's place in the chain
  std::vector<std::uint32_t> fDirectories;
  // The strips of the current directory as written.
  std::vector<std::uint32_t> fStripOffsets;
  std::vector<std::uint32_t> fStripBytes;
  std::vector<std::uint32_t> fStripCountsShown;  // the byte counts the file holds
  bool fRewriting = false;                       // UpdateSubfile: values stay where they are
  std::unique_ptr<Libtiff> fLibtiff;
};
