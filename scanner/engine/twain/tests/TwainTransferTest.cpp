// Image transfers on the engine double, whose final save writes a
// prepared raw scan file: DAT_IMAGEINFO's scan and answer, memory strips
// equal to the raw rows, the native picture and the file transfer in each
// format decoded equal, the raw files refused, the cancelled scan and the
// scan that fails before its save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cf/CFNotificationCenter.h"
#include "scanner/bundles/converter/Picture.h"
#include "scanner/engine/twain/tests/TwainHarness.h"
#include "tests/support/ConverterTestSupport.h"

namespace {

using namespace twain_test;
namespace tw = orv::twain;
namespace ct = converter_test;

// The map of an image as the engine gives it.
TransformMap MapOf(const ct::RawImage& raw) {
  // Both resolutions come from the one dpi and the height from the raw file's rows, so the map
  // agrees with the file until a test breaks one of them on purpose.
  TransformMap map;
  map.width(static_cast<std::int32_t>(raw.width));
  map.height(static_cast<std::int32_t>(raw.rows));
  map.fXResolution = static_cast<std::int32_t>(raw.dpi);
  map.fYResolution = static_cast<std::int32_t>(raw.dpi);
  return map;
}

// A harness whose engine scans `raw`, the source enabled without its user
// interface.
void Prepare(Harness& h, const ct::RawImage& raw) {
  // The map and the raw bytes go in before the source is enabled. The save itself comes later,
  // when the image's information is asked for, so BadRawTest can still swap the raw bytes after
  // this returns.
  h.engine.map = MapOf(raw);
  h.engine.raw = ct::RawFileBytes(raw);
  h.Open();
  // A failed ASSERT in a helper returns from the helper alone. The calling test goes on and fails
  // at its own checks.
  ASSERT_EQ(h.Enable(false).rc, TWRC_SUCCESS);
}

// The display names of the "kThermometer" notifications posted while it is
// there.
class Thermometer {
 public:
  Thermometer() {
    // The object's own address is the observer, so it must stay in place while registered. A test
    // makes it just before the step it listens to, since names posted earlier are not heard.
    CFNotificationCenterAddObserver(CFNotificationCenterGetDistributedCenter(), this, Heard,
                                    CFSTR("kThermometer"), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
  }
  ~Thermometer() {
    // Without the removal a later notification would call Heard with a pointer to an object that
    // is gone.
    CFNotificationCenterRemoveEveryObserver(CFNotificationCenterGetDistributedCenter(), this);
  }
  std::vector<std::string> names;

 private:
  // The notification centre takes a plain function, so this is static and gets its object back
  // from the observer pointer.
  static void Heard(CFNotificationCenterRef, void* observer, CFNotificationName, const void*,
                    CFDictionaryRef info) {
    const void* name = CFDictionaryGetValue(info, CFSTR("Display Name"));
    // Zeroed, so a notification without a display name is recorded as an empty string. It still
    // counts when a test compares the whole list.
    char text[256] = {};
    if (name != nullptr) {
      CFStringGetCString(static_cast<CFStringRef>(name), text, sizeof text, kCFStringEncodingUTF8);
    }
    static_cast<Thermometer*>(observer)->names.push_back(text);
  }
};

// Asks for the image's information, which makes the scan if none is waiting. `info` is cleared
// before decoding, so a failed call cannot leave the values of an earlier one to be checked. The
// caller must check the reply's rc.
Reply ImageInfo(Harness& h, TW_IMAGEINFO* info) {
  const Reply r = h.SendStruct(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, TW_IMAGEINFO{});
  *info = TW_IMAGEINFO{};
  tw::Decode(r.data.data(), r.data.size(), *info);
  return r;
}

// Asks for one memory strip into a buffer of `length` bytes. As in ImageInfo, `xfer` is cleared
// first, so a refused strip does not show the rows and offset of the one before it.
Reply Strip(Harness& h, TW_UINT32 length, TW_IMAGEMEMXFER* xfer) {
  TW_IMAGEMEMXFER sent{};
  sent.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
  sent.Memory.Length = length;
  const Reply r = h.Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(sent), 1000);
  *xfer = TW_IMAGEMEMXFER{};
  tw::Decode(r.data.data(), r.data.size(), *xfer);
  return r;
}

TEST(ImageInfoTest, DescribesTheScanOfEachKind) {
  struct Kind {
    // The index into ct::kColourCodes.
    std::size_t colour;
    // Bits per pixel is samples times bits, as in 3 x 16 = 48 for the deep colour scan.
    TW_INT16 samples, bitsPerPixel, pixelType, bits;
  };
  for (const Kind& k :
       {Kind{0, 3, 24, TWPT_RGB, 8}, Kind{1, 3, 48, TWPT_RGB, 16}, Kind{2, 1, 8, TWPT_GRAY, 8},
        Kind{3, 1, 16, TWPT_GRAY, 16}, Kind{4, 1, 1, TWPT_BW, 1}}) {
    Harness h;
    // Width 30, 7 rows and 150 dpi are all different, so two fields exchanged in the answer would
    // show.
    Prepare(h, ct::MakeRaw(ct::kColourCodes[k.colour], 30, 7, 150, false));
    TW_IMAGEINFO info{};
    const Reply r = ImageInfo(h, &info);
    ASSERT_EQ(r.rc, TWRC_SUCCESS) << k.colour;
    EXPECT_EQ(h.engine.saves, 1);
    EXPECT_EQ(Twain().CurrentState, STATE_XFERREADY);
    EXPECT_EQ(info.XResolution.Whole, 150);
    EXPECT_EQ(info.YResolution.Whole, 150);
    EXPECT_EQ(info.ImageWidth, 30);
    EXPECT_EQ(info.ImageLength, 7);
    EXPECT_EQ(info.SamplesPerPixel, k.samples);
    EXPECT_EQ(info.BitsPerPixel, k.bitsPerPixel);
    EXPECT_EQ(info.PixelType, k.pixelType);
    // BitsPerSample has eight places and the unused ones must be zero: 8, 8, 8 and five zeros for
    // 8-bit colour, 1 and seven zeros for black and white.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(info.BitsPerSample[c], c < k.samples ? k.bits : 0);
    EXPECT_EQ(info.Planar, TWAIN_FALSE);
    // The same image again: no second scan until a transfer.
    ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
    EXPECT_EQ(h.engine.saves, 1);
  }
}

TEST(ImageInfoTest, AClientOfDeepPixelsItCannotTakeGetsEightBits) {
  Harness h;
  h.engine.deep = true;
  // The client's name must be set before Prepare, which opens the source with this identity.
  h.identity = Identity("GraphicConverter X");
  Prepare(h, ct::MakeRaw(ct::kColourCodes[0], 4, 4, 100, false));
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  // Deep pixels are off at the moment of the save and on again afterwards, so the client's limit
  // does not stay behind as a changed engine setting.
  EXPECT_FALSE(h.engine.deepAtSave);
  EXPECT_TRUE(h.engine.deep);
}

// Raw files whose header does not agree with its size or the map.
struct RawCase {
  const char* name;
  // Takes the bytes of a good file and returns the broken ones. It is a plain function pointer, so
  // the lambdas in the table cannot capture anything.
  std::string (*make)(const std::string& good);
};

void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

// Writes `v` over four bytes of `s` with the lowest byte first: 300 becomes 0x2C, 0x01, 0, 0. The
// string must already reach past `at` + 3, as it is not made longer.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The good file is 10 x 10 grey pixels: a header of 20 bytes, then 10 rows of 10 bytes, 120 in
// all. Each case breaks one thing, so that no other check can refuse the file in its place.
const RawCase kBadRaws[] = {
    {"none", [](const std::string&) { return std::string(); }},
    {"header_only", [](const std::string& g) { return g.substr(0, 20); }},
    {"header_length_19",
     [](const std::string& g) {
       std::string s = g;
       // The header's length is in its first bytes, lowest first, so this turns 20 into 19 and
       // leaves the rest of the file as it was.
       s[0] = 19;
       return s;
     }},
    {"rows_0",
     [](const std::string& g) {
       // The row count is at offset 16. With 0 rows the 100 pixel bytes cannot be divided into
       // rows.
       std::string s = g;
       Put32(s, 16, 0);
       return s;
     }},
    {"size_not_rows", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
    {"rows_narrower_than_the_map",
     [](const std::string& g) {
       // 10 rows of 9 bytes for a map 10 pixels wide.
       std::string s = g.substr(0, 20 + 90);
       // The header still says 10 rows and 90 bytes divide evenly by 10, so the file agrees with
       // itself. Only the map's width of 10 shows that rows of 9 bytes are too short.
       return s;
     }},
};

class BadRawTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(BadRawTest, IsLowMemoryAndNeverAnEarlierImage) {
  Harness h;
  const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[2], 10, 10, 100, false);
  Prepare(h, raw);
  // An earlier scan's file is in the raw file's place.
  std::ofstream(h.engine.rawPath, std::ios::binary) << ct::RawFileBytes(raw);
  // Swapped after the source is enabled but before the information is asked for, so this is what
  // the scan saves. The good file written above must not be taken for its result.
  h.engine.raw = GetParam().make(ct::RawFileBytes(raw));
  TW_IMAGEINFO info{};
  const Reply r = ImageInfo(h, &info);
  EXPECT_EQ(r.rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_LOWMEMORY);
  TW_IMAGEMEMXFER xfer{};
  // The strip must fail as well. Had the earlier file been accepted, its 100 bytes would come back
  // here as an image.
  EXPECT_EQ(Strip(h, 1 << 20, &xfer).rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_LOWMEMORY);
  EXPECT_EQ(h.ImageFile(), "");
}

INSTANTIATE_TEST_SUITE_P(RawFiles, BadRawTest, ::testing::ValuesIn(kBadRaws),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScanTest, ACancelledScanSendsTheCloseRequest) {
  Harness h;
  // The engine's error 1 is the user's cancel, and it is reported although the save has been made.
  h.engine.errorAfterSave = 1;
  Prepare(h, ct::MakeRaw(ct::kColourCodes[2], 4, 4, 100, false));
  TW_IMAGEINFO info{};
  EXPECT_EQ(ImageInfo(h, &info).rc, TWRC_CANCEL);
  EXPECT_EQ(h.portMessages.back(), tw::kPortCloseRequest);
  EXPECT_EQ(Twain().TWMessage, MSG_CLOSEDSREQ);
  // Without a map there is nothing to scan.
  Harness none;
  none.Open();
  none.Enable(false);
  EXPECT_EQ(ImageInfo(none, &info).rc, TWRC_CANCEL);
  EXPECT_EQ(none.portMessages, (std::vector<std::int32_t>{tw::kPortCloseRequest}));
  // Neither the map nor the raw bytes were set here, so the cancel comes before the engine is
  // asked to save.
  EXPECT_EQ(none.engine.saves, 0);
}

// 1000 rows of 50 grey pixels, 52 bytes a row in the file (padded), the
// engine's scan: `h` enabled, the image's information asked for.
ct::RawImage ScannedRows(Harness& h) {
  // Noise makes it unlikely that rows from a wrong offset match by chance, as they could in a
  // regular pattern.
  const ct::RawImage raw =
      ct::MakeRaw(ct::kColourCodes[2], 50, 1000, 300, true, ct::Pattern::kNoise);
  Prepare(h, raw);
  TW_IMAGEINFO info{};
  EXPECT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  return raw;
}

// Each strip holds the raw rows from its offset and zeros past them,
// whatever length the data source asks for next, with the next strip read
// between triplets (as orv-scan --twain's loop reads it) or not.
TEST(MemoryTransferTest, StripsCarryTheRawRows) {
  struct Length {
    TW_UINT32 rows, extra;  // the buffer: rows of the file and extra bytes
  };
  struct Case {
    const char* name;
    std::vector<Length> lengths;  // the request of each strip, the last repeated
    int aheads;                   // reads ahead after each strip
  };
  // With 52 bytes a row, {64, 3} is a buffer of 3331 bytes. 1000 rows are then 15 strips of 64 and
  // a last one of 40. The extra bytes stay below 52, so they never make room for another row: {64,
  // 40} is 3368 bytes and still 64 rows. The changing lengths make the strip already read ahead
  // differ from the one asked for.
  const Case cases[] = {
      {"none read ahead", {{64, 3}}, 0},
      {"the same length", {{64, 3}}, 1},
      {"read ahead twice", {{64, 3}}, 2},
      {"shorter, then longer", {{64, 3}, {64, 3}, {10, 0}, {100, 7}, {64, 3}}, 1},
      {"as many rows, a longer buffer", {{64, 3}, {64, 40}, {64, 3}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const ct::RawImage raw = ScannedRows(h);
    const std::string file = ct::RawFileBytes(raw);
    const TW_UINT32 rowBytes = static_cast<TW_UINT32>(raw.fileStride);
    TW_UINT32 row = 0;
    for (std::size_t strip = 0; row < 1000; ++strip) {
      // Past the end of the list the last length is used again until the image is finished.
      const Length& l = c.lengths[std::min(strip, c.lengths.size() - 1)];
      const TW_UINT32 length = l.rows * rowBytes + l.extra;
      TW_IMAGEMEMXFER xfer{};
      const Reply r = Strip(h, length, &xfer);
      // The last strip is cut to the rows that are left. The loop runs only while `row` is below
      // 1000, so the unsigned subtraction cannot wrap.
      const TW_UINT32 rows = std::min(l.rows, 1000 - row);
      // The strip that reaches row 1000 must itself answer TWRC_XFERDONE; no empty strip follows
      // to say so.
      ASSERT_EQ(r.rc, row + rows < 1000 ? TWRC_SUCCESS : TWRC_XFERDONE) << strip;
      EXPECT_EQ(xfer.YOffset, row);
      ASSERT_EQ(xfer.Rows, rows);
      EXPECT_EQ(xfer.BytesPerRow, rowBytes);
      EXPECT_EQ(xfer.Columns, 50u);
      EXPECT_EQ(xfer.BytesWritten, rows * rowBytes);
      EXPECT_EQ(r.size, length);
      ASSERT_EQ(r.imageBytes, length);
      const std::string image = h.ImageFile();
      // The file may be longer than this strip's buffer, so the checks below look at its first
      // `length` bytes.
      ASSERT_GE(image.size(), length);
      // The raw rows start after the 20 bytes of the header: the second strip of 64 rows is
      // compared from 20 + 64 x 52 = 3348.
      EXPECT_EQ(image.substr(0, xfer.BytesWritten),
                file.substr(20 + std::size_t{row} * rowBytes, xfer.BytesWritten))
          << strip;
      // What the rows do not fill is zero. In a last strip of 40 rows in 3331 bytes that is 3331 -
      // 2080 = 1251 bytes, where pixels of a fuller strip must not remain.
      EXPECT_EQ(image.substr(xfer.BytesWritten, length - xfer.BytesWritten),
                std::string(length - xfer.BytesWritten, '\0'))
          << strip;
      row += rows;
      // This also runs after the last strip, so reading ahead with no rows left must do no harm.
      for (int i = 0; i < c.aheads; ++i) h.Session()->ReadAhead();
    }
    EXPECT_EQ(Twain().TransferReady, 0);
    // Nothing more is ready.
    TW_IMAGEMEMXFER xfer{};
    // A request after the end is no failure: it succeeds and carries no image bytes.
    const Reply after = Strip(h, 1 << 20, &xfer);
    EXPECT_EQ(after.rc, TWRC_SUCCESS);
    EXPECT_EQ(after.imageBytes, 0u);
  }
}

// A transfer ended after a strip read ahead: the next image's first strip
// is its first rows, not what was read for the image that ended.
TEST(MemoryTransferTest, TheNextImageDropsWhatWasReadAhead) {
  Harness h;
  // With a second photo pending, ending the first transfer leads back to the ready state and not
  // to the enabled one.
  h.engine.photos = 2;
  const ct::RawImage raw = ScannedRows(h);
  const std::string file = ct::RawFileBytes(raw);
  const TW_UINT32 length = 64 * static_cast<TW_UINT32>(raw.fileStride);
  TW_IMAGEMEMXFER xfer{};
  ASSERT_EQ(Strip(h, length, &xfer).rc, TWRC_SUCCESS);
  h.Session()->ReadAhead();
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending).rc, TWRC_SUCCESS);
  ASSERT_EQ(Twain().CurrentState, STATE_XFERREADY);
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  // The same length as the strip read ahead, so a difference in length cannot be what gets it
  // dropped. If it were kept, this strip would start at row 64.
  ASSERT_EQ(Strip(h, length, &xfer).rc, TWRC_SUCCESS);
  EXPECT_EQ(xfer.YOffset, 0u);
  EXPECT_EQ(h.ImageFile().substr(0, length), file.substr(20, length));
}

// However a session ends (disabled after its image, or its data source
// gone in the middle of a transfer), neither the scan nor the image file
// stays.
TEST(MemoryTransferTest, TheSessionsFilesGoWithIt) {
  for (const bool disabled : {true, false}) {
    SCOPED_TRACE(disabled ? "disabled" : "the data source gone");
    Harness h;
    ScannedRows(h);
    TW_IMAGEMEMXFER xfer{};
    ASSERT_EQ(Strip(h, 4096, &xfer).rc, TWRC_SUCCESS);
    const std::string raw = h.Folder().PathOf("RawFile.raw");
    const std::string image = h.Folder().PathOf(".TwainImage");
    // Both files must be there first, or their absence at the end would prove nothing.
    ASSERT_EQ(::access(raw.c_str(), F_OK), 0);
    ASSERT_EQ(::access(image.c_str(), F_OK), 0);
    if (disabled) {
      // 4096 bytes hold 78 rows of 52, so the image takes 13 strips, the first of them above. The
      // loop stops at TWRC_XFERDONE, and the transfer must be ended before the source is disabled.
      while (Strip(h, 4096, &xfer).rc == TWRC_SUCCESS) {
      }
      ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, TW_PENDINGXFERS{}).rc,
                TWRC_SUCCESS);
      ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TW_USERINTERFACE{}).rc,
                TWRC_SUCCESS);
      ASSERT_EQ(h.Session(), nullptr);
    } else {
      // Here the session goes after a single strip, with no message that ends the transfer or
      // disables the source.
      h.EndSession();
    }
    EXPECT_EQ(::access(raw.c_str(), F_OK), -1);
    EXPECT_EQ(::access(image.c_str(), F_OK), -1);
  }
}

