/*
 * Turns a requested image type into one the selected source can deliver, rewriting the caller's
 * struct in place. NegotiateImageType chooses adapter, feeder or flatbed and passes the request to
 * Adapter, which settles on colour, or to FlatbedOrFeeder, which weighs grey and one-bit requests
 * as well. There the steps run in a fixed order, one-bit, grey, depth and then infrared, and each
 * reads what the one before left in the struct. Depths come from lists of eight entries that a 0
 * ends early.
 */
#include "scanner/device/kembra/ImageType.h"

#include "scanner/device/log/Log.h"

namespace orv::scandevice {

namespace {

constexpr std::uint32_t kBlackAndWhiteInHardware = 4;  // device flags
constexpr std::uint32_t kGreyInHardware = 2;
constexpr std::uint32_t kDitherInHardware = 8;  // second flag word
constexpr std::uint32_t kHardwareDustAndScratch = 16;
constexpr std::uint16_t kNtscGrey = 8;  // grey flags
constexpr std::uint16_t kGreySensor = 16;

// The infrared grey counts as grey too, so a request that arrives with it goes through the same
// checks as the others.
bool IsGrey(std::int32_t channel) {
  return channel == kColorChannelGreyRed || channel == kColorChannelGreyGreen ||
         channel == kColorChannelGreyBlue || channel == kColorChannelGrey ||
         channel == kColorChannelGreyi;
}

// The first entry serves as the source's floor, whatever the order of the list; an empty list
// gives 0.
std::uint32_t FirstDepth(const std::uint8_t (&depths)[8]) { return depths[0]; }

// The first depth not below `bits` (none: `bits` itself).
std::uint32_t FirstNotBelow(const std::uint8_t (&depths)[8], std::uint32_t bits) {
  // Takes the first match in list order, not the smallest, so it is the nearest depth only when
  // the list ascends. With 8, 16 a request for 10 gives 16 and one for 8 gives 8.
  for (std::uint8_t depth : depths) {
    if (depth == 0) break;
    if (depth >= bits) return depth;
  }
  return bits;
}

// Whether the feeder's hardware makes the grey asked for.
bool FeederGrey(std::int32_t channel, const ImageTypeDevice& d, CLog& log) {
  log.LogString("initImtyp: Document mode, greyscale requested, allowing greyscale HW processing");
  const std::uint16_t grey = d.device->greyFlags;
  // The single-colour greys are tested by their distance from red: red tests bit value 1, and a
  // channel two above it tests 4. The range check relies on these channels having consecutive
  // values.
  if (channel >= kColorChannelGreyRed && channel <= kColorChannelGreyBlue)
    return (grey & (1u << (channel - kColorChannelGreyRed))) != 0;
  // This grey has no resolution limit, so it is tried before the grey sensor, which has one.
  if ((grey & kNtscGrey) != 0) return true;
  if ((grey & kGreySensor) != 0) {
    const std::int32_t limit = d.device->greySensorMaxResolution;
    // Both axes must fit: with a limit of 300, a 300 by 600 scan is refused and the log names 600.
    if (limit >= d.resX && limit >= d.resY) return true;
    log.LogPrintf("InitImtyp: requested res %d exceeds GreyCCD res of %d, reverting to RGB",
                  d.resX > d.resY ? d.resX : d.resY, limit);
    return false;
  }
  log.LogString("InitImtyp: NTSC grey and GreyCCD not supported, revert to RGB");
  return false;
}

// Whether the flatbed makes the grey asked for: plain grey from a grey
// sensor that reaches the resolution (a device's own grey mode); any other
// grey on the flatbed is made from colour.
bool FlatbedGrey(std::int32_t channel, const ImageTypeDevice& d) {
  const std::int32_t limit = d.device->greySensorMaxResolution;
  return channel == kColorChannelGrey && (d.device->greyFlags & kGreySensor) != 0 &&
         limit >= d.resX && limit >= d.resY;
}

void Adapter(_IMAGE_TYPE* t, const _SCAN_PROPS_4& scan, const ImageTypeDevice& d,
             std::uint8_t deepest, CLog& log) {
  // Only a deepest depth of 16 changes the request; with any other value, including the 0 of a
  // missing adapter record, the requested depth stays.
  if (deepest == 16) t->bitsPerChannel = 16;
  const bool adapterDustAndScratch =
      d.adapter != nullptr && (d.adapter->flags2 & kHardwareDustAndScratch) != 0;
  // Infrared has to be wanted, outside a low resolution preview, and offered either by the
  // adapter's flag or by the template interface. A null adapter leaves the decision to the
  // templates.
  const bool infrared = scan.lowResPreview == 0 && scan.useHW_DS != 0 &&
                        (adapterDustAndScratch || d.templateInfrared);
  if (infrared && d.network)
    log.LogString("InitImtyp: IR requested, using network device (T_IP), ignoring IR request");
  t->colorChannel = infrared && !d.network ? kColorChannelRGBi : kColorChannelRGB;
}

void FlatbedOrFeeder(_IMAGE_TYPE* t, const _SCAN_PROPS_4& scan, const ImageTypeDevice& d,
                     bool feeder, CLog& log) {
  const OrvDeviceInfo& device = *d.device;
  const std::uint8_t(&colour)[8] = feeder ? d.feeder->colorDepths : device.colorDepths;
  const std::uint8_t(&grey)[8] = feeder ? d.feeder->greyDepths : device.greyDepths;
  const std::uint32_t sourceFlags2 = feeder ? d.feeder->flags2 : device.flags2;
  const bool infrared = scan.lowResPreview == 0 && scan.useHW_DS != 0 &&
                        (sourceFlags2 & kHardwareDustAndScratch) != 0;

  // One bit survives only if the device makes it, and a nonzero threshold also needs hardware
  // dithering. Otherwise, with grey depths starting at 8, the request goes on as 8 bits and is
  // treated like any other below.
  if (t->bitsPerChannel == 1) {
    if ((device.flags & kBlackAndWhiteInHardware) == 0 ||
        (t->ditherThreshold != 0 && (device.flags2 & kDitherInHardware) == 0))
      t->bitsPerChannel = FirstDepth(grey);
  }
  if (t->bitsPerChannel > 1 && IsGrey(t->colorChannel)) {
    // Without grey hardware the channel and the depth both restart from colour. Where only this
    // kind of grey is refused, the channel alone changes and the requested depth is fitted to the
    // colour list further down.
    if ((device.flags & kGreyInHardware) == 0) {
      t->colorChannel = kColorChannelRGB;
      t->bitsPerChannel = FirstDepth(colour);
    } else if (feeder ? !FeederGrey(t->colorChannel, d, log) : !FlatbedGrey(t->colorChannel, d)) {
      t->colorChannel = kColorChannelRGB;
    }
  }

  if (t->colorChannel == kColorChannelRGB) {
    // A one-bit request for RGB is raised here as well, so one bit remains only with another
    // channel.
    if (t->bitsPerChannel < FirstDepth(colour)) t->bitsPerChannel = FirstDepth(colour);
  } else if (t->bitsPerChannel > 1 && t->bitsPerChannel < FirstDepth(grey)) {
    t->bitsPerChannel = FirstDepth(grey);
  }
  const std::uint8_t deepestColour = DeepestDepth(colour);
  const std::uint8_t deepestGrey = DeepestDepth(grey);
  if (IsGrey(t->colorChannel) && t->bitsPerChannel > 1) {
    if (scan.deepPixel != 0 || t->bitsPerChannel > deepestGrey) {
      // Grey keeps its channel if it is as deep as colour or deeper than 8 bits. Grey depths of 8
      // against colour depths of 8, 16 with deepPixel set give RGB at 16, whereas grey depths of
      // 8, 12 stay grey at 12.
      if (deepestGrey >= deepestColour || deepestGrey > 8) {
        t->bitsPerChannel = deepestGrey;
      } else {
        t->colorChannel = kColorChannelRGB;
        t->bitsPerChannel = deepestColour;
      }
    } else {
      t->bitsPerChannel = FirstNotBelow(grey, t->bitsPerChannel);
    }
  }
  // Tested anew, because the grey branch may just have switched to RGB.
  if (t->colorChannel == kColorChannelRGB) {
    if (scan.deepPixel != 0 || t->bitsPerChannel > deepestColour)
      t->bitsPerChannel = deepestColour;
    else
      t->bitsPerChannel = FirstNotBelow(colour, t->bitsPerChannel);
    // Infrared comes last since the tests above compare with plain RGB and would not match the
    // infrared channel.
    if (infrared) t->colorChannel = kColorChannelRGBi;
  }
  if (t->colorChannel == kColorChannelGrey && infrared) t->colorChannel = kColorChannelGreyi;
}

}  // namespace

std::uint8_t DeepestDepth(const std::uint8_t (&depths)[8]) {
  // Looks at each entry up to the first 0 because no order is assumed: 8, 16, 12, 0 gives 16, and
  // a leading 0 gives 0.
  std::uint8_t deepest = 0;
  for (std::uint8_t depth : depths) {
    if (depth == 0) break;
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

void NegotiateImageType(_IMAGE_TYPE* t, const _SCAN_PROPS_4& scan, const ImageTypeDevice& d,
                        CLog& log) {
  const bool adapter = scan.useXPA != 0;
  // The adapter wins if both sources are asked for, and a feeder request without a feeder record
  // falls back to the flatbed. This is also what lets FlatbedOrFeeder dereference the feeder
  // without a test.
  const bool feeder = !adapter && scan.useADF != 0 && d.feeder != nullptr;
  const std::uint8_t deepest = adapter
                                   ? (d.adapter != nullptr ? DeepestDepth(d.adapter->depths) : 0)
                               : feeder ? DeepestDepth(d.feeder->colorDepths)
                                        : DeepestDepth(d.device->colorDepths);
  log.LogPrintf("initImtype: ScanMethod = %s, maxPixDepth=%d",
                adapter  ? "XPA"
                : feeder ? "ADF"
                         : "Flatbed",
                deepest);
  if (adapter)
    Adapter(t, scan, d, deepest, log);
  else
    FlatbedOrFeeder(t, scan, d, feeder, log);
  // The threshold belongs to one-bit output, so it is cleared once the depth has become anything
  // else.
  if (t->bitsPerChannel != 1) t->ditherThreshold = 0;
}

}  // namespace orv::scandevice
