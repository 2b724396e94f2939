// The e-mail attachments' files, their scale and their hand-off.
#include "scanner/ui/email/EmailAttachments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/cf/CFHolder.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/engine/EmailDestination.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/engine/IKivra.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/ScanControl.h"

namespace {

// The last numbered name tried.
constexpr int kLastNumber = 9999;

// lstat looks at the entry itself, so a symbolic link whose target is gone still counts as a taken
// name.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether neither `path` nor its next `pages` - 1 numbered names (the
// save loop's names of its pages) exist.
bool Free(const std::string& path, int pages) {
  // For one page only the name itself matters, so the URL and the numbered names are skipped.
  if (pages <= 1) return !Exists(path);
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), false));
  // For 3 pages of Untitled.jpg this checks Untitled.jpg, Untitled01.jpg and Untitled02.jpg. An
  // empty entry counts as taken.
  for (const std::string& page : handoff::PagePaths(url.get(), pages)) {
    if (page.empty() || Exists(page)) return false;
  }
  return true;
}

std::string Utf8(CFStringRef text) {
  if (!text) return {};
  char buffer[1024];
  // Text that does not fit the buffer with its terminator gives an empty string, which the caller
  // treats as having no name.
  if (!CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
  return buffer;
}

}  // namespace

std::string EmailAttachmentPath(const std::string& folder, CFStringRef name, int format,
                                int pages) {
  if (folder.empty() || !name) return {};
  const std::string fixed =
      Utf8(orv::cf::CFHolder<CFStringRef>(CFileTools::ValidateAndFixExtension(name, format)).get());
  // A slash in the name would make the path point outside `folder` itself, so such a name is
  // refused, not altered.
  if (fixed.empty() || fixed.find('/') != std::string::npos) return {};
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  if (Free(base + fixed, pages)) return base + fixed;
  // The number goes before the extension the name ends with.
  std::string extension = CFileTools::Extension(format);
  // If the name does not end with a valid extension, the number goes at its very end. Otherwise
  // the extension is cut from the name itself, which keeps the name's own spelling of it.
  if (!CFileTools::sValidFileExtension(fixed.c_str(), format))
    extension.clear();
  else
    extension = fixed.substr(fixed.size() - extension.size());
  const std::string stem = fixed.substr(0, fixed.size() - extension.size());
  for (int number = 1; number <= kLastNumber; ++number) {
    // `fixed` has at most 1023 bytes and the number at most four digits, so a numbered name always
    // fits.
    char numbered[1200];
    std::snprintf(numbered, sizeof numbered, "%s%02d%s", stem.c_str(), number, extension.c_str());
    // Each candidate must pass the whole page check again, because its further pages have other
    // names than those of the plain name.
    if (Free(base + numbered, pages)) return base + numbered;
  }
  return {};
}

CFURLRef EmailAttachmentFile(CFStringRef name, int format, int pages) {
  const std::string path = EmailAttachmentPath(
      handoff::PathOf(StateValues::Instance().GetScanFolder()), name, format, pages);
  if (path.empty()) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                 reinterpret_cast<const UInt8*>(path.c_str()),
                                                 static_cast<CFIndex>(path.size()), false);
}

double EmailViewingScale(double scale, double width, double height) {
  if (width <= kEmailViewingWidth && height <= kEmailViewingHeight) return scale;
  // At least one ratio is above 1 here, so the scale shrinks. 1280 × 720 at 100 percent gives
  // max(2, 1.5) = 2, hence 50.
  return scale / std::max(width / kEmailViewingWidth, height / kEmailViewingHeight);
}

HRESULT ResizeForViewing(ScanControl& control) {
  UNITS units = UNITS_PIXELS;
  HRESULT hr = control.get_OutputUnits(&units);
  if (hr < 0) return hr;
  double width = 0, height = 0, scale = 0;
  hr = control.put_OutputUnits(UNITS_PIXELS);
  if (hr >= 0) hr = control.get_SelectionWidth(&width);
  if (hr >= 0) hr = control.get_SelectionHeight(&height);
  // The caller's units go back even after a failed reading. This result is kept apart so that it
  // cannot hide the earlier error, which is returned first.
  const HRESULT back = control.put_OutputUnits(units);
  if (hr < 0) return hr;
  if (back < 0) return back;
  if ((hr = control.get_PercentScale(&scale)) < 0) return hr;
  const double reduced = EmailViewingScale(scale, width, height);
  // An exact comparison is enough, since a selection within the bounds gets the same `scale` value
  // back, and the engine is then not written to.
  if (reduced == scale) return S_OK;
  return control.put_PercentScale(reduced);
}

bool SendEmailAttachments(OSType creator, CFURLRef file, int count, bool cancelled) {
  if (cancelled || !file || count <= 0) return false;
  EmailDestination::LaunchEMail(creator, file, count);
  return true;
}