TEST(MemoryTransferTest, AnImageOfTheGenericSizeIsNotLost) {
  Harness h;
  // 10 x 100 grey pixels without padding are 1000 bytes, so one buffer of 1000 takes the whole
  // image and the first strip is also the last.
  Prepare(h, ct::MakeRaw(ct::kColourCodes[2], 10, 100, 100, false));
  TW_IMAGEINFO info{};
  Thermometer thermometer;
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  // Whom the scan is for, before it: the string's key without the
  // application's table.
  EXPECT_EQ(thermometer.names, std::vector<std::string>{"ScanningToClasp"});
  TW_IMAGEMEMXFER xfer{};
  const Reply r = Strip(h, 1000, &xfer);
  EXPECT_EQ(r.rc, TWRC_XFERDONE);
  EXPECT_EQ(r.size, 1000u);
  EXPECT_EQ(r.imageBytes, 1000u);
  EXPECT_EQ(xfer.BytesWritten, 1000u);
}

TEST(MemoryTransferTest, ABufferShorterThanARowIsABadValue) {
  Harness h;
  Prepare(h, ct::MakeRaw(ct::kColourCodes[0], 10, 4, 100, false));
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  TW_IMAGEMEMXFER xfer{};
  // A row of 10 colour pixels is 30 bytes, so 29 cannot hold one.
  EXPECT_EQ(Strip(h, 29, &xfer).rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_BADVALUE);
  // The refused request used up nothing: the same transfer goes on with a buffer of exactly one
  // row. Three of the four rows are still to come, hence TWRC_SUCCESS and not TWRC_XFERDONE.
  EXPECT_EQ(Strip(h, 30, &xfer).rc, TWRC_SUCCESS);
  EXPECT_EQ(xfer.Rows, 1u);
}

