/*
 * Builds, reads and flattens TWAIN capability containers, translating between a handle in the
 * host's layout and a little-endian byte form of at most 1000 bytes. The Setup functions fill a
 * header struct and pass it to one helper that allocates the handle and attaches it; the Get
 * functions check the block's real size before they trust what its header declares. Flattening
 * reads through the Get functions, and unflattening checks the wire bytes first and then rebuilds
 * through the Setup functions. Nothing is kept between calls: the state lives in the caller's
 * TW_CAPABILITY, whose handle stays allocated until FreeContainer is called.
 */
#include "platform/twain/TwainCapability.h"

#include "platform/twain/WireBytes.h"

#include <algorithm>
#include <cstring>

namespace orv::twain {

namespace {

// Flat sizes count the 4 bytes of Cap and ConType, then a 2-byte item type, then 4-byte fields.
// One value is 4 + 2 + 4 = 10, a range 4 + 2 + 5 * 4 = 26, an enumeration before its items 4 + 2 +
// 3 * 4 = 18, and an array 4 + 2 + 4 = 10. They are wire sizes, so they need not match sizeof the
// host structs.
constexpr std::size_t kOneValueFlatSize = 10;
constexpr std::size_t kRangeFlatSize = 26;
constexpr std::size_t kEnumerationFlatHeader = 18;
constexpr std::size_t kArrayFlatHeader = 10;

// The container's block, when the capability holds one of `size` bytes or
// more.
std::uint8_t* Block(const TW_CAPABILITY* cap, std::size_t size) {
  // A handle is a pointer to the block's pointer, so both levels are tested before the block is
  // used.
  if (!cap || !cap->hContainer || !*cap->hContainer) return nullptr;
  if (GetHandleSize(cap->hContainer) < static_cast<Size>(size)) return nullptr;
  return reinterpret_cast<std::uint8_t*>(*cap->hContainer);
}

// A new container of `size` bytes holding `header` then `itemBytes` bytes of
// `items`, stored in the capability with `conType`.
template <typename Header>
int Store(TW_CAPABILITY* cap, TW_UINT16 conType, const Header& header, std::size_t itemsAt,
          std::size_t size, const void* items, std::size_t itemBytes) {
  if (!cap) return -1;
  Handle handle = NewHandleClear(static_cast<Size>(size));
  if (!handle) return -1;
  // The header goes in before the items because the struct itself contains ItemList: copied
  // afterwards, its zeroed bytes would overwrite the start of the first item.
  std::memcpy(*handle, &header, sizeof header < size ? sizeof header : size);
  if (itemBytes > 0 && items) std::memcpy(*handle + itemsAt, items, itemBytes);
  // The capability is touched only once the handle exists, which is what leaves it unchanged on
  // failure.
  cap->ConType = conType;
  cap->hContainer = handle;
  return 0;
}

// Item bytes of `count` items, when they can be counted in memory.
bool ItemBytes(TW_UINT16 itemType, TW_UINT32 count, std::size_t& bytes) {
  // The product is taken in 64 bits because 16,777,216 items of 256 bytes make 2^32, which would
  // wrap to 0 in 32 bits and pass as an empty list. An item type of size 0 gives 0 bytes for any
  // count and is accepted. On failure `bytes` is not written.
  const std::uint64_t total = static_cast<std::uint64_t>(GetItemSize(itemType)) * count;
  if (total > (std::uint64_t{1} << 31)) return false;
  bytes = static_cast<std::size_t>(total);
  return true;
}

// The items of an enumeration or array (`itemsAt` bytes of header, read
// into `header`), when the block holds all that the header declares.
template <typename Header>
const std::uint8_t* ReadHeader(const TW_CAPABILITY* cap, TW_UINT16 conType, std::size_t itemsAt,
                               Header& header, std::size_t& bytes) {
  if (!cap || cap->ConType != conType) return nullptr;
  const std::uint8_t* block = Block(cap, itemsAt);
  if (!block) return nullptr;
  // Only the bytes ahead of ItemList are copied, so the header's own ItemList stays unset and the
  // items must be read through the returned pointer.
  std::memcpy(&header, block, itemsAt);
  // The block is measured a second time now that the count is known: three TWTY_UINT16 items need
  // itemsAt + 6 bytes. A header that claims more than its block holds is refused here.
  if (!ItemBytes(header.ItemType, header.NumItems, bytes) || !Block(cap, itemsAt + bytes))
    return nullptr;
  return block + itemsAt;
}

// Items between the host's packing and the wire's little-endian form.
void ItemsToWire(TW_UINT16 itemType, const std::uint8_t* from, std::size_t bytes, WireWriter& out,
                 std::size_t at) {
  const std::size_t size = GetItemSize(itemType);
  // A step of 0 would never advance the loop below.
  if (size == 0) return;
  // `bytes` must be a whole multiple of the item size, as ItemBytes yields, or the last step would
  // run past the end.
  for (std::size_t i = 0; i < bytes; i += size) {
    // TWTY_FIX32 is also 4 bytes, so it has to be caught before the size tests. Its halves are
    // written separately to keep Whole first: 1.5 (Whole 1, Frac 0x8000) becomes 01 00 00 80 on
    // any host, while a big-endian host that treated it as one 32-bit number would send 00 80 01
    // 00.
    if (itemType == TWTY_FIX32) {
      TW_FIX32 fix;
      std::memcpy(&fix, from + i, sizeof fix);
      out.U16(at + i, static_cast<TW_UINT16>(fix.Whole));
      out.U16(at + i + 2, fix.Frac);
    } else if (size == 2) {
      TW_UINT16 value;
      std::memcpy(&value, from + i, sizeof value);
      out.U16(at + i, value);
    } else if (size == 4) {
      TW_UINT32 value;
      std::memcpy(&value, from + i, sizeof value);
      out.U32(at + i, value);
    } else {
      // One-byte items and strings have no byte order and are copied as they are.
      out.Raw(at + i, from + i, size);
    }
  }
}

// The mirror of ItemsToWire, with the same case order; a change to one needs the same change in
// the other. `to` must have room for `bytes` bytes.
void ItemsFromWire(TW_UINT16 itemType, const WireReader& in, std::size_t at, std::size_t bytes,
                   std::uint8_t* to) {
  const std::size_t size = GetItemSize(itemType);
  if (size == 0) return;
  for (std::size_t i = 0; i < bytes; i += size) {
    if (itemType == TWTY_FIX32) {
      // The cast brings back the sign of Whole: -1.5 travels as Whole 0xFFFE, which is -2, plus
      // Frac 0x8000.
      const TW_FIX32 fix{static_cast<TW_INT16>(in.U16(at + i)), in.U16(at + i + 2)};
      std::memcpy(to + i, &fix, sizeof fix);
    } else if (size == 2) {
      const TW_UINT16 value = in.U16(at + i);
      std::memcpy(to + i, &value, sizeof value);
    } else if (size == 4) {
      const TW_UINT32 value = in.U32(at + i);
      std::memcpy(to + i, &value, sizeof value);
    } else {
      in.Raw(at + i, to + i, size);
    }
  }
}

}  // namespace

bool TravelsFlattened(TW_UINT16 cap) {
  return std::find(kFlattenedOnSet.begin(), kFlattenedOnSet.end(), cap) != kFlattenedOnSet.end();
}

// The container layout and the wire form share these sizes, so changing one alters both as well as
// every size check built on ItemBytes.
std::size_t GetItemSize(TW_UINT16 itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
      return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
      return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
      return 4;
    case TWTY_STR32:
      return 32;
    case TWTY_STR64:
      return 64;
    case TWTY_STR128:
      return 128;
    case TWTY_STR255:
      return 256;
    default:
      return 0;
  }
}

