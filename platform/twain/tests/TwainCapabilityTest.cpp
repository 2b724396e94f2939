// Capability containers, flattening and its inverse.
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace orv::twain {
namespace {

using Flat = std::vector<std::uint8_t>;

// An empty result stands for FlattenCapabilities answering 0, which the tests below read as a
// refusal.
Flat Flatten(const TW_CAPABILITY& cap) {
  std::uint8_t out[kMaxFlattenedCapability];
  const std::size_t length = FlattenCapabilities(cap, out);
  return Flat(out, out + length);
}

// The container's bytes, for comparing two containers.
Flat ContainerBytes(const TW_CAPABILITY& cap) {
  if (!cap.hContainer) return Flat();
  // A handle points to the block's pointer, hence the dereference. The size taken below is that of
  // the whole block, padding included.
  const auto* block = reinterpret_cast<const std::uint8_t*>(*cap.hContainer);
  return Flat(block, block + GetHandleSize(cap.hContainer));
}

TEST(TwainCapabilityTest, ItemSizesOfTheSharedTable) {
  // A size of 0 is expected for TWTY_FRAME and for the numbers 13 and 0xffff; items of such a type
  // add no bytes to a flattened form.
  const std::vector<std::pair<TW_UINT16, std::size_t>> rows = {
      {TWTY_INT8, 1},   {TWTY_UINT8, 1},    {TWTY_INT16, 2},    {TWTY_UINT16, 2}, {TWTY_BOOL, 2},
      {TWTY_INT32, 4},  {TWTY_UINT32, 4},   {TWTY_FIX32, 4},    {TWTY_FRAME, 0},  {TWTY_STR32, 32},
      {TWTY_STR64, 64}, {TWTY_STR128, 128}, {TWTY_STR255, 256}, {13, 0},          {0xffff, 0}};
  for (const auto& [type, size] : rows) EXPECT_EQ(GetItemSize(type), size) << type;
}

// The seventeen of the document, and neighbours of theirs that travel raw.
TEST(TwainCapabilityTest, SeventeenCapabilitiesTravelFlattened) {
  const TW_UINT16 flattened[] = {CAP_XFERCOUNT,      ICAP_COMPRESSION,    ICAP_PIXELTYPE,
                                 ICAP_UNITS,         ICAP_XFERMECH,       ICAP_AUTOBRIGHT,
                                 ICAP_BRIGHTNESS,    ICAP_CONTRAST,       ICAP_IMAGEFILEFORMAT,
                                 ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT, ICAP_XRESOLUTION,
                                 ICAP_YRESOLUTION,   ICAP_BITORDER,       ICAP_XSCALING,
                                 ICAP_YSCALING,      ICAP_BITDEPTH};
  for (TW_UINT16 cap : flattened) EXPECT_TRUE(TravelsFlattened(cap)) << cap;
  // Close neighbours, such as ICAP_BITORDERCODES beside ICAP_BITORDER, would expose a check that
  // lets in more than the exact codes.
  const TW_UINT16 raw[] = {0,
                           CAP_FEEDERENABLED,
                           CAP_INDICATORS,
                           CAP_SUPPORTEDCAPS,
                           ICAP_PIXELFLAVOR,
                           ICAP_PLANARCHUNKY,
                           ICAP_XNATIVERESOLUTION,
                           ICAP_YNATIVERESOLUTION,
                           ICAP_BITORDERCODES,
                           0xffff};
  for (TW_UINT16 cap : raw) EXPECT_FALSE(TravelsFlattened(cap)) << cap;
}

// Random capabilities of every container and item type: flattening,
// unflattening and flattening again gives the same bytes and an equal
// container.
TEST(TwainCapabilityTest, UnflattenAfterFlattenIsTheIdentity) {
  // The constant seed draws the same rounds on each run, so the round number in a failure leads
  // back to its data.
  std::mt19937 random(48);
  const TW_UINT16 types[] = {TWTY_INT8,   TWTY_INT16,  TWTY_INT32,  TWTY_UINT8, TWTY_UINT16,
                             TWTY_UINT32, TWTY_BOOL,   TWTY_FIX32,  TWTY_FRAME, TWTY_STR32,
                             TWTY_STR64,  TWTY_STR128, TWTY_STR255, 77};
  // 9 is none of the four containers: the default branch below sets only ConType, and the rebuilt
  // capability has to come back without a container.
  const TW_UINT16 conTypes[] = {TWON_ARRAY, TWON_ENUMERATION, TWON_ONEVALUE, TWON_RANGE, 9};
  for (int round = 0; round < 2000; ++round) {
    const TW_UINT16 conType = conTypes[random() % std::size(conTypes)];
    const TW_UINT16 type = types[random() % std::size(types)];
    const std::size_t size = GetItemSize(type);
    // The flattened bytes ahead of the items: 4 for capability and container type, 2 for the item
    // type, 4 for the count, and in an enumeration 8 more for its two indexes.
    const std::size_t header = conType == TWON_ENUMERATION ? 18 : 10;
    // Keeps the flattened form within the limit, since a longer one comes back empty. An array of
    // 256-byte strings gets at most (1000 - 10) / 256 = 3 items. Types of size 0 cannot exceed it,
    // so 50 merely bounds their count.
    const std::size_t room = size == 0 ? 50 : (kMaxFlattenedCapability - header) / size;
    const TW_UINT32 count = static_cast<TW_UINT32>(random() % (room + 1));
    std::vector<std::uint8_t> items(count * size);
    for (auto& b : items) b = static_cast<std::uint8_t>(random());
    TW_CAPABILITY cap{static_cast<TW_UINT16>(random()), 0, nullptr};
    switch (conType) {
      case TWON_ARRAY:
        ASSERT_EQ(0, SetupArray(&cap, type, count, items.data()));
        break;
      case TWON_ENUMERATION:
        ASSERT_EQ(0, SetupEnumeration(&cap, type, count, random(), random(), items.data()));
        break;
      case TWON_ONEVALUE:
        ASSERT_EQ(0, SetupOneValue(&cap, type, random()));
        break;
      case TWON_RANGE:
        ASSERT_EQ(0, SetupRange(&cap, type, random(), random(), random(), random(), random()));
        break;
      default:
        cap.ConType = conType;
        break;
    }
    const Flat flat = Flatten(cap);
    // An empty result would turn the rest of the round into a test of a refused payload, so the
    // test stops here.
    ASSERT_GE(flat.size(), kFlattenedHeaderSize);
    TW_CAPABILITY rebuilt{};
    const UnflattenResult result = UnflattenCapabilities(&rebuilt, flat.data(), flat.size());
    EXPECT_EQ(result, conType == 9 ? UnflattenResult::kNoContainer : UnflattenResult::kContainer);
    EXPECT_EQ(rebuilt.Cap, cap.Cap);
    EXPECT_EQ(rebuilt.ConType, cap.ConType);
    // Equal flat bytes would not reveal a block of another size, so the blocks themselves are
    // compared as well.
    EXPECT_EQ(Flatten(rebuilt), flat) << "round " << round;
    // The container holds its fields and items (the padding of the header
    // aside, which the builders clear).
    EXPECT_EQ(ContainerBytes(rebuilt), ContainerBytes(cap)) << "round " << round;
    FreeContainer(&cap);
    FreeContainer(&rebuilt);
  }
}

TEST(TwainCapabilityTest, FlattenedLengths) {
  std::vector<TW_UINT16> supported(28, CAP_XFERCOUNT);
  const TW_UINT16 five[5] = {0, 1, 2, 3, 5};
  struct Row {
    const char* what;
    std::function<int(TW_CAPABILITY*)> build;
    std::size_t length;
  };
  // An array takes 10 bytes plus its items (10 + 28 * 2 = 66), an enumeration 18 plus its items
  // (18 + 5 * 2 = 28), a one-value 6 + 4 = 10 and a range 6 + 5 * 4 = 26. Frames have item size 0,
  // so four of them still give 10.
  const std::vector<Row> rows = {
      {"28 supported capabilities",
       [&](TW_CAPABILITY* c) { return SetupArray(c, TWTY_UINT16, 28, supported.data()); }, 66},
      {"a one-value", [](TW_CAPABILITY* c) { return SetupOneValue(c, TWTY_BOOL, 1); }, 10},
      {"a range", [](TW_CAPABILITY* c) { return SetupRange(c, TWTY_FIX32, 10, 400, 10, 100, 100); },
       26},
      {"an enumeration of five",
       [&](TW_CAPABILITY* c) { return SetupEnumeration(c, TWTY_UINT16, 5, 0, 0, five); }, 28},
      {"an empty array", [](TW_CAPABILITY* c) { return SetupArray(c, TWTY_UINT16, 0, nullptr); },
       10},
      {"an array of frames", [](TW_CAPABILITY* c) { return SetupArray(c, TWTY_FRAME, 4, nullptr); },
       10},
      {"no container", [](TW_CAPABILITY*) { return 0; }, 4},
      {"the largest enumeration",
       [](TW_CAPABILITY* c) {
         // 18 + 982 = 1000, the longest form accepted.
         std::vector<std::uint8_t> bytes(982);
         return SetupEnumeration(c, TWTY_UINT8, 982, 0, 0, bytes.data());
       },
       1000},
      {"one byte too many",
       [](TW_CAPABILITY* c) {
         // 10 + 991 = 1001: building still succeeds, and only flattening refuses.
         std::vector<std::uint8_t> bytes(991);
         return SetupArray(c, TWTY_UINT8, 991, bytes.data());
       },
       0},
  };
  for (const auto& row : rows) {
    // The row without a container leaves this as it is, a container type with a null handle, and
    // expects just the 4 bytes of the two codes.
    TW_CAPABILITY cap{ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(0, row.build(&cap)) << row.what;
    EXPECT_EQ(Flatten(cap).size(), row.length) << row.what;
    FreeContainer(&cap);
  }
}

TEST(TwainCapabilityTest, ContainersSmallerThanTheyDeclareAreNeitherReadNorFlattened) {
  TW_CAPABILITY cap{CAP_SUPPORTEDCAPS, 0, nullptr};
  const TW_UINT16 items[2] = {1, 2};
  ASSERT_EQ(0, SetupArray(&cap, TWTY_UINT16, 2, items));
  TW_ARRAY header;
  std::memcpy(&header, *cap.hContainer, offsetof(TW_ARRAY, ItemList));
  // Five items would need 8 + 5 * 2 = 18 bytes, two more than the block has, while a count of 4
  // would still fit.
  header.NumItems = 5;  // the block holds 16 bytes: the header and 4 items
  std::memcpy(*cap.hContainer, &header, offsetof(TW_ARRAY, ItemList));
  EXPECT_EQ(GetArray(&cap, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Flatten(cap).size(), 0u);
  FreeContainer(&cap);
}

TEST(TwainCapabilityTest, ReadersRefuseOtherContainersAndSmallRooms) {
  TW_CAPABILITY cap{ICAP_XFERMECH, 0, nullptr};
  const TW_UINT16 items[4] = {0, 1, 2, 3};
  ASSERT_EQ(0, SetupEnumeration(&cap, TWTY_UINT16, 4, 2, 0, items));
  TW_UINT16 out[4] = {};
  EXPECT_EQ(GetOneValue(&cap, nullptr, nullptr), -1);
  // The room is sufficient here, 8 bytes for 4 items, so it is the container type that has to
  // cause the refusal.
  EXPECT_EQ(GetArray(&cap, nullptr, nullptr, out, sizeof out), -1);
  // One byte less than the items take; the same call with all 8 bytes succeeds below. Null is
  // passed for outputs that are not wanted.
  EXPECT_EQ(GetEnumeration(&cap, nullptr, nullptr, nullptr, nullptr, out, sizeof out - 1), -1);
  TW_UINT32 count = 0, current = 0;
  EXPECT_EQ(GetEnumeration(&cap, nullptr, &count, &current, nullptr, out, sizeof out), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(current, 2u);
  EXPECT_EQ(out[3], 3);
  FreeContainer(&cap);
}

// What the reader of a capability set makes of payloads of each size.
TEST(TwainCapabilityTest, UnflatteningBounds) {
  const TW_UINT16 pixelTypes[3] = {0, 1, 2};
  TW_CAPABILITY source{ICAP_PIXELTYPE, 0, nullptr};
  ASSERT_EQ(0, SetupEnumeration(&source, TWTY_UINT16, 3, 2, 2, pixelTypes));
  const Flat enumeration = Flatten(source);
  FreeContainer(&source);
  // 18 + 3 * 2 = 24. Rows below cut this payload at chosen points, so its length has to be
  // certain.
  ASSERT_EQ(enumeration.size(), 24u);
  // The raw wire form is two codes and a zeroed handle slot, so it holds nothing to rebuild a
  // container from.
  const Flat raw = Encode(TW_CAPABILITY{CAP_FEEDERENABLED, TWON_ONEVALUE, nullptr});
  Flat range = {0x18, 0x11, 6, 0, 7, 0};
  range.resize(25);
  Flat unknown = {0x18, 0x11, 0x63, 0};
  unknown.resize(40);
  // 0x3e6 is 998, so the form needs 10 + 998 = 1008 bytes. The 2000 bytes given do hold it, which
  // makes this a test of the 1000-byte limit and not of a short buffer.
  Flat oversized = {0x05, 0x10, 3, 0, 3, 0, 0xe6, 0x03, 0, 0};  // 998 UINT8 items
  oversized.resize(2000);

  struct Row {
    const char* what;
    Flat bytes;
    UnflattenResult result;
  };
  // Four bytes suffice for the two codes, and fewer are a bad value. A recognised container has to
  // be complete: the enumeration fails at 23 of its 24 bytes, and at 17, where its 18 fixed bytes
  // are cut.
  const std::vector<Row> rows = {
      {"nothing", Flat(), UnflattenResult::kBadValue},
      {"3 bytes", Flat(raw.begin(), raw.begin() + 3), UnflattenResult::kBadValue},
      {"4 bytes", Flat(raw.begin(), raw.begin() + 4), UnflattenResult::kNoContainer},
      {"the raw 8 bytes", raw, UnflattenResult::kNoContainer},
      {"9 bytes of a one-value", Flat(9, 5), UnflattenResult::kNoContainer},
      {"a whole enumeration", enumeration, UnflattenResult::kContainer},
      {"an enumeration one byte short", Flat(enumeration.begin(), enumeration.end() - 1),
       UnflattenResult::kBadValue},
      {"an enumeration without its indexes", Flat(enumeration.begin(), enumeration.begin() + 17),
       UnflattenResult::kBadValue},
      {"a range one byte short", range, UnflattenResult::kBadValue},
      {"an unknown container", unknown, UnflattenResult::kNoContainer},
      {"items beyond the first 1000 bytes", oversized, UnflattenResult::kBadValue},
  };
  for (const auto& row : rows) {
    // These markers show whether the call wrote to the capability: a bad value has to leave Cap
    // alone, and the other results have to set it from the first two bytes, low byte first.
    TW_CAPABILITY cap{0xdead, 0xbeef, nullptr};
    EXPECT_EQ(UnflattenCapabilities(&cap, row.bytes.data(), row.bytes.size()), row.result)
        << row.what;
    if (row.result == UnflattenResult::kBadValue) {
      EXPECT_EQ(cap.Cap, 0xdead) << row.what;
    } else {
      EXPECT_EQ(cap.Cap, TW_UINT16(row.bytes[0] | row.bytes[1] << 8)) << row.what;
      EXPECT_EQ(cap.hContainer != nullptr, row.result == UnflattenResult::kContainer) << row.what;
    }
    FreeContainer(&cap);
  }
}

TEST(TwainCapabilityTest, AContainerThatCannotBeMade) {
  TW_CAPABILITY cap{ICAP_XRESOLUTION, 0, nullptr};
  // A flattened one-value whose last four bytes hold 0x2c + 1 * 256 = 300, the value read back at
  // the end.
  const Flat flat = {0x18, 0x11, 5, 0, 7, 0, 0x2c, 1, 0, 0};
  {
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(SetupOneValue(&cap, TWTY_FIX32, 300), -1);
    EXPECT_EQ(cap.hContainer, nullptr);
  }
  {
    orv_test::RefusedAllocation refuse(1);
    // The bytes are well formed, so the lack of memory has to be reported apart from kBadValue,
    // with no container left in cap.
    EXPECT_EQ(UnflattenCapabilities(&cap, flat.data(), flat.size()), UnflattenResult::kNoMemory);
    EXPECT_EQ(cap.hContainer, nullptr);
  }
  // Both guards are out of scope by now. The same bytes succeed, which ties the earlier failure to
  // the allocation.
  ASSERT_EQ(UnflattenCapabilities(&cap, flat.data(), flat.size()), UnflattenResult::kContainer);
  TW_UINT32 value = 0;
  EXPECT_EQ(GetOneValue(&cap, nullptr, &value), 0);
  EXPECT_EQ(value, 300u);
  FreeContainer(&cap);
}

}  // namespace
}  // namespace orv::twain