TEST(NativeTransferTest, ThePictureDecodesAsTheScan) {
  for (std::size_t colour : {0, 2, 4}) {
    Harness h;
    // 33 pixels are no multiple of 8, so a black and white row ends inside its fifth byte, and the
    // unused bits there must not become pixels.
    const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[colour], 33, 9, 200, false);
    Prepare(h, raw);
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
    const Reply r = h.Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, tw::EncodeNativeHandle(), 1000);
    ASSERT_EQ(r.rc, TWRC_XFERDONE) << colour;
    EXPECT_EQ(Twain().CurrentState, STATE_XFER);
    // The reply itself carries no data. The picture comes through the image file, and the reply's
    // sizes give its length.
    EXPECT_TRUE(r.data.empty());
    const std::string picture = h.ImageFile();
    ASSERT_EQ(r.size, picture.size());
    EXPECT_EQ(r.imageBytes, picture.size());
    orv::converter::PictImage image;
    ASSERT_TRUE(orv::converter::ReadPicture(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                            picture.size(), &image));
    const ct::Decoded want = ct::Expected(raw, 8, false);
    EXPECT_EQ(image.width, want.width);
    EXPECT_EQ(image.height, want.height);
    EXPECT_EQ(std::vector<std::uint32_t>(image.samples.begin(), image.samples.end()), want.samples);
    // The converter's picture file is not left in the scan folder.
    EXPECT_EQ(ct::FolderEntries(h.ScanFolder()), std::vector<std::string>{});
  }
}

