// The records of Scanwise's events against the golden bytes of
// docs/scanwise-events.md, each field at its offset, and the size rules.
#include "scanner/ui/events/EventRecords.h"

#include "platform/appleevents/AppleEvents.h"

#include "tests/support/GoldenBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace orv::scanevents {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected bytes come from the document itself, keyed by block name, so a layout change in the
// code alone makes the golden test fail.
std::map<std::string, Bytes> GoldenBlocks() {
  return orv_test::GoldenBlocks("docs/scanwise-events.md");
}

// Takes exactly four characters and the terminating NUL. The first one becomes the highest byte:
// "txtt" is 0x74787474, which a record then stores as 74 74 78 74. The uint8_t casts keep a
// character above 0x7F from being sign-extended over the others.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
         std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// Must match the document's DocInfo block field for field. ItemSizes also uses it as the content a
// refused decode has to leave alone, which works because it differs from what the test's filler
// bytes would decode to.
DocInfo FakeButtonDocInfo() {
  DocInfo info;
  info.original = 1;
  info.resolution = 300;
  info.outputType = 2002;
  info.scanSource = 4;
  info.scale = 100;
  info.transport = 1;
  // Both creators hold the same value, so the golden record cannot tell them apart; the offset
  // test does that.
  info.defaultCreator = info.currentCreator = FourCC("txtt");
  info.xfileFormat = 2;
  info.imageFileType = 17;
  info.nCropSelection = 4;
  info.bPreview = 1;
  info.copies = 1;
  return info;
}

DestinationInfo PdfDestination() {
  // Zeroed first, so the rest of the name, the application and pdfRetainColors are zero, as the
  // comparison with the golden bytes requires.
  DestinationInfo info{};
  info.imageFileType = 9;
  info.colorLevel = 4;
  info.resolution = 300;
  // The name is length-prefixed: byte 0 holds 3 and the letters start at byte 1, with no
  // terminator.
  info.displayName[0] = 3;
  std::memcpy(info.displayName + 1, "PDF", 3);
  info.preview = 1;
  info.transport = 8;
  info.scale = 100;
  info.copies = 2;
  info.cropSelection = 1;
  info.suppressAdvice = 1;
  info.pdfFileFormat = 2;
  info.pdfCreateBookmarks = 1;
  info.pdfEmbedFonts = 1;
  info.pdfIncludeGraphics = 1;
  // Four different bytes show a wrong byte order, and a value other than 0 makes the button
  // decoder's clearing visible.
  info.fileNameReference = 0x12345678;
  return info;
}

TEST(EventRecordsTest, GoldenRecordsEncodeAndDecode) {
  const auto golden = GoldenBlocks();
  // Checked first, because at() would throw for a block the document does not have.
  ASSERT_EQ(golden.count("DocInfo"), 1u);
  ASSERT_EQ(golden.count("DestinationInfo"), 1u);

  const Bytes& doc = golden.at("DocInfo");
  ASSERT_EQ(doc.size(), kDocInfoSize);
  // Encoding and decoding are each held against the document rather than only against each other;
  // a round trip alone would pass if both used the same wrong offset.
  EXPECT_EQ(EncodeDocInfo(FakeButtonDocInfo()), doc);
  DocInfo decoded;
  ASSERT_EQ(DecodeDocInfo(doc.data(), doc.size(), decoded), noErr);
  EXPECT_EQ(decoded, FakeButtonDocInfo());

  const Bytes& dest = golden.at("DestinationInfo");
  ASSERT_EQ(dest.size(), kDestinationInfoSize);
  EXPECT_EQ(EncodeDestinationInfo(PdfDestination()), dest);
  DestinationInfo record{};
  ASSERT_EQ(DecodeDestinationInfo(dest.data(), dest.size(), record), noErr);
  // Destination records are compared through their encoded bytes, which covers the two character
  // arrays and every field the encoder writes in one check.
  EXPECT_EQ(EncodeDestinationInfo(record), dest);
  // The button event's record has no output file; nothing else changes.
  ASSERT_EQ(DecodeButtonDestinationInfo(dest.data(), dest.size(), record), noErr);
  EXPECT_EQ(record.fileNameReference, 0u);
  DestinationInfo expected = PdfDestination();
  expected.fileNameReference = 0;
  EXPECT_EQ(EncodeDestinationInfo(record), EncodeDestinationInfo(expected));
}