int SetupOneValue(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 value) {
  TW_ONEVALUE one;
  // The whole struct is copied into the block, so it is cleared first to keep any padding from
  // carrying leftover stack bytes.
  std::memset(&one, 0, sizeof one);
  one.ItemType = itemType;
  one.Item = value;
  return Store(cap, TWON_ONEVALUE, one, sizeof one, sizeof one, nullptr, 0);
}

int SetupRange(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 minValue, TW_UINT32 maxValue,
               TW_UINT32 stepSize, TW_UINT32 defaultValue, TW_UINT32 currentValue) {
  TW_RANGE range;
  std::memset(&range, 0, sizeof range);
  range.ItemType = itemType;
  range.MinValue = minValue;
  range.MaxValue = maxValue;
  range.StepSize = stepSize;
  range.DefaultValue = defaultValue;
  range.CurrentValue = currentValue;
  return Store(cap, TWON_RANGE, range, sizeof range, sizeof range, nullptr, 0);
}

int SetupEnumeration(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 count,
                     TW_UINT32 currentIndex, TW_UINT32 defaultIndex, const void* items) {
  std::size_t bytes = 0;
  // Checked before anything is allocated; a null `items` is refused only when there are bytes to
  // copy.
  if (!ItemBytes(itemType, count, bytes) || (bytes > 0 && !items)) return -1;
  TW_ENUMERATION header;
  std::memset(&header, 0, sizeof header);
  header.ItemType = itemType;
  header.NumItems = count;
  header.CurrentIndex = currentIndex;
  header.DefaultIndex = defaultIndex;
  // Items start at the offset of ItemList, while the block is sized from the full struct, so it
  // can be slightly larger than header plus items.
  return Store(cap, TWON_ENUMERATION, header, offsetof(TW_ENUMERATION, ItemList),
               sizeof header + bytes, items, bytes);
}

