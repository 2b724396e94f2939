#pragma once
// TWAIN capability containers and their flattened form
// (docs/twain-bridge.md, "Flattened capability").
//
// A container is a handle (platform/carbon) holding TW_ONEVALUE, TW_RANGE,
// TW_ENUMERATION or TW_ARRAY in the host's layout, the items packed at
// their GetItemSize. The builders store ConType and a new container in the
// capability; the container the capability held before is its owner's and
// is not freed. The readers accept null for any out argument.

#include "platform/twain/Twain.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv::twain {

// The most bytes a flattened capability takes.
inline constexpr std::size_t kMaxFlattenedCapability = 1000;
// Cap and ConType alone.
inline constexpr std::size_t kFlattenedHeaderSize = 4;

// The capabilities whose DAT_CAPABILITY / MSG_SET travels flattened
// (docs/twain-bridge.md, "The triplet"); any other travels as its 8-byte
// raw TW_CAPABILITY.
inline constexpr std::array<TW_UINT16, 17> kFlattenedOnSet = {
    CAP_XFERCOUNT,        ICAP_COMPRESSION,   ICAP_PIXELTYPE,      ICAP_UNITS,
    ICAP_XFERMECH,        ICAP_AUTOBRIGHT,    ICAP_BRIGHTNESS,     ICAP_CONTRAST,
    ICAP_IMAGEFILEFORMAT, ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, ICAP_XRESOLUTION,
    ICAP_YRESOLUTION,     ICAP_BITORDER,      ICAP_XSCALING,       ICAP_YSCALING,
    ICAP_BITDEPTH};
// Whether `cap` is one of them.
bool TravelsFlattened(TW_UINT16 cap);

// Bytes of one item of `itemType` in a container and on the wire: 1, 2, 4,
// 32, 64, 128, 256, or 0 (TWTY_FRAME and unknown types).
std::size_t GetItemSize(TW_UINT16 itemType);

// Builders: 0, or -1 when no handle can be had (the capability unchanged).
int SetupOneValue(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 value);
int SetupRange(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 minValue, TW_UINT32 maxValue,
               TW_UINT32 stepSize, TW_UINT32 defaultValue, TW_UINT32 currentValue);
// `items`: `count` items of the item type, packed (may be null when their
// size is 0).
int SetupEnumeration(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 count,
                     TW_UINT32 currentIndex, TW_UINT32 defaultIndex, const void* items);
int SetupArray(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 count, const void* items);

// Readers: 0, or -1 when the capability holds no container of that type
// (or one too small for what it declares), or when the items do not fit
// `room` bytes.
int GetOneValue(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* value);
int GetRange(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* minValue,
             TW_UINT32* maxValue, TW_UINT32* stepSize, TW_UINT32* defaultValue,
             TW_UINT32* currentValue);
int GetEnumeration(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* count,
                   TW_UINT32* currentIndex, TW_UINT32* defaultIndex, void* items, std::size_t room);
int GetArray(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* count, void* items,
             std::size_t room);

// Frees the capability's container and clears hContainer.
void FreeContainer(TW_CAPABILITY* cap);

// Writes the flattened form into `out` (room for 1000 bytes) and returns
// its length: 4 for a capability without a container or of another
// ConType. 0 (nothing usable written) when the container is smaller than
// what it declares or the form would exceed 1000 bytes.
std::size_t FlattenCapabilities(const TW_CAPABILITY& cap, std::uint8_t* out);

enum class UnflattenResult {
  kContainer,    // Cap, ConType and a new container
  kNoContainer,  // Cap and ConType only (4 to 9 bytes, or an unknown ConType)
  kBadValue,     // under 4 bytes, or items that do not fit the bytes
  kNoMemory      // the container could not be made
};

// Rebuilds a capability from `size` flattened bytes (at most 1000 are
// read). hContainer is set only for kContainer; for the failures the
// capability is left as it was.
UnflattenResult UnflattenCapabilities(TW_CAPABILITY* cap, const std::uint8_t* bytes,
                                      std::size_t size);

}  // namespace orv::twain
