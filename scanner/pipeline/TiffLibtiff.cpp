// The codec's libtiff side: compressed subfiles written through libtiff, and
// every row read through it, over the codec's own file object.
#include "scanner/pipeline/TiffLibrary.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kTagPredictor = 317;
// What libtiff may take at once for one file.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(1) << 30;

// A short read keeps its count, so libtiff can tell the end of the data from a failure, which
// arrives as -1.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  const std::int64_t moved = static_cast<FileIO*>(handle)->FileReadSome(buffer, size);
  return moved < 0 ? -1 : tmsize_t(moved);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  // All or nothing: a write that moved fewer bytes than asked is reported as -1, not as a partial
  // count.
  return static_cast<FileIO*>(handle)->FileWrite(buffer, size) == size ? size : -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  // The origin code is handed on unchanged, so FileSeek has to number its origins as libtiff does
  // (SEEK_SET, SEEK_CUR, SEEK_END).
  const std::int64_t position =
      static_cast<FileIO*>(handle)->FileSeek(whence, static_cast<std::int64_t>(offset));
  return position < 0 ? toff_t(-1) : toff_t(position);
}

// The file object stays open: the codec closes it.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
  const std::int64_t size = static_cast<FileIO*>(handle)->FileSize();
  // libtiff has no error value for a size, so a failed query reads as an empty file.
  return size < 0 ? 0 : toff_t(size);
}

// Returning 0 tells libtiff that the file cannot be mapped, which leaves ReadProc as its way to
// the data.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages are not shown: results say what went wrong.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(FileIO& file, const char* mode) {
  // libtiff reads the header from where the file stands.
  if (file.FileSeek(0, 0) != 0) return nullptr;
  // The options matter only during the open call and are freed right after it, whether or not a
  // handle came back.
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAllocation);
  TIFF* tiff = TIFFClientOpenExt(file.Path().c_str(), mode, &file, ReadProc, WriteProc, SeekProc,
                                 CloseProc, SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

bool Compressed(std::uint16_t compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_LZW ||
         compression == COMPRESSION_PACKBITS;
}

// Inverts the first `bits` bits of a row (the pixels; the padding after
// them stays as it is).
void Invert(std::uint8_t* bytes, std::uint64_t bits) {
  for (std::uint64_t i = 0; i < bits / 8; ++i) bytes[i] = std::uint8_t(~bytes[i]);
  // The mask covers the leftover pixels from the high bit down. For 10 bits, byte 0 is inverted
  // whole and 10 % 8 = 2 gives 0xFF << 6, cut to 0xC0, so only the top two bits of byte 1 flip.
  if (bits % 8 != 0) bytes[bits / 8] ^= std::uint8_t(0xFF << (8 - bits % 8));
}

}  // namespace

// Reader and writer share this state, and it is dropped when the last of them closes. A
// readerDirectory of -1 matches no valid index, so the next GetImage has to select its directory.
// The row is scratch space, for coding in PutImageLibtiff and for skipped rows in GetImage.
struct cTiffLibrary::Libtiff {
  TIFF* reader = nullptr;
  std::int32_t readerDirectory = -1;
  TIFF* writer = nullptr;
  std::vector<std::uint8_t> row;
};

cTiffLibrary::cTiffLibrary(const char* path, std::uint16_t byteOrder)
    : cTiffLibrary(std::make_unique<FileIO>(path), byteOrder) {}

cTiffLibrary::cTiffLibrary(std::unique_ptr<FileIO> file, std::uint16_t byteOrder)
    : fFile(std::move(file)), fByteOrder(byteOrder == 0x4D4D ? 0x4D4D : 0x4949) {
  // Room for a full table is taken at once, so adding entries up to the limit moves nothing in
  // memory.
  fTable.reserve(kMaxEntries);
}

cTiffLibrary::~cTiffLibrary() {
  CloseReader();
  // TIFFCleanup frees the handle without flushing, so a subfile still being written gets no
  // directory here. To keep it, CloseWriter must run before destruction. The null test is needed
  // again because CloseReader may just have released fLibtiff.
  if (fLibtiff != nullptr && fLibtiff->writer != nullptr) TIFFCleanup(fLibtiff->writer);
}

bool cTiffLibrary::Writing() const { return fLibtiff != nullptr && fLibtiff->writer != nullptr; }

void cTiffLibrary::CloseReader() {
  if (fLibtiff == nullptr || fLibtiff->reader == nullptr) return;
  TIFFClose(fLibtiff->reader);
  fLibtiff->reader = nullptr;
  fLibtiff->readerDirectory = -1;
  // The shared state must outlive this call while a writer still uses it; CloseWriter makes the
  // same test the other way round.
  if (fLibtiff->writer == nullptr) fLibtiff.reset();
}

