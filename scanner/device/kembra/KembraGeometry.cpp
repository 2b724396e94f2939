// What rectangle and resolutions the scan's source offers, and the
// geometry a requested area and output size become.
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/kembra/Geometry.h"

using namespace kembra_result;

// Yields the index into fResolution and fResCCD for the source of the current scan.
int CKembra::CurrentResolutionKind() const {
  // Until scan properties are set, fScanProps says nothing about the source, so the flatbed stands
  // in.
  if (fScanPropsValid == 0) return kResFlatbed;
  // The adapter is tested before the feeder, and it alone has separate records for negatives and
  // positives.
  if (fScanProps.useXPA != 0)
    return fScanProps.photoNegative != 0 ? kResXPANegative : kResXPAPositive;
  return fScanProps.useADF != 0 ? kResADF : kResFlatbed;
}

// Gathers what the resolution functions need. The pointers lead into this object's own arrays, so
// the result must not outlive it. After a successful full open at most one of the two is set, as
// OpenDriver drops one interface in favour of the other.
orv::scandevice::ResolutionSource CKembra::CurrentResolutionSource() const {
  const int kind = CurrentResolutionKind();
  orv::scandevice::ResolutionSource source;
  source.resolution = fResolutionInterface != nullptr ? &fResolution[kind] : nullptr;
  source.resCCD = fResCCDInterface != nullptr ? &fResCCD[kind] : nullptr;
  // A nonzero XResolution is the sign that scan parameters are there; without it, mode and depth
  // are copied but marked as not to be checked.
  source.checkModeAndDepth = fScanParams.XResolution != 0;
  source.scanMode = fScanParams.ScanMode;
  source.bitsPerChannel = fScanParams.BitsPerChannel;
  return source;
}

IKembra::Result CKembra::maxExtentX2(std::uint8_t adapter, std::uint16_t templateIndex,
                                     std::uint8_t feeder, std::uint32_t* extent) {
  CKembraHRESULT hr("CKembra::maxExtentX2", &fError);
  if (extent == nullptr) return hr = kNullPointer;
  if (adapter != 0 && feeder != 0) return hr = kInvalidArgument;
  // With templates the extent is that of the indexed template; without them the index is ignored
  // and the adapter's own record answers.
  if (adapter != 0 && fTemplates != nullptr) {
    // A count of 3 admits indexes 0 to 2. A count of 0 refuses even index 0, which matters because
    // OpenDriver allocates fTemplateInfo only for a nonzero count.
    if (templateIndex >= fTemplateCount.count) return hr = kInvalidArgument;
    *extent = fTemplateInfo[templateIndex].maxExtentX;
  } else if (adapter != 0) {
    *extent = fAdapterInfo.maxExtentX;
  } else if (feeder != 0) {
    *extent = fDuplexEnabled != 0 ? fFeederInfo.duplexMaxExtentX : fFeederInfo.maxExtentX;
  } else {
    *extent = fDeviceInfo.maxExtentX;
  }
  fLog->LogPrintf("Max X Extent: %u", *extent);
  return hr;
}

// Chooses the source as maxExtentX2 does, except that a page length set for the feeder overrides
// both feeder limits: a length of 5000 is returned even where the duplex limit is 4200. A length
// of 0 or below counts as not set, which also keeps a negative value out of the unsigned
// conversion.
IKembra::Result CKembra::maxExtentY2(std::uint8_t adapter, std::uint16_t templateIndex,
                                     std::uint8_t feeder, std::uint32_t* extent) {
  CKembraHRESULT hr("CKembra::maxExtentY2", &fError);
  if (extent == nullptr) return hr = kNullPointer;
  if (adapter != 0 && feeder != 0) return hr = kInvalidArgument;
  if (adapter != 0 && fTemplates != nullptr) {
    if (templateIndex >= fTemplateCount.count) return hr = kInvalidArgument;
    *extent = fTemplateInfo[templateIndex].maxExtentY;
  } else if (adapter != 0) {
    *extent = fAdapterInfo.maxExtentY;
  } else if (feeder != 0) {
    *extent = fADFPageLength > 0    ? std::uint32_t(fADFPageLength)
              : fDuplexEnabled != 0 ? fFeederInfo.duplexMaxExtentY
                                    : fFeederInfo.maxExtentY;
  } else {
    *extent = fDeviceInfo.maxExtentY;
  }
  fLog->LogPrintf("Max Y Extent: %u", *extent);
  return hr;
}