// File transfer: each format onto a file that exists and one that does not.
struct FileCase {
  const char* name;
  TW_UINT16 format;
  ct::Decoded (*read)(const std::string&);
  // False for JPEG, which loses detail. It is compared by its signal-to-noise ratio, at least 30
  // dB, and the others sample by sample.
  bool exact;
  bool existing;
  bool second;  // through DAT_SETUPFILEXFER2
};

// googletest finds this by its name and prints the case's name in messages, where it would
// otherwise print the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Each format goes once through each of the two setup messages, and once each onto a missing and
// an existing file.
const FileCase kFiles[] = {
    {"tiff_missing", TWFF_TIFF, ct::ReadTiff, true, false, false},
    {"tiff_existing", TWFF_TIFF, ct::ReadTiff, true, true, true},
    {"pict_missing", TWFF_PICT, ct::ReadPict, true, false, true},
    {"pict_existing", TWFF_PICT, ct::ReadPict, true, true, false},
    {"png_missing", TWFF_PNG, ct::ReadPng, true, false, false},
    {"png_existing", TWFF_PNG, ct::ReadPng, true, true, true},
    {"jpeg_missing", TWFF_JFIF, ct::ReadJpeg, false, false, true},
    {"jpeg_existing", TWFF_JFIF, ct::ReadJpeg, false, true, false},
    {"bmp_missing", TWFF_BMP, ct::ReadBmp, true, false, false},
    {"bmp_existing", TWFF_BMP, ct::ReadBmp, true, true, true},
};

