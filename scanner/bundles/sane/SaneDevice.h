// The scanner behind the SANE driver bundle: one SANE device, chosen when
// the bundle's table is opened (SANE_DEFAULT_DEVICE when set, else the
// first that sane_get_devices lists), opened by the first session and
// closed with the last; the sessions of the driver-bundle ABI on it, their
// locks, gamma tables and event sinks; and its scan.
//
// Threads: every operation but Read, StartTransfer and Cancel comes on the
// thread that sets scans up; StartTransfer and Read on the reader's
// thread; Cancel on any thread. SANE calls are made under one mutex, except
// sane_read, which runs without it so that Cancel's sane_cancel can end a
// read blocked in the device. Event callbacks run under a lock of their
// own, which Unsubscribe and Close take: no callback of a session runs
// once either has returned (a callback must not unsubscribe).
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/bundles/sane/FrameAssembler.h"
#include "scanner/bundles/sane/SaneGamma.h"
#include "scanner/bundles/sane/SaneOptions.h"

namespace orv_sane {

// The SANE device to use: SANE_DEFAULT_DEVICE, else the first listed;
// empty when there is none. sane_init must have been called.
std::string ChooseDevice();

class SaneDevice {
 public:
  // Opens `name` and reads its capabilities; null when it cannot be opened.
  static std::unique_ptr<SaneDevice> Open(const std::string& name);
  ~SaneDevice();
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;

  const DeviceCapabilities& Capabilities() const { return fCaps; }

  // Each answers the TERR of the call (0 on success).
  std::uint32_t OpenSession(std::uint32_t& session);
  std::uint32_t CloseSession(std::uint32_t session);
  std::uint32_t Lock(std::uint32_t session);
  std::uint32_t Unlock(std::uint32_t session);
  std::uint32_t Check(std::uint32_t session);  // an open session
  std::uint32_t SetParameters(std::uint32_t session, const SCANNER_PARAMETERS& p,
                              OrvScanInfo& info);
  std::uint32_t StartScan(std::uint32_t session, const SCANNER_PARAMETERS& p);
  std::uint32_t Gamma(std::uint32_t session, std::uint32_t bytes, const void* red,
                      const void* green, const void* blue);
  std::uint32_t StartTransfer(std::uint32_t session);
  // `result` 0 for the end of the page (TERR 15 or 102), else negative on
  // a TERR.
  std::uint32_t Read(std::uint32_t session, std::uint8_t* buffer, std::uint32_t wanted,
                     std::uint32_t& delivered);
  std::uint32_t EndScan(std::uint32_t session);
  std::uint32_t Cancel(std::uint32_t session);
  std::uint32_t Subscribe(std::uint32_t session, const OrvEventSink& sink, std::uint32_t mask);
  std::uint32_t Unsubscribe(std::uint32_t session);

  // The feeder's paper (IFeeder::paperPresent's answer): the device's own
  // sensor where it has one; else absent once a start found none (until
  // the next parameters are set), and otherwise 2: SANE cannot tell.
  std::uint32_t PaperPresent();
  bool DuplexOn() const { return fDuplexOn.load(); }
  void SetDuplex(bool on) { fDuplexOn = on; }

 private:
  struct Session {
    std::uint32_t locks = 0;
    std::vector<std::uint16_t> tables[3];  // empty: none sent
    std::optional<OrvEventSink> sink;
  };
  // The layout promised at set parameters and what it was set for.
  struct Promise {
    SCANNER_PARAMETERS parameters{};
    PageLayout page;
    int channels = 0;
    int depth = 0;
    // The frame's pixel and line where the page begins (negative: before
    // the frame).
    std::int64_t columnOffset = 0;
    std::int64_t lineOffset = 0;
  };
  // The scan between start and end.
  struct Scan {
    std::uint32_t session = 0;
    bool feeder = false;
    bool transferStarted = false;
    std::unique_ptr<FrameAssembler> assembler;
    std::unique_ptr<LineMapper> mapper;
    std::uint32_t ended = 0;  // the TERR every later read answers
    std::uint32_t percent = 0xFFFFFFFF;
  };

  SaneDevice(SANE_Handle handle, std::string name, DeviceCapabilities caps);
  std::uint32_t Apply(const SCANNER_PARAMETERS& p, Promise& promise);  // under fSane
  void EndScanLocked();                                                // under fSane
  void Notify(std::uint32_t session, std::uint32_t event, std::uint32_t value);

  std::string fName;
  DeviceCapabilities fCaps;

  std::mutex fSane;  // every SANE call but sane_read
  SANE_Handle fHandle = nullptr;
  std::optional<Promise> fPromise;
  std::unique_ptr<Scan> fScan;
  std::atomic<bool> fScanning{false};
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fNoDocuments{false};
  std::atomic<bool> fDuplexOn{false};

  std::mutex fSessionsLock;
  std::map<std::uint32_t, Session> fSessions;
  std::uint32_t fNextSession = 1;

  std::mutex fCallbacks;
};

}  // namespace orv_sane
