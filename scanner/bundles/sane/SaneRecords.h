// The driver-bundle ABI's records of a SANE device, from its capabilities
// (docs/scanner-driver-abi.md, "The SANE bundle").
#pragma once

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/bundles/sane/SaneOptions.h"

namespace orv_sane {

// The gamma-table format the bundle declares: 4096 entries per channel, of
// 2 bytes, up to 65535.
constexpr std::uint32_t kGammaEntries = 4096;
constexpr std::uint32_t kGammaMaxValue = 65535;
constexpr std::uint16_t kGammaBytesPerEntry = 2;

// The source a scan method uses (0 flatbed, 1 feeder); null when the device
// has none.
const SourceCapabilities* SourceFor(const DeviceCapabilities& device, std::uint32_t method);

OrvDeviceInfo DeviceInfoOf(const DeviceCapabilities& device);
// Kind 0 the flatbed, 1 the feeder; other kinds, and a kind the device
// lacks, give an empty record.
IResolutionRecord ResolutionRecordOf(const DeviceCapabilities& device, std::uint32_t kind);
OrvFeederInfo FeederInfoOf(const DeviceCapabilities& device);
OrvDuplexInfo DuplexInfoOf(const DeviceCapabilities& device);
// The feeder's page length in tenths of an inch (br-y's maximum).
std::uint32_t PageLengthOf(const DeviceCapabilities& device);

}  // namespace orv_sane
