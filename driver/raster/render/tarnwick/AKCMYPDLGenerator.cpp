/*
 * Builds the raster commands of a band, plane by plane, and sends them through an
 * IPDLCommandProvider. WillStartBandIteration opens the raster, ConsumePlane picks packed or raw
 * bytes for each plane, and DidFinishBandIteration closes it. fCompressing ties these together: it
 * holds the compression level last sent to the device, so a level command goes out just when a
 * plane needs the other one.
 */
#include "driver/raster/render/tarnwick/AKCMYPDLGenerator.h"

#include <charconv>
#include <cstddef>

#include "platform/orvutils/AOrvString.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ABufferRef;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

void AppendNumber(ABuffer& out, unsigned long value) {
  // Room for the 20 digits of the largest 64-bit value. The text is plain decimal with no
  // terminator, so 300 adds three bytes.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace

namespace {

// The keys of the commands a band is made of, in the order of AKCMYPDLGenerator::Key.
const char* const kKeys[] = {
    "pdl-raster-begin",
    "pdl-raster-end",
    "pdl-raster-compression-level-0",
    "pdl-raster-compression-level-2",
    "pdl-raster-plane-size-begin",
    "pdl-raster-plane-size-end",
    "pdl-raster-plane-size-end-final",
    "pdl-move-cap-vertical-begin",
    "pdl-move-cap-vertical-end",
};

}  // namespace

AKCMYPDLGenerator::AKCMYPDLGenerator(IPDLCommandProvider* provider)
    : fCompressor(std::make_unique<AMode2Compressor>()),
      fProvider(provider),
      fRowKey("pdl-raster-row"),
      fPlaneKey("pdl-raster-plane"),
      fMoveKey("pdl-move-cap-vertical") {
  // Checks the number of keys but not their order; a new Key needs its string at the same position
  // in kKeys.
  static_assert(sizeof kKeys / sizeof kKeys[0] == std::size_t{kKeyCount});
}

AKCMYPDLGenerator::~AKCMYPDLGenerator() = default;

const ABuffer& AKCMYPDLGenerator::Command(Key key) {
  // A separate flag, not the buffer's size, marks a key as fetched, so an empty command is also
  // asked for once. Later changes to the provider's bytes are not picked up.
  if (!fKnown[key]) {
    fCommands[key] = fProvider->GetPDLCommandForKey(AOrvString(kKeys[key]));
    fKnown[key] = true;
  }
  return fCommands[key];
}

void AKCMYPDLGenerator::SendCommand(Key key) {
  fProvider->SendPDLCommandToDevice(AOrvString(kKeys[key]), Command(key));
}

void AKCMYPDLGenerator::WillStartBandIteration(const IBandIterationState&) {
  // Must agree with the kLevel2 sent below, or the first plane would be judged against the wrong
  // level.
  fCompressing = true;
  SendCommand(kRasterBegin);
  SendCommand(kLevel2);
}

void AKCMYPDLGenerator::ConsumePlane(const ABufferRef& plane, const IBandIterationState& state) {
  ABufferRef data;
  bool compressed = fCompressing;  // an empty plane goes at the level in force
  if (!state.IsCurrentPlaneEmpty() && plane.size != 0) {
    ABufferRef packed;
    if (fCompressor->CompressRow(plane, packed)) {
      // Packed bytes are used only when strictly smaller: 100 bytes packed to 40 go compressed,
      // but packed to 100 they go raw at level 0.
      compressed = packed.size < plane.size;
      data = compressed ? packed : plane;
    }
    // Declined: the plane is all zero and goes as size 0.
  }
  GeneratePlanePDL(data, compressed, state.IsCurrentPlaneLastInCurrentRaster());
  // Updated after the call, because GeneratePlanePDL compares the new level with the old one.
  fCompressing = compressed;
}

void AKCMYPDLGenerator::GeneratePlanePDL(const ABufferRef& data, bool compressed, bool last) {
  fScratch.clear();
  auto put = [this](const unsigned char* bytes, std::size_t size) {
    // An empty plane may have no data pointer, so nothing is inserted for size 0.
    if (size != 0) fScratch.insert(fScratch.end(), bytes, bytes + size);
  };
  auto putCommand = [&](Key key) {
    const ABuffer& bytes = Command(key);
    put(bytes.data(), bytes.size());
  };
  // A level change puts the level command and kPlaneSizeBegin in front; otherwise the bytes start
  // directly with the size. A last plane of 40 bytes at an unchanged level becomes "40", the final
  // size ending, then the 40 bytes.
  if (compressed != fCompressing) {
    putCommand(compressed ? kLevel2 : kLevel0);
    putCommand(kPlaneSizeBegin);
  }
  char number[24];
  const auto numberEnd = std::to_chars(number, number + sizeof number, data.size).ptr;
  put(reinterpret_cast<const unsigned char*>(number), static_cast<std::size_t>(numberEnd - number));
  putCommand(last ? kPlaneSizeEndFinal : kPlaneSizeEnd);
  put(data.data, data.size);
  fProvider->SendPDLCommandToDevice(last ? fRowKey : fPlaneKey,
                                    ABuffer(fScratch.data(), fScratch.size()));
}

void AKCMYPDLGenerator::DidFinishBandIteration(const IBandIterationState&) {
  SendCommand(kRasterEnd);
}

void AKCMYPDLGenerator::SkipRows(unsigned long rows) {
  // Start, row count and ending are joined into one buffer so that the move goes out as a single
  // command. A count of 0 is still sent.
  ABuffer command;
  command.append(Command(kMoveBegin));
  AppendNumber(command, rows);
  command.append(Command(kMoveEnd));
  fProvider->SendPDLCommandToDevice(fMoveKey, command);
}