IKembra::Result CKembra::maxExtentX(std::uint8_t adapter, std::uint8_t feeder,
                                    std::uint32_t* extent) {
  // Index 0 makes the first template answer for the adapter when templates are present.
  return maxExtentX2(adapter, 0, feeder, extent);
}

IKembra::Result CKembra::maxExtentY(std::uint8_t adapter, std::uint8_t feeder,
                                    std::uint32_t* extent) {
  return maxExtentY2(adapter, 0, feeder, extent);
}

namespace {

// The resolution limit of the source's record: adapter, feeder or flatbed.
template <typename Pick>
IKembra::Result SourceLimit(CKembraHRESULT& hr, CKembraLog& log, const char* line,
                            std::uint8_t adapter, std::uint8_t feeder, std::uint16_t* resolution,
                            Pick pick) {
  // The caller's hr comes in by reference, so the error lands in the object that traces the public
  // method. The output is written only after both checks pass.
  if (resolution == nullptr) return hr = kNullPointer;
  if (adapter != 0 && feeder != 0) return hr = kInvalidArgument;
  *resolution = pick(adapter != 0 ? 2 : feeder != 0 ? 1 : 0);
  log.LogPrintf(line, *resolution);
  return hr;
}

}  // namespace

IKembra::Result CKembra::minResolution(std::uint8_t adapter, std::uint8_t feeder,
                                       std::uint16_t* resolution) {
  CKembraHRESULT hr("CKembra::minResolution", &fError);
  return SourceLimit(hr, *fLog, "Min Resolution: %d", adapter, feeder, resolution, [&](int s) {
    // The selector from SourceLimit is 2 for the adapter, 1 for the feeder and 0 for the flatbed.
    // Templates are not consulted, unlike for the extents.
    return s == 2   ? fAdapterInfo.minResolution
           : s == 1 ? fFeederInfo.minResolution
                    : fDeviceInfo.minResolution;
  });
}

IKembra::Result CKembra::maxResolutionX(std::uint8_t adapter, std::uint8_t feeder,
                                        std::uint16_t* resolution) {
  CKembraHRESULT hr("CKembra::maxResolutionX", &fError);
  return SourceLimit(hr, *fLog, "Max Resolution X: %d", adapter, feeder, resolution, [&](int s) {
    return s == 2   ? fAdapterInfo.maxResolutionX
           : s == 1 ? fFeederInfo.maxResolutionX
                    : fDeviceInfo.maxResolutionX;
  });
}

IKembra::Result CKembra::maxResolutionY(std::uint8_t adapter, std::uint8_t feeder,
                                        std::uint16_t* resolution) {
  CKembraHRESULT hr("CKembra::maxResolutionY", &fError);
  return SourceLimit(hr, *fLog, "Max Resolution Y: %d", adapter, feeder, resolution, [&](int s) {
    return s == 2   ? fAdapterInfo.maxResolutionY
           : s == 1 ? fFeederInfo.maxResolutionY
                    : fDeviceInfo.maxResolutionY;
  });
}

IKembra::Result CKembra::maxOpticalResolution(std::uint16_t* resolution) {
  CKembraHRESULT hr("CKembra::maxOpticalResolution", &fError);
  // The optical resolution is read from the device record whatever source the scan uses.
  if (resolution == nullptr) return hr = kNullPointer;
  *resolution = fDeviceInfo.opticalResolution;
  return hr;
}

