/*
 * Widens input rows to 16-bit samples according to the input type, and can copy the converted
 * lines to a numbered dump file. The constructor settles whether dumps are wanted by filling
 * fRawFolder. postInit derives the output map, builds the tone map when the type needs one and
 * opens the dump; doConv16 and writeDump then work band by band for whoever pulls the lines, and
 * postTerm closes the dump. A dump that could not be opened leaves both file members null, and
 * writeDump then does nothing.
 */
#include "scanner/pipeline/stages/Tconv16.h"

#include "platform/cf/PrivateFiles.h"
#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Registry.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/TIFFFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::FILE* CreateExclusive(const char* path) {
  const int fd = orv::cf::OpenPrivateFile(path);
  if (fd < 0) return nullptr;
  // fdopen takes the descriptor over, so it is closed by hand only when that fails.
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

bool Exists(const char* path) { return ::access(path, F_OK) == 0; }

// "<folder>Tconv16datNNN<suffix>" into `out` (cut to its size).
void DumpName(char (&out)[260], const char* folder, int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.3d", number);
  const std::string name = std::string(folder) + "Tconv16dat" + digits + suffix;
  // Leaves room for the terminator: a long folder gives a name cut to 259 characters.
  const std::size_t length = std::min(name.size(), sizeof out - 1);
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
}

// 255 becomes 65280, not 65535, as the low byte stays zero.
std::uint16_t Shift8(std::uint8_t v) { return static_cast<std::uint16_t>(v << 8); }

constexpr IMAGE_TYPE kTypeYUV8 = 28;

// The 16-bit map of a converted input: the format's type, except that the
// four 8-bit samples of type 3 need the 16-bit four-sample type and the
// colour of type 28 the 16-bit colour type (the format leaves both as they
// are, whose rows could not hold the samples).
void SixteenBit(TransformMap& map) {
  map.format(kFormat16Bit);
  if (map.fType == kTypeRGBA8) map.type(kTypeRGBI16);
  if (map.fType == kTypeYUV8) map.type(kTypeRGB16);
}

}  // namespace

// Each early return leaves fRawFolder empty, which postInit reads as no dump wanted.
Tconv16::Tconv16(cCollabMap* board) : TransformSW(board) {
  fOutputMap.format(kFormat16Bit);
  if (Transform::DebugNumber("RawFile") == 0) return;
  char folder[kPathSize] = {};
  const DWORD length = GetTempPath(sizeof folder, folder);
  // GetTempPath answers 0 on failure, and the size it would need when the buffer is too small.
  if (length == 0 || length >= sizeof folder) return;
  CreateDirectory(folder, nullptr);
  std::memcpy(fRawFolder, folder, length + 1);
  DebugPrint("Checking rawfile path...");
  DebugPrint("Rawfile path = %s, rawfile name = %s", fRawFolder, "Tconv16dat");
}

Tconv16::~Tconv16() {
  if (fRawFile != nullptr) std::fclose(fRawFile);
}

std::int16_t Tconv16::preInit() {
  fNegotiate = true;
  fLines = 0;
  return 0;
}

