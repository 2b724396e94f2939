/*
 * Finds the converter bundle, loads its code and forwards calls to the functions it exports. The
 * constructor does all the loading and returns at the first step that fails, which leaves the
 * function pointers null. The forwarding methods test their pointer on each call, so an object
 * whose loading failed can still be called. ResultText and FourCharCode use no state of the
 * plug-in.
 */
#include "tools/rawconvert/ConverterPlugIn.h"

#include <climits>

namespace orv::rawconvert {

namespace {

// Null when the bundle has no function of that name. The caller must cast the result to the
// function's exact type, since nothing checks the signature.
void* Function(CFBundleRef bundle, const char* name) {
  const cf::CFHolder<CFStringRef> s(
      CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
  return CFBundleGetFunctionPointerForName(bundle, s.get());
}

// Passing true resolves the URL against its base, so the path is absolute. A path that does not
// fit the buffer gives "".
std::string PathOf(CFURLRef url) {
  UInt8 buffer[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) return "";
  return reinterpret_cast<const char*>(buffer);
}

}  // namespace

ConverterPlugIn::ConverterPlugIn() {
  CFBundleRef main = CFBundleGetMainBundle();
  if (main == nullptr) return;
  const cf::CFHolder<CFURLRef> folder(CFBundleCopyBuiltInPlugInsURL(main));
  if (!folder) return;
  // Stored before the bundle is looked for, so that a caller can name the folder even when loading
  // fails.
  fFolder = PathOf(folder.get());
  const cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, kOrvImageConvertorBundleName, kCFStringEncodingUTF8));
  const cf::CFHolder<CFURLRef> url(
      CFURLCreateCopyAppendingPathComponent(nullptr, folder.get(), name.get(), true));
  if (!url) return;
  fBundle.reset(CFBundleCreate(nullptr, url.get()));
  if (!fBundle) return;
  if (!CFBundleLoadExecutable(fBundle.get())) {
    // Loaded() and the destructor go by fBundle alone, so a bundle whose code did not load must
    // not stay in it.
    fBundle.reset();
    return;
  }
  // The lookups are independent: one missing function disables its own call and leaves Loaded()
  // true.
  fToFile = reinterpret_cast<OrvConvertFileToFileProc>(
      Function(fBundle.get(), kOrvConvertFileToFileName));
  fToPdf = reinterpret_cast<OrvConvertFileToSinglePDFProc>(
      Function(fBundle.get(), kOrvConvertFileToSinglePDFName));
  fSetCompression =
      reinterpret_cast<OrvSetCompressionProc>(Function(fBundle.get(), kOrvSetCompressionName));
}

ConverterPlugIn::~ConverterPlugIn() {
  // Unloaded before the holder lets the bundle go.
  if (fBundle) CFBundleUnloadExecutable(fBundle.get());
}

std::int32_t ConverterPlugIn::ConvertFileToFile(std::uint32_t outputType, const char* source,
                                                const char* target) const {
  return fToFile != nullptr ? fToFile(outputType, source, target) : kOrvConvertNoConverter;
}

std::int32_t ConverterPlugIn::ConvertFileToSinglePDF(const char* const* sources, std::int32_t count,
                                                     const char* target) const {
  return fToPdf != nullptr ? fToPdf(sources, count, target) : kOrvConvertNoConverter;
}

std::int32_t ConverterPlugIn::SetCompression(std::int16_t quality) const {
  return fSetCompression != nullptr ? fSetCompression(quality) : kOrvConvertNoConverter;
}

const char* ResultText(std::int32_t result) {
  switch (result) {
    case kOrvConvertOK:
      return "the target is written";
    case kOrvConvertSourceNotOpened:
      return "the source cannot be opened";
    case kOrvConvertNotRawFile:
      return "the source is not a raw scan file";
    case kOrvConvertSizeMismatch:
      return "the source's size does not agree with its header";
    case kOrvConvertTargetNotWritten:
      return "the target was not written";
    case kOrvConvertPageNotDecoded:
      return "a page's source is not an image the converter reads";
    case kOrvConvertNoMemory:
      return "not enough memory";
    case kOrvConvertBadArgument:
      return "a bad argument";
    case kOrvConvertNoConverter:
      return "no converter for the output type";
    case kOrvConvertImageNotWritable:
      return "the type cannot hold the image";
    // The code can come straight from the plug-in, so a value outside the list still needs a text.
    default:
      return "an unknown result";
  }
}

bool FourCharCode(const std::string& text, std::uint32_t* code) {
  if (text.empty() || text.size() > 4) return false;
  std::uint32_t value = 0;
  // Runs four times whatever the length, with the first character ending in the highest byte:
  // "jp2" gives 6A 70 32 and a blank, 0x6A703220.
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the unsigned cast, a byte from 0x80 up could turn negative and set all the higher
    // bits of the code.
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    value = value << 8 | c;
  }
  *code = value;
  return true;
}

}  // namespace orv::rawconvert
