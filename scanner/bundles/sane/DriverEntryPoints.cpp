// The SANE driver bundle OrvSane: its exports and the interface table of
// the driver-bundle ABI over the SANE device (README.md).

#include <sane/sane.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/bundles/sane/SaneDevice.h"
#include "scanner/bundles/sane/SaneRecords.h"

namespace {

using orv_sane::SaneDevice;

std::mutex gTableLock;  // OpenMacZorla and CloseMacZorla
// Owns the open device. It is made and destroyed under gTableLock.
std::unique_ptr<SaneDevice> gOwner;
// The same device as the operations see it, read without gTableLock. It is set last on opening and
// cleared first on closing. Op holds a plain pointer while its body runs, so the host must let its
// operations finish before it calls CloseMacZorla or OpenMacZorla again.
std::atomic<SaneDevice*> gDevice{nullptr};
// Set once sane_init has succeeded, so that CloseDevice calls sane_exit once for it and not after
// a failed start.
bool gInitialised = false;

// Runs `body` on the device, writes its TERR and answers 0 or -1.
template <typename Body>
std::int32_t Op(std::uint32_t* deviceError, Body&& body) {
  // With nowhere to write the error, nothing is run and the caller gets the bare -1.
  if (deviceError == nullptr) return -1;
  SaneDevice* device = gDevice.load();
  // The interface tables are static, so their functions can still be called after CloseMacZorla.
  // They then answer as for an unknown session.
  if (device == nullptr) {
    *deviceError = TERR_INVALID_SESSION;
    return -1;
  }
  *deviceError = body(*device);
  return *deviceError == TERR_NONE ? 0 : -1;
}

// Fills an info record from the capabilities read when the device was opened, so no option is read
// here. `make` runs after both checks: a null pointer or an unknown session leaves the caller's
// record as it was.
template <typename Record>
std::int32_t Answer(std::uint32_t session, Record* out,
                    Record (*make)(const orv_sane::DeviceCapabilities&),
                    std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (out == nullptr) return TERR_INVALID_PARAMETER;
    if (std::uint32_t terr = d.Check(session)) return terr;
    *out = make(d.Capabilities());
    return TERR_NONE;
  });
}

// For operations that need no action on a SANE device: a known session succeeds, any other gets
// TERR_INVALID_SESSION.
std::int32_t Succeed(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.Check(session); });
}

// ---- IScanner ------------------------------------------------------------

std::int32_t ScannerOpen(const std::uint32_t*, std::uint32_t, std::uint32_t* session,
                         std::uint32_t* deviceError) {
  // The first two arguments are not consulted. A null `session` is refused before OpenSession,
  // which would otherwise write the new id through it.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (session == nullptr) return TERR_INVALID_PARAMETER;
    return d.OpenSession(*session);
  });
}
std::int32_t ScannerClose(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.CloseSession(session); });
}
std::int32_t ScannerLock(std::uint32_t session, std::uint32_t, std::uint32_t,
                         std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.Lock(session); });
}
std::int32_t ScannerUnlock(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.Unlock(session); });
}
// The lamp is always lit.
std::int32_t ScannerLampState(std::uint32_t session, std::uint32_t* lit,
                              std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (lit == nullptr) return TERR_INVALID_PARAMETER;
    *lit = 1;
    return d.Check(session);
  });
}
std::int32_t ScannerLampOn(std::uint32_t session, std::uint32_t* deviceError) {
  return Succeed(session, deviceError);
}
std::int32_t ScannerDeviceInfo(std::uint32_t session, OrvDeviceInfo* info,
                               std::uint32_t* deviceError) {
  return Answer(session, info, orv_sane::DeviceInfoOf, deviceError);
}
std::int32_t ScannerSetParameters(std::uint32_t session, const SCANNER_PARAMETERS* parameters,
                                  OrvScanInfo* info, std::uint32_t* deviceError) {
  // Both pointers are checked here because SaneDevice takes references. `info` is filled only when
  // the device accepted the parameters.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (parameters == nullptr || info == nullptr) return TERR_INVALID_PARAMETER;
    return d.SetParameters(session, *parameters, *info);
  });
}
std::int32_t ScannerCalibrate(std::uint32_t session, std::uint32_t* deviceError) {
  return Succeed(session, deviceError);
}
std::int32_t ScannerFinishOpen(std::uint32_t session, std::uint32_t* deviceError) {
  return Succeed(session, deviceError);
}
std::int32_t ScannerStartScan(std::uint32_t session, const SCANNER_PARAMETERS* parameters,
                              std::uint32_t* deviceError) {
  // The parameters may be the ones given to ScannerSetParameters or others; StartScan compares
  // them and sets the device again where they differ.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (parameters == nullptr) return TERR_INVALID_PARAMETER;
    return d.StartScan(session, *parameters);
  });
}
std::int32_t ScannerGamma(std::uint32_t session, std::uint32_t tableBytes, const void* red,
                          const void* green, const void* blue, std::uint32_t* deviceError) {
  return Op(deviceError,
            [&](SaneDevice& d) { return d.Gamma(session, tableBytes, red, green, blue); });
}
std::int32_t ScannerStartTransfer(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.StartTransfer(session); });
}
std::int32_t ScannerRead(std::uint32_t session, void* buffer, std::uint32_t bytesWanted,
                         std::uint32_t* bytesDelivered, std::uint32_t* deviceError) {
  // Zeroed before anything can fail, so the caller never counts bytes of an earlier read after an
  // error.
  if (bytesDelivered != nullptr) *bytesDelivered = 0;
  // Op answers -1 for any device error, the end of the page included, so its result is kept and
  // corrected below. With 1000 bytes left in the page and reads of 600, the first read delivers
  // 600 with TERR_NONE; the second delivers 400 with an end-of-page error and still returns 0.
  const std::int32_t result = Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (buffer == nullptr || bytesDelivered == nullptr) return TERR_INVALID_PARAMETER;
    return d.Read(session, static_cast<std::uint8_t*>(buffer), bytesWanted, *bytesDelivered);
  });
  // The end of the page is the one success that carries a device error.
  if (deviceError != nullptr &&
      (*deviceError == TERR_SCANNER_END_OF_PAGE || *deviceError == TERR_ADF_END_OF_PAGE))
    return 0;
  return result;
}
std::int32_t ScannerEndScan(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.EndScan(session); });
}

