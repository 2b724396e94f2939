// The plug-in's three exported functions. Nothing escapes them: an
// allocation that fails is kOrvConvertNoMemory, any other exception
// kOrvConvertImageNotWritable.
#include <atomic>
#include <new>

#include "scanner/bundles/converter/Converter.h"
#include "scanner/bundles/converter/OrvImageConvertor.h"

namespace {

// The one state the plug-in keeps between calls.
std::atomic<int> gQuality{80};

template <typename Call>
std::int32_t Guarded(Call call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return kOrvConvertNoMemory;
  } catch (...) {
    return kOrvConvertImageNotWritable;
  }
}

}  // namespace

extern "C" {

int32_t ConvertFileToFile(uint32_t outputType, const char* source, const char* target) {
  return Guarded([&] {
    return orv::converter::ConvertFile(outputType, source, target,
                                       orv::converter::ClampQuality(gQuality.load()));
  });
}

int32_t ConvertFileToSinglePDF(const char* const* sources, int32_t count, const char* target) {
  return Guarded([&] { return orv::converter::ConvertToSinglePdf(sources, count, target); });
}

int32_t SetCompression(int16_t quality) {
  gQuality.store(quality);
  return kOrvConvertOK;
}

}  // extern "C"
