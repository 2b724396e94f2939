/*
 * Turns the tuning text into gamma, threshold, fill area, template and lid records and publishes
 * them as shared parameters. Update resets the members, has ReadConfigFile choose the profile
 * block or the file, and publishes afterwards. ReadConfigText splits the text into lines and hands
 * the candidates to ApplyRecord, which keeps track of whether the current section is for these
 * models. Scalars are overwritten by later records, while list records accumulate in text order.
 */
#include "scanner/finding/CConfigFile.h"

#include "scanner/finding/FindingMemory.h"
#include "scanner/services/CAccessPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace orv::finding {
namespace {

constexpr std::size_t kMaxConfigFile = 1 << 20;

std::int32_t Clamp32(long v) {
  return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// A null name becomes an empty string, which matches no section because a parsed word has at least
// one character. The 127 character limit equals that of the words read in ApplyRecord.
std::string ModelText(const char* text) {
  return text != nullptr ? std::string(text, strnlen(text, 127)) : std::string();
}

// Reads the values after the tag: `forms` holds 'd' (an integer, read as a
// long and clamped) or 'f' (a float) per value. Returns how many were read.
int ReadValues(const std::string& line, const char* forms, DescrValue* out) {
  const char* p = line.c_str();
  char tag[128];
  int used = 0;
  if (std::sscanf(p, "%127s%n", tag, &used) != 1) return 0;
  p += used;
  int read = 0;
  // Reading stops at the first value that does not parse, and those before it stay in `out`. With
  // "dd", the text "2.5 7" gives 2, then fails at ".5", so the result is 1.
  for (const char* f = forms; *f != 0; ++f, ++read) {
    if (*f == 'd') {
      long v = 0;
      if (std::sscanf(p, "%ld%n", &v, &used) != 1) break;
      out[read].i = Clamp32(v);
    } else {
      float v = 0;
      if (std::sscanf(p, "%f%n", &v, &used) != 1) break;
      out[read].f = v;
    }
    p += used;
  }
  return read;
}

std::int32_t MediaOf(char letter) {
  switch (letter) {
    case 'X':
      return 1;
    case 'M':
      return 2;
    case 'S':
      return 3;
    case 'L':
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // The checks use the open descriptor, so they describe the very file that is read below.
  // Directories and devices are refused, and the size is tested before memory is taken.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            std::size_t(info.st_size) <= limit && Allocate(out, std::size_t(info.st_size));
  std::size_t done = 0;
  while (ok && done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    // An end of file before the size noted above counts as a failure, so a partly read text is
    // never returned.
    if (n <= 0) ok = false;
    done += n > 0 ? std::size_t(n) : 0;
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

std::int32_t CConfigFileBase::GetLaunchPath(std::string& path, std::int32_t) {
  char folder[1024] = {};
  CAccessPrefs::GetPrefs().GetScannerSupportFolderPath(folder, sizeof folder);
  path = std::string(folder) + "/Support/";
  return 0;
}

CConfigFile::CConfigFile() : m_configLog("ConfigLog", "_LogConfig.txt") { m_configLog.ClearLog(); }

void CConfigFile::Reset() {
  m_configApplied = 0;
  m_gamma = GammaRecord{};
  m_fillAreas.clear();
  m_templateIds.clear();
  m_templateLayouts.clear();
  m_slideEnergyThreshold = 250;
  m_templateThreshold = 80;
  m_lid = LidRecord{};
}

// The published pointers address members, so they are the same after every run while the contents
// change. Publishing must follow the reading, because the two thresholds are passed by value.
void CConfigFile::Update() {
  Reset();
  ReadConfigFile();
  CoPutPointer(kConfigGamma, &m_gamma);
  CoPutPointer(kConfigFillAreas, &m_fillAreas);
  CoPutValue(kSlideEnergyThreshold, m_slideEnergyThreshold);
  CoPutValue(kTemplateThreshold, m_templateThreshold);
  CoPutPointer(kConfigLidRecord, &m_lid);
  CoPutPointer(kConfigTemplateIds, &m_templateIds);
  CoPutPointer(kConfigTemplateLayouts, &m_templateLayouts);
}

void CConfigFile::ReadConfigFile() {
  m_scannerModel = ModelText(CoGetPointer<const char>(kScannerModel));
  m_xpaModel = ModelText(CoGetPointer<const char>(kXpaModel));
  // The lid level is noted before any record is read. An LC record changes the shared parameter
  // but not this copy, which the fill areas of the same reading use.
  m_lidLevel = static_cast<std::uint8_t>(CoGetValue(kScannerLidColor));
  const char* block = CoGetPointer<const char>(kConfigBlock);
  // A block that is present wins even if its text turns out invalid; the file is not tried after
  // it.
  if (block != nullptr) {
    WriteLog("Using SPF-RCF data block");
    ReadConfigText(block);
    return;
  }
  std::string folder;
  GetLaunchPath(folder);
  const std::string path = folder + "orv" + "Legacy" + ".rcf";
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxConfigFile, bytes)) {
    WriteLog("No Config File");
    return;
  }
  WriteLog("Using Legacy Vardeen Configuration File");
  ReadConfigText(std::string(bytes.begin(), bytes.end()));
}

void CConfigFile::ReadConfigText(const std::string& text) {
  m_scannerModel = ModelText(CoGetPointer<const char>(kScannerModel));
  m_xpaModel = ModelText(CoGetPointer<const char>(kXpaModel));
  m_inSection = false;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without its line feed still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The limit applies after the carriage return is removed. An overlong line or one with a zero
    // byte ends the reading, but records already applied stay in force.
    if (line.size() > kMaxLine || line.find('\0') != std::string::npos) return;
    if (first) {
      first = false;
      if (line.rfind("VardeenConfig", 0) != 0) {
        WriteLog("!!!!! Invalid Config File");
        return;
      }
      continue;
    }
    // ApplyRecord reads characters 1 to 3 of the line without checking, so the length test must
    // come first.
    if (line.size() < 4 || line[0] != '>') continue;
    ApplyRecord(line);
  }
}

void CConfigFile::ApplyRecord(const std::string& line) {
  const char tag = line[1];
  if (tag == 'M') {
    char word[128], scanner[128], adapter[128];
    // A section line for other models closes the open section. The names are compared after all
    // three words have been read, since the buffers are otherwise unset.
    const bool opens =
        std::sscanf(line.c_str(), "%127s %127s %127s", word, scanner, adapter) == 3 &&
        m_scannerModel == scanner && m_xpaModel == adapter;
    m_inSection = opens;
    if (opens) m_configApplied = 1;
    return;
  }
  if (!m_inSection) return;
  DescrValue v[7] = {};
  switch (tag) {
    case 'G': {
      const int n = ReadValues(line, "ff", v);
      // The record marks the gamma valid even without numbers; a missing number leaves its member
      // as it was.
      m_gamma.gammaValid = 1;
      if (n >= 1) m_gamma.gammaBoost = v[0].f;
      if (n >= 2) m_gamma.gammaSecond = v[1].f;
      break;
    }
    case 'I':
      if (line[2] == 'B') {
        const int n = ReadValues(line, "dd", v);
        if (n >= 1) m_slideEnergyThreshold = v[0].i;
        if (n >= 2) m_templateThreshold = v[1].i;
      }
      break;
    case 'T': {
      const char kind = line[3];
      // Family and kind are the third and fourth characters, and each form letter tells which
      // union member holds that value. ">TLP 3 0.5 1.25" stores integer 3, then two floats. No
      // form may exceed seven letters, the size of `value`; values not read stay zero, and the
      // descriptor is added all the same.
      static constexpr struct {
        char family, kind;
        const char* forms;
      } kForms[] = {{'I', 'H', "ddffff"}, {'I', 'F', "ddffffd"}, {'I', 'B', "ffff"},
                    {'I', 'L', "ff"},     {'L', 'G', "dffffdd"}, {'L', 'P', "dff"},
                    {'L', 'W', "dffff"}};
      for (const auto& form : kForms) {
        if (form.family != line[2] || form.kind != kind) continue;
        if (form.family == 'I') {
          STMAIDDescr d;
          d.kind = kind;
          ReadValues(line, form.forms, d.value);
          m_templateIds.push_back(d);
        } else {
          STMALayoutDescr d;
          d.kind = kind;
          ReadValues(line, form.forms, d.value);
          m_templateLayouts.push_back(d);
        }
      }
      break;
    }
    case 'F': {
      const char form = line.size() > 3 ? line[3] : 0;
      if (form != 'L' && form != 'V') break;
      const int n = ReadValues(line, form == 'L' ? "ffff" : "ffffd", v);
      sFillAreaDescr area;
      area.media = MediaOf(line[2]);
      area.left = n >= 1 ? v[0].f : 0.0f;
      area.top = n >= 2 ? v[1].f : 0.0f;
      area.width = n >= 3 ? v[2].f : 0.0f;
      area.height = n >= 4 ? v[3].f : 0.0f;
      // Form L takes the noted lid level, form V its own fifth number, of which the low byte is
      // kept: ">FSV 1 2 3.5 4 300" gives media 3 and level 44.
      area.fillLevel =
          form == 'L' ? m_lidLevel : static_cast<std::uint8_t>(n >= 5 ? v[4].i & 0xFF : 0);
      m_fillAreas.push_back(area);
      break;
    }
    case 'L':
      if (line[2] == 'C') {
        if (ReadValues(line, "d", v) == 1) CoPutValue(kScannerLidColor, v[0].i);
      } else if (line[2] == 'R') {
        if (ReadValues(line, "d", v) == 1) m_lid.lidMethod = v[0].i;
        // The text starts after the first 'P' of the whole line: ">LR 1 P12 34" gives method 1 and
        // text "12 34". Without a 'P' the text is emptied, and the length limit on lines means it
        // fits the buffer.
        const std::size_t p = line.find('P');
        const std::string rest = p == std::string::npos ? "" : line.substr(p + 1);
        std::snprintf(m_lid.lidText, sizeof m_lid.lidText, "%s", rest.c_str());
      }
      break;
    default:
      break;
  }
}

}  // namespace orv::finding