// One field: the bytes 01 02 03 04 (as many as it is wide) at its offset in
// a record of zeros, and what the decoder answers for it.
struct FieldCase {
  // Also the key by which the accessor is looked up in the test's `fields` table, so the two
  // spellings must agree.
  const char* name;
  std::size_t offset;
  std::size_t width;
  // Follows from the width: 1 byte gives 1, 2 bytes give 0x0201, 4 bytes give 0x04030201.
  std::uint32_t expected;
};

// Decodes one record per case and reads back the one field under test. The byte pattern makes a
// shifted offset visible: a 4-byte field at 4 that was read from 5 would answer 0x00040302.
// `decode` and `field` are passed in so that both record types share the loop. The function
// returns void because ASSERT_EQ needs that; a failed decode ends the remaining cases here but not
// the calling test.
template <typename Record>
void CheckFields(const std::vector<FieldCase>& cases, std::size_t size,
                 const std::function<OSErr(const Bytes&, Record&)>& decode,
                 const std::function<std::uint32_t(const Record&, const char*)>& field) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(size, 0);
    for (std::size_t i = 0; i < c.width; ++i) bytes[c.offset + i] = std::uint8_t(i + 1);
    // A new record for each case, so no value carries over from the one before.
    Record record{};
    ASSERT_EQ(decode(bytes, record), noErr);
    EXPECT_EQ(field(record, c.name), c.expected);
  }
}

TEST(EventRecordsTest, DocInfoFieldsAtTheirOffsets) {
  // Signed fields are cast to std::uint32_t, so one expected type serves all of them.
  const std::map<std::string, std::function<std::uint32_t(const DocInfo&)>> fields = {
      {"original", [](const DocInfo& d) { return d.original; }},
      {"resolution", [](const DocInfo& d) { return d.resolution; }},
      {"outputType", [](const DocInfo& d) { return d.outputType; }},
      {"scanSource", [](const DocInfo& d) { return d.scanSource; }},
      {"scale", [](const DocInfo& d) { return d.scale; }},
      {"transport", [](const DocInfo& d) { return std::uint32_t(d.transport); }},
      {"defaultCreator", [](const DocInfo& d) { return d.defaultCreator; }},
      {"currentCreator", [](const DocInfo& d) { return d.currentCreator; }},
      {"xfileFormat", [](const DocInfo& d) { return std::uint32_t(d.xfileFormat); }},
      {"imageFileType", [](const DocInfo& d) { return std::uint32_t(d.imageFileType); }},
      {"nCropSelection", [](const DocInfo& d) { return std::uint32_t(d.nCropSelection); }},
      {"bKodachrome", [](const DocInfo& d) { return d.bKodachrome; }},
      {"bPreview", [](const DocInfo& d) { return d.bPreview; }},
      {"copies", [](const DocInfo& d) { return std::uint32_t(d.copies); }},
  };
  const std::vector<FieldCase> cases = {
      {"original", 0, 2, 0x0201},
      {"resolution", 4, 4, 0x04030201},
      {"outputType", 8, 2, 0x0201},
      {"scanSource", 10, 2, 0x0201},
      {"scale", 12, 2, 0x0201},
      {"transport", 16, 4, 0x04030201},
      {"defaultCreator", 20, 4, 0x04030201},
      {"currentCreator", 24, 4, 0x04030201},
      {"xfileFormat", 28, 4, 0x04030201},
      {"imageFileType", 32, 4, 0x04030201},
      {"nCropSelection", 36, 4, 0x04030201},
      {"bKodachrome", 40, 1, 1},
      {"bPreview", 41, 1, 1},
      {"copies", 44, 4, 0x04030201},
  };
  // Stops the test when a field was added to one table and not to the other.
  ASSERT_EQ(cases.size(), fields.size());
  CheckFields<DocInfo>(
      cases, kDocInfoSize,
      [](const Bytes& b, DocInfo& d) { return DecodeDocInfo(b.data(), b.size(), d); },
      [&](const DocInfo& d, const char* name) { return fields.at(name)(d); });
  // The reserved bytes are not read, and written as zeros.
  for (const std::size_t reserved : {2u, 3u, 14u, 15u, 42u, 43u}) {
    // The six reserved bytes and the 42 bytes of fields make up the 48. Each is set on its own, so
    // a failure names the offset that leaked into a field.
    Bytes bytes(kDocInfoSize, 0);
    bytes[reserved] = 0xFF;
    DocInfo d;
    ASSERT_EQ(DecodeDocInfo(bytes.data(), bytes.size(), d), noErr);
    EXPECT_EQ(d, DocInfo{}) << reserved;
  }
}

