// The capabilities and records read from option descriptors: hand-made
// descriptors behind the option source, so that options of every shape a
// backend may give are tried.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scanner/bundles/sane/SaneOptions.h"
#include "scanner/bundles/sane/SaneRecords.h"

namespace {

using orv_sane::DeviceCapabilities;
using orv_sane::OptionSource;

// Descriptors with current values; Set keeps the value it is given.
class FakeOptions : public OptionSource {
 public:
  // Takes index 0, which SANE reserves for the option count, so the options under test start at 1.
  // Its name stays null and its size 0.
  FakeOptions() { Add(SANE_Option_Descriptor{}); }

  // A numeric option over a range (in its unit; FIXED when `fixed`).
  void Range(const char* name, SANE_Unit unit, double min, double max, bool fixed = true) {
    // Value-initialised, so quant is 0 and the range states no step of its own.
    auto range = std::make_unique<SANE_Range>();
    // SANE_FIX scales by 65536, so 75 dpi is stored as 4915200; an INT range holds the plain 75.
    range->min = fixed ? SANE_FIX(min) : static_cast<SANE_Word>(min);
    range->max = fixed ? SANE_FIX(max) : static_cast<SANE_Word>(max);
    SANE_Option_Descriptor d = Named(name, fixed ? SANE_TYPE_FIXED : SANE_TYPE_INT);
    d.unit = unit;
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    // The descriptor holds only a raw pointer. The range itself moves into fRanges below, which
    // keeps it alive as long as the fake.
    d.constraint.range = range.get();
    fRanges.push_back(std::move(range));
    Add(d);
  }
  void Words(const char* name, SANE_Unit unit, std::vector<SANE_Word> words) {
    // SANE word lists begin with their length: {1, 8, 16} is stored as {3, 1, 8, 16}.
    words.insert(words.begin(), static_cast<SANE_Word>(words.size()));
    fWordLists.push_back(words);
    SANE_Option_Descriptor d = Named(name, SANE_TYPE_INT);
    d.unit = unit;
    d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    // Points into the stored copy, since the parameter dies on return. When fWordLists grows, its
    // inner vectors are moved and their buffers stay where they are, so earlier pointers hold.
    d.constraint.word_list = fWordLists.back().data();
    Add(d);
  }
  void Strings(const char* name, std::vector<const char*> values, SANE_Int size) {
    // SANE string lists have no count; a null pointer ends them.
    values.push_back(nullptr);
    fStringLists.push_back(values);
    SANE_Option_Descriptor d = Named(name, SANE_TYPE_STRING);
    // In bytes, with room for the NUL, and shared by the current value and the list entries. It
    // may be smaller than an entry, which is how the truncation test gets its cut.
    d.size = size;
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = fStringLists.back().data();
    Add(d);
  }
  void Bool(const char* name) { Add(Named(name, SANE_TYPE_BOOL)); }
  // Takes the descriptor as it stands, without the defaults of Named. Whatever its constraint
  // points to must outlive the fake, because only the pointer is copied.
  void Raw(const SANE_Option_Descriptor& d) { Add(d); }
  // The current bytes of option `index` (a string's buffer).
  void Current(int index, const std::string& bytes) { fValues[index] = bytes; }

  int Count() override { return static_cast<int>(fDescriptors.size()); }
  const SANE_Option_Descriptor* Descriptor(int index) override {
    // The pointer goes into fDescriptors, so adding another option may invalidate it; all options
    // are added before anything is read.
    return index >= 0 && index < Count() ? &fDescriptors[static_cast<std::size_t>(index)] : nullptr;
  }
  SANE_Status Get(int index, void* value) override {
    const std::string& bytes = fValues[index];
    const std::size_t size =
        static_cast<std::size_t>(fDescriptors[static_cast<std::size_t>(index)].size);
    // Copies no more than the descriptor's size and adds no NUL. A value shorter than the size
    // leaves the rest of the caller's buffer untouched.
    std::memcpy(value, bytes.data(), std::min(size, bytes.size()));
    return SANE_STATUS_GOOD;
  }
  SANE_Status Set(int index, void* value, SANE_Int* info) override {
    const std::size_t size =
        static_cast<std::size_t>(fDescriptors[static_cast<std::size_t>(index)].size);
    // Takes the full size whatever the text's length, so the caller's buffer must hold that many
    // bytes. Bytes after a NUL are kept too.
    fValues[index].assign(static_cast<const char*>(value), size);
    fSets.push_back(fDescriptors[static_cast<std::size_t>(index)].name);
    if (info != nullptr) *info = 0;
    return SANE_STATUS_GOOD;
  }

