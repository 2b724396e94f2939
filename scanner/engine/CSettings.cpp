/*
 * Moves scan settings between the engine, one working record and a list of saved profiles that
 * mirrors a file. Loading fills the working record from the engine; saving appends a copy of it to
 * the list and rewrites the file; applying pushes the working record back into the engine. A
 * stored profile reaches the working record only through Stored() and Working(), in the caller's
 * hands. The threshold has two forms, so the Adjust calls must be paired with saving and applying.
 * Encode and Decode define the byte layout and have to change together.
 */
#include "scanner/engine/CSettings.h"

#include "platform/cf/CFHolder.h"
#include "platform/cf/PrivateFiles.h"
#include "platform/orvutils/FilePathUtil.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CKivra.h"
#include "scanner/engine/IMultiPhoto.h"
#include "scanner/engine/KVInterface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

namespace orvutils = com_orv_cups_tessel1_util_1_0;

constexpr const char* kFileName = "com.orv.scanwise.profiles";
// The name fills the end of the record: 160 + 256 = 416, which is kRecordSize.
constexpr std::size_t kNameOffset = 160;

// Little-endian fields of a record.
void Put32(std::uint8_t* at, std::int32_t value) {
  // Shifting an unsigned copy keeps negative values well defined. 258 is stored as 02 01 00 00.
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::int32_t Get32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  // Each byte is widened before the shift; a plain byte would promote to signed int, and shifting
  // it by 24 could reach the sign bit.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{at[i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}
void PutDouble(std::uint8_t* at, double value) {
  const auto v = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
double GetDouble(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{at[i]} << (8 * i);
  return std::bit_cast<double>(v);
}

// At most `limit` bytes of `name`, not ending inside a UTF-8 character.
std::string Cut(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  // name[end] is the first byte dropped. While it is a continuation byte the cut would split a
  // character, so it moves back to that character's lead byte. With limit 4, "abc" plus a two-byte
  // letter is cut to "abc".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::uint8_t Flag(std::int8_t v) { return v != 0 ? 1 : 0; }

}  // namespace

CSettings::Bytes CSettings::Encode(const Record& r) {
  // Zero-filled first, so the gaps at 43, 49 to 51 and 136 to 159, and everything after the name,
  // have fixed contents.
  Bytes b{};
  std::uint8_t* p = b.data();
  Put32(p + 0, r.marker);
  Put32(p + 4, r.imageType);
  Put32(p + 8, r.outputUnits);
  Put32(p + 12, r.finalResolution);
  Put32(p + 16, r.sharpenLevel);
  Put32(p + 20, r.highlight);
  Put32(p + 24, r.shadow);
  Put32(p + 28, r.threshold);
  Put32(p + 32, r.scanChannel);
  p[36] = r.invertColors;
  p[37] = r.xpaScan;
  p[38] = r.photoNegative;
  p[39] = r.autoFadedColor;
  p[40] = r.enhancedColor;
  p[41] = r.selectionMade;
  p[42] = r.kodachrome;
  Put32(p + 44, r.dustLevel);
  p[48] = r.retinex;
  Put32(p + 52, r.retinexMask);
  Put32(p + 56, r.selection.left);
  Put32(p + 60, r.selection.top);
  Put32(p + 64, r.selection.right);
  Put32(p + 68, r.selection.bottom);
  // The order here is the file order and must match the array in Decode. The eight values take
  // bytes 72 to 135.
  const double doubles[] = {r.selectionWidth, r.selectionHeight, r.percentScale, r.midtoneGamma,
                            r.saturation,     r.gamma,           r.midtoneHueX,  r.midtoneHueY};
  for (std::size_t i = 0; i < std::size(doubles); ++i) PutDouble(p + 72 + 8 * i, doubles[i]);
  // One byte fewer than the field, so at least one zero from the initial fill always ends the
  // name.
  const std::string name = Cut(r.name, kNameSize - 1);
  std::memcpy(p + kNameOffset, name.data(), name.size());
  return b;
}

// Reads kRecordSize bytes from the pointer, so the caller must supply a whole record. Values are
// taken as they are, without range checks.
CSettings::Record CSettings::Decode(const std::uint8_t* p) {
  Record r;
  r.marker = Get32(p + 0);
  r.imageType = Get32(p + 4);
  r.outputUnits = Get32(p + 8);
  r.finalResolution = Get32(p + 12);
  r.sharpenLevel = Get32(p + 16);
  r.highlight = Get32(p + 20);
  r.shadow = Get32(p + 24);
  r.threshold = Get32(p + 28);
  r.scanChannel = Get32(p + 32);
  r.invertColors = p[36];
  r.xpaScan = p[37];
  r.photoNegative = p[38];
  r.autoFadedColor = p[39];
  r.enhancedColor = p[40];
  r.selectionMade = p[41];
  r.kodachrome = p[42];
  r.dustLevel = Get32(p + 44);
  r.retinex = p[48];
  r.retinexMask = Get32(p + 52);
  r.selection.left = Get32(p + 56);
  r.selection.top = Get32(p + 60);
  r.selection.right = Get32(p + 64);
  r.selection.bottom = Get32(p + 68);
  double* doubles[] = {&r.selectionWidth, &r.selectionHeight, &r.percentScale, &r.midtoneGamma,
                       &r.saturation,     &r.gamma,           &r.midtoneHueX,  &r.midtoneHueY};
  for (std::size_t i = 0; i < std::size(doubles); ++i) *doubles[i] = GetDouble(p + 72 + 8 * i);
  const auto* name = reinterpret_cast<const char*>(p + kNameOffset);
  // The bounded length keeps the read inside the record even when the name field holds no zero.
  r.name.assign(name, strnlen(name, kNameSize - 1));
  return r;
}

CSettings& CSettings::Instance() {
  // Never deleted, so it stays usable during process exit. The preferences callback runs inside
  // this initialisation and must not call Instance() itself.
  static CSettings* settings = [] {
    CKivra* engine = KVInterface::GetKivra();
    return new CSettings(engine, engine, [] { CChassisPrefs::GetPreferences(); });
  }();
  return *settings;
}

CSettings::CSettings(IKivra* engine, IMultiPhoto* photos, std::function<void()> ensurePreferences)
    : fEngine(engine), fPhotos(photos), fEnsurePreferences(std::move(ensurePreferences)) {
  LoadIHSettings();
  AdjustValuesDown();
  Read();
}

CSettings::~CSettings() = default;

std::string CSettings::FilePath() {
  orv::cf::CFHolder<CFURLRef> url(orvutils::FilePathUtil::SearchURLInDomainForType(
      orvutils::FilePathUtil::kUserFolderDomain, orvutils::FilePathUtil::kPreferencesFolderType,
      true));
  if (!url) return {};
  const std::string folder = orvutils::FilePathUtil::GetUTF8FileSystemPathForURL(url.get());
  return folder.empty() ? std::string() : folder + "/" + kFileName;
}

void CSettings::Read() {
  // Cleared before anything can fail, so every early return leaves an empty list.
  fProfiles.clear();
  const std::string path = FilePath();
  if (path.empty()) return;
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
  // from waiting on a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // Only a missing file is created here; after any other error the path is left alone.
    if (errno == ENOENT) {
      fd = orv::cf::OpenPrivateFile(path);
      if (fd >= 0) ::close(fd);
    }
    return;
  }
  struct stat st;
  // The check is made on the open descriptor, so it describes the very file that is read. Once
  // fdopen succeeds, fclose also closes fd; until then it must be closed by hand.
  FILE* file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    ::close(fd);
    return;
  }
  std::uint8_t head[4];
  if (st.st_size >= 4 && std::fread(head, sizeof head, 1, file) == 1) {
    // The stored count is believed only as far as the file holds records.
    const std::int32_t stored = Get32(head);
    // The size test above keeps this subtraction from going negative. A 900-byte file holds (900 -
    // 4) / 416 = 2 records, so a stored count of 5 becomes 2; a zero or negative count gives none.
    const auto held = static_cast<std::uint64_t>(st.st_size - 4) / kRecordSize;
    const std::uint64_t count = stored <= 0 ? 0 : std::min<std::uint64_t>(stored, held);
    Bytes record;
    for (std::uint64_t i = 0; i < count && std::fread(record.data(), record.size(), 1, file) == 1;
         ++i)
      fProfiles.push_back(Decode(record.data()));
  }
  std::fclose(file);
}

