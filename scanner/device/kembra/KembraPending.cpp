// Operations still to come: each refuses as not implemented.
#include "scanner/device/kembra/CKembra.h"

using namespace kembra_result;

IKembra::Result CKembra::getADFCanDetectEndOfPage(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getXPARotation(std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::getCompressionType(COMPRESSION_TYPE*) { return kNotImplemented; }
IKembra::Result CKembra::setLCDScanToString(const wchar_t*) { return kNotImplemented; }
IKembra::Result CKembra::setLampTimeout(LAMP_STATE) { return kNotImplemented; }
IKembra::Result CKembra::getADFType(ADFTYPE*) { return kNotImplemented; }
IKembra::Result CKembra::setCompressionType(COMPRESSION_TYPE) { return kNotImplemented; }
IKembra::Result CKembra::getCompressionTypesAvailable(std::uint32_t*) { return kNotImplemented; }
IKembra::Result CKembra::getGammaBytesPerEntry(std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::getGammaMaxEntryValue(std::uint32_t*) { return kNotImplemented; }
IKembra::Result CKembra::getGammaEntriesPerChannel(std::uint32_t*) { return kNotImplemented; }
IKembra::Result CKembra::setGammaTable(std::uint32_t, const void*, const void*, const void*) {
  return kNotImplemented;
}
IKembra::Result CKembra::needsGammaTable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::maxOpticalResolution(std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::maxPixelDepth(std::uint8_t, std::uint8_t, std::uint8_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::scannerHasColor(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::adfAbortStack() { return kNotImplemented; }
IKembra::Result CKembra::adfReady(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::adfAvailable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::xpaReady(std::uint8_t*) { return kNotImplemented; }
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
IKembra::Result CKembra::getScanCount(std::int32_t*) { return kNotImplemented; }
IKembra::Result CKembra::getBornOnDate(std::uint32_t*) { return kNotImplemented; }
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
IKembra::Result CKembra::getRescanCapable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getScannerPageFedFromADF(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getScannerLocked(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::unlockScanner() { return kNotImplemented; }
IKembra::Result CKembra::getScannerType(SCANNER_TYPE*) { return kNotImplemented; }
IKembra::Result CKembra::initHWSharpening(std::int32_t, std::int32_t*) { return kNotImplemented; }
IKembra::Result CKembra::HWMatrixAvail(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::initHWMatrix(const double*) { return kNotImplemented; }
IKembra::Result CKembra::getFirmwareVersion(wchar_t*, std::uint32_t) { return kNotImplemented; }
IKembra::Result CKembra::getNetworkState(NETWORK_STATES*) { return kNotImplemented; }
IKembra::Result CKembra::putNetworkState(NETWORK_STATES) { return kNotImplemented; }
IKembra::Result CKembra::getDuplexAvailable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getDuplexEnabled(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getADFRotation(std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::initGeom2(_GEOM_CONTROL*, std::uint8_t, std::uint8_t*, HIGH_RES_FILTER*) {
  return kNotImplemented;
}
IKembra::Result CKembra::getRescanCapable2(std::uint8_t*, std::uint8_t) { return kNotImplemented; }
IKembra::Result CKembra::getDeEchoFilter(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit2(_SCAN_PROPS_2*) { return kNotImplemented; }
IKembra::Result CKembra::getDuplexSWControlAvailable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::maxExtentX2(std::uint8_t, std::uint16_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::maxExtentY2(std::uint8_t, std::uint16_t, std::uint8_t, std::uint32_t*) {
  return kNotImplemented;
}
IKembra::Result CKembra::getXPARotation2(std::uint16_t, std::uint16_t*) { return kNotImplemented; }
IKembra::Result CKembra::getScannerModelNumber(wchar_t**) { return kNotImplemented; }
IKembra::Result CKembra::getXPAModelNumber(wchar_t**) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit3(_SCAN_PROPS_3*) { return kNotImplemented; }
IKembra::Result CKembra::getXPAMirror(std::uint16_t, std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit4(_SCAN_PROPS_4*) { return kNotImplemented; }
IKembra::Result CKembra::get6ColorCapable(std::uint8_t*) { return kNotImplemented; }
IKembra::Result CKembra::getHWDSCapable(std::uint8_t*) { return kNotImplemented; }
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
IKembra::Result CKembra::setRGBMatrix() { return kNotImplemented; }
IKembra::Result CKembra::setADFOptions() { return kNotImplemented; }
void CKembra::PopulateResLists(_GEOM_CONTROL*) {}
bool CKembra::GetResInfo(const _GEOM_CONTROL*, DISCRETE_RESOLUTION*) { return false; }
