// The records of Scanwise's events from any bytes: what decodes encodes to
// bytes that decode again to the same record.
#include "scanner/ui/events/EventRecords.h"

#include <cstdlib>

using namespace orv::scanevents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DocInfo doc;
  if (DecodeDocInfo(data, size, doc) == noErr) {
    const std::vector<std::uint8_t> bytes = EncodeDocInfo(doc);
    DocInfo again;
    if (bytes.size() != kDocInfoSize || DecodeDocInfo(bytes.data(), bytes.size(), again) != noErr ||
        !(again == doc))
      std::abort();
  }
  DestinationInfo dest{};
  if (DecodeButtonDestinationInfo(data, size, dest) == noErr) {
    const std::vector<std::uint8_t> bytes = EncodeDestinationInfo(dest);
    DestinationInfo again{};
    if (bytes.size() != kDestinationInfoSize ||
        DecodeDestinationInfo(bytes.data(), bytes.size(), again) != noErr ||
        EncodeDestinationInfo(again) != bytes || dest.fileNameReference != 0)
      std::abort();
  } else if (size <= kDestinationInfoSize) {
    std::abort();
  }
  return 0;
}
