// The image type a scan asks for as the hardware delivers it, rule by
// rule: depths from the source's lists, black and white and dithering in
// hardware, grey only in the feeder's document mode, infrared from the
// source's dust-and-scratch hardware or the templates, the adapter's 16
// bits, no infrared on a network connection.
#include <gtest/gtest.h>

#include "scanner/device/kembra/ImageType.h"
#include "scanner/device/log/Log.h"

#include <initializer_list>

namespace {

using orv::scandevice::DeepestDepth;
using orv::scandevice::ImageTypeDevice;
using orv::scandevice::NegotiateImageType;

// Takes the array by reference, so only an eight-entry list compiles. The caller must pass at most
// eight depths, because the copy has no bound of its own.
void Depths(std::uint8_t (&out)[8], std::initializer_list<std::uint8_t> depths) {
  // Clearing first matters when a list is set twice: the feeder's colour list is {8, 12} before
  // some rows replace it with {8}, and the 12 must not survive. The zeros left over also mark the
  // end of the list.
  std::fill(std::begin(out), std::end(out), 0);
  std::copy(depths.begin(), depths.end(), out);
}

enum Source { kFlatbed, kFeeder, kAdapter };
// Single bits, so a row can join several with |, such as kDeep | kShortGrey.
enum : unsigned {
  kDeep = 1,
  kHWDS = 2,
  kPreview = 4,
  kNetwork = 8,
  kTemplateIR = 16,
  kShortGrey = 32,  // the feeder's grey list holds 8 bits alone
  kEqualGrey = 64,  // the feeder's lists both hold 8 bits alone
};

// Each row builds its own device, feeder, adapter and scan from a few flags, negotiates one
// request and compares all three fields of the type. Nothing carries over from one row to the
// next.
TEST(ImageType, TheRequestAsTheHardwareDeliversIt) {
  struct Row {
    const char* what;
    Source source;
    unsigned options;
    std::uint32_t deviceFlags, deviceFlags2;
    std::uint16_t greyFlags;
    std::int32_t resolution;  // the scan's; the grey sensor reaches 300
    _IMAGE_TYPE request, result;
  };
  // The first two are bits of deviceFlags and the last two bits of deviceFlags2, so the column a
  // constant stands in matters.
  constexpr std::uint32_t kBW = 4, kGreyHW = 2, kDitherHW = 8, kDS = 16;
  // A depth goes to the first listed one not below it, or to the deepest: with {8, 12, 16}, 10
  // gives 12 and 32 gives 16. Infrared turns channel 0 into 6 and 5 into 7. With the deepest pixel
  // asked for, the feeder's grey {8} loses to its colour {8, 12} and the result is colour at 12,
  // but when both hold only 8 the grey request stays.
  const Row rows[] = {
      {"colour as asked", kFlatbed, 0, 0, 0, 0, 300, {0, 8, 0}, {0, 8, 0}},
      {"colour: the first depth not below", kFlatbed, 0, 0, 0, 0, 300, {0, 10, 0}, {0, 12, 0}},
      {"colour below the list", kFlatbed, 0, 0, 0, 0, 300, {0, 4, 0}, {0, 8, 0}},
      {"colour above the list", kFlatbed, 0, 0, 0, 0, 300, {0, 32, 0}, {0, 16, 0}},
      {"colour, deepest pixel", kFlatbed, kDeep, 0, 0, 0, 300, {0, 8, 0}, {0, 16, 0}},
      {"colour with infrared", kFlatbed, kHWDS, 0, kDS, 0, 300, {0, 8, 0}, {6, 8, 0}},
      {"no infrared in a preview",
       kFlatbed,
       kHWDS | kPreview,
       0,
       kDS,
       0,
       300,
       {0, 8, 0},
       {0, 8, 0}},
      {"no infrared unasked", kFlatbed, 0, 0, kDS, 0, 300, {0, 8, 0}, {0, 8, 0}},
      {"black and white in hardware", kFlatbed, 0, kBW, 0, 0, 300, {5, 1, 0}, {5, 1, 0}},
      {"black and white in software", kFlatbed, 0, kGreyHW, 0, 0, 300, {5, 1, 128}, {0, 8, 0}},
      {"black and white in software, undithered",
       kFlatbed,
       0,
       kGreyHW,
       0,
       0,
       300,
       {5, 1, 0},
       {0, 8, 0}},
      {"dithered, not in hardware", kFlatbed, 0, kBW | kGreyHW, 0, 0, 300, {5, 1, 128}, {0, 8, 0}},
      {"dithered in hardware", kFlatbed, 0, kBW, kDitherHW, 0, 300, {5, 1, 128}, {5, 1, 128}},
      {"grey on the flatbed is colour", kFlatbed, 0, kGreyHW, 0, 8, 300, {5, 8, 0}, {0, 8, 0}},
      {"the flatbed's grey sensor", kFlatbed, 0, kGreyHW, 0, 8 | 16, 300, {5, 8, 0}, {5, 8, 0}},
      {"beyond the flatbed's grey sensor", kFlatbed, 0, kGreyHW, 0, 16, 301, {5, 8, 0}, {0, 8, 0}},
      {"grey from green on the flatbed",
       kFlatbed,
       0,
       kGreyHW,
       0,
       2 | 16,
       300,
       {3, 8, 0},
       {0, 8, 0}},
      {"grey without grey hardware", kFeeder, 0, 0, 0, 8, 300, {5, 12, 0}, {0, 8, 0}},
      {"NTSC grey on the feeder", kFeeder, 0, kGreyHW, 0, 8, 300, {5, 8, 0}, {5, 8, 0}},
      {"grey from green", kFeeder, 0, kGreyHW, 0, 2, 300, {3, 8, 0}, {3, 8, 0}},
      {"grey from green refused", kFeeder, 0, kGreyHW, 0, 1 | 4 | 8, 300, {3, 8, 0}, {0, 8, 0}},
      {"the grey sensor", kFeeder, 0, kGreyHW, 0, 16, 300, {5, 8, 0}, {5, 8, 0}},
      {"beyond the grey sensor", kFeeder, 0, kGreyHW, 0, 16, 301, {5, 8, 0}, {0, 8, 0}},
      {"no grey at all", kFeeder, 0, kGreyHW, 0, 1, 300, {5, 8, 0}, {0, 8, 0}},
      {"grey: the first depth not below", kFeeder, 0, kGreyHW, 0, 8, 300, {5, 9, 0}, {5, 16, 0}},
      {"grey, deepest pixel", kFeeder, kDeep, kGreyHW, 0, 8, 300, {5, 8, 0}, {5, 16, 0}},
      {"colour deeper than grey",
       kFeeder,
       kDeep | kShortGrey,
       kGreyHW,
       0,
       8,
       300,
       {5, 8, 0},
       {0, 12, 0}},
      {"grey as deep as colour",
       kFeeder,
       kDeep | kEqualGrey,
       kGreyHW,
       0,
       8,
       300,
       {5, 8, 0},
       {5, 8, 0}},
      {"grey with infrared", kFeeder, kHWDS, kGreyHW, kDS, 8, 300, {5, 8, 0}, {7, 8, 0}},
      {"the adapter's 16 bits", kAdapter, 0, 0, 0, 0, 300, {0, 8, 0}, {0, 16, 0}},
      {"the adapter's infrared", kAdapter, kHWDS, 0, 0, 0, 300, {0, 8, 0}, {6, 16, 0}},
      {"the templates' infrared",
       kAdapter,
       kHWDS | kTemplateIR,
       0,
       0,
       0,
       300,
       {5, 8, 0},
       {6, 16, 0}},
      {"no infrared over the network",
       kAdapter,
       kHWDS | kNetwork,
       0,
       0,
       0,
       300,
       {0, 8, 0},
       {0, 16, 0}},
  };
  CLog log;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    OrvDeviceInfo device{};
    device.flags = row.deviceFlags;
    device.flags2 = row.deviceFlags2;
    device.greyFlags = row.greyFlags;
    // The rows at 300 and 301 stand on either side of this limit: 300 still uses the grey sensor,
    // and 301 falls back to colour.
    device.greySensorMaxResolution = 300;
    Depths(device.colorDepths, {8, 12, 16});
    Depths(device.greyDepths, {8, 16});
    OrvFeederInfo feeder{};
    // The feeder gets the same second flag word as the device, so a dust-and-scratch bit in a row
    // counts for whichever of the two is the source.
    feeder.flags2 = row.deviceFlags2;
    Depths(feeder.colorDepths, {8, 12});
    // Replaces the {8, 12} set just above, so that colour is no deeper than grey.
    if ((row.options & kEqualGrey) != 0) Depths(feeder.colorDepths, {8});
    if ((row.options & kShortGrey) != 0)
      Depths(feeder.greyDepths, {8});
    else if ((row.options & kEqualGrey) != 0)
      Depths(feeder.greyDepths, {8});
    else
      Depths(feeder.greyDepths, {8, 16});
    OrvAdapterInfo adapter{};
    Depths(adapter.depths, {8, 16});
    // The adapter's own dust-and-scratch hardware, unless the templates
    // report the infrared.
    if ((row.options & kHWDS) != 0 && (row.options & kTemplateIR) == 0 && row.source == kAdapter)
      adapter.flags2 = kDS;
    _SCAN_PROPS_4 scan{};
    // The flatbed has no flag of its own: it is the source when both useXPA and useADF are false.
    scan.useXPA = row.source == kAdapter;
    scan.useADF = row.source == kFeeder;
    scan.deepPixel = (row.options & kDeep) != 0;
    scan.useHW_DS = (row.options & kHWDS) != 0;
    scan.lowResPreview = (row.options & kPreview) != 0;
    ImageTypeDevice d{&device,
                      &feeder,
                      &adapter,
                      (row.options & kNetwork) != 0,
                      (row.options & kTemplateIR) != 0,
                      row.resolution,
                      row.resolution};
    // The negotiation rewrites the type in place, so it works on a copy and the row's request
    // stays constant.
    _IMAGE_TYPE type = row.request;
    NegotiateImageType(&type, scan, d, log);
    EXPECT_EQ(type.colorChannel, row.result.colorChannel);
    EXPECT_EQ(type.bitsPerChannel, row.result.bitsPerChannel);
    EXPECT_EQ(type.ditherThreshold, row.result.ditherThreshold);
  }
}

// The list ends at its first zero, so the 32 behind it is not seen and 16 is the answer. A list
// that starts with zero has no depth and gives 0.
TEST(ImageType, TheDeepestDepthEndsAtZero) {
  std::uint8_t depths[8];
  Depths(depths, {8, 16, 0, 32});
  EXPECT_EQ(DeepestDepth(depths), 16);
  Depths(depths, {});
  EXPECT_EQ(DeepestDepth(depths), 0);
}

}  // namespace
