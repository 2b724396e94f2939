/*
 * Hands out pixel addresses in a block of lines whose shape comes from a TransformMap. resize
 * makes the block; buf8 and buf16 then clamp x to the map's width and go through Line, which
 * clamps y to the capacity. When an allocation fails after the old block is freed, the data is
 * null and the capacity 0, and both lookups return null.
 */
#include "scanner/pipeline/Tbuffer.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/TransformMap.h"

#include <algorithm>
#include <cstring>
#include <new>

Tbuffer::Tbuffer(const TransformMap* map) : fMap(map) {}

Tbuffer::Tbuffer(const TransformMap* map, std::int32_t lines, void* data)
    : fMap(map), fData(static_cast<std::uint8_t*>(data)), fExternal(true), fCapacity(lines) {}

Tbuffer::~Tbuffer() {
  if (!fExternal) delete[] fData;
}

bool Tbuffer::resize(std::int32_t lines, std::int64_t extra) {
  const std::int32_t bytesPerRow = fMap != nullptr ? fMap->fBytesPerRow : 0;
  if (fCapacity == lines && fBytesPerRow == bytesPerRow && fData != nullptr) return true;
  if (lines < 0 || fExternal) return false;
  // The old block is freed before the new one is requested, so its contents are lost even if the
  // allocation then fails.
  delete[] fData;
  fData = nullptr;
  fCapacity = 0;
  if (lines == 0) return true;
  fBytesPerRow = bytesPerRow;
  if (bytesPerRow < 0 || extra < 0) return false;
  // At most 2^31 lines of 2^31 bytes: the product fits 64 bits.
  const std::int64_t lineBytes = std::int64_t(lines) * bytesPerRow;
  // Subtracting from kMaxBytes keeps a huge extra from overflowing the sum.
  if (lineBytes > kMaxBytes || extra > kMaxBytes - lineBytes) return false;
  if (!orv::carbon::MayAllocate(lineBytes + extra)) return false;
  fData = new (std::nothrow) std::uint8_t[std::size_t(lineBytes + extra)];
  if (fData == nullptr) return false;
  fCapacity = lines;
  std::memset(fData, 0xFF, std::size_t(lineBytes));
  return true;
}

std::uint8_t* Tbuffer::Line(std::int32_t y) const {
  // std::clamp needs an upper bound not below 0, which a capacity of 0 would otherwise give.
  const std::int32_t last = std::max(fCapacity - 1, 0);
  return fData + std::int64_t(std::clamp(y, 0, last)) * fMap->fBytesPerRow;
}

std::uint8_t* Tbuffer::buf8(std::int32_t x, std::int32_t y) const {
  if (fData == nullptr || fMap == nullptr) return nullptr;
  x = std::clamp(x, 0, std::max(fMap->fWidth - 1, 0));
  std::int64_t offset;
  if (fMap->fType >= 24 && fMap->fType <= 27) {
    // Pixel 13 of a one-bit line is in byte 1.
    offset = x / 8;
  } else if (fMap->fType == 15 || fMap->fType == 16) {
    offset = x / 2;
  } else {
    offset = std::int64_t(x) * fMap->fBytesPerPixel;
  }
  return Line(y) + offset;
}

std::uint16_t* Tbuffer::buf16(std::int32_t x, std::int32_t y) const {
  if (fData == nullptr || fMap == nullptr) return nullptr;
  x = std::clamp(x, 0, std::max(fMap->fWidth - 1, 0));
  return reinterpret_cast<std::uint16_t*>(Line(y) + std::int64_t(x) * fMap->fBytesPerPixel);
}

void* TmemCopy(const void* source, void* destination, std::int64_t bytes) {
  // A count of zero or less copies nothing.
  if (bytes > 0) std::memmove(destination, source, std::size_t(bytes));
  return destination;
}
