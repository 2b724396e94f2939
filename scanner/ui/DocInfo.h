#pragma once
// The scan request every flow is described by (DocInfo, 48 bytes in host
// byte order, as the scanner-button event carries it), the conversions of
// its codes to the window's and the engine's, and the all-in-one record's
// application reference (docs/scanner-plugins.md).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct DocInfo {
  std::uint16_t original = 0;  // 1 switches automatic cropping on
  std::uint16_t reserved0 = 0;
  std::uint32_t resolution = 0;  // final, dpi
  std::uint16_t outputType = 0;  // 2000 colour, 2001 grey, 2002 black and white
  std::uint16_t scanSource = 0;  // 1 photos, 2 slides, 3 negatives, 4 documents
  std::uint16_t scale = 0;       // percent
  std::uint16_t reserved1 = 0;
  std::int32_t transport = 0;  // the destination kind, 0 to 8
  std::uint32_t defaultCreator = 0;
  std::uint32_t currentCreator = 0;
  std::int32_t xfileFormat = 0;     // 1 image, 2 plain text, 4 formatted text
  std::int32_t imageFileType = 0;   // the file format code
  std::int32_t nCropSelection = 0;  // the final scan's analysis mode
  std::uint8_t bKodachrome = 0;
  std::uint8_t bPreview = 0;
  std::uint16_t reserved2 = 0;
  std::int32_t copies = 0;
};
static_assert(sizeof(DocInfo) == 48, "DocInfo is 48 bytes");
static_assert(offsetof(DocInfo, resolution) == 4 && offsetof(DocInfo, outputType) == 8 &&
                  offsetof(DocInfo, scanSource) == 10 && offsetof(DocInfo, scale) == 12 &&
                  offsetof(DocInfo, transport) == 16 && offsetof(DocInfo, defaultCreator) == 20 &&
                  offsetof(DocInfo, currentCreator) == 24 && offsetof(DocInfo, xfileFormat) == 28 &&
                  offsetof(DocInfo, imageFileType) == 32 &&
                  offsetof(DocInfo, nCropSelection) == 36 && offsetof(DocInfo, bKodachrome) == 40 &&
                  offsetof(DocInfo, bPreview) == 41 && offsetof(DocInfo, copies) == 44,
              "DocInfo's layout");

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
