// The image-converter plug-in found and loaded as the scanning application
// finds it: "OrvImageConvertor.bundle" in the built-in plug-ins folder of
// the main bundle (CFBundleCopyBuiltInPlugInsURL(CFBundleGetMainBundle())),
// its three functions looked up by name. Without the bundle or a function,
// that call answers kOrvConvertNoConverter. The plug-in is unloaded when the
// object goes. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"

namespace orv::rawconvert {

class ConverterPlugIn {
 public:
  ConverterPlugIn();
  ConverterPlugIn(const ConverterPlugIn&) = delete;
  ConverterPlugIn& operator=(const ConverterPlugIn&) = delete;
  ~ConverterPlugIn();

  // The bundle was found and its code loaded.
  bool Loaded() const { return static_cast<bool>(fBundle); }
  // The folder looked in ("" when the main bundle has none).
  const std::string& PlugInsFolder() const { return fFolder; }

  std::int32_t ConvertFileToFile(std::uint32_t outputType, const char* source,
                                 const char* target) const;
  std::int32_t ConvertFileToSinglePDF(const char* const* sources, std::int32_t count,
                                      const char* target) const;
  std::int32_t SetCompression(std::int16_t quality) const;

 private:
  cf::CFHolder<CFBundleRef> fBundle;
  std::string fFolder;
  OrvConvertFileToFileProc fToFile = nullptr;
  OrvConvertFileToSinglePDFProc fToPdf = nullptr;
  OrvSetCompressionProc fSetCompression = nullptr;
};

// A result code's meaning, as docs/scanner-plugins.md words it.
const char* ResultText(std::int32_t result);

// A four-character code from its text: one to four characters, padded with
// blanks ("jp2" is 'jp2 '). False for an empty or longer text.
bool FourCharCode(const std::string& text, std::uint32_t* code);

}  // namespace orv::rawconvert