IKembra::Result CKembra::getGeomControl(_GEOM_CONTROL* geometry) {
  CKembraHRESULT hr("CKembra::getGeomControl", &fError);
  // The source comes from the scan properties, so they must be set as well as the driver open;
  // this is tested before the pointer.
  if (!IsOpen() || fScanPropsValid == 0) return hr = kNotOpen;
  if (geometry == nullptr) return hr = kNullPointer;
  const std::uint8_t adapter = fScanProps.useXPA;
  const std::uint8_t feeder = fScanProps.useADF;
  geometry->originX = 0;
  geometry->originY = 0;
  std::uint32_t extentX = 0, extentY = 0;
  // Each query leaves its error in hr and ends the method, with the fields written so far staying
  // in the caller's struct. If the properties name both adapter and feeder, this first query
  // already gives kInvalidArgument.
  if ((hr = maxExtentX2(adapter, 0, feeder, &extentX)) < 0) return hr;
  if ((hr = maxExtentY2(adapter, 0, feeder, &extentY)) < 0) return hr;
  // The starting area is the whole area of the source, from origin 0, 0.
  geometry->maxExtentX = geometry->extentX = std::int32_t(extentX);
  geometry->maxExtentY = geometry->extentY = std::int32_t(extentY);
  geometry->resX = 72;
  geometry->resY = 72;
  std::uint16_t minimum = 0, maxX = 0, maxY = 0;
  if ((hr = minResolution(adapter, feeder, &minimum)) < 0) return hr;
  if ((hr = maxResolutionX(adapter, feeder, &maxX)) < 0) return hr;
  if ((hr = maxResolutionY(adapter, feeder, &maxY)) < 0) return hr;
  // The sources have one minimum for both axes but separate maxima.
  geometry->minResX = geometry->minResY = minimum;
  geometry->maxResX = maxX;
  geometry->maxResY = maxY;
  PopulateResLists(geometry);
  fLog->LogKembraStruct(*geometry, kLogMessage);
  return hr;
}

void CKembra::PopulateResLists(_GEOM_CONTROL* geometry) {
  orv::scandevice::PopulateResLists(CurrentResolutionSource(), geometry);
}

bool CKembra::GetResInfo(const _GEOM_CONTROL* geometry, DISCRETE_RESOLUTION* found) {
  CKembraHRESULT hr("CKembra::GetResInfo", &fError);
  // Looks up the record for the geometry's resX and resY, so the geometry should already be
  // solved; the pointer is not tested here.
  return orv::scandevice::GetResInfo(CurrentResolutionSource(), geometry->resX, geometry->resY,
                                     found, *fLog);
}

IKembra::Result CKembra::initGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                  std::uint8_t* scaled, std::uint8_t* filter) {
  CKembraHRESULT hr("CKembra::initGeom", &fError);
  if (!IsOpen()) return hr = kNotOpen;
  if (geometry == nullptr || scaled == nullptr || filter == nullptr) return hr = kNullPointer;
  // Solves in place: the caller's geometry is both the request and the answer, and the feeder's
  // page length takes part.
  hr = orv::scandevice::SolveGeometry(geometry, oversample != 0, fADFPageLength,
                                      CurrentResolutionSource(), *fLog, scaled, filter);
  // Leaving here keeps fGeom and fGeomSet from an earlier success, so a failed request does not
  // replace the stored geometry.
  if (hr < 0) return hr;
  fGeom = *geometry;
  fGeomSet = 1;
  fLog->LogKembraStruct(*geometry, kLogMessage);
  return hr;
}

IKembra::Result CKembra::initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                   std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  CKembraHRESULT hr("CKembra::initGeom2", &fError);
  // Only filter is tested here, since initGeom tests geometry and scaled itself.
  if (filter == nullptr) return hr = kNullPointer;
  std::uint8_t filterOut = 0;
  if ((hr = initGeom(geometry, oversample, scaled, &filterOut)) < 0) return hr;
  DISCRETE_RESOLUTION found{};
  // Asked after initGeom so that the lookup uses the solved resolution. A found record decides
  // alone: kind 4 gives kHighResFilterKind4 even if initGeom reported no filter, and a kind other
  // than 2 or 4 gives none. Without a record, the on or off answer of initGeom becomes kind 2 or
  // none.
  if (GetResInfo(geometry, &found)) {
    *filter = found.filterKind == 2   ? kHighResFilterKind2
              : found.filterKind == 4 ? kHighResFilterKind4
                                      : kHighResFilterNone;
  } else {
    *filter = filterOut != 0 ? kHighResFilterKind2 : kHighResFilterNone;
  }
  return hr;
}
