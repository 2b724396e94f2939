/*
 * Carries out a simulated scanner's operations on the state its script describes. Open creates a
 * session; Run takes each later operation through one sequence under fMutex (count, events,
 * latency, faults, lock check, body, journal), and Check and StartScan answer a TERR just as a
 * body must. Call counts, feeder pages and the event queue belong to the device, so sessions share
 * them. fMutex is not recursive: helpers that take no lock expect the caller to hold it, and Fire
 * lets go of it while callbacks run.
 */
#include "tests/scanner-sim/SimDevice.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>

namespace orv_scanner_sim {
namespace {

// The largest page the simulator holds in memory.
constexpr std::uint64_t kPageLimit = 256ull << 20;

// The list ends at its first 0 or at `size`, so a full list needs no terminator and the value 0 is
// never found. With {8, 16, 0, ...}, 16 is found, while 1 stops at the 0.
bool InList(const std::uint8_t* list, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size && list[i] != 0; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

}  // namespace

// fProduct refers to what fScript answers, not the moved-from parameter, so fScript must stay
// declared before it. The feeder count and memory values are copied because scans change them
// while the product stays const.
Device::Device(Script script, std::uint32_t productId)
    : fScript(std::move(script)), fProduct(fScript.ProductFor(productId)) {
  feederPages = fProduct.feederPages;
  memoryValues = fProduct.memoryValues;
}

// The reload file is removed once a number is read from it, so each file fills the feeder once: a
// file holding 3 gives 3 pages and is gone. Without a readable number it stays and the feeder
// remains empty.
std::uint32_t Device::FeederPages() {
  if (feederPages == 0 && !fProduct.feederReload.empty()) {
    std::ifstream in(fProduct.feederReload);
    std::uint32_t pages = 0;
    if (in >> pages) {
      feederPages = pages;
      std::remove(fProduct.feederReload.c_str());
    }
  }
  return feederPages;
}

// A lock depth above 0 in these lines shows a session that never gave its lock back.
Device::~Device() {
  std::lock_guard<std::mutex> guard(fMutex);
  for (const auto& [id, session] : fSessions) {
    fJournal.Write("final s=" + std::to_string(id) + " lock=" + std::to_string(session.depth) +
                   (session.open ? "" : " closed"));
  }
}

bool Device::OtherSessionLocked(std::uint32_t session) const {
  for (const auto& [id, other] : fSessions) {
    if (id != session && other.open && other.depth > 0) return true;
  }
  return false;
}

std::int32_t Device::Open(const std::uint32_t* deviceName, std::uint32_t connectionKind,
                          std::uint32_t* session, std::uint32_t* deviceError) {
  std::unique_lock<std::mutex> lock(fMutex);
  // Failed calls count too, so a fault for call 2 hits the second attempt whatever became of the
  // first.
  const std::uint32_t number = ++fCalls["scanner.open"];
  std::uint32_t terr = 0;
  for (const Fault& fault : fProduct.faults) {
    if (fault.operation == "scanner.open" && fault.call == number) terr = fault.terr;
  }
  std::uint32_t id = 0;
  if (terr == 0 && (deviceName == nullptr || session == nullptr)) terr = TERR_INVALID_PARAMETER;
  if (terr == 0) {
    // Ids start at 1, which leaves 0 in the journal for an open that failed.
    id = fNextSession++;
    fSessions[id] = Session{};
    *session = id;
  }
  *deviceError = terr;
  const std::int32_t result = terr == 0 ? 0 : -1;
  fJournal.Write("scanner.open s=" + std::to_string(id) + " lock=0" +
                 Field("name", Utf8(deviceName)) + Field("kind", connectionKind) + " -> " +
                 std::to_string(result) + " terr=" + std::to_string(terr));
  return result;
}

// The body runs with fMutex held and may release it through Call::lock, but must return with it
// held, since the unlock below throws otherwise.
std::int32_t Device::Run(const char* operation, std::uint32_t sessionId, std::uint32_t* deviceError,
                         const std::string& args, const Body& body) {
  std::unique_lock<std::mutex> lock(fMutex);
  const std::string op = operation;
  const std::uint32_t number = ++fCalls[op];
  std::string out;
  std::uint32_t terr = 0;
  bool unlocked = false;
  std::uint32_t depth = 0;
  auto found = fSessions.find(sessionId);
  if (found == fSessions.end() || !found->second.open) {
    terr = TERR_INVALID_SESSION;
  } else {
    // References into a std::map survive insertions, so this one holds while Fire and the wait
    // release the mutex and other sessions open.
    Session& session = found->second;
    // The events of a read fire as it begins, before the device's latency.
    if (op == "scanner.read") {
      QueueEvents(sessionId, number);
      Fire(lock);
    }
    auto latency = fProduct.latencyMs.find(op);
    if (latency != fProduct.latencyMs.end() && latency->second > 0) {
      // A read or transfer start waits for the device or for a cancel.
      const bool cancellable = op == "scanner.read" || op == "scanner.startTransfer";
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(latency->second);
      // The wait releases fMutex, letting another thread cancel. For other operations the
      // predicate stays false, so a notification cannot shorten their latency. A cancel only ends
      // the wait; it sets no TERR here.
      fChanged.wait_until(lock, deadline, [&] { return cancellable && session.cancelled; });
    }
    for (const Fault& fault : fProduct.faults) {
      if (fault.operation == op && fault.call == number) terr = fault.terr;
    }
    // Without strictLocks the call still runs and is only marked "unlocked" in the journal.
    if (terr == 0 && RunsLocked(op) && session.depth == 0) {
      unlocked = true;
      if (fProduct.strictLocks) terr = TERR_SCANNER_NOT_LOCKED;
    }
    if (terr == 0) {
      Call call{session, sessionId, lock, out, number};
      terr = body(call);
    }
    // Taken after the body, so an operation that changes the depth is journalled with its new
    // value.
    depth = session.depth;
  }
  lock.unlock();

  // An end of page answers 0 but still leaves its TERR in deviceError.
  const bool endOfPage = terr == TERR_SCANNER_END_OF_PAGE || terr == TERR_ADF_END_OF_PAGE;
  const std::int32_t result = terr == 0 || endOfPage ? 0 : -1;
  *deviceError = terr;
  fJournal.Write(op + " s=" + std::to_string(sessionId) + " lock=" + std::to_string(depth) + args +
                 " -> " + std::to_string(result) + " terr=" + std::to_string(terr) + out +
                 (unlocked ? " unlocked" : ""));
  return result;
}

std::uint32_t Device::Check(const SCANNER_PARAMETERS& p) const {
  const OrvDeviceInfo& d = fProduct.deviceInfo;
  // The limits start as the flatbed's and are replaced by those of the chosen source; the mode
  // flags below are the device's for every source.
  std::uint32_t minRes = d.minResolution, maxX = d.maxResolutionX, maxY = d.maxResolutionY;
  std::uint32_t extentX = d.maxExtentX, extentY = d.maxExtentY;
  const std::uint8_t* colorDepths = d.colorDepths;
  const std::uint8_t* greyDepths = d.greyDepths;
  switch (p.ScanMethod) {
    case T_METHOD_FLATBED:
      break;
    case T_METHOD_ADF: {
      if (fProduct.entries.count("feeder") == 0) return TERR_INVALID_PARAMETER;
      const OrvFeederInfo& f = fProduct.feederInfo;
      minRes = f.minResolution, maxX = f.maxResolutionX, maxY = f.maxResolutionY;
      extentX = f.maxExtentX, extentY = f.maxExtentY;
      colorDepths = f.colorDepths, greyDepths = f.greyDepths;
      break;
    }
    case T_METHOD_XPA_POSITIVE:
    case T_METHOD_XPA_NEGATIVE: {
      if (fProduct.entries.count("adapter") == 0) return TERR_INVALID_PARAMETER;
      const OrvAdapterInfo& a = fProduct.adapterInfo;
      minRes = a.minResolution, maxX = a.maxResolutionX, maxY = a.maxResolutionY;
      extentX = a.maxExtentX, extentY = a.maxExtentY;
      colorDepths = greyDepths = a.depths;
      break;
    }
    default:
      return TERR_INVALID_PARAMETER;
  }
  if (p.ScanMode == T_COLOR_T5R || p.ScanMode == T_COLOR_T5R_RAW) return TERR_NOT_IMPLEMENTED;
  // Infrared comes only through an adapter that offers it, with the
  // visible samples of a colour or grey scan.
  if ((p.ScanOptions & T_OPTION_INFRARED) != 0 &&
      (!AdapterMethod(p.ScanMethod) || !AdapterInfrared(fProduct) || p.ScanMode == T_BW))
    return TERR_NOT_IMPLEMENTED;
  switch (p.ScanMode) {
    case T_COLOR:
      if ((d.flags & 1) == 0 || !InList(colorDepths, 8, p.BitsPerChannel))
        return TERR_INVALID_PARAMETER;
      break;
    case T_GREYSCALE:
      if ((d.flags & 2) == 0 || !InList(greyDepths, 8, p.BitsPerChannel))
        return TERR_INVALID_PARAMETER;
      break;
    case T_BW:
      if ((d.flags & 4) == 0 || p.BitsPerChannel != 1) return TERR_INVALID_PARAMETER;
      break;
    default:
      return TERR_INVALID_PARAMETER;
  }
  // A listed depth of 12 gets this far and is not implemented; an unlisted 12 was already an
  // invalid parameter.
  if (p.ScanMode != T_BW && p.BitsPerChannel != 8 && p.BitsPerChannel != 16)
    return TERR_NOT_IMPLEMENTED;
  if (p.ScanMode != T_COLOR) {
    switch (p.GreyChannel) {
      case T_GREY_RED:
      case T_GREY_GREEN:
      case T_GREY_BLUE:
      case T_GREY_NTSC:
      case T_GREY_SENSOR:
        break;
      default:
        return TERR_INVALID_PARAMETER;
    }
  }
  if (p.XResolution < minRes || p.YResolution < minRes || p.XResolution > maxX ||
      p.YResolution > maxY)
    return TERR_INVALID_PARAMETER;
  // The sums are 64-bit so a large offset cannot wrap past the test. With an extent of 2550, left
  // 2500 and width 50 fit; width 51 does not.
  if (p.PixelWidth == 0 || p.PixelLength == 0 ||
      std::uint64_t{p.PixelLeft} + p.PixelWidth > extentX ||
      std::uint64_t{p.PixelTop} + p.PixelLength > extentY)
    return TERR_INVALID_PARAMETER;
  return 0;
}

std::uint32_t Device::StartScan(Session& session, const SCANNER_PARAMETERS& p) {
  if (std::uint32_t terr = Check(p)) return terr;
  const Layout layout = LayoutOf(p);
  std::uint32_t lines = layout.lines;
  // The scripted end can only shorten the page: 100 of 300 lines leaves 100, 500 leaves 300.
  if (fProduct.endOfPageAfter && *fProduct.endOfPageAfter < lines) lines = *fProduct.endOfPageAfter;
  if (std::uint64_t{layout.bytesPerLine} * lines > kPageLimit) return TERR_OUT_OF_MEMORY;
  const bool feeder = p.ScanMethod == T_METHOD_ADF;
  // A feeder page is taken only after the parameter and size checks, so a refused scan does not
  // use one up.
  if (feeder) {
    if (FeederPages() == 0) return TERR_ADF_EMPTY;
    --feederPages;
  }
  session.page.assign(std::size_t{layout.bytesPerLine} * lines, 0);
  const GammaTables* gamma = fProduct.applyGamma ? &session.gamma : nullptr;
  const Image& image = ImageOf(fProduct, p.ScanMethod);
  const Dust* dust = AdapterMethod(p.ScanMethod) && !fProduct.adapterDust.Empty()
                         ? &fProduct.adapterDust
                         : nullptr;
  for (std::uint32_t row = 0; row < lines; ++row) {
    RenderLine(image, p, layout, gamma, row,
               session.page.data() + std::size_t{row} * layout.bytesPerLine, dust);
  }
  // The state is reset last, so a failed start leaves the session's earlier scan as it was. A
  // cancelled flag left set would end the next read's latency at once.
  session.position = 0;
  session.feederScan = feeder;
  session.scanStarted = true;
  session.transferStarted = false;
  session.cancelled = false;
  return 0;
}

// Needs the lock held and returns with it held. The queue is swapped out first, so events queued
// meanwhile wait for a later Fire.
void Device::Fire(std::unique_lock<std::mutex>& lock) {
  std::vector<Queued> queued;
  queued.swap(fQueued);
  if (queued.empty()) return;
  lock.unlock();
  for (const Queued& q : queued) {
    // Taken with fMutex released, then fMutex inside it: callback lock first is the order to keep,
    // or two threads could deadlock. The sink is looked up under both and copied, so the callback
    // runs without fMutex and can call the device again.
    std::lock_guard<std::recursive_mutex> callbacks(fCallbackLock);
    std::optional<OrvEventSink> sink;
    {
      std::lock_guard<std::mutex> guard(fMutex);
      auto s = fSessions.find(q.session);
      if (s != fSessions.end() && s->second.open && (s->second.eventMask & q.event) != 0)
        sink = s->second.sink;
    }
    if (sink && sink->EventCallback != nullptr)
      sink->EventCallback(sink->context, q.session, q.event, q.value, 0);
    fJournal.Write("event s=" + std::to_string(q.session) + Field("event", q.event) +
                   Field("value", q.value) + Field("delivered", sink ? 1 : 0));
  }
  lock.lock();
}

// `read` is the device-wide count: an event scripted for read 3 goes to whichever session makes
// the third read.
void Device::QueueEvents(std::uint32_t session, std::uint32_t read) {
  for (const EventFire& fire : fProduct.events) {
    if (fire.read == read) fQueued.push_back({session, fire.event, fire.value});
  }
}

}  // namespace orv_scanner_sim
