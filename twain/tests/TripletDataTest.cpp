// A triplet's data on the way out (flattened or raw capabilities, the
// structures' wire forms) and each kind of answer copied back into the
// application's structures against clamped sizes and replies that do not
// fit, with ".TwainImage" from the private folder only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/twain/TwainCapability.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "twain/HostHandle.h"
#include "twain/TripletData.h"

namespace orv::twainsource {
namespace {

using twain::Bytes;

// A reply as the application sends it: the record with `result` and
// `size`, then the data and the image count.
TripletReply Reply(TW_UINT16 result, TW_UINT32 size, Bytes data, std::uint32_t imageCount = 0) {
  // The stated size and the length of `data` are set apart, so a row can make them disagree, as
  // with 5000 stated for a short item. The processor mark says little-endian, which is how the
  // bytes written out by hand below are ordered: 0x18, 0x11 is ICAP_XRESOLUTION, 0x1118.
  TripletReply reply;
  reply.record.Result = result;
  reply.record.sizeofpData = size;
  reply.record.processor = twain::kProcessorLittleEndian;
  reply.data = std::move(data);
  reply.imageCount = imageCount;
  return reply;
}

// A flattened set is the capability and container type (2 + 2 bytes), then the container packed.
// One value adds 2 + 4 for 10, a range 2 + 5 x 4 for 26, three 16-bit enumeration items 2 + 12 + 6
// for 24. 300 items of 4 bytes come to 1210 and are refused with nothing to send. Frames go out as
// the 10 bytes of the array header, without items.
TEST(TripletDataTest, CapabilitySetsTravelFlattenedOrRaw) {
  const TW_UINT32 three[] = {0, 1, 2};
  const TW_UINT16 pixels[] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
  const TW_UINT32 many[300] = {};
  const struct {
    const char* what;
    TW_UINT16 cap;
    std::function<int(TW_CAPABILITY*)> build;
    TW_UINT16 code;
    std::size_t size;
    // What the record will state. It equals the byte count for flattened sets only; the raw and
    // the refused row state the generic size instead.
    TW_UINT32 dataSize;
  } rows[] = {
      {"one value", ICAP_XRESOLUTION,
       [](TW_CAPABILITY* c) { return twain::SetupOneValue(c, TWTY_FIX32, 300); }, TWCC_SUCCESS, 10,
       10},
      {"range", ICAP_BRIGHTNESS,
       [](TW_CAPABILITY* c) { return twain::SetupRange(c, TWTY_FIX32, 0, 9, 1, 2, 3); },
       TWCC_SUCCESS, 26, 26},
      {"enumeration of three", ICAP_PIXELTYPE,
       [&](TW_CAPABILITY* c) { return twain::SetupEnumeration(c, TWTY_UINT16, 3, 2, 2, pixels); },
       TWCC_SUCCESS, 24, 24},
      {"array of frames", ICAP_BITDEPTH,
       [&](TW_CAPABILITY* c) { return twain::SetupArray(c, TWTY_FRAME, 3, three); }, TWCC_SUCCESS,
       10, 10},
      {"beyond 1000 bytes", ICAP_BITDEPTH,
       [&](TW_CAPABILITY* c) { return twain::SetupArray(c, TWTY_UINT32, 300, many); },
       TWCC_BADVALUE, 0, twain::kGenericDataSize},
      {"outside the seventeen", CAP_FEEDERENABLED,
       [](TW_CAPABILITY* c) { return twain::SetupOneValue(c, TWTY_BOOL, 1); }, TWCC_SUCCESS, 8,
       twain::kGenericDataSize},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TW_CAPABILITY cap{row.cap, 0, nullptr};
    ASSERT_EQ(0, row.build(&cap));
    OutgoingData out;
    EXPECT_EQ(row.code, EncodeTripletData(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap, out));
    EXPECT_EQ(row.size, out.bytes.size());
    EXPECT_EQ(row.dataSize, out.dataSize);
    // Only the raw row is 8 bytes long, so the size is enough to pick it out. There the bytes are
    // those of the structure itself, not of its container.
    if (row.size == 8) {
      EXPECT_EQ(twain::Encode(cap), out.bytes);
    }
    // Any other message carries the raw structure.
    ASSERT_EQ(TWCC_SUCCESS, EncodeTripletData(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap, out));
    // `out` still holds the outcome of the set above, a refusal in one row, so this also shows
    // that an encode replaces what was there.
    EXPECT_EQ(twain::Encode(cap), out.bytes);
    twain::FreeContainer(&cap);
  }
}

TEST(TripletDataTest, CapabilitiesComeBackAsTheyWentOut) {
  // Generated containers of every kind and item size: what one end
  // flattens the other rebuilds into the application's capability, whose
  // new container the application frees with free().
  const TW_UINT16 types[] = {TWTY_INT8, TWTY_UINT16, TWTY_UINT32, TWTY_FIX32, TWTY_STR32};
  // Far more than the largest case takes, five strings of 34 bytes. Since 7 is odd, the pattern
  // repeats only after 256 bytes, so an item copied from the wrong offset shows up.
  std::uint8_t items[1000];
  for (std::size_t i = 0; i < sizeof(items); ++i) items[i] = std::uint8_t(i * 7 + 1);
  for (TW_UINT16 type : types) {
    // Odd counts of one-byte items give containers of odd length, where rounding in either
    // direction would change the handle size compared below.
    for (TW_UINT32 count : {1u, 3u, 5u}) {
      SCOPED_TRACE(std::to_string(type) + " x " + std::to_string(count));
      const std::function<int(TW_CAPABILITY*)> builds[] = {
          [&](TW_CAPABILITY* c) { return twain::SetupOneValue(c, type, 0x01020304u * count); },
          [&](TW_CAPABILITY* c) { return twain::SetupRange(c, type, 1, count, 1, 2, count); },
          [&](TW_CAPABILITY* c) {
            // `count - 1` is the last item, which stays a valid index when there is just one.
            return twain::SetupEnumeration(c, type, count, count - 1, 0, items);
          },
          [&](TW_CAPABILITY* c) { return twain::SetupArray(c, type, count, items); }};
      for (const auto& build : builds) {
        TW_CAPABILITY sent{ICAP_XRESOLUTION, 0, nullptr};
        ASSERT_EQ(0, build(&sent));
        OutgoingData out;
        // Only a set flattens the container, so the answer to a get is made from a set's bytes:
        // the flat form is the same in both directions. `answered` starts without a container, so
        // what it holds afterwards was built by CopyAnswer.
        ASSERT_EQ(TWCC_SUCCESS, EncodeTripletData(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &sent, out));
        TW_CAPABILITY answered{ICAP_XRESOLUTION, 0, nullptr};
        TW_UINT16 code = 0;
        ASSERT_EQ(TWRC_SUCCESS, CopyAnswer(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &answered,
                                           Reply(TWRC_SUCCESS, out.dataSize, out.bytes), 0, &code));
        EXPECT_EQ(sent.ConType, answered.ConType);
        ASSERT_NE(nullptr, answered.hContainer);
        // The sizes must agree first, since the comparison below reads as many bytes from both
        // containers as the sent one has.
        ASSERT_EQ(GetHandleSize(sent.hContainer), GetHandleSize(answered.hContainer));
        EXPECT_EQ(0, std::memcmp(*sent.hContainer, *answered.hContainer,
                                 std::size_t(GetHandleSize(sent.hContainer))));
        // The two containers have different origins: the answered one came from CopyAnswer and
        // goes to free(), the sent one came from a Setup call and goes to FreeContainer.
        std::free(answered.hContainer);
        twain::FreeContainer(&sent);
      }
    }
  }
}

TEST(TripletDataTest, CapabilityAnswersThatDoNotFitLeaveTheCapability) {
  // Not a real handle, only a value to recognise. The rows hold only as long as CopyAnswer neither
  // follows nor frees the container the application already has.
  Handle own = reinterpret_cast<Handle>(0x1234);
  const struct {
    const char* what;
    TW_UINT16 msg;
    TripletReply reply;
    TW_UINT16 result;
    // Set by the bridge for its own refusals. When the application itself reports failure, its
    // result is passed on and the code stays 0.
    TW_UINT16 code;
  } rows[] = {
      {"truncated items", MSG_GET,
       Reply(TWRC_SUCCESS, 20,
             Bytes{0x18, 0x11, 0x04, 0x00, 0x04, 0x00, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
       TWRC_FAILURE, TWCC_OPERATIONERROR},
      {"three bytes", MSG_GET, Reply(TWRC_SUCCESS, 3, Bytes{0x18, 0x11, 0x05}), TWRC_FAILURE,
       TWCC_OPERATIONERROR},
      {"the application's failure", MSG_GET, Reply(TWRC_FAILURE, 0, Bytes()), TWRC_FAILURE, 0},
      {"a set keeps the application's container", MSG_SET,
       Reply(TWRC_SUCCESS, 10, Bytes{0x18, 0x11, 0x05, 0x00, 0x07, 0x00, 0x2c, 0x01, 0, 0}),
       TWRC_SUCCESS, 0},
  };
  // The truncated row announces an enumeration of 9 two-byte items, which takes 18 + 18 = 36
  // bytes, but brings 20. The set row brings a well-formed one value of 300, so there it is the
  // message alone that keeps it from being copied.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TW_CAPABILITY cap{ICAP_XRESOLUTION, TWON_DONTCARE16, own};
    TW_UINT16 code = 0;
    EXPECT_EQ(row.result,
              CopyAnswer(DG_CONTROL, DAT_CAPABILITY, row.msg, &cap, row.reply, 0, &code));
    EXPECT_EQ(row.code, code);
    // The set row's answer names container type 5, so the type as well as the handle would show a
    // copy.
    EXPECT_EQ(TWON_DONTCARE16, cap.ConType);
    EXPECT_EQ(own, cap.hContainer);
  }
}

// A structure in a guarded buffer: bytes after it must stay as they were.
template <typename T>
struct Guarded {
  // The fill covers the structure too, so that a partly written one can be told from one left
  // alone.
  Guarded() { std::memset(bytes.data(), 0xa5, bytes.size()); }
  T* get() { return reinterpret_cast<T*>(bytes.data()); }
  bool GuardIntact() const {
    // Starts behind the structure; the caller checks the structure's own bytes.
    for (std::size_t i = sizeof(T); i < bytes.size(); ++i)
      if (bytes[i] != 0xa5) return false;
    return true;
  }
  // Aligned because `get` hands the bytes out as a T. The 64 spare bytes exceed the 40 extra ones
  // of the longest answer, so a copy that is not clamped lands in the guard and not beyond the
  // array.
  alignas(8) std::array<std::uint8_t, sizeof(T) + 64> bytes;
};

// `wire` must be the encoding of `value` and must not be empty. The rows fix the rule: a structure
// is copied whole or not at all, and only if both the stated size and the item cover it. Extra
// length is ignored, and a stated size of 0 means there is nothing to copy, which is still a
// success.
template <typename T>
void GenericRows(TW_UINT32 dg, TW_UINT16 dat, const T& value, const Bytes& wire) {
  const std::size_t size = wire.size();
  Bytes longer = wire;
  // The cap keeps the item within what a reply may carry; a structure already at the limit gets no
  // extra bytes. 0x77 differs from the guard's 0xa5, so a spill is visible.
  longer.resize(std::min<std::size_t>(size + 40, twain::kMaxPayload), 0x77);
  Bytes shorter(wire.begin(), wire.end() - 1);
  const struct {
    const char* what;
    TripletReply reply;
    bool copied;
    TW_UINT16 result;
    TW_UINT16 code;
  } rows[] = {
      {"whole", Reply(TWRC_SUCCESS, 1000, wire), true, TWRC_SUCCESS, 0},
      {"item longer than the structure", Reply(TWRC_SUCCESS, 1000, longer), true, TWRC_SUCCESS, 0},
      {"data size above the structure", Reply(TWRC_CHECKSTATUS, 5000, wire), true, TWRC_CHECKSTATUS,
       0},
      {"truncated item", Reply(TWRC_SUCCESS, 1000, shorter), false, TWRC_FAILURE,
       TWCC_OPERATIONERROR},
      {"data size below the structure", Reply(TWRC_SUCCESS, TW_UINT32(size - 1), wire), false,
       TWRC_FAILURE, TWCC_OPERATIONERROR},
      {"no data", Reply(TWRC_SUCCESS, 0, Bytes()), false, TWRC_SUCCESS, 0},
      {"missing item", Reply(TWRC_SUCCESS, 1000, Bytes()), false, TWRC_FAILURE,
       TWCC_OPERATIONERROR},
      {"the application's failure", Reply(TWRC_FAILURE, 1000, wire), false, TWRC_FAILURE, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Guarded<T> target;
    // Taken after the fill and over the whole buffer, so in rows without a copy a single changed
    // byte is found.
    const Bytes before(target.bytes.begin(), target.bytes.end());
    TW_UINT16 code = 0;
    EXPECT_EQ(row.result, CopyAnswer(dg, dat, MSG_GET, target.get(), row.reply, 0, &code));
    EXPECT_EQ(row.code, code);
    EXPECT_TRUE(target.GuardIntact());
    if (row.copied) {
      // Compared in encoded form, because padding inside the structure is not part of the answer
      // and may still hold the fill.
      EXPECT_EQ(wire, twain::Encode(*target.get()));
    } else {
      EXPECT_EQ(before, Bytes(target.bytes.begin(), target.bytes.end()));
    }
  }
  (void)value;
}

TEST(TripletDataTest, GenericAnswersAreClampedToTheirStructure) {
  {
    SCOPED_TRACE("TW_PENDINGXFERS");
    TW_PENDINGXFERS v{};
    v.Count = 3;
    v.EOJ = 1;
    GenericRows(DG_CONTROL, DAT_PENDINGXFERS, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_SETUPMEMXFER");
    TW_SETUPMEMXFER v{131072, 16777216, 1048576};
    GenericRows(DG_CONTROL, DAT_SETUPMEMXFER, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_SETUPFILEXFER");
    TW_SETUPFILEXFER v{};
    // A counted string: the length 4 in the first byte, then four characters without a terminator.
    v.FileName[0] = 4;
    std::memcpy(v.FileName + 1, "a.tf", 4);
    v.Format = TWFF_TIFF;
    // Negative, so that the sign has to survive the way through the wire form.
    v.VRefNum = -1;
    GenericRows(DG_CONTROL, DAT_SETUPFILEXFER, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_STATUS");
    TW_STATUS v{TWCC_BADCAP, 0};
    GenericRows(DG_CONTROL, DAT_STATUS, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_IMAGEINFO");
    TW_IMAGEINFO v{};
    v.XResolution.Whole = 300;
    v.ImageWidth = 1000;
    v.ImageLength = 20;
    v.SamplesPerPixel = 3;
    v.BitsPerPixel = 24;
    v.PixelType = TWPT_RGB;
    GenericRows(DG_IMAGE, DAT_IMAGEINFO, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_IMAGELAYOUT");
    TW_IMAGELAYOUT v{};
    v.Frame.Right.Whole = 8;
    v.Frame.Bottom.Whole = 11;
    v.PageNumber = 2;
    GenericRows(DG_IMAGE, DAT_IMAGELAYOUT, v, twain::Encode(v));
  }
  {
    SCOPED_TRACE("TW_PALETTE8");
    TW_PALETTE8 v{};
    v.NumColors = 2;
    v.PaletteType = TWPA_GRAY;
    // Set in the second entry, so that a palette whose entries are shifted does not compare equal.
    v.Colors[1] = {1, 255, 255, 255};
    GenericRows(DG_IMAGE, DAT_PALETTE8, v, twain::Encode(v));
  }
}

// An address means nothing in the other process, so the answers carry null there. CopyAnswer has
// to take over the other fields while leaving the caller's pointer, and copying the structure in
// one piece would wipe it.
TEST(TripletDataTest, GenericAnswersKeepTheApplicationsPointers) {
  // Only their addresses matter; the values are not looked at.
  int event = 0, parent = 0;
  TW_EVENT ev{&event, 0};
  TW_EVENT answered{nullptr, MSG_XFERREADY};
  TW_UINT16 code = 0;
  ASSERT_EQ(TWRC_SUCCESS, CopyAnswer(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev,
                                     Reply(TWRC_SUCCESS, 1000, twain::Encode(answered)), 0, &code));
  EXPECT_EQ(&event, ev.pEvent);
  EXPECT_EQ(MSG_XFERREADY, ev.TWMessage);
  // ShowUI starts at 0 and the answer has 1, so the check below proves that the answer was copied
  // around the kept pointer.
  TW_USERINTERFACE ui{0, 0, reinterpret_cast<TW_HANDLE>(&parent)};
  TW_USERINTERFACE shown{1, 1, nullptr};
  ASSERT_EQ(TWRC_SUCCESS, CopyAnswer(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui,
                                     Reply(TWRC_SUCCESS, 1000, twain::Encode(shown)), 0, &code));
  EXPECT_EQ(reinterpret_cast<TW_HANDLE>(&parent), ui.hParent);
  EXPECT_EQ(1, ui.ShowUI);
}

TEST(TripletDataTest, FileNamesComeBackOnlyIntoTheRoomTheyHad) {
  char name[16] = "Clasp.tmp";
  TW_SETUPFILEXFER2 setup{name, 10, TWFF_TIFF, 0, 2};
  OutgoingData out;
  ASSERT_EQ(TWCC_SUCCESS, EncodeTripletData(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET, &setup, out));
  EXPECT_EQ(twain::Encode(setup, "Clasp.tmp"), out.bytes);
  // Nine characters and the terminator, not the 16 bytes of the array. The room is noted when the
  // request is encoded and has to be handed to CopyAnswer with the answer.
  EXPECT_EQ(10u, out.nameRoom);
  const struct {
    const char* answer;
    TW_UINT16 result;
    const char* kept;
  } rows[] = {{"b.tif", TWRC_SUCCESS, "b.tif"},
              {"Clasp.jpg", TWRC_SUCCESS, "Clasp.jpg"},
              {"Clasp.tiff", TWRC_FAILURE, "Clasp.tmp"}};
  // Clasp.jpg takes 10 bytes and just fits. Clasp.tiff takes 11 and is refused whole, not cut
  // short, although the array would have had space for it.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    // The row before may have left its own name here, and the refused row expects the original.
    std::strcpy(name, "Clasp.tmp");
    TW_SETUPFILEXFER2 target{name, 0, 0, 0, 0};
    TW_SETUPFILEXFER2 answered{nullptr, 10, TWFF_JFIF, 0, 2};
    TW_UINT16 code = 0;
    EXPECT_EQ(row.result, CopyAnswer(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_GET, &target,
                                     Reply(TWRC_SUCCESS, 1000, twain::Encode(answered, row.answer)),
                                     out.nameRoom, &code));
    EXPECT_STREQ(row.kept, name);
    // The answer's pointer is null; the application's must stay and only the text behind it
    // change.
    EXPECT_EQ(name, target.FileName);
  }
  // A name the bridge cannot carry is not sent.
  std::string longName(981, 'a');
  // The size field claims 10, so the refusal has to come from the length of the text itself.
  TW_SETUPFILEXFER2 tooLong{longName.data(), 10, TWFF_TIFF, 0, 0};
  EXPECT_EQ(TWCC_BADVALUE,
            EncodeTripletData(DG_CONTROL, DAT_SETUPFILEXFER2, MSG_SET, &tooLong, out));
}

// The record must come first, have its own type and be exactly 180 bytes: 179 and 181 are both
// refused. Data and image count may be left out, data may have up to 1000 bytes inclusive, and an
// image count has to be 4 bytes.
TEST(TripletDataTest, RepliesThatDoNotFitTheirMessage) {
  const twain::RecordBytes record = twain::EncodeRecord(twain::TwainEventRec{});
  const Bytes whole(record.begin(), record.end());
  const struct {
    const char* what;
    std::vector<ReplyItem> items;
    bool fits;
  } rows[] = {
      {"record alone", {{twain::kRecordItemType, whole}}, true},
      {"all three",
       {{twain::kRecordItemType, whole},
        {twain::kDataItemType, Bytes(1000)},
        {twain::kImageCountItemType, Bytes{1, 0, 0, 0}}},
       true},
      {"no items", {}, false},
      {"short record", {{twain::kRecordItemType, Bytes(179)}}, false},
      {"long record", {{twain::kRecordItemType, Bytes(181)}}, false},
      {"record of another type", {{twain::kDataItemType, whole}}, false},
      {"data above 1000",
       {{twain::kRecordItemType, whole}, {twain::kDataItemType, Bytes(1001)}},
       false},
      {"image count of 3 bytes",
       {{twain::kRecordItemType, whole},
        {twain::kDataItemType, Bytes()},
        {twain::kImageCountItemType, Bytes(3)}},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // New for each row, so that nothing read from an earlier reply carries over.
    TripletReply reply;
    EXPECT_EQ(row.fits, ReadReply(row.items, reply));
  }
}

// The image answers, with ".TwainImage" in the private folder of a
// temporary TMPDIR.
class ImageAnswerTest : public ::testing::Test {
 protected:
  ImageAnswerTest() : fEnvironment("TMPDIR", fFolder.Path()) {
    // The folder is named after the effective user, so user 501 has orv-501 under TMPDIR, and is
    // open to that user only.
    fPrivate = fFolder.MakeFolder("orv-" + std::to_string(::geteuid()));
    ::chmod(fPrivate.c_str(), 0700);
  }
  std::string ImagePath() const { return fPrivate + "/.TwainImage"; }
  void WriteImage(std::size_t size) {
    Bytes bytes(size);
    // The tests work out the expected bytes with this same formula; the two have to change
    // together.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i * 3 + 1);
    // `Write` is given a path inside the temporary folder, so that folder's path and the slash
    // after it are cut off the front.
    fFolder.Write(fPrivate.substr(fFolder.Path().size() + 1) + "/.TwainImage",
                  std::string(bytes.begin(), bytes.end()));
    ::chmod(ImagePath().c_str(), 0600);
  }
  // `length` is the buffer size the answer claims, `written` the bytes it says were delivered. The
  // fixed shape of 6 rows of 10 bytes matches a full strip of 60.
  static Bytes Strip(std::uint32_t length, std::uint32_t written) {
    TW_IMAGEMEMXFER strip{};
    strip.BytesPerRow = 10;
    strip.Columns = 10;
    strip.Rows = 6;
    strip.BytesWritten = written;
    strip.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    strip.Memory.Length = length;
    return twain::Encode(strip);
  }

  // Must stay ahead of fEnvironment, whose initializer asks it for its path; members are built in
  // the order they are declared.
  orv_test::TempFolder fFolder{"orv-twainimage"};
  orv_test::EnvironmentScope fEnvironment;
  std::string fPrivate;
};

// Four sizes limit a strip, and each row after the first makes a different one the smallest. The
// smaller answer lowers the record's stated size together with Memory.Length.
TEST_F(ImageAnswerTest, MemoryStripsReadTheLeastOfEverySize) {
  const struct {
    const char* what;
    std::size_t file;
    std::uint32_t answered;  // Memory.Length of the answer
    std::uint32_t count;     // image count
    std::size_t callers;     // the application's Memory.Length
    std::size_t read;
  } rows[] = {
      {"all equal", 60, 60, 60, 60, 60},
      {"the application's buffer is smaller", 60, 60, 60, 40, 40},
      {"the answer is smaller", 60, 30, 60, 60, 30},
      {"the count is smaller", 60, 60, 20, 60, 20},
      {"the file is shorter", 25, 60, 60, 60, 25},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteImage(row.file);
    // The 16 bytes past the application's length reveal a read that goes beyond its buffer.
    Bytes buffer(row.callers + 16, 0xa5);
    TW_IMAGEMEMXFER strip{};
    strip.Memory.TheMem = buffer.data();
    strip.Memory.Length = TW_UINT32(row.callers);
    TW_UINT16 code = 0;
    ASSERT_EQ(TWRC_SUCCESS,
              CopyAnswer(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip,
                         Reply(TWRC_SUCCESS, row.answered, Strip(row.answered, 60), row.count), 0,
                         &code));
    EXPECT_EQ(buffer.data(), strip.Memory.TheMem);
    // The application's own pointer and length describe its buffer and stay, even where the answer
    // has a length of 30 against its 60.
    EXPECT_EQ(row.callers, strip.Memory.Length);
    EXPECT_EQ(10u, strip.BytesPerRow);
    EXPECT_EQ(6u, strip.Rows);
    // The answer claims 60 in every row, but the application is told what really arrived, such as
    // 25 from the short file.
    EXPECT_EQ(std::min<std::size_t>(60, row.read), strip.BytesWritten);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // With 25 bytes read, byte 24 is 73 and byte 25 is still 0xa5. The pattern does not reach
      // 0xa5 within these 60 bytes, so the two cannot be confused.
      ASSERT_EQ(i < row.read ? std::uint8_t(i * 3 + 1) : 0xa5, buffer[i]) << i;
    }
  }
}

// Here the application brings no buffer: the handle is made to fit the least of the file, the
// stated size and the image count. The picture comes from the file alone, so the reply's data is
// empty.
TEST_F(ImageAnswerTest, NativeImagesAreHandlesTheApplicationFrees) {
  const struct {
    const char* what;
    std::size_t file;
    TW_UINT32 size;
    std::uint32_t count;
    std::size_t read;
  } rows[] = {{"whole", 1000, 1000, 1000, 1000},
              {"the file is shorter", 300, 1000, 1000, 300},
              {"the count is smaller", 1000, 1000, 200, 200},
              {"the size is smaller", 1000, 100, 1000, 100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteImage(row.file);
    TW_HANDLE handle = nullptr;
    TW_UINT16 code = 0;
    ASSERT_EQ(TWRC_XFERDONE,
              CopyAnswer(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle,
                         Reply(TWRC_XFERDONE, row.size, Bytes(), row.count), 0, &code));
    ASSERT_NE(nullptr, handle);
    // The handle's size is the only thing that tells the application how much was read, so a short
    // file must not leave a larger handle.
    ASSERT_EQ(Size(row.read), GetHandleSize(handle));
    for (std::size_t i = 0; i < row.read; ++i)
      ASSERT_EQ(std::uint8_t(i * 3 + 1), std::uint8_t((*handle)[i]));
    std::free(handle);
  }
}

TEST_F(ImageAnswerTest, AnImageFileThatIsNotThisUsersOwnIsNotRead) {
  // Long enough for the 64 bytes asked for, so following the link would succeed and show up as x's
  // in the buffer.
  const std::string elsewhere = fFolder.Write("elsewhere", std::string(100, 'x'));
  const struct {
    const char* what;
    // Puts the file in place, or returns false where this user cannot.
    std::function<bool()> make;
  } rows[] = {
      {"missing", [] { return true; }},
      {"a link", [&] { return ::symlink(elsewhere.c_str(), ImagePath().c_str()) == 0; }},
      {"a folder", [&] { return ::mkdir(ImagePath().c_str(), 0700) == 0; }},
      {"another user's",
       [&] {
         // Giving a file to another user takes root, so without it the row is reported as skipped
         // and the test goes on.
         if (::geteuid() != 0) return false;
         WriteImage(100);
         return ::chown(ImagePath().c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The row before may have left a link or a folder. A link is removed itself, not what it
    // points to, so `elsewhere` survives.
    std::filesystem::remove_all(ImagePath());
    if (!row.make()) {
      std::cout << "skipped: " << row.what << " needs root\n";
      continue;
    }
    Bytes buffer(64, 0xa5);
    TW_IMAGEMEMXFER strip{};
    strip.Memory.TheMem = buffer.data();
    strip.Memory.Length = 64;
    const TW_IMAGEMEMXFER before = strip;
    TW_UINT16 code = 0;
    // The reply is a complete success with matching sizes, which leaves the file as the only cause
    // of the failure.
    EXPECT_EQ(TWRC_FAILURE, CopyAnswer(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip,
                                       Reply(TWRC_SUCCESS, 64, Strip(64, 64), 64), 0, &code));
    EXPECT_EQ(TWCC_OPERATIONERROR, code);
    EXPECT_EQ(0, std::memcmp(&before, &strip, sizeof(strip)));
    EXPECT_EQ(Bytes(64, 0xa5), buffer);
    TW_HANDLE handle = nullptr;
    // Cleared, or the failure above would satisfy the check for the native transfer too.
    code = 0;
    EXPECT_EQ(TWRC_FAILURE, CopyAnswer(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle,
                                       Reply(TWRC_XFERDONE, 64, Bytes(), 64), 0, &code));
    EXPECT_EQ(TWCC_OPERATIONERROR, code);
    // No handle may be left behind on failure, as the application would not know to free it.
    EXPECT_EQ(nullptr, handle);
  }
}

TEST(HostHandleTest, HostHandlesReadLikeAnyHandle) {
  // An empty handle is still a real one: not null, of size 0 and freed in the same way.
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096)}) {
    Handle handle = NewHostHandle(size);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(Size(size), GetHandleSize(handle));
    // The data lies 24 bytes behind the handle in the same allocation, which is why a single
    // free() of the handle releases everything.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(handle) + 24,
              reinterpret_cast<std::uint8_t*>(*handle));
    EXPECT_EQ(0, HGetState(handle));
    std::free(handle);
  }
}

}  // namespace
}  // namespace orv::twainsource
