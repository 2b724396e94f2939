// Operations still to come: each refuses as not implemented.
#include "scanner/device/kembra/CKembra.h"

using namespace kembra_result;

IKembra::Result CKembra::initImtyp(_IMAGE_TYPE*) { return kNotImplemented; }
IKembra::Result CKembra::firstScanInit(_SCAN_PROPS*) { return kNotImplemented; }
IKembra::Result CKembra::secondScanInit(std::uint32_t*, std::uint32_t*) { return kNotImplemented; }
IKembra::Result CKembra::finalScanInit() { return kNotImplemented; }
IKembra::Result CKembra::scanTerm() { return kNotImplemented; }
IKembra::Result CKembra::scan(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t*,
                              std::uint32_t) {
  return kNotImplemented;
}
IKembra::Result CKembra::firstScanInit2(_SCAN_PROPS_2*) { return kNotImplemented; }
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