void cTiffLibrary::CloseWriter() {
  if (fLibtiff == nullptr || fLibtiff->writer == nullptr) return;
  // Writes the pending strip and the directory.
  TIFFClose(fLibtiff->writer);
  fLibtiff->writer = nullptr;
  if (fLibtiff->reader == nullptr) fLibtiff.reset();
}

std::int16_t cTiffLibrary::OpenWriter() {
  const Subfile& s = fSubfile;
  if (!Compressed(s.compression)) return 15;
  if (s.samplesPerPixel < 1 || s.samplesPerPixel > kMaxSamples || s.imageWidth == 0) return 7;
  for (int i = 1; i < s.samplesPerPixel; ++i) {
    if (s.bitsPerSample[i] != s.bitsPerSample[0]) return 15;  // libtiff: one depth for all
  }
  // Modified Huffman codes runs of black and white, so it is limited to one sample of one bit.
  if (s.compression == COMPRESSION_CCITTRLE &&
      (s.samplesPerPixel != 1 || s.bitsPerSample[0] != 1)) {
    return 15;
  }
  std::uint32_t predictor = 1;
  if (const Entry* entry = Find(kTagPredictor)) predictor = InlineValue(*entry, 0);
  // Horizontal differencing is accepted only for LZW with 8-bit samples; a missing tag counts as
  // predictor 1, none.
  if (predictor != 1 &&
      (predictor != 2 || s.compression != COMPRESSION_LZW || s.bitsPerSample[0] != 8)) {
    return 15;
  }
  // Closing the previous writer puts its directory into the file. The count below relies on this,
  // or the new subfile would get the index of the one before.
  CloseWriter();
  std::int32_t before = 0;
  while (IndexSubfile(before, nullptr)) ++before;
  // Mode "w" starts the file afresh with a new header, the one moment at which the byte order can
  // be chosen ("b" big-endian, "l" little-endian). Mode "a" keeps the existing header and chain:
  // with two directories present, the new one is appended as index 2.
  const char* mode = before == 0 ? (fByteOrder == 0x4D4D ? "wb" : "wl") : "a";
  TIFF* tiff = Open(*fFile, mode);
  if (tiff == nullptr) return 6;
  bool set =
      TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, s.newSubfileType) &&
      TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, s.imageWidth) &&
      TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, s.imageLength) &&
      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, s.bitsPerSample[0]) &&
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, s.samplesPerPixel) &&
      TIFFSetField(tiff, TIFFTAG_COMPRESSION, s.compression) &&
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, s.photometricInterpretation) &&
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, RowsPerStrip()) &&
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, s.planarConfiguration) &&
      TIFFSetField(tiff, TIFFTAG_XRESOLUTION,
                   double(s.xResolution[0]) / std::max<std::uint32_t>(s.xResolution[1], 1)) &&
      TIFFSetField(tiff, TIFFTAG_YRESOLUTION,
                   double(s.yResolution[0]) / std::max<std::uint32_t>(s.yResolution[1], 1)) &&
      TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, s.resolutionUnit);
  if (set && predictor == 2) set = TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (!set) {
    // Nothing has been coded yet, so the handle is dropped without writing a directory.
    TIFFCleanup(tiff);
    return 15;
  }
  if (fLibtiff == nullptr) fLibtiff = std::make_unique<Libtiff>();
  fLibtiff->writer = tiff;
  fCurrentIndex = before;
  Derive();
  return 0;
}

std::int16_t cTiffLibrary::PutImageLibtiff(std::int16_t plane, std::int32_t firstRow,
                                           std::int32_t rowCount, const std::uint8_t* rows,
                                           std::int64_t stride) {
  if (rowCount <= 0) return 0;
  if (rows == nullptr || firstRow < 0) return 4;
  TIFF* tiff = fLibtiff->writer;
  // For separate planes libtiff's scanline is the row of a single sample, so the caller's rows
  // hold one plane each.
  const tmsize_t rowBytes = TIFFScanlineSize(tiff);
  if (rowBytes <= 0) return 6;
  // libtiff's coders may change the row they are given.
  fLibtiff->row.resize(std::size_t(rowBytes));
  // GetImage inverts under the same condition, so the caller gets back the bits it handed in.
  // Changing one side alone would turn such images negative.
  const bool invert =
      fSubfile.compression == COMPRESSION_CCITTRLE && fSubfile.photometricInterpretation != 0;
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const std::uint32_t row = std::uint32_t(firstRow + r);
    // Rows before the limit are already written when this fails: with a length of 100, five rows
    // from row 98 write 98 and 99 and then return 4.
    if (row >= fSubfile.imageLength) return 4;
    std::memcpy(fLibtiff->row.data(), rows + r * stride, std::size_t(rowBytes));
    if (invert) Invert(fLibtiff->row.data(), fSubfile.imageWidth);
    // A compressed strip is coded sequentially, so rows have to arrive in ascending order within a
    // plane.
    if (TIFFWriteScanline(tiff, fLibtiff->row.data(), row, std::uint16_t(plane)) < 0) return 6;
  }
  return 0;
}

