/*
 * Puts row access to the first subfile on top of the TIFF codec. Both constructors end in SetUp,
 * which opens a file that exists and creates one that doesn't; the row calls then take their
 * stride from the codec's subfile description, so that must be filled in before rows are written.
 */
#include "scanner/pipeline/TIFFFile.h"

#include <sys/stat.h>

#include <algorithm>

TIFFFile::TIFFFile(const char* path, std::uint16_t byteOrder)
    : fCodec(std::make_unique<cTiffLibrary>(path, byteOrder)) {
  SetUp(fileExists(path));
}

TIFFFile::TIFFFile(std::unique_ptr<FileIO> file, std::uint16_t byteOrder) {
  // Asked before the move, which leaves `file` empty.
  const bool exists = file->Exists();
  fCodec = std::make_unique<cTiffLibrary>(std::move(file), byteOrder);
  SetUp(exists);
}

TIFFFile::~TIFFFile() {
  if (fCodec != nullptr) fCodec->CloseTiff();
}

void TIFFFile::SetUp(bool exists) {
  if (exists) {
    // The probe closes the file again, hence the second OpenTiff below.
    if (!isValid()) return;  // the codec stays, its file not open
    if (fCodec->OpenTiff() != 0 || fCodec->GetSubfile(0) != 0) fCodec.reset();
  } else if (fCodec->CreateTiff() != 0 || fCodec->CreateSubfile() != 0) {
    fCodec.reset();
  }
}

bool TIFFFile::fileExists(const char* path) {
  struct stat info;
  return path != nullptr && ::stat(path, &info) == 0;
}

bool TIFFFile::isValid() {
  if (fCodec == nullptr || fCodec->OpenTiff() != 0) return false;
  fCodec->CloseTiff();
  return true;
}

bool TIFFFile::writeLines(const std::uint8_t* rows, std::int32_t firstRow, std::int32_t rowCount) {
  if (rowCount == 0) return true;
  if (fCodec == nullptr) return false;
  // Computed in 64 bits so that a start past the end goes negative and clamps to 0; with 100 rows,
  // 20 from row 90 become 10.
  const std::int64_t left = std::int64_t(fCodec->fSubfile.imageLength) - firstRow;
  const auto count =
      std::int32_t(std::clamp<std::int64_t>(rowCount, 0, std::max<std::int64_t>(left, 0)));
  return fCodec->PutImage(0, firstRow, count, rows, fCodec->fSubfile.bytesPerRow) == 0;
}

bool TIFFFile::readLines(std::uint8_t* rows, std::int32_t firstRow, std::int32_t rowCount) {
  return fCodec != nullptr &&
         fCodec->GetImage(0, firstRow, rowCount, rows, fCodec->fSubfile.bytesPerRow) == 0;
}

bool TIFFFile::updateHeight() { return fCodec != nullptr && fCodec->UpdateSubfile(0) == 0; }

std::int16_t TIFFFile::closeFile() {
  if (fCodec == nullptr) return 8;
  const std::int16_t result = fCodec->CloseTiff();
  // The codec goes even when closing failed, so a second call answers 8.
  fCodec.reset();
  return result;
}