  // Names of the options in the order they were set, repeats included.
  std::vector<std::string> fSets;

 private:
  static SANE_Option_Descriptor Named(const char* name, SANE_Value_Type type) {
    SANE_Option_Descriptor d{};
    d.name = name;
    d.type = type;
    d.size = sizeof(SANE_Word);
    // Marks the option as settable and readable by software. SANE_CAP_INACTIVE is left out, so it
    // counts as active.
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    return d;
  }
  void Add(const SANE_Option_Descriptor& d) {
    fDescriptors.push_back(d);
    // Runs after the push, so Count() - 1 is the new option's index. The value starts as zero
    // bytes of the declared size; a negative size is raised to 0, as the cast would otherwise make
    // it huge.
    fValues[Count() - 1] = std::string(static_cast<std::size_t>(std::max(d.size, 0)), '\0');
  }

  std::vector<SANE_Option_Descriptor> fDescriptors;
  // Held by pointer so that a range keeps its address when the vector grows.
  std::vector<std::unique_ptr<SANE_Range>> fRanges;
  std::vector<std::vector<SANE_Word>> fWordLists;
  std::vector<std::vector<const char*>> fStringLists;
  std::map<int, std::string> fValues;
};

// A flatbed colour scanner of 216 x 297 mm, 75 to 2400 dpi.
void Flatbed(FakeOptions& o) {
  // Eight bytes just fit the longest entry, "Lineart", with its NUL.
  o.Strings("mode", {"Lineart", "Gray", "Color"}, 8);
  o.Words("depth", SANE_UNIT_BIT, {1, 8, 16});
  o.Range("resolution", SANE_UNIT_DPI, 75, 2400);
  o.Range("tl-x", SANE_UNIT_MM, 0, 216);
  o.Range("tl-y", SANE_UNIT_MM, 0, 297);
  o.Range("br-x", SANE_UNIT_MM, 0, 216);
  o.Range("br-y", SANE_UNIT_MM, 0, 297);
}

TEST(SaneOptions, ARangeOfResolutionsIsOneContinuousEntry) {
  FakeOptions o;
  Flatbed(o);
  o.Bool("preview");
  const DeviceCapabilities caps = orv_sane::ReadDevice(o, "A model name longer than fifteen");
  const OrvDeviceInfo info = orv_sane::DeviceInfoOf(caps);
  // Fifteen characters are kept.
  EXPECT_STREQ(info.model, "A model name lo");
  EXPECT_EQ(info.opticalResolution, 2400);
  EXPECT_EQ(info.minResolution, 75);
  // Extents are in 1/300 inch and cut, not rounded: 216 / 25.4 * 300 is 2551.2, and 297 mm gives
  // 3507.9, which becomes 3507.
  EXPECT_EQ(info.maxExtentX, 2551u);  // 216 mm
  EXPECT_EQ(info.maxExtentY, 3507u);  // 297 mm
  EXPECT_EQ(info.flags, 3u);          // colour and grey, no black and white
  EXPECT_EQ(info.flags2, 1u);         // preview
  // The depth of 1 from the list is left out. Reading the field as a C string also checks that a
  // zero follows the last depth.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.colorDepths)), "\x08\x10");
  const IResolutionRecord r = orv_sane::ResolutionRecordOf(caps, T_RES_FLATBED);
  ASSERT_EQ(r.continuousCount, 1);
  EXPECT_EQ(r.discreteCount, 0);
  EXPECT_EQ(r.continuous[0].xMin, 75);
  EXPECT_EQ(r.continuous[0].xMax, 2400);
  EXPECT_EQ(r.continuous[0].xEqualsY, 1);
  EXPECT_EQ(r.continuous[0].modeMask, std::uint32_t{T_COLOR | T_GREYSCALE});
  // Without a source option no feeder is found, so its record stays empty.
  EXPECT_EQ(orv_sane::ResolutionRecordOf(caps, T_RES_ADF).continuousCount, 0);
}

TEST(SaneOptions, AWordListGivesSingleEntriesUpToThirty) {
  FakeOptions o;
  std::vector<SANE_Word> words;
  // Forty values from 2000 down to 50, so that both the sorting and the cut at thirty show in the
  // result.
  for (SANE_Word r = 40; r > 0; --r) words.push_back(r * 50);
  o.Strings("mode", {"Gray"}, 8);
  o.Words("resolution", SANE_UNIT_DPI, words);
  o.Range("y-resolution", SANE_UNIT_DPI, 50, 600);
  const DeviceCapabilities caps = orv_sane::ReadDevice(o, "m");
  const IResolutionRecord r = orv_sane::ResolutionRecordOf(caps, T_RES_FLATBED);
  ASSERT_EQ(r.discreteCount, 30);
  EXPECT_EQ(r.discrete[0].xStart, 50);  // ascending
  // The thirty lowest are kept: 30 * 50 is 1500.
  EXPECT_EQ(r.discrete[29].yEnd, 1500);
  EXPECT_EQ(r.discrete[29].multiplier, 0);
  EXPECT_EQ(r.discrete[0].modeMask, std::uint32_t{T_GREYSCALE});
  const OrvDeviceInfo info = orv_sane::DeviceInfoOf(caps);
  // The maximum comes from the whole list, not from the thirty entries of the record.
  EXPECT_EQ(info.maxResolutionX, 2000);
  EXPECT_EQ(info.maxResolutionY, 600);
}

// Options of an unexpected type, size or constraint are skipped, never
// read as what their name promises.
TEST(SaneOptions, OptionsOfAnUnexpectedShapeAreSkipped) {
  FakeOptions o;
  o.Words("mode", SANE_UNIT_NONE, {1, 2});  // a mode that is a number
  SANE_Option_Descriptor flag{};
  flag.name = "resolution";
  flag.type = SANE_TYPE_BOOL;  // a resolution that is a Boolean, with a range
  // The size and the range are well formed, so only the type can rule this option out.
  flag.size = sizeof(SANE_Word);
  static const SANE_Range range = {75, 1200, 0};
  flag.constraint_type = SANE_CONSTRAINT_RANGE;
  flag.constraint.range = &range;
  o.Raw(flag);
  SANE_Option_Descriptor array{};
  array.name = "depth";
  array.type = SANE_TYPE_INT;
  array.size = 3 * sizeof(SANE_Word);  // an array of depths
  // One entry, 16. Were the list read, the depths below would hold 16.
  static const SANE_Word depths[] = {1, 16};
  array.constraint_type = SANE_CONSTRAINT_WORD_LIST;
  array.constraint.word_list = depths;
  o.Raw(array);
  SANE_Option_Descriptor preview{};
  preview.name = "preview";
  preview.type = SANE_TYPE_STRING;  // a preview that is no Boolean
  preview.size = 4;
  o.Raw(preview);
  SANE_Option_Descriptor noList{};
  noList.name = "br-x";
  noList.type = SANE_TYPE_FIXED;
  noList.size = sizeof(SANE_Word);
  noList.constraint_type = SANE_CONSTRAINT_STRING_LIST;  // a length with text choices
  static SANE_String_Const choices[] = {"A4", nullptr};
  noList.constraint.string_list = choices;
  o.Raw(noList);
  const DeviceCapabilities caps = orv_sane::ReadDevice(o, "m");
  // A flatbed is assumed when there is no source option, even though none of the options given can
  // be used.
  ASSERT_TRUE(caps.flatbed);
  EXPECT_FALSE(caps.flatbed->color || caps.flatbed->grey);
  EXPECT_FALSE(caps.flatbed->x.present);
  // With no usable depth option, 8 is the default.
  EXPECT_EQ(caps.flatbed->depths, std::vector<std::uint8_t>{8});  // the list not read
  EXPECT_FALSE(caps.preview);
  EXPECT_EQ(caps.flatbed->maxExtentX, 0u);
}

// Texts are copied within the descriptor's size: a list entry or a value
// that runs past it is cut there.
TEST(SaneOptions, TextsAreCopiedWithinTheirSize) {
  FakeOptions o;
  o.Strings("source", {"Flatbed", "ADF Duplex"}, 5);
  const int source = o.Count() - 1;
  // The explicit length gives exactly five bytes, filling the buffer, so a reader that looks for a
  // NUL would run past it.
  o.Current(source, std::string("Flatb", 5));  // no NUL within the size
  std::optional<orv_sane::StringOption> option = orv_sane::FindString(o, "source");
  ASSERT_TRUE(option);
  // List entries may use all five bytes, while a value being set gives up the last one to the NUL.
  EXPECT_EQ(option->values, (std::vector<std::string>{"Flatb", "ADF D"}));
  EXPECT_EQ(orv_sane::CurrentString(o, *option), "Flatb");
  SANE_Int info = 0;
  ASSERT_EQ(orv_sane::SetString(o, *option, "Automatic Document Feeder", &info), SANE_STATUS_GOOD);
  EXPECT_EQ(orv_sane::CurrentString(o, *option), "Auto");  // 4 and the NUL
}

// A list of source names and what should be read from it; name becomes the test's suffix, so it
// must be unique and alphanumeric.
struct SourceCase {
  const char* name;
  std::vector<const char*> sources;
  bool feeder, duplex, scrollFed;
};

class SaneSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SaneSources, FeederAndDuplexComeFromTheSourceNames) {
  const SourceCase& c = GetParam();
  FakeOptions o;
  Flatbed(o);
  o.Strings("source", c.sources, 32);
  const DeviceCapabilities caps = orv_sane::ReadDevice(o, "m");
  EXPECT_EQ(caps.feeder.has_value(), c.feeder);
  EXPECT_EQ(!caps.duplexSource.empty(), c.duplex);
  // Scroll-fed means that sources are listed and none is a flatbed. The SheetFed case has the same
  // area options as the others, so only its source names decide.
  EXPECT_EQ(caps.scrollFed, c.scrollFed);
  EXPECT_EQ(orv_sane::DeviceInfoOf(caps).scannerType, c.scrollFed ? 1 : 0);
  EXPECT_EQ(orv_sane::FeederInfoOf(caps).present, c.feeder ? 1 : 0);
  EXPECT_EQ(orv_sane::DuplexInfoOf(caps).present, c.duplex ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaneSources,
    ::testing::Values(
        SourceCase{"FlatbedOnly", {"Flatbed"}, false, false, false},
        SourceCase{
            "FlatbedAndFeeder", {"Flatbed", "Automatic Document Feeder"}, true, false, false},
        SourceCase{"Duplex", {"Flatbed", "ADF Front", "ADF Duplex"}, true, true, false},
        SourceCase{"SheetFed", {"ADF Front", "ADF Back"}, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The feeder's paper: a sensor option's reading where the device has one
// (active, readable, a Boolean of one word), else 0 once a start found no
// paper and 2 (cannot tell) before.
TEST(SaneOptions, TheFeedersPaperComesFromItsSensorElseCannotBeTold) {
  // The last five are variants of a sensor that holds paper, each with one property changed,
  // except kEmpty, which reads false.
  enum Sensor { kNone, kLoaded, kEmpty, kInactive, kUnreadable, kNotBoolean, kSecondName };
  const struct Row {
    const char* what;
    Sensor sensor;
    bool startFoundNone;
    std::uint32_t answer;
  } rows[] = {
      {"no sensor", kNone, false, 2},
      {"no sensor, a start found none", kNone, true, 0},
      {"a sensor that sees paper", kLoaded, false, 1},
      {"a sensor that sees paper after a start found none", kLoaded, true, 1},
      {"a sensor that sees none", kEmpty, false, 0},
      {"the sensor's other name", kSecondName, false, 1},
      {"an inactive sensor", kInactive, false, 2},
      {"a sensor that cannot be read", kUnreadable, false, 2},
      {"a sensor that is no Boolean", kNotBoolean, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FakeOptions o;
    Flatbed(o);
    o.Strings("source", {"Flatbed", "ADF"}, 16);
    if (row.sensor != kNone) {
      SANE_Option_Descriptor d{};
      d.name = row.sensor == kSecondName ? "adf-loaded" : "page-loaded";
      d.type = row.sensor == kNotBoolean ? SANE_TYPE_INT : SANE_TYPE_BOOL;
      d.size = sizeof(SANE_Word);
      // Hardware sets it and software can only read it, as suits a sensor.
      d.cap = SANE_CAP_HARD_SELECT | SANE_CAP_SOFT_DETECT;
      if (row.sensor == kInactive) d.cap |= SANE_CAP_INACTIVE;
      if (row.sensor == kUnreadable) d.cap &= ~SANE_CAP_SOFT_DETECT;
      o.Raw(d);
      // The inactive, unreadable and non-Boolean sensors hold true as well, so one read by mistake
      // would answer 1 instead of 2.
      const SANE_Word loaded = row.sensor == kEmpty ? SANE_FALSE : SANE_TRUE;
      // Must follow Raw, which adds the option and resets its value to zeros.
      o.Current(o.Count() - 1, std::string(reinterpret_cast<const char*>(&loaded), sizeof loaded));
    }
    // A reading outranks the earlier start: loaded with startFoundNone set still gives 1. The flag
    // counts only when there is no reading.
    EXPECT_EQ(orv_sane::PaperAnswer(orv_sane::SensedPaper(o), row.startFoundNone), row.answer);
  }
}

TEST(SaneOptions, APageLengthInTenthsComesFromBrY) {
  FakeOptions o;
  Flatbed(o);  // 297 mm
  o.Strings("source", {"Flatbed", "ADF"}, 16);
  // 297 / 25.4 * 10 is 116.9, which becomes 117; unlike the extents, it is not cut.
  EXPECT_EQ(orv_sane::PageLengthOf(orv_sane::ReadDevice(o, "m")), 117u);
}

// The value an area's edge takes to cover a place: the step at or before
// it for a top-left edge, at or after it for a bottom-right one, within the
// constraint.
TEST(SaneOptions, AnEdgeCoversItsPlaceWithAValueTheOptionHolds) {
  // With range set, min, max and quant apply; otherwise words does. down is the answer for a
  // top-left edge, up for a bottom-right one.
  struct Row {
    const char* what;
    bool fixed, range;
    double min, max, quant;
    std::vector<double> words;
    double value;
    double down, up;
  };
  // Steps count from min: 0.5 with quant 2 gives 2.5 and 4.5 around 3.6. The next step above 215.5
  // would be 216, so max, 215.9, is taken. With quant 0 a FIXED option steps by 1/65536 (25.4 *
  // 65536 is 1664614.4) and an INT one by 1. The value just above 127 must not be pushed to 128 by
  // rounding noise. Word lists need not be sorted, and past their end both edges get the last
  // value, 20.
  const Row rows[] = {
      {"whole millimetres", true, true, 0, 200, 1, {}, 25.4, 25, 26},
      {"on a step", true, true, 0, 200, 1, {}, 127.00000000000001, 127, 127},
      {"steps from the minimum", true, true, 0.5, 200, 2, {}, 3.6, 2.5, 4.5},
      {"the far end", true, true, 0, 215.9, 1, {}, 215.5, 215, 215.9},
      {"SANE_FIX's steps", true, true, 0, 200, 0, {}, 25.4, 1664614 / 65536.0, 1664615 / 65536.0},
      {"whole pixels", false, true, 0, 2550, 0, {}, 300.5, 300, 301},
      {"a word list", false, false, 0, 0, 0, {0, 100, 50, 200}, 60, 50, 100},
      {"beyond a word list", false, false, 0, 0, 0, {10, 20}, 30, 20, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orv_sane::NumberOption option;
    option.fixed = row.fixed;
    option.range = row.range;
    option.min = row.min;
    option.max = row.max;
    option.quant = row.quant;
    option.words = row.words;
    // The tolerance is far below the finest step, 1/65536, so a neighbouring step cannot pass.
    EXPECT_NEAR(orv_sane::Covering(option, row.value, false), row.down, 1e-9);
    EXPECT_NEAR(orv_sane::Covering(option, row.value, true), row.up, 1e-9);
  }
}

}  // namespace