TEST(EventRecordsTest, DestinationInfoFieldsAtTheirOffsets) {
  using D = DestinationInfo;
  // The keys are descriptive labels, not the member names. For the two arrays the first and the
  // last element are looked up, which pins both position and length: the name fills 12 to 267, the
  // application 270 to 349.
  const std::map<std::string, std::function<std::uint32_t(const D&)>> fields = {
      {"file format", [](const D& d) { return std::uint32_t(d.imageFileType); }},
      {"colour mode", [](const D& d) { return std::uint32_t(d.colorLevel); }},
      {"resolution", [](const D& d) { return std::uint32_t(d.resolution); }},
      {"name length", [](const D& d) { return d.displayName[0]; }},
      {"name end", [](const D& d) { return d.displayName[255]; }},
      {"preview", [](const D& d) { return d.preview; }},
      {"application", [](const D& d) { return d.application[0]; }},
      {"application end", [](const D& d) { return d.application[79]; }},
      {"kind", [](const D& d) { return std::uint32_t(d.transport); }},
      {"scale", [](const D& d) { return std::uint32_t(d.scale); }},
      {"copies", [](const D& d) { return std::uint32_t(d.copies); }},
      {"analysis mode", [](const D& d) { return std::uint32_t(d.cropSelection); }},
      {"skip advice", [](const D& d) { return d.suppressAdvice; }},
      {"PDF kind", [](const D& d) { return std::uint32_t(d.pdfFileFormat); }},
      {"bookmarks", [](const D& d) { return d.pdfCreateBookmarks; }},
      {"colours", [](const D& d) { return d.pdfRetainColors; }},
      {"fonts", [](const D& d) { return d.pdfEmbedFonts; }},
      {"graphics", [](const D& d) { return d.pdfIncludeGraphics; }},
      {"output file", [](const D& d) { return d.fileNameReference; }},
  };
  const std::vector<FieldCase> cases = {
      {"file format", 0, 4, 0x04030201},
      {"colour mode", 4, 4, 0x04030201},
      {"resolution", 8, 4, 0x04030201},
      {"name length", 12, 1, 1},
      {"name end", 267, 1, 1},
      {"preview", 268, 1, 1},
      {"application", 270, 1, 1},
      {"application end", 349, 1, 1},
      {"kind", 352, 4, 0x04030201},
      {"scale", 356, 4, 0x04030201},
      {"copies", 360, 4, 0x04030201},
      {"analysis mode", 364, 4, 0x04030201},
      {"skip advice", 368, 1, 1},
      {"PDF kind", 372, 4, 0x04030201},
      {"bookmarks", 376, 1, 1},
      {"colours", 377, 1, 1},
      {"fonts", 378, 1, 1},
      {"graphics", 379, 1, 1},
      {"output file", 380, 4, 0x04030201},
  };
  ASSERT_EQ(cases.size(), fields.size());
  CheckFields<D>(
      cases, kDestinationInfoSize,
      [](const Bytes& b, D& d) { return DecodeDestinationInfo(b.data(), b.size(), d); },
      [&](const D& d, const char* name) { return fields.at(name)(d); });
}