// The entries are positional and must keep the order of IScanner. Several share one signature
// (ScannerClose, ScannerUnlock, ScannerCalibrate, ScannerEndScan), so the compiler would accept
// two of them swapped.
constexpr IScanner kScanner = {
    ScannerOpen,      ScannerClose,      ScannerLock,          ScannerUnlock,    ScannerLampState,
    ScannerLampOn,    ScannerDeviceInfo, ScannerSetParameters, ScannerCalibrate, ScannerFinishOpen,
    ScannerStartScan, ScannerGamma,      ScannerStartTransfer, ScannerRead,      ScannerEndScan,
};

// ---- The feeder and duplex, from the source names ------------------------

std::int32_t FeederPaperPresent(std::uint32_t session, std::uint32_t* present,
                                std::uint32_t* deviceError) {
  // PaperPresent may ask the device's sensor option, and takes the device's lock to do so. The
  // session is checked afterwards and decides the result.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (present == nullptr) return TERR_INVALID_PARAMETER;
    *present = d.PaperPresent();
    return d.Check(session);
  });
}
std::int32_t FeederInfo(std::uint32_t session, OrvFeederInfo* info, std::uint32_t* deviceError) {
  return Answer(session, info, orv_sane::FeederInfoOf, deviceError);
}
std::int32_t FeederFeedMode(std::uint32_t session, std::uint32_t mode, std::uint32_t* deviceError) {
  // The three accepted modes all succeed without a setting being sent to the device: the feeder is
  // chosen by the scan method when parameters are applied.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (mode != 2 && mode != 4 && mode != 17) return TERR_INVALID_PARAMETER;
    return d.Check(session);
  });
}
std::int32_t FeederAbortStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Succeed(session, deviceError);
}
std::int32_t FeederPageLength(std::uint32_t session, std::uint32_t* tenths,
                              std::uint32_t* deviceError) {
  // In tenths of an inch. SaneDevice::Apply uses the same PageLengthOf to accept a page of this
  // length, so the two must stay in step.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (tenths == nullptr) return TERR_INVALID_PARAMETER;
    *tenths = orv_sane::PageLengthOf(d.Capabilities());
    return d.Check(session);
  });
}
// Handed out only for a device whose capabilities show a feeder.
constexpr IFeeder kFeeder = {FeederPaperPresent, FeederInfo, FeederFeedMode, FeederAbortStack,
                             FeederPageLength};

std::int32_t DuplexInfo(std::uint32_t session, OrvDuplexInfo* info, std::uint32_t* deviceError) {
  return Answer(session, info, orv_sane::DuplexInfoOf, deviceError);
}
std::int32_t DuplexEnabled(std::uint32_t session, std::uint32_t* enabled,
                           std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (enabled == nullptr) return TERR_INVALID_PARAMETER;
    *enabled = d.DuplexOn() ? 1 : 0;
    return d.Check(session);
  });
}
// A feeder stack begun scans both sides (the duplex source) until it ends.
std::int32_t DuplexBeginStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) {
    d.SetDuplex(true);
    return d.Check(session);
  });
}
std::int32_t DuplexEndStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) {
    d.SetDuplex(false);
    return d.Check(session);
  });
}
// Handed out only when the device names a duplex source.
constexpr IDuplex kDuplex = {DuplexInfo, DuplexEnabled, DuplexBeginStack, DuplexEndStack};

// ---- Events and resolutions ----------------------------------------------

