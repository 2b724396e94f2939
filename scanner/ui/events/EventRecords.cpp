/*
 * Turns two fixed-layout byte records into structs and back, with each offset spelled out in the
 * code, so neither host byte order nor struct padding affects the result. The decoders check the
 * size first, then read through Reader; the encoders fill a zeroed Writer buffer and give it away
 * with Take. A decode and its encode list the same offsets, so a layout change has to be made in
 * both. No state outlives a call.
 */
#include "scanner/ui/events/EventRecords.h"

#include "platform/appleevents/AppleEvents.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orv::scanevents {
namespace {

// Little-endian fields of a record held in `bytes`.
class Reader {
 public:
  // Borrows the bytes: they must outlive the Reader, and no accessor checks a bound, so the caller
  // proves the size first.
  explicit Reader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    // Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would become a
    // signed int, and a top byte of 0x80 or more would then reach the sign bit.
    return std::uint32_t(bytes_[at]) | std::uint32_t(bytes_[at + 1]) << 8 |
           std::uint32_t(bytes_[at + 2]) << 16 | std::uint32_t(bytes_[at + 3]) << 24;
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  void Copy(std::size_t at, std::uint8_t* out, std::size_t size) const {
    std::memcpy(out, bytes_ + at, size);
  }

 private:
  const std::uint8_t* bytes_;
};

class Writer {
 public:
  // Zeroing the whole buffer here is what makes the reserved gaps come out as zeros, as no encoder
  // writes them.
  explicit Writer(std::size_t size) : bytes_(size, 0) {}
  void U8(std::size_t at, std::uint8_t value) { bytes_[at] = value; }
  void U16(std::size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<std::uint8_t>(value);
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void U32(std::size_t at, std::uint32_t value) {
    // The multiplication binds before the shift: i = 1 writes bits 8 to 15, so the lowest byte
    // lands at the lowest offset.
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> 8 * i);
  }
  void I32(std::size_t at, std::int32_t value) { U32(at, static_cast<std::uint32_t>(value)); }
  void Copy(std::size_t at, const std::uint8_t* in, std::size_t size) {
    std::memcpy(bytes_.data() + at, in, size);
  }
  // Moves the buffer out, so it is the last call made on a Writer.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

OSErr DecodeDocInfo(const std::uint8_t* data, std::size_t size, DocInfo& out) {
  if (size != kDocInfoSize || data == nullptr) return errAEWrongDataType;
  const Reader in(data);
  // Filled apart from `out`, which is assigned in one step once the whole record is read. Bytes
  // 2-3, 14-15 and 42-43 are passed over.
  DocInfo info;
  info.original = in.U16(0);
  info.resolution = in.U32(4);
  info.outputType = in.U16(8);
  info.scanSource = in.U16(10);
  info.scale = in.U16(12);
  info.transport = in.I32(16);
  info.defaultCreator = in.U32(20);
  info.currentCreator = in.U32(24);
  info.xfileFormat = in.I32(28);
  info.imageFileType = in.I32(32);
  info.nCropSelection = in.I32(36);
  info.bKodachrome = in.U8(40);
  info.bPreview = in.U8(41);
  info.copies = in.I32(44);
  out = info;
  return noErr;
}

std::vector<std::uint8_t> EncodeDocInfo(const DocInfo& info) {
  Writer out(kDocInfoSize);
  out.U16(0, info.original);
  out.U32(4, info.resolution);
  out.U16(8, info.outputType);
  out.U16(10, info.scanSource);
  out.U16(12, info.scale);
  out.I32(16, info.transport);
  out.U32(20, info.defaultCreator);
  out.U32(24, info.currentCreator);
  out.I32(28, info.xfileFormat);
  out.I32(32, info.imageFileType);
  out.I32(36, info.nCropSelection);
  out.U8(40, info.bKodachrome);
  out.U8(41, info.bPreview);
  out.I32(44, info.copies);
  return out.Take();
}

bool IsBlankDocInfo(const std::uint8_t* data, std::size_t size) {
  // The size is compared first, so no byte beyond a shorter item is read. Reserved bytes count
  // here, though DecodeDocInfo ignores them: a record with only byte 2 set decodes to the defaults
  // yet is not blank.
  return size == kDocInfoSize && data != nullptr &&
         std::all_of(data, data + size, [](std::uint8_t byte) { return byte == 0; });
}

OSErr DecodeDestinationInfo(const std::uint8_t* data, std::size_t size, DestinationInfo& out) {
  // A null pointer is accepted only with size 0, which decodes as a record of zeros.
  if (size > kDestinationInfoSize || (data == nullptr && size != 0)) return errAEWrongDataType;
  // Copying into a full-size zeroed array lets the fixed offsets below be read whatever the size
  // was. With 354 bytes, the field at 352 gets its two low bytes from the data and two zeros.
  std::array<std::uint8_t, kDestinationInfoSize> padded{};
  if (size != 0) std::memcpy(padded.data(), data, size);
  const Reader in(padded.data());
  // Value-initialised because the gaps at 269, 350-351 and 369-371 are never assigned.
  DestinationInfo info{};
  info.imageFileType = in.I32(0);
  info.colorLevel = in.I32(4);
  info.resolution = in.I32(8);
  in.Copy(12, info.displayName, sizeof info.displayName);
  info.preview = in.U8(268);
  in.Copy(270, info.application, sizeof info.application);
  info.transport = in.I32(352);
  info.scale = in.I32(356);
  info.copies = in.I32(360);
  info.cropSelection = in.I32(364);
  info.suppressAdvice = in.U8(368);
  info.pdfFileFormat = in.I32(372);
  info.pdfCreateBookmarks = in.U8(376);
  info.pdfRetainColors = in.U8(377);
  info.pdfEmbedFonts = in.U8(378);
  info.pdfIncludeGraphics = in.U8(379);
  info.fileNameReference = in.U32(380);
  out = info;
  return noErr;
}

OSErr DecodeButtonDestinationInfo(const std::uint8_t* data, std::size_t size,
                                  DestinationInfo& out) {
  const OSErr err = DecodeDestinationInfo(data, size, out);
  // Cleared only on success, so a refused record leaves the caller's old reference in place.
  if (err == noErr) out.fileNameReference = 0;
  return err;
}

std::vector<std::uint8_t> EncodeDestinationInfo(const DestinationInfo& info) {
  Writer out(kDestinationInfoSize);
  out.I32(0, info.imageFileType);
  out.I32(4, info.colorLevel);
  out.I32(8, info.resolution);
  out.Copy(12, info.displayName, sizeof info.displayName);
  out.U8(268, info.preview);
  out.Copy(270, info.application, sizeof info.application);
  out.I32(352, info.transport);
  out.I32(356, info.scale);
  out.I32(360, info.copies);
  out.I32(364, info.cropSelection);
  out.U8(368, info.suppressAdvice);
  out.I32(372, info.pdfFileFormat);
  out.U8(376, info.pdfCreateBookmarks);
  out.U8(377, info.pdfRetainColors);
  out.U8(378, info.pdfEmbedFonts);
  out.U8(379, info.pdfIncludeGraphics);
  out.U32(380, info.fileNameReference);
  return out.Take();
}

}  // namespace orv::scanevents