// The size rules of the two button events: nothing decoded from a refused
// item (the record keeps what it held).
TEST(EventRecordsTest, ItemSizes) {
  struct SizeCase {
    const char* name;
    std::size_t size;
    OSErr docInfo;
    OSErr destination;
  };
  // Each row is fed to both decoders. The DocInfo one takes 48 bytes and nothing else; the
  // destination one takes every size up to 384, the empty item included. 352 bytes end just before
  // the transport field.
  const SizeCase cases[] = {
      {"empty", 0, errAEWrongDataType, noErr},
      {"one short of a DocInfo", 47, errAEWrongDataType, noErr},
      {"a DocInfo", 48, noErr, noErr},
      {"one over a DocInfo", 49, errAEWrongDataType, noErr},
      {"an old plug-in's record", 352, errAEWrongDataType, noErr},
      {"a whole record", 384, errAEWrongDataType, noErr},
      {"one over a record", 385, errAEWrongDataType, errAEWrongDataType},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 0x11 rather than zeros, so a decoder that wrote to its output before refusing
    // would change the record visibly.
    const Bytes bytes(c.size, 0x11);
    DocInfo doc = FakeButtonDocInfo();
    EXPECT_EQ(DecodeDocInfo(bytes.data(), bytes.size(), doc), c.docInfo);
    if (c.docInfo != noErr) {
      EXPECT_EQ(doc, FakeButtonDocInfo());
    }
    // Loaded with known content before the call, since the check after a refusal compares against
    // it.
    DestinationInfo dest = PdfDestination();
    EXPECT_EQ(DecodeButtonDestinationInfo(bytes.data(), bytes.size(), dest), c.destination);
    if (c.destination != noErr) {
      EXPECT_EQ(EncodeDestinationInfo(dest), EncodeDestinationInfo(PdfDestination()));
    }
  }
}

// A shorter record reads as if zeros filled it: an old plug-in's 352 bytes
// are the golden record's first fields and zeros for the later ones.
TEST(EventRecordsTest, ShortDestinationInfoIsPaddedWithZeros) {
  // Held by value: the map is a temporary, and a reference into it would dangle after this
  // statement.
  const Bytes golden = GoldenBlocks().at("DestinationInfo");
  DestinationInfo record{};
  ASSERT_EQ(DecodeDestinationInfo(golden.data(), 352, record), noErr);
  // Built from the bytes alone: the first 352 kept, the last 32 zero. Re-encoding must give the
  // same, so a later field with leftover content would show.
  Bytes expected(golden.begin(), golden.begin() + 352);
  expected.resize(kDestinationInfoSize, 0);
  EXPECT_EQ(EncodeDestinationInfo(record), expected);
  // Cut inside a field: its missing high bytes are zero.
  ASSERT_EQ(DecodeDestinationInfo(golden.data(), 354, record), noErr);
  // Transport occupies 352 to 355, so the cut at 354 keeps the bytes 08 00 and the padding
  // supplies the two high ones: still 8. Scale starts at 356, wholly past the cut, and reads 0
  // although the golden record has 100.
  EXPECT_EQ(record.transport, 8);
  EXPECT_EQ(record.scale, 0);
}

TEST(EventRecordsTest, BlankDocInfoIsOnlyFortyEightZeros) {
  const Bytes zeros(kDocInfoSize, 0);
  EXPECT_TRUE(IsBlankDocInfo(zeros.data(), zeros.size()));
  // 47 zeros are not blank: the size has to match as well as the content.
  EXPECT_FALSE(IsBlankDocInfo(zeros.data(), zeros.size() - 1));
  // The first byte, a reserved one and the last: a scan that skipped the reserved bytes or stopped
  // one short would miss one of these.
  for (const std::size_t at : {0u, 2u, 47u}) {
    Bytes one = zeros;
    one[at] = 1;
    EXPECT_FALSE(IsBlankDocInfo(one.data(), one.size())) << at;
  }
}

}  // namespace
}  // namespace orv::scanevents