int SetupArray(TW_CAPABILITY* cap, TW_UINT16 itemType, TW_UINT32 count, const void* items) {
  std::size_t bytes = 0;
  if (!ItemBytes(itemType, count, bytes) || (bytes > 0 && !items)) return -1;
  TW_ARRAY header;
  std::memset(&header, 0, sizeof header);
  header.ItemType = itemType;
  header.NumItems = count;
  return Store(cap, TWON_ARRAY, header, offsetof(TW_ARRAY, ItemList), sizeof header + bytes, items,
               bytes);
}

int GetOneValue(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* value) {
  if (!cap || cap->ConType != TWON_ONEVALUE) return -1;
  const std::uint8_t* block = Block(cap, sizeof(TW_ONEVALUE));
  if (!block) return -1;
  TW_ONEVALUE one;
  std::memcpy(&one, block, sizeof one);
  if (itemType) *itemType = one.ItemType;
  if (value) *value = one.Item;
  return 0;
}

int GetRange(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* minValue,
             TW_UINT32* maxValue, TW_UINT32* stepSize, TW_UINT32* defaultValue,
             TW_UINT32* currentValue) {
  if (!cap || cap->ConType != TWON_RANGE) return -1;
  const std::uint8_t* block = Block(cap, sizeof(TW_RANGE));
  if (!block) return -1;
  TW_RANGE range;
  std::memcpy(&range, block, sizeof range);
  if (itemType) *itemType = range.ItemType;
  if (minValue) *minValue = range.MinValue;
  if (maxValue) *maxValue = range.MaxValue;
  if (stepSize) *stepSize = range.StepSize;
  if (defaultValue) *defaultValue = range.DefaultValue;
  if (currentValue) *currentValue = range.CurrentValue;
  return 0;
}