std::int32_t EventsInfo(std::uint32_t session, OrvEventsInfo* info, std::uint32_t* deviceError) {
  // Starts from a fresh record, so nothing the caller left in it survives. Percent is the event
  // SaneDevice::Read raises, and the flag matches EventsCancel below.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (info == nullptr) return TERR_INVALID_PARAMETER;
    *info = OrvEventsInfo{};
    info->flags = T_EVENTS_CAN_CANCEL;
    info->eventMask = T_EVENT_PERCENT;
    return d.Check(session);
  });
}
std::int32_t EventsCancel(std::uint32_t session, std::uint32_t, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.Cancel(session); });
}
std::int32_t EventsSubscribe(std::uint32_t session, const OrvEventSink* sink, std::uint32_t mask,
                             std::uint32_t* deviceError) {
  // The sink is passed on by reference after the null check; SaneDevice::Subscribe also refuses
  // one without a callback.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (sink == nullptr) return TERR_INVALID_PARAMETER;
    return d.Subscribe(session, *sink, mask);
  });
}
std::int32_t EventsUnsubscribe(std::uint32_t session, std::uint32_t, std::uint32_t* deviceError) {
  return Op(deviceError, [&](SaneDevice& d) { return d.Unsubscribe(session); });
}
constexpr IEventNotify kEventNotify = {EventsInfo, EventsCancel, EventsSubscribe,
                                       EventsUnsubscribe};

std::int32_t ResolutionList(std::uint32_t session, std::uint32_t kind, IResolutionRecord* record,
                            std::uint32_t* deviceError) {
  // `kind` is checked against the last kind, T_RES_XPA_NEGATIVE, before ResolutionRecordOf sees
  // it.
  return Op(deviceError, [&](SaneDevice& d) -> std::uint32_t {
    if (record == nullptr || kind > T_RES_XPA_NEGATIVE) return TERR_INVALID_PARAMETER;
    *record = orv_sane::ResolutionRecordOf(d.Capabilities(), kind);
    return d.Check(session);
  });
}
constexpr IResolution kResolution = {ResolutionList};

// Nulls the interface pointers, which lie in a row from `scanner` on, and leaves `version` and
// `entryCount` alone. The smaller of the caller's count and ours is used: a shorter table is not
// written past its end, and a longer one is cleared only as far as this layout is known.
void ClearEntries(OrvInterfaceTable* table) {
  const std::uint32_t count =
      table->entryCount < ORV_INTERFACE_ENTRY_COUNT ? table->entryCount : ORV_INTERFACE_ENTRY_COUNT;
  std::memset(reinterpret_cast<char*>(table) + offsetof(OrvInterfaceTable, scanner), 0,
              std::size_t{count} * sizeof(void*));
}

// Under gTableLock.
void CloseDevice() {
  // The order matters: operations stop finding the device, then its destructor ends the scan and
  // closes the handle, and only then does sane_exit run, after which no handle may be used. With
  // nothing open, each step does nothing.
  gDevice = nullptr;
  gOwner.reset();
  if (gInitialised) sane_exit();
  gInitialised = false;
}

}  // namespace

extern "C" {

// The bundle serves whichever SANE device it opens, for any product id.
void SetProductID(std::uint16_t) {}

// Fills the caller's table with the interfaces this device has. On every failure past the null
// check the entries this bundle knows are null, so a host can't call through a stale pointer.
std::int32_t OpenMacZorla(OrvInterfaceTable* table) {
  if (table == nullptr) return ORV_ABI_FAILED;
  // The major version is the upper half of the word: 0x00020005 has major 2, and its lower half is
  // not compared. The entry count must match exactly.
  if (table->version >> 16 != ORV_SCANNER_ABI_MAJOR ||
      table->entryCount != ORV_INTERFACE_ENTRY_COUNT) {
    ClearEntries(table);
    return ORV_ABI_WRONG_VERSION;
  }
  ClearEntries(table);
  std::lock_guard<std::mutex> guard(gTableLock);
  // Opening again starts afresh: the earlier device goes, and its sessions with it.
  CloseDevice();
  SANE_Int version = 0;
  if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return ORV_ABI_FAILED;
  gInitialised = true;
  // ChooseDevice may list the devices, which needs SANE initialised. An empty name makes Open
  // answer null.
  gOwner = SaneDevice::Open(orv_sane::ChooseDevice());
  if (!gOwner) {
    // Ends the SANE just initialised; otherwise it would stay up with no device.
    CloseDevice();
    return ORV_ABI_FAILED;
  }
  const orv_sane::DeviceCapabilities& caps = gOwner->Capabilities();
  table->scanner = &kScanner;
  // An entry left null tells the host that the device lacks the interface.
  if (caps.feeder) table->feeder = &kFeeder;
  if (!caps.duplexSource.empty()) table->duplex = &kDuplex;
  table->eventNotify = &kEventNotify;
  table->resolution = &kResolution;
  // Published last, when the device and the table are complete.
  gDevice = gOwner.get();
  return 0;
}

// May be called repeatedly, or without an open device; it succeeds either way.
std::int32_t CloseMacZorla(void) {
  std::lock_guard<std::mutex> guard(gTableLock);
  CloseDevice();
  return 0;
}
}
