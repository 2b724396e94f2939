/*
 * Names the files that scans are written to. A format code is turned into an extension through
 * gFileFormat, and the checking, fixing and scan-folder methods all build on that lookup. Both
 * scan-folder methods end in InScanFolder, which deletes an existing file of the chosen name and
 * answers a URL for a file not yet made. GetReadIrisFile instead has its file created at once in
 * the private folder. The Core Foundation objects answered belong to the caller.
 */
#include "scanner/engine/CFileTools.h"

#include "platform/carbon/Timer.h"
#include "platform/cf/CFHolder.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/engine/ReadIris.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <vector>

// Extensions must be lower case, since sValidFileExtension lowers only the name's characters.
const FileFormat gFileFormat[17] = {
    {2, ".pct"},  {0, ".tif"},   {4, ".jpg"},  {8, ".png"},   {9, ".pdf"},  {3, ".bmp"},
    {15, ".jp2"}, {12, ".pntg"}, {14, ".psd"}, {10, ".qtif"}, {11, ".sgi"}, {13, ".tga"},
    {18, ".rtf"}, {17, ".txt"},  {16, ".htm"}, {19, ".pdf"},  {20, ".raw"},
};

namespace {

std::string Utf8(CFStringRef s) {
  if (!s) return {};
  const CFIndex length = CFStringGetLength(s);
  const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  if (!CFStringGetCString(s, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  return buffer.data();
}

// The file `name` in the scan folder, anything there by that name deleted.
CFURLRef InScanFolder(const std::string& name) {
  CFURLRef folder = StateValues::Instance().GetScanFolder();
  if (!folder) return nullptr;
  orv::cf::CFHolder<CFStringRef> text(
      CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
  if (!text) return nullptr;
  CFURLRef url = CFURLCreateCopyAppendingPathComponent(nullptr, folder, text.get(), false);
  if (!url) return nullptr;
  char path[4096];
  if (CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
    unlink(path);
  return url;
}

}  // namespace

bool CFileTools::GetReadIrisFile(CFURLRef* url) {
  if (!url) return false;
  *url = nullptr;
  const std::string path = handoff::CreatePrivateFile("ocrscan.jpg");
  if (path.empty()) return false;
  *url =
      CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                              static_cast<CFIndex>(path.size()), false);
  return *url != nullptr;
}

bool CFileTools::ReadIrisAvail() {
  return CAccessPrefs::GetPrefs().GetFSSpecFromCreator(ReadIris::kCreator, nullptr, true);
}

std::string CFileTools::Extension(int format) {
  for (const FileFormat& f : gFileFormat)
    if (f.code == format) return f.extension;
  return {};
}

// The dot is compared too: "scan.JPG" passes for code 4, "scanjpg" does not. A code the table
// lacks has an empty extension, so any name that is not null or empty passes.
bool CFileTools::sValidFileExtension(const char* name, int format) {
  const std::string extension = Extension(format);
  if (!name) return false;
  const std::string text = name;
  if (text.empty() || text.size() < extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - extension.size() + i])) !=
        extension[i])
      return false;
  return true;
}

CFStringRef CFileTools::ValidateAndFixExtension(CFStringRef name, int format) {
  if (!name) return nullptr;
  // Holds 254 bytes of UTF-8 and the terminator; a longer name makes the conversion fail and the
  // answer null.
  char buffer[255];
  if (!CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8)) return nullptr;
  const std::string cut = UtilsQRN::RemoveExtensionCString(buffer);
  if (sValidFileExtension(cut.c_str(), format)) return CFStringCreateCopy(nullptr, name);
  const std::string fixed = UtilsQRN::RemoveExtensionCString(cut) + Extension(format);
  return CFStringCreateWithCString(nullptr, fixed.c_str(), kCFStringEncodingUTF8);
}

// The name is fixed per format, so a second call for code 4 deletes the "scan.jpg" of the first.
CFURLRef CFileTools::GetTempFile(int format) { return InScanFolder("scan" + Extension(format)); }

CFURLRef CFileTools::GetLWFFile(int format) {
  std::string name;
  CFStringRef kept = nullptr;
  if (StateValues::Instance().GetScanFileName(&kept)) {
    // The temporary holder releases the kept string at the end of this statement, after Utf8 has
    // copied it.
    name = Utf8(orv::cf::CFHolder<CFStringRef>(kept).get());
  }
  if (name.empty()) {
    char ticks[16];
    // Ten characters and the terminator fit the 16: tick 74565 gives "sc00012345".
    std::snprintf(ticks, sizeof ticks, "sc%08x", static_cast<unsigned>(TickCount()));
    name = ticks;
  }
  return InScanFolder(name + Extension(format));
}
