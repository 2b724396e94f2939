#include "driver/raster/render/tarnwick/AKCMYPDLGenerator.h"

#include <charconv>

#include "platform/orvutils/AOrvString.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::ABufferRef;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

void AppendNumber(ABuffer& out, unsigned long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace

AKCMYPDLGenerator::AKCMYPDLGenerator(IPDLCommandProvider* provider)
    : fCompressor(std::make_unique<AMode2Compressor>()), fProvider(provider) {}

AKCMYPDLGenerator::~AKCMYPDLGenerator() = default;

ABuffer AKCMYPDLGenerator::Command(const char* key) const {
  return fProvider->GetPDLCommandForKey(AOrvString(key));
}

void AKCMYPDLGenerator::SendCommand(const char* key) {
  fProvider->SendPDLCommandToDevice(AOrvString(key), Command(key));
}

void AKCMYPDLGenerator::WillStartBandIteration(const IBandIterationState&) {
  fCompressing = true;
  SendCommand("pdl-raster-begin");
  SendCommand("pdl-raster-compression-level-2");
}

void AKCMYPDLGenerator::ConsumePlane(const ABufferRef& plane, const IBandIterationState& state) {
  ABufferRef data;
  bool compressed = fCompressing;  // an empty plane goes at the level in force
  if (!state.IsCurrentPlaneEmpty() && plane.size != 0) {
    ABufferRef packed;
    if (fCompressor->CompressRow(plane, packed)) {
      compressed = packed.size < plane.size;
      data = compressed ? packed : plane;
    }
    // Declined: the plane is all zero and goes as size 0.
  }
  GeneratePlanePDL(data, compressed, state.IsCurrentPlaneLastInCurrentRaster());
  fCompressing = compressed;
}

void AKCMYPDLGenerator::GeneratePlanePDL(const ABufferRef& data, bool compressed, bool last) {
  ABuffer command;
  if (compressed != fCompressing) {
    command.append(
        Command(compressed ? "pdl-raster-compression-level-2" : "pdl-raster-compression-level-0"));
    command.append(Command("pdl-raster-plane-size-begin"));
  }
  AppendNumber(command, static_cast<unsigned long>(data.size));
  command.append(Command(last ? "pdl-raster-plane-size-end-final" : "pdl-raster-plane-size-end"));
  command.append(data);
  fProvider->SendPDLCommandToDevice(AOrvString(last ? "pdl-raster-row" : "pdl-raster-plane"),
                                    command);
}

void AKCMYPDLGenerator::DidFinishBandIteration(const IBandIterationState&) {
  SendCommand("pdl-raster-end");
}

void AKCMYPDLGenerator::SkipRows(unsigned long rows) {
  ABuffer command = Command("pdl-move-cap-vertical-begin");
  AppendNumber(command, rows);
  command.append(Command("pdl-move-cap-vertical-end"));
  fProvider->SendPDLCommandToDevice(AOrvString("pdl-move-cap-vertical"), command);
}
