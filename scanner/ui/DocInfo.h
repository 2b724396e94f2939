#pragma once
// The scan request every flow is described by (DocInfo, as the
// scanner-button event carries it), the conversions of its codes to the
// window's and the engine's, and the all-in-one record's application
// reference (docs/scanner-plugins.md).

#include <cstdint>
#include <optional>
#include <string>

#include "scanner/ui/events/EventRecords.h"

// The request record is the events library's, decoded there field by
// field.
using DocInfo = orv::scanevents::DocInfo;

// The request's scan source (1 photos on the glass, 2 slides, 3 negatives,
// 4 documents on the glass) and the window's source (m_currentSource: 0
// photos, 1 documents, 2 slides, 3 negatives); none for another value.
std::optional<std::int32_t> CurrentSourceFromScanSource(std::uint16_t scanSource);
std::optional<std::uint16_t> ScanSourceFromCurrentSource(std::int32_t currentSource);

// The request's output type (2000 colour, 2001 grey, 2002 black and white)
// and the engine's image type (0, 5, 6); none for another value.
std::optional<std::int32_t> ImageTypeFromOutputType(std::uint16_t outputType);
std::optional<std::uint16_t> OutputTypeFromImageType(std::int32_t imageType);

// The destination an all-in-one record's 80-byte application reference
// names: its absolute path and its creator (the launch table's row for
// the path, else the bundle's CFBundleSignature); none when the reference
// is all zero, not absolute, without its NUL, or gives no creator.
struct ApplicationReference {
  std::string path;
  std::uint32_t creator = 0;
};
std::optional<ApplicationReference> ResolveApplicationReference(
    const std::uint8_t (&reference)[80]);
