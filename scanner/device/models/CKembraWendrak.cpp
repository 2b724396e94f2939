/*
 * Lets the base class set up the image type and the scan parameters, then corrects both for this
 * model. initImtyp may replace the channel depth and afterwards calls setupScanParam, which runs
 * the base version and then AdjustForAdapter on fScanParams. The two static helpers touch only
 * their arguments, and useXPA divides them: one acts without the adapter, the other with it.
 */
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
  // The caller's type and fBitsPerChannel change together; setting one alone would leave two
  // different depths for the same scan.
  if (TakeSixColourDepth(*type, fScanProps, depth)) fBitsPerChannel = depth;
  // Comes after the depth change, so that the parameters are set up with the new fBitsPerChannel
  // in place.
  setupScanParam();
  return hr;
}

IKembra::Result CKembraWendrak::setupScanParam() {
  CHRESULT hr(ScopeName("setupScanParam"), fSession, &fError);
  hr = CKembra::setupScanParam();
  if (hr >= 0) AdjustForAdapter(fScanParams, fScanProps);
  return hr;
}

bool CKembraWendrak::TakeSixColourDepth(_IMAGE_TYPE& type, const _SCAN_PROPS_4& properties,
                                        std::uint8_t deepest) {
  const bool colour =
      type.colorChannel == kColorChannelRGB || type.colorChannel == kColorChannelRGBi;
  if (properties.useXPA != 0 || !colour || properties.use6Color == 0) return false;
  type.bitsPerChannel = deepest;
  return true;
}

void CKembraWendrak::AdjustForAdapter(SCANNER_PARAMETERS& parameters,
                                      const _SCAN_PROPS_4& properties) {
  if (properties.useXPA == 0) return;
  // Y follows X, not the reverse: a 6-colour scan at 2400 by 4800 becomes 2400 by 2400.
  if (parameters.XResolution != parameters.YResolution &&
      (properties.use6Color != 0 || properties.useHW_DS != 0))
    parameters.YResolution = parameters.XResolution;
  if (properties.photoNegative != 0 && parameters.XResolution == 4800 &&
      parameters.ScanMode == T_COLOR_T5R)
    parameters.ScanMode = T_COLOR;
}
