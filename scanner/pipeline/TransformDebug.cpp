// The debug image dumps and the debug log of a stage.
#include "platform/win32compat/Win32Files.h"
#include "platform/win32compat/Win32Registry.h"
#include "scanner/pipeline/TIFFFile.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char kScanvelaKey[] = "SOFTWARE\\Orvane\\Scanvela";
const char kTransformKey[] = "SOFTWARE\\Orvane\\Scanvela\\Transform";

// A registry number: only values that read as numbers count.
bool ReadSwitch(const char* key, const char* name, DWORD& value) {
  HKEY handle = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle);
  DWORD type = REG_NONE;
  DWORD number = 0;
  DWORD length = sizeof number;
  const LONG result =
      RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &length);
  RegCloseKey(handle);
  // A value of another type, such as the text "1", is refused even if the query succeeds. The
  // caller's variable is written only on success.
  if (result != 0 || type != REG_DWORD) return false;
  value = number;
  return true;
}

// One kind of dump and its bit in each of two switch layouts: general for ImageDebugAll and the
// per-stage values, dustAndScratch for DNSDebug. A zero means the layout has no switch for that
// kind.
struct KindBits {
  const char* kind;
  std::uint32_t general;
  std::uint32_t dustAndScratch;
};

// Kinds may share a bit: Delta, MskSrc and SrcRot all use 0x4 in the general layout, so one bit
// can turn on several of them.
const KindBits kKinds[] = {
    {"Src", 0x1, 0x2},      {"Dst", 0x2, 0x4},   {"Delta", 0x4, 0},    {"Sigma", 0x8, 0x10},
    {"MskSrc", 0x4, 0},     {"MskDst", 0x8, 0},  {"MskCrop", 0x10, 0}, {"MskMirror", 0x20, 0},
    {"RtxIn", 0x40, 0},     {"RtxOut", 0x80, 0}, {"SrcRot", 0x4, 0},   {"Crop", 0x8, 0},
    {"Deskew", 0x10, 0},    {"txt", 0x100, 0x1}, {"SrcComp", 0x10, 0}, {"DstComp", 0x20, 0},
    {"DeltaComp", 0x40, 0}, {"Med", 0, 0x8},     {"IR", 0, 0x20},      {"IRConf", 0, 0x40},
};

bool StartsWith(const char* text, const char* start) {
  return std::strncmp(text, start, std::strlen(start)) == 0;
}

}  // namespace

std::uint32_t Transform::DebugNumber(const char* name) {
  DWORD value = 0;
  return ReadSwitch(kScanvelaKey, name, value) ? value : 0;
}

// Builds a mask from the registry, then tests the bit that kKinds gives for the kind. An unknown
// or null kind gives false.
bool Transform::DebugCheck(const char* name, const char* kind, bool enabled) {
  std::uint32_t general = 0;
  std::uint32_t dustAndScratch = 0;
  bool dustMode = false;
  DWORD value = 0;
  // A non-zero ImageDebugAll takes precedence, and DNSDebug is then not read at all.
  if (ReadSwitch(kScanvelaKey, "ImageDebugAll", value) && value != 0) {
    general = value;
  } else if (ReadSwitch(kScanvelaKey, "DNSDebug", value) && value != 0) {
    dustMode = true;
    dustAndScratch = value;
  }
  // The stage's own value adds to the general mask: ImageDebugAll 1 with a stage value of 2 gives
  // 3, which turns on both Src and Dst.
  if (name != nullptr && *name != '\0' && ReadSwitch(kTransformKey, name, value)) general |= value;
  if (kind == nullptr) return false;
  // Names are matched by their start, so longer names with these beginnings count too. In dust
  // mode such a stage is tested against DNSDebug alone; other stages keep the general mask.
  const bool dustStage =
      dustMode && name != nullptr &&
      (StartsWith(name, "ThwDustnScratchnSmooth") || StartsWith(name, "Tdustnscratch"));
  for (const KindBits& bits : kKinds) {
    if (std::strcmp(bits.kind, kind) != 0) continue;
    const std::uint32_t bit = dustStage ? bits.dustAndScratch : bits.general;
    return enabled && (bit & (dustStage ? dustAndScratch : general)) != 0;
  }
  return false;
}

// The buffer at out must hold kPathSize characters. Name "Tphoto" with suffix "_Src" first tries
// Tphoto_Src0000.tif.
bool Transform::DebugGetFilename(const char* folder, const char* name, const char* suffix,
                                 char* out) {
  bool found = false;
  for (int number = 0; number <= 9999 && !found; ++number) {
    std::snprintf(out, kPathSize, "%s/%s%s%.4d.tif", folder, name, suffix, number);
    found = !TIFFFile::fileExists(out);
  }
  if (!found) {
    std::snprintf(out, kPathSize, "%s/%s%s%.4d.tif", folder, name, suffix, 0);
    _unlink(out);
  }
  // CreateDirectory also fails when the folder already exists, so false does not mean the folder
  // is unusable; DebugInit ignores the result.
  return CreateDirectory(folder, nullptr) != FALSE;
}