int GetEnumeration(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* count,
                   TW_UINT32* currentIndex, TW_UINT32* defaultIndex, void* items,
                   std::size_t room) {
  TW_ENUMERATION header;
  std::size_t bytes = 0;
  const std::uint8_t* list =
      ReadHeader(cap, TWON_ENUMERATION, offsetof(TW_ENUMERATION, ItemList), header, bytes);
  // The out arguments are written only after every check has passed. With null `items` the room is
  // ignored, so a caller can ask for the type and count first, then call again with a buffer.
  if (!list || (items && bytes > room)) return -1;
  if (itemType) *itemType = header.ItemType;
  if (count) *count = header.NumItems;
  if (currentIndex) *currentIndex = header.CurrentIndex;
  if (defaultIndex) *defaultIndex = header.DefaultIndex;
  if (items && bytes > 0) std::memcpy(items, list, bytes);
  return 0;
}

int GetArray(const TW_CAPABILITY* cap, TW_UINT16* itemType, TW_UINT32* count, void* items,
             std::size_t room) {
  TW_ARRAY header;
  std::size_t bytes = 0;
  const std::uint8_t* list =
      ReadHeader(cap, TWON_ARRAY, offsetof(TW_ARRAY, ItemList), header, bytes);
  if (!list || (items && bytes > room)) return -1;
  if (itemType) *itemType = header.ItemType;
  if (count) *count = header.NumItems;
  if (items && bytes > 0) std::memcpy(items, list, bytes);
  return 0;
}

// Clearing the handle makes later reads return -1 instead of following a disposed block, and
// flattening then gives the 4-byte form. Cap and ConType are kept.
void FreeContainer(TW_CAPABILITY* cap) {
  if (!cap) return;
  DisposeHandle(cap->hContainer);
  cap->hContainer = nullptr;
}

std::size_t FlattenCapabilities(const TW_CAPABILITY& cap, std::uint8_t* out) {
  WireWriter wire(out, kMaxFlattenedCapability);
  wire.U16(0, cap.Cap);
  wire.U16(2, cap.ConType);
  if (!cap.hContainer) return kFlattenedHeaderSize;
  switch (cap.ConType) {
    case TWON_ONEVALUE: {
      TW_UINT16 itemType = 0;
      TW_UINT32 value = 0;
      if (GetOneValue(&cap, &itemType, &value) != 0) return 0;
      wire.U16(4, itemType);
      wire.U32(6, value);
      return kOneValueFlatSize;
    }
    case TWON_RANGE: {
      TW_RANGE range{};
      if (GetRange(&cap, &range.ItemType, &range.MinValue, &range.MaxValue, &range.StepSize,
                   &range.DefaultValue, &range.CurrentValue) != 0)
        return 0;
      wire.U16(4, range.ItemType);
      wire.U32(6, range.MinValue);
      wire.U32(10, range.MaxValue);
      wire.U32(14, range.StepSize);
      wire.U32(18, range.DefaultValue);
      wire.U32(22, range.CurrentValue);
      return kRangeFlatSize;
    }
    case TWON_ENUMERATION: {
      TW_UINT16 itemType = 0;
      TW_UINT32 count = 0, current = 0, defaultIndex = 0;
      // This call proves that the block holds all its items, which is why Block(&cap, 0) below can
      // be used without a null test.
      if (GetEnumeration(&cap, &itemType, &count, &current, &defaultIndex, nullptr, 0) != 0)
        return 0;
      std::size_t bytes = 0;
      if (!ItemBytes(itemType, count, bytes) ||
          bytes > kMaxFlattenedCapability - kEnumerationFlatHeader)
        return 0;
      wire.U16(4, itemType);
      wire.U32(6, count);
      wire.U32(10, current);
      wire.U32(14, defaultIndex);
      ItemsToWire(itemType, Block(&cap, 0) + offsetof(TW_ENUMERATION, ItemList), bytes, wire,
                  kEnumerationFlatHeader);
      return kEnumerationFlatHeader + bytes;
    }
    case TWON_ARRAY: {
      TW_UINT16 itemType = 0;
      TW_UINT32 count = 0;
      if (GetArray(&cap, &itemType, &count, nullptr, 0) != 0) return 0;
      std::size_t bytes = 0;
      if (!ItemBytes(itemType, count, bytes) || bytes > kMaxFlattenedCapability - kArrayFlatHeader)
        return 0;
      wire.U16(4, itemType);
      wire.U32(6, count);
      ItemsToWire(itemType, Block(&cap, 0) + offsetof(TW_ARRAY, ItemList), bytes, wire,
                  kArrayFlatHeader);
      return kArrayFlatHeader + bytes;
    }
    default:
      return kFlattenedHeaderSize;
  }
}

