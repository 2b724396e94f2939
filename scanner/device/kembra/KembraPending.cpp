// Operations still to come: each refuses as not implemented.
#include "scanner/device/kembra/CKembra.h"

using namespace kembra_result;

IKembra::Result CKembra::maxOpticalResolution(std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::maxExtentX(std::uint8_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::maxExtentY(std::uint8_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::minResolution(std::uint8_t, std::uint8_t, std::uint16_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::maxResolutionX(std::uint8_t, std::uint8_t, std::uint16_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::maxResolutionY(std::uint8_t, std::uint8_t, std::uint16_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::initImtyp(_IMAGE_TYPE*) { return kNotImplemented; }
IKembra::Result CKembra::initGeom(_GEOM_CONTROL*, std::uint8_t, std::uint8_t*, std::uint8_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::getGeomControl(_GEOM_CONTROL*) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit(_SCAN_PROPS*) { return kNotImplemented; }
IKembra::Result CKembra::secondScanInit(std::uint32_t*, std::uint32_t*) { return kNotImplemented; }
IKembra::Result CKembra::finalScanInit() { return kNotImplemented; }
IKembra::Result CKembra::scanTerm() { return kNotImplemented; }
IKembra::Result CKembra::scan(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t*,
                              std::uint32_t) {
  return kNotImplemented;
}
IKembra::Result CKembra::initGeom2(_GEOM_CONTROL*, std::uint8_t, std::uint8_t*, HIGH_RES_FILTER*) {
  return kNotImplemented;
}
IKembra::Result CKembra::firstScanInit2(_SCAN_PROPS_2*) { return kNotImplemented; }
IKembra::Result CKembra::maxExtentX2(std::uint8_t, std::uint16_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::maxExtentY2(std::uint8_t, std::uint16_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::firstScanInit3(_SCAN_PROPS_3*) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit4(_SCAN_PROPS_4*) { return kNotImplemented; }
IKembra::Result CKembra::CanCancel(std::uint8_t) { return kNotImplemented; }
IKembra::Result CKembra::cancelScan() { return kNotImplemented; }
IKembra::Result CKembra::scan2(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t*,
                               std::uint32_t, std::uint32_t) {
  return kNotImplemented;
}
IKembra::Result CKembra::setupScanParam() { return kNotImplemented; }
IKembra::Result CKembra::getCompressionLevel() { return kNotImplemented; }
IKembra::Result CKembra::setDitherMatrix() { return kNotImplemented; }
IKembra::Result CKembra::setConvolutionMatrix() { return kNotImplemented; }
IKembra::Result CKembra::setADFOptions() { return kNotImplemented; }
void CKembra::PopulateResLists(_GEOM_CONTROL*) {}
bool CKembra::GetResInfo(const _GEOM_CONTROL*, DISCRETE_RESOLUTION*) { return false; }
