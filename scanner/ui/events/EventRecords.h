#pragma once
// The records Scanwise's Apple events carry (docs/scanwise-events.md): the
// scan request DocInfo of the scanner-button event and the all-in-one
// destination record of the all-in-one button event, read and written
// field by field, little-endian, at their fixed offsets.

#include "platform/carbon/MacTypes.h"
#include "scanner/services/OrvAiODestinations.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::scanevents {

inline constexpr std::size_t kDocInfoSize = 48;
inline constexpr std::size_t kDestinationInfoSize = 384;

// The scan request (the reserved bytes are not kept: written as zeros).
struct DocInfo {
  std::uint16_t original = 0;
  std::uint32_t resolution = 0;
  std::uint16_t outputType = 0;
  std::uint16_t scanSource = 0;
  std::uint16_t scale = 0;
  std::int32_t transport = 0;
  std::uint32_t defaultCreator = 0;
  std::uint32_t currentCreator = 0;
  std::int32_t xfileFormat = 0;
  std::int32_t imageFileType = 0;
  std::int32_t nCropSelection = 0;
  std::uint8_t bKodachrome = 0;
  std::uint8_t bPreview = 0;
  std::int32_t copies = 0;
  bool operator==(const DocInfo&) const = default;
};

// The scanner-button item: errAEWrongDataType (and `out` untouched) unless
// it is exactly 48 bytes.
OSErr DecodeDocInfo(const std::uint8_t* data, std::size_t size, DocInfo& out);
std::vector<std::uint8_t> EncodeDocInfo(const DocInfo& info);
// 48 zero bytes: a request that no scanner sent.
bool IsBlankDocInfo(const std::uint8_t* data, std::size_t size);

// An all-in-one destination record: errAEWrongDataType (and `out`
// untouched) above 384 bytes; a shorter record reads as if zeros filled it.
// The reserved bytes of `out` are zero.
OSErr DecodeDestinationInfo(const std::uint8_t* data, std::size_t size, DestinationInfo& out);
// The all-in-one button's record: as DecodeDestinationInfo, its output
// file counting as absent (it names a file of the sender's process).
OSErr DecodeButtonDestinationInfo(const std::uint8_t* data, std::size_t size, DestinationInfo& out);
std::vector<std::uint8_t> EncodeDestinationInfo(const DestinationInfo& info);

}  // namespace orv::scanevents