UnflattenResult UnflattenCapabilities(TW_CAPABILITY* cap, const std::uint8_t* bytes,
                                      std::size_t size) {
  if (!cap || !bytes || size < kFlattenedHeaderSize) return UnflattenResult::kBadValue;
  // Clamping before any length test also bounds the item buffers below, since itemBytes can then
  // never exceed 1000 less the header.
  if (size > kMaxFlattenedCapability) size = kMaxFlattenedCapability;
  const WireReader wire(bytes, size);
  // Built in a local copy so that a failure part way leaves the caller's capability alone.
  TW_CAPABILITY rebuilt{wire.U16(0), wire.U16(2), nullptr};
  auto done = [&](int built) {
    // The counts have been checked against the wire bytes before a builder runs, so the failure
    // left for it to report is the handle allocation.
    if (built != 0) return UnflattenResult::kNoMemory;
    *cap = rebuilt;
    return UnflattenResult::kContainer;
  };
  const TW_UINT16 itemType = wire.U16(4);
  // With 4 to 9 bytes the item type just read is ignored and control falls to the end, even for a
  // known ConType.
  if (size >= kOneValueFlatSize) {
    switch (rebuilt.ConType) {
      case TWON_ONEVALUE:
        return done(SetupOneValue(&rebuilt, itemType, wire.U32(6)));
      case TWON_RANGE:
        if (size < kRangeFlatSize) return UnflattenResult::kBadValue;
        return done(SetupRange(&rebuilt, itemType, wire.U32(6), wire.U32(10), wire.U32(14),
                               wire.U32(18), wire.U32(22)));
      case TWON_ENUMERATION: {
        // This must come before the subtraction below, which is unsigned and would wrap to a huge
        // value for a size under 18. The array case needs no such test, as its 10-byte header is
        // covered by the outer one.
        if (size < kEnumerationFlatHeader) return UnflattenResult::kBadValue;
        const TW_UINT32 count = wire.U32(6);
        std::size_t itemBytes = 0;
        // A 24-byte form has 24 - 18 = 6 bytes for items, so three TWTY_UINT16 items pass and four
        // are refused. Bytes beyond the declared items are ignored.
        if (!ItemBytes(itemType, count, itemBytes) || itemBytes > size - kEnumerationFlatHeader)
          return UnflattenResult::kBadValue;
        std::uint8_t items[kMaxFlattenedCapability];
        ItemsFromWire(itemType, wire, kEnumerationFlatHeader, itemBytes, items);
        return done(SetupEnumeration(&rebuilt, itemType, count, wire.U32(10), wire.U32(14), items));
      }
      case TWON_ARRAY: {
        const TW_UINT32 count = wire.U32(6);
        std::size_t itemBytes = 0;
        if (!ItemBytes(itemType, count, itemBytes) || itemBytes > size - kArrayFlatHeader)
          return UnflattenResult::kBadValue;
        std::uint8_t items[kMaxFlattenedCapability];
        ItemsFromWire(itemType, wire, kArrayFlatHeader, itemBytes, items);
        return done(SetupArray(&rebuilt, itemType, count, items));
      }
      default:
        break;
    }
  }
  cap->Cap = rebuilt.Cap;
  cap->ConType = rebuilt.ConType;
  // A handle the capability held before is replaced here, as on success, without being disposed;
  // it remains the caller's to free.
  cap->hContainer = nullptr;
  return UnflattenResult::kNoContainer;
}

}  // namespace orv::twain