std::int16_t Tconv16::calcMap() {
  if (fUpstream != nullptr) {
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  SixteenBit(fOutputMap);
  return fDownstream != nullptr ? fDownstream->calcMap() : 0;
}

std::int16_t Tconv16::postInit() {
  fOutputMap = fInputMap;
  SixteenBit(fOutputMap);
  fDumped = 0;
  fAnnouncedHeight = fInputMap.fHeight;
  const IMAGE_TYPE type = fInputMap.fType;
  if ((type == kTypeRGB8Compressed || type == kTypeRGB8SecondCompressed ||
       type == kTypeGray8Compressed || type == kTypeYUV8) &&
      fToneMap == nullptr) {
    // The compressed types look their samples up in this table. It is the inverse of a gamma
    // curve, so the curve is built first; neither depends on the input's size, so a table made by
    // an earlier pass is kept.
    Ttonemap curve(65536, kGammaFormulaPlain);
    auto inverse = std::make_unique<Ttonemap>(65536, kGammaFormulaPlain);
    if (curve.size() != 65536 || inverse->size() != 65536) return kivra_error::kOutOfMemory;
    curve.gamma(2.2, 4.0);
    inverse->inverse(curve);
    fToneMap = std::move(inverse);
  }
  if (fRawFolder[0] == '\0') return 0;

  const std::int64_t bytes = std::int64_t(fInputMap.fBytesPerRow) * fInputMap.fHeight;
  // The product is taken in 64 bits: 60000-byte rows by 40000 lines make 2400000000, past
  // 2147483647, so the dump is raw lines instead of a TIFF.
  fRawMode = bytes >= 0x7FFFFFFF;
  const char* suffix = fRawMode ? ".raw" : ".tif";
  fRawNumber = -1;
  // Takes the first unused number from 0 to 499; when all are taken, file 0 is removed and its
  // name used again.
  for (int n = 0; n < kDumpNames; ++n) {
    DumpName(fRawPath, fRawFolder, n, suffix);
    if (!Exists(fRawPath)) {
      fRawNumber = n;
      break;
    }
  }
  if (fRawNumber < 0) {
    fRawNumber = 0;
    DumpName(fRawPath, fRawFolder, 0, suffix);
    ::unlink(fRawPath);
  }
  // From here on, a dump that cannot be had ends the set-up with 0, and the pass goes on without
  // it.
  if (!IsDiskSpace(fRawPath, fOutputMap, 2)) {
    DebugPrint("out of disk space to write raw file!\n");
    return 0;
  }
  if (fRawMode) {
    fRawFile = CreateExclusive(fRawPath);
    return 0;
  }
  DebugPrint("Attempting to create rawfile  = %s", fRawPath);
  fTiff = std::make_unique<TIFFFile>(std::make_unique<ExclusiveFileIO>(fRawPath), 0x4949);
  if (fTiff->codec() == nullptr) {
    DebugPrint("Unable to open TIFF file");
    fTiff.reset();
    return 0;
  }
  DebugPrint("Initializing raw file");
  auto& subfile = fTiff->codec()->fSubfile;
  // fBitsPerPixel counts the whole pixel, while the TIFF wants the bits of one sample: 48-bit
  // colour in three samples is described as 16.
  const std::uint16_t bits = fOutputMap.fBitsPerPixel == 1   ? 1
                             : fOutputMap.fBitsPerPixel == 8 ? 8
                                                             : 16;
  subfile.DescribeImage(std::uint32_t(fOutputMap.fWidth), std::uint32_t(fOutputMap.fHeight),
                        static_cast<std::uint16_t>(fOutputMap.fSamplesPerPixel), bits,
                        std::uint32_t(fOutputMap.fXResolution),
                        std::uint32_t(fOutputMap.fYResolution));
  if (fTiff->codec()->PutSubfile() != 0) fTiff.reset();
  return 0;
}

// The lines must be laid out as fOutputMap says, since a row is written as fBytesPerRow bytes.
// fDumped is the TIFF row the next band starts at, so bands have to come in order.
std::int16_t Tconv16::writeDump(const Tbuffer& lines, std::int32_t count) {
  if (count <= 0 || lines.data() == nullptr) return 0;
  bool written = true;
  if (fRawFile != nullptr) {
    written = std::fwrite(lines.data(), std::size_t(fOutputMap.fBytesPerRow), std::size_t(count),
                          fRawFile) == std::size_t(count);
  } else if (fTiff != nullptr) {
    written = fTiff->writeLines(lines.data(), fDumped, count);
  } else {
    return 0;
  }
  fDumped += count;
  return written ? 0 : 21;
}

std::int16_t Tconv16::postTerm() {
  if (fInput != nullptr) fInput->resize(0);
  std::int16_t result = 0;
  if (fRawMode) {
    if (fRawFile != nullptr) {
      std::fclose(fRawFile);
      fRawFile = nullptr;
      if (fDumped > 0) {
        char side[kPathSize];
        // Raw lines carry no header, so the width and the number of lines go into a text file of
        // the same number.
        DumpName(side, fRawFolder, fRawNumber, ".txt");
        if (std::FILE* text = CreateExclusive(side)) {
          std::fprintf(text, "width: %d pixels\n", fOutputMap.fWidth);
          std::fprintf(text, "length: %d pixels\n", fDumped);
          std::fclose(text);
        }
      }
    }
    return 0;
  }
  if (fTiff != nullptr) {
    // An image shorter than announced, say 2400 lines of 3000, gets its true height before the
    // file is closed; when a rescan is possible, the file is closed and deleted instead.
    const bool shortImage = fDumped < fAnnouncedHeight;
    const bool rescan = CollabInt(CoGetValue(kIMrescanCapable)) != 0;
    if (shortImage && !rescan) {
      fTiff->codec()->fSubfile.imageLength = std::uint32_t(fDumped);
      fTiff->updateHeight();
    }
    DebugPrint("Closing raw file");
    result = fTiff->closeFile() != 0 ? 18 : 0;
    fTiff.reset();
    if (shortImage && rescan) {
      DebugPrint("No lines were written, deleting %s", fRawPath);
      ::unlink(fRawPath);
    }
  }
  return result;
}

void Tconv16::doConv16(const Tbuffer& in, Tbuffer& out, std::int32_t lines) {
  const std::int32_t width = fInputMap.fWidth;
  const IMAGE_TYPE type = fInputMap.fType;
  const Ttonemap* tone = fToneMap.get();
  // Holds the index within the table's 65536 entries, and gives 0 when there is no tone map.
  auto table = [tone](std::int64_t index) -> std::uint16_t {
    if (tone == nullptr) return 0;
    return (*tone)[static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, 65535))];
  };
  // One switch a row and plain loops inside, which the compiler vectorises.
  const std::int64_t w = width;
  for (std::int32_t y = 0; y < lines; ++y) {
    const std::uint8_t* s8 = in.buf8(0, y);
    const auto* s16 = reinterpret_cast<const std::uint16_t*>(s8);
    std::uint16_t* d = out.buf16(0, y);
    // A missing row ends the call before fLines is advanced.
    if (s8 == nullptr || d == nullptr) return;
    switch (type) {
      case kTypeRGB8:
        for (std::int64_t i = 0; i < 3 * w; ++i) d[i] = Shift8(s8[i]);
        break;
      case kTypeRGB8Second:
        for (std::int64_t x = 0; x < w; ++x) {
          // The source bytes come in reverse order: byte 2 becomes sample 0.
          for (int c = 0; c < 3; ++c) d[3 * x + c] = Shift8(s8[3 * x + 2 - c]);
        }
        break;
      case kTypeRGBA8:
        for (std::int64_t i = 0; i < 4 * w; ++i) d[i] = Shift8(s8[i]);
        break;
      case kTypeXRGB8:
        for (std::int64_t x = 0; x < w; ++x) {
          // Byte 0 of each four is skipped; bytes 1 to 3 become the samples.
          for (int c = 0; c < 3; ++c) d[3 * x + c] = Shift8(s8[4 * x + 1 + c]);
        }
        break;
      case kTypeRGB10:
        // Ten bits to sixteen: 1023 becomes 65472.
        for (std::int64_t i = 0; i < 3 * w; ++i) d[i] = static_cast<std::uint16_t>(s16[i] * 64);
        break;
      case kTypeRGB8Compressed:
        for (std::int64_t i = 0; i < 3 * w; ++i) d[i] = table(s8[i] * 256);
        break;
      case kTypeRGB8SecondCompressed:
        for (std::int64_t x = 0; x < w; ++x) {
          for (int c = 0; c < 3; ++c) d[3 * x + c] = table(s8[3 * x + 2 - c] * 256);
        }
        break;
      case kTypeRGB12:
        // Twelve bits to sixteen: 4095 becomes 65520.
        for (std::int64_t i = 0; i < 3 * w; ++i) d[i] = static_cast<std::uint16_t>(s16[i] * 16);
        break;
      case kTypeGray8:
        for (std::int64_t x = 0; x < w; ++x) d[x] = Shift8(s8[x]);
        break;
      case kTypeGrayI8: {
        // Its rows hold a byte a pixel: samples past the row read as 0.
        const std::int64_t held = std::clamp<std::int64_t>(fInputMap.fBytesPerRow, 0, 2 * w);
        for (std::int64_t i = 0; i < held; ++i) d[i] = Shift8(s8[i]);
        for (std::int64_t i = held; i < 2 * w; ++i) d[i] = 0;
        break;
      }
      case kTypeGray10:
        for (std::int64_t x = 0; x < w; ++x) d[x] = static_cast<std::uint16_t>(s16[x] * 64);
        break;
      case kTypeGray12:
        for (std::int64_t x = 0; x < w; ++x) d[x] = static_cast<std::uint16_t>(s16[x] * 16);
        break;
      case kTypeGray8Compressed:
        for (std::int64_t x = 0; x < w; ++x) d[x] = table(s8[x] * 256);
        break;
      case kTypeYUV8:
        for (std::int64_t x = 0; x < w; ++x) {
          const std::int64_t yy = s8[3 * x] * 256;
          const double u = s8[3 * x + 1];
          const double v = s8[3 * x + 2];
          d[3 * x] = table(yy + static_cast<std::int64_t>(v * 358.26176));
          // The difference can fall below zero, and table then uses entry 0: bytes 10, 100 and 100
          // give 2560 - 27172.
          d[3 * x + 1] = table(yy - static_cast<std::int64_t>(u * 88.122368 + v * 183.603712));
          d[3 * x + 2] = table(yy + static_cast<std::int64_t>(u * 453.74208));
        }
        break;
      case kTypeRGB16:
      case kTypeRGBI16:
      case kTypeGray16:
      case kTypeGrayI16:
      case kTypeLineArt:
      case kTypeThresholded:
        // These samples need no widening, so the row is copied whole; the output row must hold the
        // input's fBytesPerRow.
        std::memcpy(d, s8, std::size_t(fInputMap.fBytesPerRow));
        break;
      // A type not listed leaves the output row as it was.
      default:
        break;
    }
  }
  fLines += lines;
}