class FileTransferTest : public ::testing::TestWithParam<FileCase> {
 protected:
  // Sets the format and the destination `name` (relative: the scan folder).
  void Setup(Harness& h, TW_UINT16 format, const std::string& name, bool second) {
    const Bytes set =
        h.Send(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT,
               tw::Encode(TW_CAPABILITY{ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, nullptr}), 8)
            .data;
    // Ten bytes is the flat form of a one-value container with a 16-bit item; the format set below
    // has the same shape.
    ASSERT_EQ(set.size(), 10u);
    TW_CAPABILITY cap{ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, nullptr};
    ASSERT_EQ(tw::SetupOneValue(&cap, TWTY_UINT16, format), 0);
    // Room enough for the container, then cut to the length the flattening returns, since the
    // message sends the vector's size.
    Bytes flat(1000);
    flat.resize(tw::FlattenCapabilities(cap, flat.data()));
    // SetupOneValue allocated the container. It may go only now that its values are copied into
    // `flat`.
    tw::FreeContainer(&cap);
    ASSERT_EQ(
        h.Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, flat, static_cast<TW_UINT32>(flat.size())).rc,
        TWRC_SUCCESS);
    if (second) {
      TW_SETUPFILEXFER2 setup{};
      setup.Format = format;
      ASSERT_EQ(h.Send(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET, tw::Encode(setup, name), 1000).rc,
                TWRC_SUCCESS);
    } else {
      TW_SETUPFILEXFER setup{};
      // The older structure takes a Pascal string: the length in the first byte, then the
      // characters without a closing zero. "out.img" is stored as 7 and its seven characters, and
      // a name must not be longer than 255.
      setup.FileName[0] = static_cast<char>(name.size());
      std::memcpy(setup.FileName + 1, name.data(), name.size());
      setup.Format = format;
      ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, setup).rc, TWRC_SUCCESS);
    }
  }
  Reply Transfer(Harness& h) { return h.Send(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET); }
};

