// The simulated scanner behind a driver bundle's table (README.md): its
// sessions, locks, scans and the machinery every operation runs through
// (call counts, latency, faults, the lock discipline, the journal).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimImage.h"
#include "tests/scanner-sim/SimJournal.h"
#include "tests/scanner-sim/SimScript.h"

namespace orv_scanner_sim {

struct Session {
  bool open = true;
  std::uint32_t depth = 0;  // locks held
  bool cancelled = false;
  GammaTables gamma;
  bool scanStarted = false;
  bool transferStarted = false;
  bool feederScan = false;
  std::vector<std::uint8_t> page;  // the scan's data, rendered at its start
  std::size_t position = 0;
  std::optional<OrvEventSink> sink;
  std::uint32_t eventMask = 0;
};

class Device {
 public:
  // What an operation's body works on; `out` takes the journal's output
  // fields.
  struct Call {
    Session& session;
    std::uint32_t sessionId;
    std::unique_lock<std::mutex>& lock;
    std::string& out;
    std::uint32_t number;  // the nth call of the operation
  };
  using Body = std::function<std::uint32_t(Call&)>;  // answers the TERR

  Device(Script script, std::uint32_t productId);
  ~Device();  // journals every session's final lock depth

  const Product& product() const { return fProduct; }
  Journal& journal() { return fJournal; }

  // Runs one operation of a session: counts it, fires a read's events,
  // waits its latency, applies a scripted fault, checks the lock
  // discipline, runs the body under the device's lock and journals the
  // call.
  // The result is -1 when the TERR is neither 0 nor an end of page.
  std::int32_t Run(const char* operation, std::uint32_t session, std::uint32_t* deviceError,
                   const std::string& args, const Body& body);
  // IScanner::open, which has no session yet.
  std::int32_t Open(const std::uint32_t* deviceName, std::uint32_t connectionKind,
                    std::uint32_t* session, std::uint32_t* deviceError);

  // Checks parameters against the device and the source they scan from;
  // answers the TERR.
  std::uint32_t Check(const SCANNER_PARAMETERS& p) const;
  // Starts a scan of the session: renders its page.
  std::uint32_t StartScan(Session& session, const SCANNER_PARAMETERS& p);
  // Queues the scripted events of the nth read for the session, and fires
  // the queued events with the device's lock released.
  void QueueEvents(std::uint32_t session, std::uint32_t read);
  void Fire(std::unique_lock<std::mutex>& lock);

  // The callbacks' lock: held while a callback runs, taken by unsubscribe
  // and close before they change the sink, so no callback runs once they
  // have returned.
  std::recursive_mutex& callbackLock() { return fCallbackLock; }
  void Notify() { fChanged.notify_all(); }
  bool OtherSessionLocked(std::uint32_t session) const;

  // Device state the operations share.
  bool flatbedLamp = false;
  bool adapterLamp = false;
  std::uint32_t feederPages = 0;
  // The feeder's pages left, an empty feeder first reloaded from the
  // product's reload file when there is one.
  std::uint32_t FeederPages();
  std::map<std::uint32_t, std::uint32_t> memoryValues;
  bool networkReserved = false;

  std::condition_variable& changed() { return fChanged; }

 private:
  Script fScript;
  const Product& fProduct;
  Journal fJournal;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::recursive_mutex fCallbackLock;
  std::map<std::uint32_t, Session> fSessions;
  std::uint32_t fNextSession = 1;
  std::map<std::string, std::uint32_t> fCalls;
  struct Queued {
    std::uint32_t session, event, value;
  };
  std::vector<Queued> fQueued;
};

}  // namespace orv_scanner_sim