std::int16_t cTiffLibrary::UpdateLibtiff() {
  // libtiff lets the image length change after rows were written; the new value reaches the file
  // with the directory, in CloseWriter.
  if (!TIFFSetField(fLibtiff->writer, TIFFTAG_IMAGELENGTH, fSubfile.imageLength)) return 6;
  Derive();
  return 0;
}

std::int16_t cTiffLibrary::GetImage(std::int16_t plane, std::int32_t firstRow,
                                    std::int32_t rowCount, std::uint8_t* rows,
                                    std::int64_t stride) {
  if (!fFile->IsOpen()) return 8;
  const Subfile& s = fSubfile;
  if (s.compression != COMPRESSION_NONE && !Compressed(s.compression)) return 15;
  std::uint32_t predictor = 1;
  if (const Entry* entry = Find(kTagPredictor)) predictor = InlineValue(*entry, 0);
  if (predictor != 1 && predictor != 2) return 15;
  if (predictor == 2) {
    // Differencing is undone by libtiff, but only 8-bit samples are accepted, as in OpenWriter.
    // The second bound keeps the walk inside the array when a file names more samples.
    for (int i = 0; i < s.samplesPerPixel && i < kMaxSamples; ++i) {
      if (s.bitsPerSample[i] != 8) return 15;
    }
  }
  if (rowCount <= 0) return 0;
  if (rows == nullptr || firstRow < 0 || plane < 0 || fCurrentIndex < 0) return 4;
  // Rows written through libtiff are read once they are all in the file.
  if (fLibtiff != nullptr && fLibtiff->writer != nullptr) CloseWriter();
  // This comes after CloseWriter, which may have released the shared state.
  if (fLibtiff == nullptr) fLibtiff = std::make_unique<Libtiff>();
  // The "m" turns memory mapping off. The reader is kept for later calls until CloseReader.
  if (fLibtiff->reader == nullptr) fLibtiff->reader = Open(*fFile, "rm");
  TIFF* tiff = fLibtiff->reader;
  if (tiff == nullptr) return 4;
  // The directory is selected only on a change, because selecting it resets libtiff's decoding
  // position; bands read one after another can then continue within a strip.
  if (fLibtiff->readerDirectory != fCurrentIndex) {
    if (!TIFFSetDirectory(tiff, tdir_t(fCurrentIndex))) return 4;
    fLibtiff->readerDirectory = fCurrentIndex;
  }
  const bool planar = s.planarConfiguration != 1;
  // One plane's row is rounded up to whole bytes: 1001 pixels of 1 bit take (1001 + 7) / 8 = 126
  // bytes.
  const std::uint64_t rowBytes =
      planar
          ? (std::uint64_t(s.bitsPerSample[std::min<int>(plane, kMaxSamples - 1)]) * s.imageWidth +
             7) /
                8
          : s.bytesPerRow;
  // A row libtiff sees wider than the description would pass the caller's.
  if (std::uint64_t(TIFFScanlineSize64(tiff)) > rowBytes || std::uint64_t(stride) < rowBytes)
    return 4;
  if (planar && plane >= s.samplesPerPixel) return 4;
  const bool invert = s.compression == COMPRESSION_CCITTRLE && s.photometricInterpretation != 0;
  const std::uint32_t perStrip = RowsPerStrip();
  const auto sample = std::uint16_t(planar ? plane : 0);
  for (std::int32_t r = 0; r < rowCount; ++r) {
    const std::uint32_t row = std::uint32_t(firstRow + r);
    if (row >= s.imageLength) return 4;
    // A compressed strip is decoded from its first row: the rows before the
    // one asked are decoded and dropped.
    if (s.compression != COMPRESSION_NONE) {
      // With 16 rows per strip, row 37 lies in the strip starting at 32. If libtiff stands at 35,
      // rows 35 and 36 are decoded and dropped; if it stands nowhere, past 37 or before 32,
      // decoding restarts at 32. The lower bound of 1 avoids a division by zero.
      const std::uint32_t start = row - row % std::max<std::uint32_t>(perStrip, 1);
      std::uint32_t next = TIFFCurrentRow(tiff);
      if (next == std::uint32_t(-1) || next > row || next < start) next = start;
      fLibtiff->row.resize(std::size_t(rowBytes));
      for (; next < row; ++next) {
        if (TIFFReadScanline(tiff, fLibtiff->row.data(), next, sample) < 0) return 4;
      }
    }
    std::uint8_t* out = rows + r * stride;
    // libtiff decodes straight into the caller's memory, which is why its scanline size was
    // compared with the row size and the stride beforehand.
    if (TIFFReadScanline(tiff, out, row, sample) < 0) return 4;
    if (invert) Invert(out, s.imageWidth);
  }
  return 0;
}