std::int16_t Transform::DebugCreateFile(const char* path, std::unique_ptr<TIFFFile>& file,
                                        std::int32_t* linesWritten, const TransformMap& map,
                                        std::int16_t samples) {
  *linesWritten = 0;
  // Returning 0 with no file open means "no dump wanted". The later calls see the null file and do
  // nothing.
  if (fBypass != 0 || fDebugName[0] == '\0' || fDebugFolder[0] == '\0' || map.fWidth <= 0 ||
      map.fHeight <= 0) {
    return 0;
  }
  // The scan mode is tested as bits against the activity mask: with the default 3, modes 1 and 2
  // pass and mode 4 does not.
  if ((fDebugActivity & std::uint32_t(CollabInt(CoGetValue(kIMscanMode)))) == 0) return 0;
  // The product is formed in 64 bits because it can exceed 32: 30000 bytes by 80000 rows is 2.4
  // billion, over the limit, and gives 2.
  if (!IsDiskSpace(path, map, 1) || std::int64_t(map.fBytesPerRow) * map.fHeight > 0x7FFFFFFE) {
    DebugPrint("Out of disk space to write %s\n", path);
    return 2;
  }
  file = std::make_unique<TIFFFile>(path, 0x4949);
  cTiffLibrary* codec = file->codec();
  if (codec == nullptr || samples < 1) {
    file.reset();
    return 2;
  }
  cTiffLibrary::Subfile& subfile = codec->fSubfile;
  subfile.imageWidth = std::uint32_t(map.fWidth);
  subfile.imageLength = std::uint32_t(map.fHeight);
  // The whole image is one strip.
  subfile.rowsPerStrip = map.fHeight;
  subfile.samplesPerPixel = std::uint16_t(samples);
  // The second bound keeps the loop inside the codec's bitsPerSample array.
  for (int i = 0; i < samples && i < cTiffLibrary::kMaxSamples; ++i) {
    subfile.bitsPerSample[i] = std::uint16_t(map.fBitsPerSample);
  }
  subfile.compression = 1;
  // In TIFF terms 2 is RGB and 1 is grey with zero as black; the compression value 1 above means
  // uncompressed.
  subfile.photometricInterpretation = samples == 3 ? 2 : 1;
  subfile.xResolution[0] = std::uint32_t(map.fXResolution);
  subfile.xResolution[1] = 1;
  subfile.yResolution[0] = std::uint32_t(map.fYResolution);
  subfile.yResolution[1] = 1;
  return 0;
}

std::int16_t Transform::DebugGetImageFile(std::int32_t count, const std::uint8_t* lines,
                                          const char* path, std::unique_ptr<TIFFFile>& file,
                                          std::int32_t* linesWritten, const TransformMap& map) {
  // With no dump open this is a successful no-op, so a stage can call it for every block.
  if (file == nullptr || file->codec() == nullptr || count <= 0 || lines == nullptr) return 0;
  if ((fDebugActivity & std::uint32_t(CollabInt(CoGetValue(kIMscanMode)))) == 0) return 0;
  cTiffLibrary* codec = file->codec();
  // The subfile set up by DebugCreateFile is put out only when the first lines arrive.
  if (*linesWritten == 0 && codec->PutSubfile() != 0) return kivra_error::kWriteFailed;
  if (*linesWritten >= map.fHeight) return DebugTermFile(path, file, linesWritten, map);
  // A row of the file never reaches past a row of the map.
  if (std::int64_t(codec->fSubfile.bytesPerRow) > map.fBytesPerRow) {
    return kivra_error::kWriteFailed;
  }
  // Cuts the last block to the announced height: with 100 rows and blocks of 40, the third call
  // writes 20.
  const std::int32_t rows = std::min(count, map.fHeight - *linesWritten);
  if (codec->PutImage(0, *linesWritten, rows, lines, map.fBytesPerRow) != 0) {
    return kivra_error::kWriteFailed;
  }
  *linesWritten += count;
  return 0;
}

