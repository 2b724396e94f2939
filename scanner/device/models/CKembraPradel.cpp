/*
 * Opens the driver in its reduced form, takes two optional interfaces from the driver's table and
 * uses them to load a dither matrix and a convolution kernel. Geometry calls go to the shared
 * fixed-geometry code, which leaves its verdict in fHighResolution; setConvolutionMatrix picks the
 * kernel from that flag, so initGeom has to come first. Both interface pointers stay null until
 * initDriver finds them, and the code that uses them tests for that.
 */
#include "scanner/device/models/CKembraPradel.h"

#include "scanner/device/models/ModelMatrices.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraPradel::CKembraPradel() : CKembraModel(ModelClass::kPradel) {}

IKembra::Result CKembraPradel::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraPradel::initDriver(const std::uint8_t* identifier, const wchar_t* deviceName,
                                          std::uint16_t connectionKind, const wchar_t* secondName) {
  CHRESULT hr(ScopeName("initDriver"), fSession, &fError);
  // Cleared before the opening, so that a failed one cannot leave pointers taken from an earlier
  // table.
  fDither = nullptr;
  fConvolution = nullptr;
  hr = OpenDriver(identifier, deviceName, connectionKind, secondName, Opening::kReduced);
  if (const OrvInterfaceTable* table = InterfaceTable(); table != nullptr) {
    fDither = table->dither;
    fConvolution = table->convolution;
  }
  return hr;
}

IKembra::Result CKembraPradel::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraPradel::getGeomControl(_GEOM_CONTROL* geometry) {
  return FixedGetGeomControl(geometry);
}

IKembra::Result CKembraPradel::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                        std::uint8_t* scaled, std::uint8_t* filter) {
  return FixedInitGeom(geometry, oversample, scaled, filter);
}

IKembra::Result CKembraPradel::setDitherMatrix() { return SendDitherMatrix(fDither); }

IKembra::Result CKembraPradel::setConvolutionMatrix() {
  CHRESULT hr(ScopeName("setConvolutionMatrix"), fSession, &fError);
  if (fConvolution == nullptr) {
    hr = kInvalidArgument;
    return hr;
  }
  OrvConvolutionInfo info{};
  if (fConvolution->describe(fSession, &info, &fError) < 0) {
    hr = Failed();
    return hr;
  }
  // Kind 1 with 9 entries is the one layout the load below supplies; a count of 25, say, ends in
  // kProgrammer with nothing sent.
  if (info.kind != 1 || info.count != 9) {
    hr = kProgrammer;
    return hr;
  }
  const auto k = orv::scandevice::models::ConvolutionKernelFor(fHighResolution != 0);
  // The load takes three kernel and scale pairs, and all three get the same one.
  hr = fConvolution->load(fSession, 1, 9, k.kernel, k.scale, k.kernel, k.scale, k.kernel, k.scale,
                          &fError) < 0
           ? Failed()
           : 0;
  return hr;
}
