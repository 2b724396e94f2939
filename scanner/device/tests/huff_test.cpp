// The compressed profile's decoder: a file laid out byte by byte, round
// trips through the packer, and bad files with their codes, never reading
// or allocating past the limits.
#include <gtest/gtest.h>

#include "scanner/device/profile/Huff.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using orv::scandevice::kMaxProfileText;
using orv::scandevice::MemoryByteSource;

void Word(Bytes& out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
}

struct Record {
  std::uint32_t index, zero, one;
};

Bytes File(std::uint8_t sixth, std::uint32_t root, std::uint32_t count, std::uint32_t size,
           std::initializer_list<Record> records, std::initializer_list<std::uint8_t> bits) {
  Bytes out = {'!', '@', '#', '$', '%', sixth};
  Word(out, root);
  Word(out, count);
  Word(out, size);
  for (const Record& r : records) {
    Word(out, r.index);
    Word(out, r.zero);
    Word(out, r.one);
  }
  out.insert(out.end(), bits);
  return out;
}

// Codes a = 0, b = 10, c = 11; "cabbac" is 11 0 10 10 0 11: c crosses the
// byte boundary. The records come out of order.
const Record kLeafA{'a', CHuff::kLeaf, 0};
const Record kLeafB{'b', CHuff::kLeaf, 0};
const Record kLeafC{'c', CHuff::kLeaf, 0};
Bytes Sample(std::uint8_t sixth = 0, std::uint32_t size = 6) {
  return File(sixth, 257, 3, size, {{257, 'a', 256}, kLeafB, {256, 'b', 'c'}, kLeafA, kLeafC},
              {0xD4, 0xC0});
}

struct Decoded {
  int code;
  std::uint32_t size;
  std::string text;  // the decoded size's bytes
};
Decoded Decode(const Bytes& file) {
  CHuff huff;
  MemoryByteSource source(file.data(), file.size());
  const int code = huff.HuffDecode(source);
  std::string text;
  if (huff.Text() != nullptr) text.assign(huff.Text(), huff.GetSize());
  return {code, huff.GetSize(), text};
}

TEST(HuffTest, AFileLaidOutByHandDecodesWhateverItsSixthByte) {
  for (std::uint8_t sixth : {0x00, 0x5E, 0xFF}) {
    const Decoded d = Decode(Sample(sixth));
    EXPECT_EQ(d.code, CHuff::kDone);
    EXPECT_EQ(d.text, "cabbac");
  }
  // The same through a file stream, which the decoder closes.
  orv_test::TempFolder folder("huff");
  const std::string path = folder.Path() + "/sample.spf";
  const Bytes sample = Sample();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(sample.data()), std::streamsize(sample.size()));
  CHuff huff;
  ASSERT_EQ(huff.HuffDecode(std::fopen(path.c_str(), "rb")), CHuff::kDone);
  char copy[4] = {};
  EXPECT_EQ(huff.CopyBytes(copy, 3), 1);
  EXPECT_EQ(std::string(copy), "cab");
  EXPECT_EQ(huff.HuffDecode(nullptr), CHuff::kBadHeader);
}

TEST(HuffTest, BadFilesGiveTheirCodesAndStayInsideTheTable) {
  Bytes shortRecords = Sample();
  shortRecords.resize(18 + 12 * 4 + 5);
  Bytes shortWords = Sample();
  shortWords.resize(14);
  Bytes magic = Sample();
  magic[4] = '^';
  const Bytes selfLoop =
      File(0, 257, 3, 6, {{257, 'a', 256}, kLeafB, {256, 256, 256}, kLeafA, kLeafC},
           {0xFF, 0xFF, 0xFF, 0xFF});
  Bytes longLoop = selfLoop;
  longLoop.insert(longLoop.end(), 20000, 0xFF);
  struct Row {
    const char* what;
    Bytes file;
    int code;
    std::uint32_t size;
  };
  const Row rows[] = {
      {"short header", {'!', '@', '#'}, 1, 0},
      {"wrong magic", magic, 1, 0},
      {"short words", shortWords, 1, 0},
      {"short records", shortRecords, 2, 0},
      {"root 255", File(0, 255, 3, 6, {kLeafA}, {0}), 1, 0},
      {"root 511", File(0, 511, 3, 6, {kLeafA}, {0}), 1, 0},
      {"count 0xFFFFFFFF", File(0, 257, 0xFFFFFFFF, 6, {kLeafA}, {0}), 1, 0},
      {"512 records", File(0, 510, 257, 6, {kLeafA}, {0}), 1, 0},
      {"index 511",
       File(0, 257, 3, 6, {{511, 'a', 256}, kLeafB, {256, 'b', 'c'}, kLeafA, kLeafC}, {0xD4, 0xC0}),
       1, 0},
      {"child 600",
       File(0, 257, 3, 6, {{257, 'a', 600}, kLeafB, {256, 'b', 'c'}, kLeafA, kLeafC}, {0xD4, 0xC0}),
       1, 0},
      {"a leaf root",
       File(0, 257, 3, 6, {{257, CHuff::kLeaf, 0}, kLeafB, {256, 'b', 'c'}, kLeafA, kLeafC},
            {0xD4, 0xC0}),
       1, 0},
      {"size 0xFFFFFFFF", Sample(0, 0xFFFFFFFF), 1, 0},
      {"size past the limit", Sample(0, std::uint32_t(kMaxProfileText + 1)), 1, 0},
      // The size is held to 8 codes a byte of stream: "cabbac", six zero
      // bits as "a", then the stream ends.
      {"size at the limit", Sample(0, std::uint32_t(kMaxProfileText)), 3, 16},
      {"stream ending early", Sample(0, 20), 3, 16},
      {"a node that is its own child", selfLoop, 3, 6},
      {"a walk past the table's size", longLoop, 3, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Decoded d = Decode(row.file);
    EXPECT_EQ(d.code, row.code);
    EXPECT_EQ(d.size, row.size);
  }
  // A walk that finds no leaf stops after as many steps as the table has
  // nodes, long before the stream ends.
  CHuff huff;
  MemoryByteSource source(longLoop.data(), longLoop.size());
  EXPECT_EQ(huff.HuffDecode(source), CHuff::kEndOfStream);
  EXPECT_GT(source.Remaining(), 10000u);
  const Decoded early = Decode(Sample(0, 20));
  EXPECT_EQ(early.text, std::string("cabbacaaaaaa") + std::string(4, '\0'));
}

}  // namespace
