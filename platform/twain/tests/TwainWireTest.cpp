// The wire forms against the golden bytes of docs/twain-bridge.md, and the
// bounds of their readers.
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"

#include "tests/support/GoldenBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace orv::twain {
namespace {

// Compares encoded TWAIN structures byte for byte with the blocks listed in the bridge document,
// then probes the readers at their limits. Blocks and cases meet by name: the map read here is
// keyed by the same strings that GoldenCases gives its entries, so renaming one side alone fails
// the test. Structures with a decoder are also decoded from the golden bytes and encoded again.
// The remaining tests work on sizes one byte off, on payload and buffer limits, and on text fields
// whose length byte or terminator cannot be taken at its word.
std::map<std::string, Bytes> GoldenBlocks() {
  return orv_test::GoldenBlocks("docs/twain-bridge.md");
}

// Writes a count byte followed by the characters, without a closing 0: "1.23" becomes 4, '1', '.',
// '2', '3'. Nothing here checks the field's size, so the caller must pass text that leaves room
// for the count byte. Bytes after the text keep their old value, which is why callers start from a
// zeroed structure when the bytes are to be compared.
void PascalCopy(char* field, const char* text) {
  field[0] = static_cast<char>(std::strlen(text));
  std::memcpy(field + 1, text, std::strlen(text));
}

// The value behind the TW_IDENTITY golden block. The empty braces zero the structure first, so the
// unused tail of each text field has a fixed content. Changing any value here means changing the
// document's block as well.
TW_IDENTITY SourceIdentity() {
  TW_IDENTITY id{};
  id.Id = 1;
  id.Version.MajorNum = 1;
  id.Version.MinorNum = 9;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  PascalCopy(id.Version.Info, "1.23");
  id.ProtocolMajor = TWON_PROTOCOLMAJOR;
  id.ProtocolMinor = TWON_PROTOCOLMINOR;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  PascalCopy(id.Manufacturer, "Orvane");
  PascalCopy(id.ProductFamily, "Orv Scanning Devices");
  PascalCopy(id.ProductName, "twainsource");
  return id;
}

// Runs `build` on an empty capability and returns its flattened bytes. The container is freed only
// after flattening, which still needs it, and the result is copied out of the stack buffer.
// `build` must return 0; another value marks the test as failed but does not stop it, so
// flattening and freeing still run on whatever `build` left behind.
Bytes Flat(TW_UINT16 capId, const std::function<int(TW_CAPABILITY*)>& build) {
  TW_CAPABILITY cap{capId, 0, nullptr};
  EXPECT_EQ(0, build(&cap));
  std::uint8_t out[kMaxFlattenedCapability];
  const std::size_t length = FlattenCapabilities(cap, out);
  FreeContainer(&cap);
  return Bytes(out, out + length);
}

// Each golden value, encoded; and the decoder's round trip of the golden
// bytes, where the structure has one.
struct GoldenCase {
  // Must equal the name of a block in the document, because the lookup uses it as the key.
  const char* name;
  std::function<Bytes()> encode;
  // Empty for forms without a decoder that fits this signature, such as the flattened
  // capabilities; the test then checks the encoding alone.
  std::function<Bytes(const Bytes&)> roundTrip;
};

// Makes a function that decodes into a zeroed T and encodes the result. A refused decode yields
// empty Bytes, which cannot equal a golden block that has content, so the refusal shows up as a
// mismatch in the calling test.
template <typename T>
std::function<Bytes(const Bytes&)> RoundTrip() {
  return [](const Bytes& golden) {
    T value{};
    if (!Decode(golden.data(), golden.size(), value)) return Bytes();
    return Encode(value);
  };
}

// The table holds functions, not finished bytes, so each encoding runs inside the test under the
// trace of its own case. The document and this list must grow together, since the test also
// compares their counts.
std::vector<GoldenCase> GoldenCases() {
  return {
      {"TwainEventRec",
       [] {
         TwainEventRec record{};
         record.Source.Id = 7;
         PascalCopy(record.Source.ProductName, "Clasp");
         record.DG = DG_CONTROL;
         record.Dat = DAT_CAPABILITY;
         record.Msg = MSG_SET;
         record.Result = TWRC_FAILURE;
         record.sizeofpData = 10;
         record.processor = kProcessorLittleEndian;
         const RecordBytes bytes = EncodeRecord(record);
         return Bytes(bytes.begin(), bytes.end());
       },
       [](const Bytes& golden) {
         TwainEventRec record{};
         if (!DecodeRecord(golden.data(), golden.size(), record)) return Bytes();
         const RecordBytes bytes = EncodeRecord(record);
         return Bytes(bytes.begin(), bytes.end());
       }},
      {"TW_IDENTITY", [] { return Encode(SourceIdentity()); }, RoundTrip<TW_IDENTITY>()},
      {"TW_CAPABILITY",
       [] {
         return Encode(TW_CAPABILITY{CAP_FEEDERENABLED, TWON_ONEVALUE, nullptr});
       },
       RoundTrip<TW_CAPABILITY>()},
      {"FlatOneValue",
       [] {
         return Flat(ICAP_XRESOLUTION,
                     [](TW_CAPABILITY* c) { return SetupOneValue(c, TWTY_FIX32, 300); });
       },
       nullptr},
      {"FlatRange",
       [] {
         return Flat(ICAP_XRESOLUTION, [](TW_CAPABILITY* c) {
           return SetupRange(c, TWTY_FIX32, 12, 1600, 1, 200, 300);
         });
       },
       nullptr},
      {"FlatEnumeration",
       [] {
         const TW_UINT16 items[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
         // Capturing `items` by reference is sound because Flat calls the builder before it
         // returns, while the array is still alive. A builder kept for later would need its own
         // copy.
         return Flat(ICAP_PIXELTYPE, [&](TW_CAPABILITY* c) {
           return SetupEnumeration(c, TWTY_UINT16, 3, 2, 2, items);
         });
       },
       nullptr},
      {"FlatArray",
       [] {
         const TW_UINT16 items[] = {CAP_XFERCOUNT, CAP_UICONTROLLABLE};
         return Flat(CAP_SUPPORTEDCAPS,
                     [&](TW_CAPABILITY* c) { return SetupArray(c, TWTY_UINT16, 2, items); });
       },
       nullptr},
      {"FlatNoContainer",
       [] {
         // Sets a container type but leaves the container null and still returns 0, so
         // FlattenCapabilities has to cope with a type that has nothing behind it.
         return Flat(CAP_UICONTROLLABLE, [](TW_CAPABILITY* c) {
           c->ConType = TWON_ONEVALUE;
           return 0;
         });
       },
       nullptr},
      {"TW_EVENT",
       [] {
         return Encode(TW_EVENT{nullptr, MSG_XFERREADY});
       },
       RoundTrip<TW_EVENT>()},
      {"TW_PENDINGXFERS",
       [] {
         TW_PENDINGXFERS pending{};
         pending.Count = 1;
         return Encode(pending);
       },
       RoundTrip<TW_PENDINGXFERS>()},
      {"TW_SETUPMEMXFER",
       [] {
         // 128 KiB, 16 MiB and 1 MiB. The 16 MiB value is also the largest length that
         // IsValidMemXferLength accepts in the bounds test below.
         return Encode(TW_SETUPMEMXFER{131072, 16777216, 1048576});
       },
       RoundTrip<TW_SETUPMEMXFER>()},
      {"TW_SETUPFILEXFER",
       [] {
         TW_SETUPFILEXFER setup{};
         PascalCopy(setup.FileName, "Clasp.tmp");
         setup.Format = TWFF_TIFF;
         // A negative number checks that the sign of this field survives both directions.
         setup.VRefNum = -1;
         return Encode(setup);
       },
       RoundTrip<TW_SETUPFILEXFER>()},
      {"TW_SETUPFILEXFER2",
       [] {
         // The name travels as a separate string while the structure's own pointer stays null. Its
         // nine characters are the 9 added to the fixed size in the table of sizes below.
         return Encode(TW_SETUPFILEXFER2{nullptr, 10, TWFF_JFIF, 0, 2}, "Clasp.tmp");
       },
       [](const Bytes& golden) {
         TW_SETUPFILEXFER2 setup{};
         std::string name;
         if (!Decode(golden.data(), golden.size(), setup, name)) return Bytes();
         return Encode(setup, name);
       }},
      {"TW_STATUS",
       [] {
         return Encode(TW_STATUS{TWCC_SEQERROR, 0});
       },
       RoundTrip<TW_STATUS>()},
      {"TW_USERINTERFACE",
       [] {
         return Encode(TW_USERINTERFACE{TWAIN_TRUE, TWAIN_FALSE, nullptr});
       },
       RoundTrip<TW_USERINTERFACE>()},
      {"XferGroup", [] { return EncodeXferGroup(DG_IMAGE); },
       [](const Bytes& golden) {
         TW_UINT32 group = 0;
         return DecodeXferGroup(golden.data(), golden.size(), group) ? EncodeXferGroup(group)
                                                                     : Bytes();
       }},
      {"TW_IMAGEINFO",
       [] {
         TW_IMAGEINFO info{};
         info.XResolution = {300, 0};
         info.YResolution = {300, 0};
         info.ImageWidth = 1000;
         info.ImageLength = 1000;
         info.SamplesPerPixel = 3;
         info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
         info.BitsPerPixel = 24;
         info.PixelType = TWPT_RGB;
         info.Compression = TWCP_NONE;
         return Encode(info);
       },
       RoundTrip<TW_IMAGEINFO>()},
      {"TW_IMAGELAYOUT",
       [] {
         // Each pair is a whole part and a fraction in 65536ths: {8, 0x8000} is 8 + 32768/65536 =
         // 8.5, so the frame spans 8.5 by 11.
         return Encode(TW_IMAGELAYOUT{{{0, 0}, {0, 0}, {8, 0x8000}, {11, 0}}, 1, 1, 1});
       },
       RoundTrip<TW_IMAGELAYOUT>()},
      {"TW_IMAGEMEMXFER",
       [] {
         // The numbers agree with each other: 1000 columns of 3 bytes make 3000 bytes per row, and
         // 64 rows make 192000 bytes written.
         TW_IMAGEMEMXFER xfer{TWCP_NONE, 3000, 1000, 64, 0, 128, 192000, {}};
         // The pointer is deliberately not null. Its value can differ from run to run, so the
         // encoding can match the fixed golden bytes only if the address does not reach them.
         xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, 1048576, &xfer};
         return Encode(xfer);
       },
       RoundTrip<TW_IMAGEMEMXFER>()},
      {"NativeHandle", [] { return EncodeNativeHandle(); }, nullptr},
      {"TW_PALETTE8",
       [] {
         TW_PALETTE8 palette{};
         palette.NumColors = 2;
         palette.PaletteType = TWPA_GRAY;
         palette.Colors[1] = TW_ELEMENT8{1, 255, 255, 255};
         palette.Colors[255] = TW_ELEMENT8{255, 1, 2, 3};  // beyond what travels
         return Encode(palette);
       },
       RoundTrip<TW_PALETTE8>()},
  };
}

// The count comparison catches a block that no case covers, which the loop alone would miss. A
// case without its block ends the whole test at the ASSERT, before the iterator is dereferenced; a
// byte mismatch only records a failure, and the later cases still run.
TEST(TwainWireTest, EveryStructureMatchesTheDocumentsGoldenBytes) {
  const auto golden = GoldenBlocks();
  const auto cases = GoldenCases();
  EXPECT_EQ(golden.size(), cases.size()) << "a golden block without its case, or one missing";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = golden.find(c.name);
    ASSERT_NE(found, golden.end());
    EXPECT_EQ(c.encode(), found->second);
    if (c.roundTrip) {
      EXPECT_EQ(c.roundTrip(found->second), found->second);
    }
  }
}