TEST_P(FileTransferTest, WritesTheScanInItsFormat) {
  const FileCase& c = GetParam();
  Harness h;
  const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[0], 40, 30, 150, false);
  // The steps of Prepare are written out here because the format and the destination must be set
  // between opening the source and enabling it.
  h.engine.map = MapOf(raw);
  h.engine.raw = ct::RawFileBytes(raw);
  h.Open();
  Setup(h, c.format, "out.img", c.second);
  const std::string target = h.ScanFolder() + "/out.img";
  if (c.existing) ct::WriteFile(target, "an older file");
  ASSERT_EQ(h.Enable(false).rc, TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  // Made after the information was asked for, so it hears the name posted for the transfer and not
  // the one posted for the scan.
  Thermometer thermometer;
  const Reply r = Transfer(h);
  ASSERT_EQ(r.rc, TWRC_XFERDONE);
  EXPECT_EQ(thermometer.names, std::vector<std::string>{"ScanningToClasp"});
  EXPECT_EQ(Twain().CurrentState, STATE_XFER);
  const ct::Decoded got = c.read(target);
  const ct::Decoded want = ct::Expected(raw, 8, false);
  if (c.exact) {
    EXPECT_EQ(ct::Difference(got, want), "");
  } else {
    ASSERT_EQ(got.error, "");
    EXPECT_GE(ct::Psnr(got, want), 30);
  }
  // Nothing is left beside it.
  EXPECT_EQ(ct::FolderEntries(h.ScanFolder()), (std::vector<std::string>{"out.img"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, FileTransferTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTransferTest, AFolderOrALinkInTheDestinationsPlaceIsRefused) {
  for (const char* kind : {"folder", "link"}) {
    Harness h;
    const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[2], 4, 4, 100, false);
    h.engine.map = MapOf(raw);
    h.engine.raw = ct::RawFileBytes(raw);
    h.Open();
    const std::string target = h.ScanFolder() + "/out.tif";
    const std::string aside = h.Folder().Write("aside.txt", "not mine");
    if (std::string(kind) == "folder") {
      ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    } else {
      ASSERT_EQ(::symlink(aside.c_str(), target.c_str()), 0);
    }
    Setup(h, TWFF_TIFF, target, false);
    h.Enable(false);
    TW_IMAGEINFO info{};
    ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
    EXPECT_EQ(Transfer(h).rc, TWRC_FAILURE) << kind;
    EXPECT_EQ(h.Status(), TWCC_BADVALUE);
    // The link must not be followed: writing through it would replace the text of the file it
    // points to.
    EXPECT_EQ(ct::ReadFile(aside), "not mine");
    struct stat st {};
    // lstat looks at the entry itself, where stat would follow the link and describe aside.txt.
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_EQ(std::string(kind) == "folder", S_ISDIR(st.st_mode));
    // The session stays in state 6: the transfer ends and the source is
    // disabled as after any other.
    EXPECT_EQ(Twain().CurrentState, STATE_XFERREADY);
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, pending).rc, TWRC_SUCCESS);
    ASSERT_EQ(Twain().CurrentState, STATE_DSENABLED);
    ASSERT_EQ(h.SendStruct(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, TW_USERINTERFACE{}).rc,
              TWRC_SUCCESS);
    EXPECT_EQ(h.Session(), nullptr);
    EXPECT_EQ(ct::ReadFile(aside), "not mine");
  }
}

