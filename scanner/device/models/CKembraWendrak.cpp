#include "scanner/device/models/CKembraWendrak.h"

using namespace kembra_result;
using orv::scandevice::models::ModelClass;

CKembraWendrak::CKembraWendrak() : CKembraModel(ModelClass::kWendrak) {}

IKembra::Result CKembraWendrak::loadScanAttrib() { return LoadNamedProfile(); }

IKembra::Result CKembraWendrak::needsGammaTable(std::uint8_t* needs) {
  return AlwaysNeedsGammaTable(needs);
}

IKembra::Result CKembraWendrak::initImtyp(_IMAGE_TYPE* type) {
  CHRESULT hr(ScopeName("initImtyp"), fSession, &fError);
  // The base's failure is the answer: a depth query that succeeds must not
  // hide it.
  hr = CKembra::initImtyp(type);
  if (hr < 0) return hr;
  std::uint8_t depth = 0;
  hr = maxPixelDepth(fScanProps.useXPA, fScanProps.useADF, &depth);
  if (hr < 0) return hr;
  const bool colour =
      type->colorChannel == kColorChannelRGB || type->colorChannel == kColorChannelRGBi;
  if (fScanProps.useXPA == 0 && colour && fScanProps.use6Color != 0) {
    fBitsPerChannel = depth;
    type->bitsPerChannel = depth;
  }
  setupScanParam();
  return hr;
}

IKembra::Result CKembraWendrak::setupScanParam() {
  CHRESULT hr(ScopeName("setupScanParam"), fSession, &fError);
  hr = CKembra::setupScanParam();
  if (hr < 0 || fScanProps.useXPA == 0) return hr;
  if (fScanParams.XResolution != fScanParams.YResolution &&
      (fScanProps.use6Color != 0 || fScanProps.useHW_DS != 0))
    fScanParams.YResolution = fScanParams.XResolution;
  if (fScanProps.photoNegative != 0 && fScanParams.XResolution == 4800 &&
      fScanParams.ScanMode == T_COLOR_T5R)
    fScanParams.ScanMode = T_COLOR;
  return hr;
}