// Ties the size constants to the document's blocks. The flattened capabilities are left out, as
// their length depends on the container. A name without a block makes `at` throw, which fails the
// test.
TEST(TwainWireTest, SizesOfTheDocumentsTable) {
  const auto golden = GoldenBlocks();
  const std::map<std::string, std::size_t> sizes = {
      {"TwainEventRec", kRecordSize},
      {"TW_IDENTITY", kIdentityWireSize},
      {"TW_CAPABILITY", kCapabilityWireSize},
      {"TW_EVENT", kEventWireSize},
      {"TW_PENDINGXFERS", kPendingXfersWireSize},
      {"TW_SETUPMEMXFER", kSetupMemXferWireSize},
      {"TW_SETUPFILEXFER", kSetupFileXferWireSize},
      {"TW_SETUPFILEXFER2", kSetupFileXfer2WireSize + 9},
      {"TW_STATUS", kStatusWireSize},
      {"TW_USERINTERFACE", kUserInterfaceWireSize},
      {"XferGroup", kXferGroupWireSize},
      {"TW_IMAGEINFO", kImageInfoWireSize},
      {"TW_IMAGELAYOUT", kImageLayoutWireSize},
      {"TW_IMAGEMEMXFER", kImageMemXferWireSize},
      {"NativeHandle", kNativeHandleWireSize},
      {"TW_PALETTE8", kPalette8WireSize}};
  for (const auto& [name, size] : sizes) EXPECT_EQ(golden.at(name).size(), size) << name;
}

