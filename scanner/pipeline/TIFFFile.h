#pragma once
// TIFF files as the rest of the scanner uses them: open or create a file,
// append rows, read rows back, close (see TiffLibrary.h for the codec and
// docs/scan-pipeline.md for the files).
//
// Writing: TIFFFile(path, 0x4949) where no file exists; fill
// codec()->fSubfile; codec()->PutSubfile(); writeLines with rows in
// ascending order, each call going on where the last ended; optionally
// store a smaller imageLength and updateHeight; closeFile. Reading:
// TIFFFile(path, ...) on an existing file (or the same object after
// writing), then readLines in any order.
//
// Callers test codec() before they touch it: it is none when setting the
// file up failed. A file that exists but is no TIFF file keeps a codec
// whose file is not open, so every operation fails.

#include "scanner/pipeline/TiffLibrary.h"

#include <memory>

class TIFFFile {
 public:
  TIFFFile(const char* path, std::uint16_t byteOrder);
  // Over a file object of the caller's (a memory file).
  TIFFFile(std::unique_ptr<FileIO> file, std::uint16_t byteOrder);
  TIFFFile(const TIFFFile&) = delete;
  TIFFFile& operator=(const TIFFFile&) = delete;
  ~TIFFFile();

  static bool fileExists(const char* path);
  // Whether the file opens as a TIFF file (it is closed again).
  bool isValid();
  // Rows past ImageLength are dropped; 0 rows: true at once.
  bool writeLines(const std::uint8_t* rows, std::int32_t firstRow, std::int32_t rowCount);
  bool readLines(std::uint8_t* rows, std::int32_t firstRow, std::int32_t rowCount);
  // Rewrites the directory for the ImageLength stored in the description.
  bool updateHeight();
  // Closes the file and releases the codec; 0 when the file was closed.
  std::int16_t closeFile();

  cTiffLibrary* codec() const { return fCodec.get(); }

 private:
  void SetUp(bool exists);

  std::unique_ptr<cTiffLibrary> fCodec;
};