TEST_F(FileTransferTest, AConversionThatFailsIsNoSuccess) {
  Harness h;
  const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[2], 4, 4, 100, false);
  h.engine.map = MapOf(raw);
  h.engine.raw = ct::RawFileBytes(raw);
  h.Open();
  // The setup accepts the path although its folder is missing. The error appears only when the
  // file is to be written, with another condition than a refused destination has.
  Setup(h, TWFF_PNG, "no-such-folder/out.png", false);
  h.Enable(false);
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  EXPECT_EQ(Transfer(h).rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_OPERATIONERROR);
  EXPECT_EQ(Twain().CurrentState, STATE_XFERREADY);
}

TEST_F(FileTransferTest, AFormatOutsideTheFiveFailsWithoutACondition) {
  Harness h;
  const ct::RawImage raw = ct::MakeRaw(ct::kColourCodes[2], 4, 4, 100, false);
  h.engine.map = MapOf(raw);
  h.engine.raw = ct::RawFileBytes(raw);
  h.Open();
  // The capability and the setup both accept this format, so the refusal is left to the transfer.
  Setup(h, TWFF_XBM, "out.xbm", false);
  h.Enable(false);
  TW_IMAGEINFO info{};
  ASSERT_EQ(ImageInfo(h, &info).rc, TWRC_SUCCESS);
  // A mark set just before the transfer. Finding it unchanged afterwards shows that the failure
  // set no condition of its own.
  Twain().ConditionCode = TWCC_BUMMER;
  EXPECT_EQ(Transfer(h).rc, TWRC_FAILURE);
  EXPECT_EQ(h.Status(), TWCC_BUMMER);
  EXPECT_EQ(::access((h.ScanFolder() + "/out.xbm").c_str(), F_OK), -1);
}

}  // namespace