// A decoder given one byte fewer than its structure fails and leaves the
// structure as it was; given exactly the structure it succeeds.
TEST(TwainWireTest, DataShorterThanItsStructureIsRefused) {
  struct Row {
    TW_UINT32 dg;
    TW_UINT16 dat;
    std::function<bool(const Bytes&)> decode;
  };
  const std::vector<Row> rows = {
      {DG_CONTROL, DAT_CAPABILITY,
       [](const Bytes& b) {
         TW_CAPABILITY v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_EVENT,
       [](const Bytes& b) {
         TW_EVENT v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_IDENTITY,
       [](const Bytes& b) {
         TW_IDENTITY v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_PENDINGXFERS,
       [](const Bytes& b) {
         TW_PENDINGXFERS v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_SETUPMEMXFER,
       [](const Bytes& b) {
         TW_SETUPMEMXFER v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_SETUPFILEXFER,
       [](const Bytes& b) {
         TW_SETUPFILEXFER v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_SETUPFILEXFER2,
       [](const Bytes& b) {
         TW_SETUPFILEXFER2 v{};
         std::string name;
         return Decode(b.data(), b.size(), v, name);
       }},
      {DG_CONTROL, DAT_STATUS,
       [](const Bytes& b) {
         TW_STATUS v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_USERINTERFACE,
       [](const Bytes& b) {
         TW_USERINTERFACE v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_CONTROL, DAT_XFERGROUP,
       [](const Bytes& b) {
         TW_UINT32 v = 0;
         return DecodeXferGroup(b.data(), b.size(), v);
       }},
      {DG_IMAGE, DAT_IMAGEINFO,
       [](const Bytes& b) {
         TW_IMAGEINFO v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_IMAGE, DAT_IMAGELAYOUT,
       [](const Bytes& b) {
         TW_IMAGELAYOUT v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_IMAGE, DAT_IMAGEMEMXFER,
       [](const Bytes& b) {
         TW_IMAGEMEMXFER v{};
         return Decode(b.data(), b.size(), v);
       }},
      {DG_IMAGE, DAT_PALETTE8,
       [](const Bytes& b) {
         TW_PALETTE8 v{};
         return Decode(b.data(), b.size(), v);
       }},
  };
  for (const auto& row : rows) {
    const std::size_t size = TripletDataSize(row.dg, row.dat);
    SCOPED_TRACE(testing::Message()
                 << "DAT 0x" << std::hex << row.dat << " size " << std::dec << size);
    // A size of 0 would make `size - 1` below wrap round to the largest std::size_t, so the test
    // must stop here instead of going on.
    ASSERT_GT(size, 0u);
    EXPECT_FALSE(row.decode(Bytes(size - 1)));
    // The contents are all zero, so only the length decides. For DAT_SETUPFILEXFER2 that also
    // means a name length of 0, which makes the fixed part complete on its own.
    EXPECT_TRUE(row.decode(Bytes(size)));
  }
  // The size depends on group and type together: DAT_CAPABILITY has one under DG_CONTROL but gives
  // 0 under DG_AUDIO. The result 0 stands for a triplet without a fixed structure size.
  EXPECT_EQ(TripletDataSize(DG_IMAGE, DAT_IMAGEMEMXFER), 40u);
  EXPECT_EQ(TripletDataSize(DG_IMAGE, DAT_IMAGEFILEXFER), 0u);
  EXPECT_EQ(TripletDataSize(DG_AUDIO, DAT_CAPABILITY), 0u);
}

TEST(TwainWireTest, RecordsOfAnotherSizeAreRefused) {
  const RecordBytes bytes = EncodeRecord(TwainEventRec{});
  TwainEventRec record{};
  // An empty record and the two neighbours of 180 bytes. The bytes come from a valid record and
  // only the length is wrong, so one byte too many must be refused just like one too few.
  for (std::size_t size : {std::size_t{0}, std::size_t{179}, std::size_t{181}}) {
    Bytes other(bytes.begin(), bytes.end());
    other.resize(size);
    EXPECT_FALSE(DecodeRecord(other.data(), other.size(), record)) << size;
  }
}

TEST(TwainWireTest, BoundsOfPayloadsAndMemoryBuffers) {
  struct PayloadRow {
    std::size_t item;
    TW_UINT32 recordSize;
    std::size_t read;
  };
  // The length read is the smallest of the item's size, the size the record states and 1000. The
  // row {1001, 5000, 1000} reaches the cap while both inputs lie above it.
  for (const auto& row : std::vector<PayloadRow>{
           {10, 1000, 10}, {1000, 10, 10}, {4096, 1000, 1000}, {1001, 5000, 1000}, {0, 1000, 0}})
    EXPECT_EQ(PayloadLength(row.item, row.recordSize), row.read)
        << row.item << " " << row.recordSize;
  struct LengthRow {
    TW_UINT32 length;
    bool valid;
  };
  // Accepts 1 up to and including 16777216. The last row would be -1 if the length were ever
  // treated as signed, and it must still fail as too large.
  for (const auto& row : std::vector<LengthRow>{
           {0, false}, {1, true}, {16777216, true}, {16777217, false}, {0xffffffff, false}})
    EXPECT_EQ(IsValidMemXferLength(row.length), row.valid) << row.length;
}

TEST(TwainWireTest, ClientNameStaysWithinItsField) {
  struct Row {
    const char* what;
    std::function<void(char*)> fill;
    std::string name;
  };
  const std::vector<Row> rows = {
      {"a Pascal string", [](char* f) { PascalCopy(f, "PanoramaMaker"); }, "PanoramaMaker"},
      {"a Pascal length above 33 is cut",
       [](char* f) {
         // Stores a count far above the 33 characters that follow it. Where char is signed this is
         // a negative number, so the reader has to treat the byte as unsigned to see 200 and cut
         // it to 33.
         f[0] = static_cast<char>(200);
         std::memset(f + 1, 'x', 33);
       },
       std::string(33, 'x')},
      {"the C form ends at its 0 byte", [](char* f) { std::strcpy(f, "Acme Scan"); }, "Acme Scan"},
      {"the C form ends at the field",
       [](char* f) {
         // No 0 byte follows, so the name may end only at the field's edge: 'A' and 33 more
         // characters fill all 34 bytes. Here the first byte is text, not a count.
         f[0] = 'A';
         std::memset(f + 1, 'y', 33);
       },
       "A" + std::string(33, 'y')},
  };
  for (const auto& row : rows) {
    TW_IDENTITY id{};
    std::memset(id.ProductFamily, 'z', sizeof id.ProductFamily);  // the field after
    row.fill(id.ProductName);
    EXPECT_EQ(ClientName(id), row.name) << row.what;
  }
}

TEST(TwainWireTest, FileNamesOfTheSecondSetupAreChecked) {
  TW_SETUPFILEXFER2 setup{};
  std::string name;
  // A name one character too long gives empty Bytes instead of a shortened name, so callers must
  // test for empty. The longest allowed name fills the payload exactly.
  EXPECT_TRUE(Encode(setup, std::string(kMaxSetupFileXfer2Name + 1, 'n')).empty());
  const Bytes longest = Encode(setup, std::string(kMaxSetupFileXfer2Name, 'n'));
  ASSERT_EQ(longest.size(), kMaxPayload);
  EXPECT_TRUE(Decode(longest.data(), longest.size(), setup, name));
  EXPECT_EQ(name.size(), kMaxSetupFileXfer2Name);
  // The length word promises more than the bytes hold.
  EXPECT_FALSE(Decode(longest.data(), longest.size() - 1, setup, name));
  Bytes withZero = Encode(setup, "scan.tif");
  // Overwrites the fifth character of "scan.tif", the dot. The length word still says 8, so the
  // refusal comes from the 0 inside the name and not from a wrong length.
  withZero[kSetupFileXfer2WireSize + 4] = 0;
  EXPECT_FALSE(Decode(withZero.data(), withZero.size(), setup, name));
}

}  // namespace
}  // namespace orv::twain
