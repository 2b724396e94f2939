/*
 * Loads two plug-in bundles at run time and forwards calls to the C functions they export. The
 * device finder comes from the maker's plug-ins folder and is tried again on a later call if it
 * was not ready; the image converter comes from the application's own plug-ins folder and is
 * loaded once, in the constructor. Both classes keep a bundle only if its executable loaded,
 * resolve function pointers by name, and unload the code when destroyed, so a pointer must not be
 * used after its object is gone.
 */
#include "scanner/services/PlugInLoaders.h"

#include "platform/cf/CFHolder.h"
#include "platform/launch/Files.h"
#include "scanner/services/ServicesPaths.h"

#include <string>
#include <vector>

using orv::cf::CFHolder;

// The all-in-one finder.

CAiOZorlaDevice::CAiOZorlaDevice() { LoadAiODiscoveryModule(); }

CAiOZorlaDevice::~CAiOZorlaDevice() {
  if (!fBundle) return;
  CFBundleUnloadExecutable(fBundle.get());
}

// Returns the bundle with its executable already loaded, owned by the caller. When loading fails
// the holder releases the bundle.
CFBundleRef CAiOZorlaDevice::LoadBundle(const char* name) {
  if (name == nullptr) return nullptr;
  CFHolder<CFURLRef> url(
      orv::launch::CreateURLOfPath(orv::services::PlugInsFolderPath() + "/" + name, true));
  if (!url) return nullptr;
  CFHolder<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  if (bundle && !CFBundleLoadExecutable(bundle.get())) return nullptr;
  return bundle.release();
}

// Can be called repeatedly: a bundle or function already found is kept, and only the part still
// lacking is looked for.
bool CAiOZorlaDevice::LoadAiODiscoveryModule() {
  if (!fBundle) fBundle.reset(LoadBundle("devicefinder.bundle"));
  if (!fBundle) return false;
  if (fFind == nullptr)
    fFind = reinterpret_cast<GetAiOZorlaDeviceProc>(
        CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR("GetAiOZorlaDevice")));
  return fFind != nullptr;
}

// Answers 0 when the function cannot be had or `device` is null; otherwise the plug-in's own
// answer is passed on.
std::uint8_t CAiOZorlaDevice::GetAiOZorlaDevice(DeviceID* device) {
  if (fFind == nullptr && !LoadAiODiscoveryModule()) return 0;
  if (device == nullptr) return 0;
  // The resource file current before the call is current after it: there
  // is none to switch here.
  return fFind(device);
}

// The image converter.

COrvImageConversion::COrvImageConversion(std::uint32_t outputType) : fOutputType(outputType) {
  LoadOrvImageConverLib();
}

COrvImageConversion::~COrvImageConversion() {
  if (!fBundle) return;
  CFBundleUnloadExecutable(fBundle.get());
}

// Unlike LoadBundle above, this only creates the bundle; the caller has to load its executable.
CFBundleRef COrvImageConversion::LoadPrivateBundle(const char* name) {
  CFBundleRef main = CFBundleGetMainBundle();
  if (main == nullptr || name == nullptr) return nullptr;
  CFHolder<CFURLRef> folder(CFBundleCopyBuiltInPlugInsURL(main));
  CFHolder<CFStringRef> leaf(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
  if (!folder || !leaf) return nullptr;
  CFHolder<CFURLRef> url(
      CFURLCreateCopyAppendingPathComponent(nullptr, folder.get(), leaf.get(), true));
  return url ? CFBundleCreate(nullptr, url.get()) : nullptr;
}

void COrvImageConversion::LoadOrvImageConverLib() {
  fBundle.reset(LoadPrivateBundle(kOrvImageConvertorBundleName));
  if (!fBundle) return;
  if (!CFBundleLoadExecutable(fBundle.get())) {
    // Dropping the bundle here keeps the destructor from unloading code that was never loaded.
    fBundle.reset();
    return;
  }
  // Each name is resolved on its own. One that the bundle does not export leaves a null pointer,
  // and just the matching method then answers kNoConverterErr.
  fToFile = reinterpret_cast<OrvConvertFileToFileProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR(kOrvConvertFileToFileName)));
  fToPdf = reinterpret_cast<OrvConvertFileToSinglePDFProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR(kOrvConvertFileToSinglePDFName)));
  fSetCompression = reinterpret_cast<OrvSetCompressionProc>(
      CFBundleGetFunctionPointerForName(fBundle.get(), CFSTR(kOrvSetCompressionName)));
}

std::int32_t COrvImageConversion::ConvertFileToFile(CFURLRef source, CFURLRef target) {
  if (fToFile == nullptr) return kNoConverterErr;
  const std::string from = orv::launch::PathOfURL(source);
  const std::string to = orv::launch::PathOfURL(target);
  return fToFile(fOutputType, from.c_str(), to.c_str());
}

std::int32_t COrvImageConversion::ConvertFileToSinglePDF(CFArrayRef sources, CFURLRef target) {
  if (fToPdf == nullptr) return kNoConverterErr;
  std::vector<std::string> paths;
  const CFIndex count = sources != nullptr ? CFArrayGetCount(sources) : 0;
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(sources, i);
    // An item that is not a URL becomes an empty path instead of being skipped, so count and order
    // match the array: three items with a bad second one give three paths, the second empty.
    paths.push_back(item != nullptr && CFGetTypeID(item) == CFURLGetTypeID()
                        ? orv::launch::PathOfURL(static_cast<CFURLRef>(item))
                        : std::string());
  }
  // The pointers are taken only once `paths` is complete, because a growing vector moves its
  // strings and could leave earlier c_str() results dangling.
  std::vector<const char*> pointers;
  for (const std::string& path : paths) pointers.push_back(path.c_str());
  const std::string to = orv::launch::PathOfURL(target);
  return fToPdf(pointers.data(), std::int32_t(pointers.size()), to.c_str());
}

std::int32_t COrvImageConversion::SetCompression(std::int16_t level) {
  if (fSetCompression == nullptr) return kNoConverterErr;
  return fSetCompression(level);
}