std::int16_t Transform::DebugTermFile(const char* path, std::unique_ptr<TIFFFile>& file,
                                      std::int32_t* linesWritten, const TransformMap& map) {
  // A dump that is not open leaves the stored result as it is, so ending it twice does no harm.
  if (file == nullptr) return fLastDebugResult;
  // Short against the height the dump announced: by the time a stage ends
  // its dumps, term may have shrunk its maps to the lines that came.
  const std::int64_t announced =
      file->codec() != nullptr ? std::int64_t(file->codec()->fSubfile.imageLength) : map.fHeight;
  const bool shortDump = *linesWritten < announced;
  const bool rescan = CollabInt(CoGetValue(kIMrescanCapable)) != 0;
  // A dump that got no line at all is no image: it goes.
  const bool drop = shortDump && (rescan || *linesWritten == 0);
  // If 3000 lines were announced and 2400 written, the file is kept with its height corrected to
  // 2400; on a rescan-capable scanner it is deleted instead. The height must be updated while the
  // file is still open.
  if (shortDump && !drop && file->codec() != nullptr) {
    file->codec()->fSubfile.imageLength = std::uint32_t(*linesWritten);
    file->updateHeight();
  }
  // Closing comes before _unlink, since Windows does not normally delete a file that is still
  // open.
  fLastDebugResult = file->closeFile();
  file.reset();
  if (drop) _unlink(path);
  return fLastDebugResult;
}

// Call it once both maps are final, because their size and format go into the files it creates.
std::int16_t Transform::DebugInit() {
  fLastDebugResult = 0;
  // The current flag goes in with the question, so the registry can turn a dump off but cannot
  // override a false flag.
  fInputDump.enabled = DebugCheck(fDebugName, "Src", fInputDump.enabled);
  if (fInputDump.enabled) {
    // Ends a dump left from an earlier pass. This must come before DebugGetFilename overwrites the
    // path, which DebugTermFile may still need to delete the old file.
    DebugTermFile(fInputDump.path, fInputDump.file, &fInputDump.linesWritten, fInputMap);
    DebugGetFilename(fDebugFolder, fDebugName, "_Src", fInputDump.path);
    fLastDebugResult = DebugCreateFile(fInputDump.path, fInputDump.file, &fInputDump.linesWritten,
                                       fInputMap, std::int16_t(fInputMap.fSamplesPerPixel));
  }
  // The output dump is tried only if the input dump gave no error.
  if (fLastDebugResult == 0) {
    fOutputDump.enabled = DebugCheck(fDebugName, "Dst", fOutputDump.enabled);
    if (fOutputDump.enabled) {
      DebugTermFile(fOutputDump.path, fOutputDump.file, &fOutputDump.linesWritten, fOutputMap);
      DebugGetFilename(fDebugFolder, fDebugName, "_Dst", fOutputDump.path);
      fLastDebugResult =
          DebugCreateFile(fOutputDump.path, fOutputDump.file, &fOutputDump.linesWritten, fOutputMap,
                          std::int16_t(fOutputMap.fSamplesPerPixel));
    }
  }
  return fLastDebugResult;
}

// Takes effect at once, even on open dumps, because DebugGetImageFile tests the mask for each
// block.
void Transform::DebugActivity(std::uint32_t mask) { fDebugActivity = mask; }

std::int16_t Transform::DebugTerm() {
  DebugTermFile(fInputDump.path, fInputDump.file, &fInputDump.linesWritten, fInputMap);
  if (fLastDebugResult == 0) {
    DebugTermFile(fOutputDump.path, fOutputDump.file, &fOutputDump.linesWritten, fOutputMap);
  }
  return fLastDebugResult;
}

std::int16_t Transform::DebugGetImageSrc(std::int32_t count, Tbuffer* lines) {
  // A null buffer becomes null lines, which DebugGetImageFile answers with 0.
  return DebugGetImageSrc(count, lines != nullptr ? lines->data() : nullptr);
}

// The lines must be spaced by fInputMap.fBytesPerRow, which is used as the row stride; the Dst
// variant uses fOutputMap.
std::int16_t Transform::DebugGetImageSrc(std::int32_t count, const std::uint8_t* lines) {
  return DebugGetImageFile(count, lines, fInputDump.path, fInputDump.file, &fInputDump.linesWritten,
                           fInputMap);
}

std::int16_t Transform::DebugGetImageDst(std::int32_t count, Tbuffer* lines) {
  return DebugGetImageDst(count, lines != nullptr ? lines->data() : nullptr);
}

std::int16_t Transform::DebugGetImageDst(std::int32_t count, const std::uint8_t* lines) {
  return DebugGetImageFile(count, lines, fOutputDump.path, fOutputDump.file,
                           &fOutputDump.linesWritten, fOutputMap);
}

void Transform::DebugPrint(const char* format, ...) {
  if (!fDebugLogEnabled || fDebugLogPath[0] == '\0' || format == nullptr) return;
  // Opened and closed for each message, so no handle is held between calls. The handle is used as
  // a FILE* below.
  HANDLE log = _lopen(fDebugLogPath, 1);
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(static_cast<FILE*>(log), format, args);
  va_end(args);
  _lclose(log);
}