bool CSettings::Write() const {
  const std::string path = FilePath();
  if (path.empty()) return false;
  // Made beside the real file, so the rename stays within one file system and replaces the old
  // file in one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // 0600
  if (fd < 0) return false;
  std::vector<std::uint8_t> bytes(4);
  Put32(bytes.data(), Count());
  for (const Record& r : fProfiles) {
    const Bytes b = Encode(r);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  // fflush has to precede fsync, which only covers data already handed to the kernel.
  bool ok = file && std::fwrite(bytes.data(), bytes.size(), 1, file) == 1 &&
            std::fflush(file) == 0 && ::fsync(fd) == 0;
  // fclose stands before ok so that it runs even after a failed write. It also closes fd.
  ok = file && std::fclose(file) == 0 && ok;
  // Reached only when every byte was written and closed without error; otherwise the previous
  // profiles file stays as it was.
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

void CSettings::LoadIHSettings() {
  Record& r = fWorking;
  r.marker = 1;
  // Without an engine only the marker is set, and the other fields keep their values.
  if (!fEngine) return;
  IKivra& e = *fEngine;
  std::int8_t flag = 0;
  e.get_SelectionMade(&flag);
  r.selectionMade = Flag(flag);
  r.selection = tagRECT{};
  // The rectangle is read only when a selection exists; otherwise the zeros just assigned stand.
  if (r.selectionMade) e.get_ScannerSelectionRect(&r.selection);
  UNITS units = UNITS_INCHES;
  // Units are taken only on S_OK, so a failed call keeps the earlier value.
  if (e.get_OutputUnits(&units) == S_OK) r.outputUnits = units;
  e.get_ImageType(&r.imageType);
  e.get_FinalResolution(&r.finalResolution);
  e.get_SharpenLevel(&r.sharpenLevel);
  e.get_Highlight(&r.highlight);
  e.get_Shadow(&r.shadow);
  e.get_MidtoneGamma(&r.midtoneGamma);
  e.get_Gamma(&r.gamma);
  e.get_BlackWhiteThreshold(&r.threshold);
  e.get_BlackWhiteScanChannel(&r.scanChannel);
  const std::pair<HRESULT (IKivra::*)(std::int8_t*), std::uint8_t Record::*> flags[] = {
      {&IKivra::get_InvertColors, &Record::invertColors},
      {&IKivra::get_XPAScanEnabled, &Record::xpaScan},
      {&IKivra::get_PhotoNegativeEnabled, &Record::photoNegative},
      {&IKivra::get_AutoFadedColorEnabled, &Record::autoFadedColor},
      {&IKivra::get_EnhancedColorEnabled, &Record::enhancedColor},
      {&IKivra::get_KodachromeEnabled, &Record::kodachrome}};
  for (const auto& [get, field] : flags) {
    // Reset on each pass, so a getter that writes nothing reads as off instead of repeating the
    // previous flag.
    flag = 0;
    (e.*get)(&flag);
    r.*field = Flag(flag);
  }
  flag = 0;
  std::int32_t level = 1;
  e.get_DustAndScratchEnabled(&flag);
  e.get_DustAndScratchLevel(&level);
  // On at level 3 is kept as 2; off is kept as 0 whatever the level. SetIHSettings adds the 1
  // back.
  r.dustLevel = flag != 0 ? level - 1 : 0;
  flag = 0;
  e.get_RetinexEnabled(&flag);
  r.retinex = Flag(flag);
  e.get_RetinexMask(&r.retinexMask);
  e.get_SelectionWidth(&r.selectionWidth);
  e.get_SelectionHeight(&r.selectionHeight);
  e.get_PercentScale(&r.percentScale);
  e.get_Saturation(&r.saturation);
  e.get_MidtoneHueX(&r.midtoneHueX);
  double hueY = 0;
  e.get_MidtoneHueY(&hueY);
  // The sign is flipped here and again in SetIHSettings, so the engine gets its own value back.
  r.midtoneHueY = -hueY;
}

void CSettings::AdjustValuesUp() {
  if (fEnsurePreferences) fEnsurePreferences();
  // Scales to the top of a 256-wide step: 128 becomes 128 * 256 + 255 = 33023. Unsigned arithmetic
  // makes a large value wrap instead of overflowing.
  fWorking.threshold =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(fWorking.threshold) * 256u + 255u);
}

void CSettings::AdjustValuesDown() {
  if (fEnsurePreferences) fEnsurePreferences();
  // Drops the low byte that AdjustValuesUp filled: 33023 >> 8 is 128 again.
  fWorking.threshold >>= 8;
}

// Always appends, so saving under an existing name adds a second profile. The working threshold is
// left in its stored form; call AdjustValuesDown before applying the record or saving it again.
void CSettings::SaveSettings(const std::string& name) {
  AdjustValuesUp();
  fWorking.name = Cut(name, kNameSize - 1);
  fProfiles.push_back(fWorking);
  Write();
}

void CSettings::SaveSettings() { Write(); }

void CSettings::DeleteSettings(std::int32_t index) {
  if (index < 0 || index >= Count()) return;
  // Later profiles move down by one, so indexes a caller held past this one no longer match.
  fProfiles.erase(fProfiles.begin() + index);
  Write();
}

void CSettings::GetSettingsName(std::int32_t index, char* buffer, std::size_t length) const {
  // With no room even for the terminating zero the buffer is untouched, and length - 1 below
  // cannot wrap.
  if (length == 0) return;
  const std::string name = index >= 0 && index < Count()
                               ? Cut(fProfiles[static_cast<std::size_t>(index)].name, length - 1)
                               : std::string();
  std::memcpy(buffer, name.c_str(), name.size() + 1);
}

void CSettings::SetIHSettings() {
  // Existing photos are dropped before any setting changes, and this happens even when there is no
  // engine.
  if (fPhotos) fPhotos->DeleteAllPhotos();
  if (!fEngine) return;
  IKivra& e = *fEngine;
  const Record& r = fWorking;
  std::int8_t locked = 0;
  e.get_SelectionAspectLock(&locked);
  // The lock is off while the stored width and height go in, so neither has to follow the other's
  // ratio. It is restored at the end only if it was on.
  if (locked) e.put_SelectionAspectLock(0);
  // The engine gets either the rectangle or the bare width and height, never both.
  if (r.selectionMade) {
    e.put_ScannerSelectionRect(r.selection);
  } else {
    e.put_SelectionWidth(r.selectionWidth);
    e.put_SelectionHeight(r.selectionHeight);
  }
  e.put_OutputUnits(static_cast<UNITS>(r.outputUnits));
  e.put_ImageType(r.imageType);
  e.put_EnhancedColorEnabled(static_cast<std::int8_t>(r.enhancedColor));
  e.put_FinalResolution(r.finalResolution);
  e.put_SharpenLevel(r.sharpenLevel);
  e.put_Highlight(r.highlight);
  e.put_Shadow(r.shadow);
  // Passed on unconverted, so the working record must hold the engine's form by now.
  e.put_BlackWhiteThreshold(r.threshold);
  e.put_BlackWhiteScanChannel(r.scanChannel);
  e.put_InvertColors(static_cast<std::int8_t>(r.invertColors));
  e.put_XPAScanEnabled(static_cast<std::int8_t>(r.xpaScan));
  e.put_PhotoNegativeEnabled(static_cast<std::int8_t>(r.photoNegative));
  e.put_KodachromeEnabled(static_cast<std::int8_t>(r.kodachrome));
  // A stored 2 turns removal on at level 3; 0 turns it off and leaves the engine's level alone.
  if (r.dustLevel != 0) {
    e.put_DustAndScratchEnabled(1);
    e.put_DustAndScratchLevel(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(r.dustLevel) + 1u));
  } else {
    e.put_DustAndScratchEnabled(0);
  }
  e.put_AutoFadedColorEnabled(static_cast<std::int8_t>(r.autoFadedColor));
  e.put_RetinexEnabled(static_cast<std::int8_t>(r.retinex));
  e.put_RetinexMask(r.retinexMask);
  e.put_PercentScale(r.percentScale);
  e.put_MidtoneGamma(r.midtoneGamma);
  e.put_Gamma(r.gamma);
  e.put_Saturation(r.saturation);
  e.put_MidtoneHueX(r.midtoneHueX);
  e.put_MidtoneHueY(-r.midtoneHueY);
  if (locked) e.put_SelectionAspectLock(1);
}
