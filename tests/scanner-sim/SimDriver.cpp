// The simulated scanner's driver bundle (OrvScanSim, also assembled as
// OrvAiOScan): the exports and the interface table (README.md).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimDevice.h"

namespace {

using orv_scanner_sim::Device;
using orv_scanner_sim::Field;
using orv_scanner_sim::Journal;
using orv_scanner_sim::Product;
using orv_scanner_sim::Session;

// The one device behind the whole interface table. OpenMacZorla stores it and CloseDevice takes it
// out and deletes it; the entries reach it through Op or Sim. Null means no device is open. State
// kept on the Device, such as the lamps and memoryValues, is shared by its sessions, while scan,
// lock, gamma and event state sits in the Session that a call's body gets as c.session.
std::atomic<Device*> gDevice{nullptr};
// Kept apart from the device because SetProductID may run while none exists. OpenMacZorla reads it
// once, when it builds the next Device.
std::atomic<std::uint32_t> gProductId{0};

// The common path of the table's entries: it checks the error output and the device, then hands
// the body to Device::Run. A null deviceError gives -1 and nothing is written. With no device the
// error is TERR_INVALID_SESSION and the body is not run, which is why bodies may use Sim() without
// a check of their own. A body returns 0 for success or a TERR_ code.
template <typename Body>
std::int32_t Op(const char* name, std::uint32_t session, std::uint32_t* deviceError,
                const std::string& args, Body&& body) {
  // This comes first because the next failure is reported through the pointer.
  if (deviceError == nullptr) return -1;
  // Loaded once, so the pointer tested is also the pointer used.
  Device* device = gDevice.load();
  if (device == nullptr) {
    *deviceError = TERR_INVALID_SESSION;
    return -1;
  }
  return device->Run(name, session, deviceError, args, body);
}

// Dereferences without a check, so it may only be used once gDevice is known to be set: inside an
// Op body, or after a test such as the one in ScannerClose.
Device& Sim() { return *gDevice.load(); }

// A record answered from the script.
template <typename Record>
std::int32_t Info(const char* name, std::uint32_t session, Record* info, Record Product::*member,
                  std::uint32_t* deviceError) {
  // The member pointer picks which Product record is copied, so one body serves the info entries
  // of all record types. A null output is refused inside the body, after the device check, so a
  // missing device is reported first.
  return Op(name, session, deviceError, "", [&](Device::Call&) -> std::uint32_t {
    if (info == nullptr) return TERR_INVALID_PARAMETER;
    *info = Sim().product().*member;
    return 0;
  });
}

// An operation that only succeeds.
std::int32_t Plain(const char* name, std::uint32_t session, std::uint32_t* deviceError,
                   const std::string& args = "") {
  return Op(name, session, deviceError, args, [](Device::Call&) -> std::uint32_t { return 0; });
}

// A number answered through an output.
template <typename Answer>
std::int32_t Number(const char* name, const char* field, std::uint32_t session,
                    std::uint32_t* value, std::uint32_t* deviceError, const std::string& args,
                    Answer&& answer) {
  // The answer gets terr by reference and may set it to refuse the call. The value is stored in
  // either case, but the output text is made only when terr stays 0. TemplatesInfrared relies on
  // this.
  return Op(name, session, deviceError, args, [&](Device::Call& c) -> std::uint32_t {
    if (value == nullptr) return TERR_INVALID_PARAMETER;
    std::uint32_t terr = 0;
    *value = answer(c, terr);
    if (terr == 0) c.out = Field(field, *value);
    return terr;
  });
}

// Callers build this text before Op runs, and so before the body tests the pointer; null therefore
// has to be handled here too.
std::string Parameters(const SCANNER_PARAMETERS* p) {
  if (p == nullptr) return " parameters=null";
  return Field("left", p->PixelLeft) + Field("top", p->PixelTop) + Field("width", p->PixelWidth) +
         Field("length", p->PixelLength) + Field("mode", p->ScanMode) +
         Field("options", p->ScanOptions) + Field("bits", p->BitsPerChannel) +
         Field("xres", p->XResolution) + Field("yres", p->YResolution) +
         Field("grey", p->GreyChannel) + Field("method", p->ScanMethod);
}

// Reads n values from the pointer, which must not be null. With key "matrix" and the values 1, 0
// and 0.5 the result is " matrix=1,0,0.5". The %g format keeps six significant digits, so the text
// can be rounded.
std::string Join(const char* key, const double* values, int n) {
  std::string text = std::string(" ") + key + "=";
  for (int i = 0; i < n; ++i) {
    // %g gives at most 13 characters for a finite double, as in -1.23457e-308, so the comma and
    // the terminator fit with room to spare.
    char number[32];
    std::snprintf(number, sizeof number, "%s%g", i == 0 ? "" : ",", values[i]);
    text += number;
  }
  return text;
}

// ---- IScanner ------------------------------------------------------------

std::int32_t ScannerOpen(const std::uint32_t* deviceName, std::uint32_t connectionKind,
                         std::uint32_t* session, std::uint32_t* deviceError) {
  // Op's two checks are repeated here because Op needs an existing session number, while Open
  // takes a pointer to the session output.
  if (deviceError == nullptr) return -1;
  Device* device = gDevice.load();
  if (device == nullptr) {
    *deviceError = TERR_INVALID_SESSION;
    return -1;
  }
  return device->Open(deviceName, connectionKind, session, deviceError);
}

std::int32_t ScannerClose(std::uint32_t session, std::uint32_t* deviceError) {
  // Sim() below would dereference null, so the case without a device is handled first. Op then
  // returns at its own null check and the nullptr body is not called.
  if (gDevice.load() == nullptr) return Op("scanner.close", session, deviceError, "", nullptr);
  // Taken before Op and held until the function returns, so the sink is dropped under the callback
  // lock. The mutex is recursive: a thread that already holds it can still close the session. Keep
  // this order, callback lock first and Op second, the same in EventsUnsubscribe.
  std::lock_guard<std::recursive_mutex> callbacks(Sim().callbackLock());
  return Op("scanner.close", session, deviceError, "", [](Device::Call& c) -> std::uint32_t {
    c.session.open = false;
    c.session.sink.reset();
    // Closing can end another session's wait in ScannerLock, and a waiter tests its condition
    // again only when it is woken or times out.
    Sim().Notify();
    return 0;
  });
}

// Locks nest: each success adds one to the session's depth, and ScannerUnlock takes one off.
// Sessions keep each other out only if the product has exclusiveSessions; otherwise the lock is
// just a count.
std::int32_t ScannerLock(std::uint32_t session, std::uint32_t flags, std::uint32_t waitMs,
                         std::uint32_t* deviceError) {
  return Op(
      "scanner.lock", session, deviceError, Field("flags", flags) + Field("wait", waitMs),
      [&](Device::Call& c) -> std::uint32_t {
        Device& d = Sim();
        if (d.product().exclusiveSessions) {
          // Only other sessions count, so a session that already holds the lock can take it again
          // without waiting for itself.
          auto free = [&] { return !d.OtherSessionLocked(c.sessionId); };
          // This value waits with no time limit, and lockWaitLimit does not shorten it.
          if (waitMs == 0xFFFFFFFFu) {
            // The wait gives up c.lock while it sleeps and holds it again on return, so the depth
            // below is changed under the lock.
            d.changed().wait(c.lock, free);
          } else if (const std::uint32_t limit = d.product().lockWaitLimit; !d.changed().wait_for(
                         c.lock,
                         std::chrono::milliseconds(limit != 0 && limit < waitMs ? limit : waitMs),
                         free)) {
            // The wait is the smaller of waitMs and lockWaitLimit, where a limit of 0 means no
            // cap. With a limit of 500, a waitMs of 2000 waits 500 ms and one of 200 waits 200 ms.
            // The condition is tested before sleeping, so waitMs 0 is a plain try. On failure the
            // depth is unchanged.
            return TERR_SCANNER_LOCK_FAILED;
          }
        }
        ++c.session.depth;
        return 0;
      });
}

std::int32_t ScannerUnlock(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("scanner.unlock", session, deviceError, "", [](Device::Call& c) -> std::uint32_t {
    // The depth is unsigned, so without this test an extra unlock would wrap it to a huge count.
    if (c.session.depth == 0) return TERR_SCANNER_NOT_LOCKED;
    --c.session.depth;
    // Called at every level, although another session may still have to wait until the depth is
    // back at 0.
    Sim().Notify();
    return 0;
  });
}

std::int32_t ScannerLampState(std::uint32_t session, std::uint32_t* lit,
                              std::uint32_t* deviceError) {
  return Number("scanner.lampState", "lit", session, lit, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().flatbedLamp ? 1u : 0u; });
}

// Lighting one lamp puts out the other; AdapterLampOn does the reverse. The lamps belong to the
// device, so this also changes what other sessions read.
std::int32_t ScannerLampOn(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("scanner.lampOn", session, deviceError, "", [](Device::Call&) -> std::uint32_t {
    Sim().flatbedLamp = true;
    Sim().adapterLamp = false;
    return 0;
  });
}

std::int32_t ScannerDeviceInfo(std::uint32_t session, OrvDeviceInfo* info,
                               std::uint32_t* deviceError) {
  return Info("scanner.deviceInfo", session, info, &Product::deviceInfo, deviceError);
}

// Checks the parameters and answers the size of the resulting image. The body stores nothing in
// the session: ScannerStartScan is given its parameters again.
std::int32_t ScannerSetParameters(std::uint32_t session, const SCANNER_PARAMETERS* parameters,
                                  OrvScanInfo* info, std::uint32_t* deviceError) {
  return Op("scanner.setParameters", session, deviceError, Parameters(parameters),
            [&](Device::Call& c) -> std::uint32_t {
              if (parameters == nullptr || info == nullptr) return TERR_INVALID_PARAMETER;
              if (std::uint32_t terr = Sim().Check(*parameters)) return terr;
              // The layout is worked out only for parameters that Check accepted. The record is
              // then zeroed before two fields are set, so its other fields do not keep the
              // caller's old contents.
              const orv_scanner_sim::Layout layout = orv_scanner_sim::LayoutOf(*parameters);
              *info = OrvScanInfo{};
              info->bytesPerLine = layout.bytesPerLine;
              info->lines = layout.lines;
              c.out = Field("bpl", layout.bytesPerLine) + Field("lines", layout.lines);
              return 0;
            });
}

std::int32_t ScannerCalibrate(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("scanner.calibrate", session, deviceError, "", [](Device::Call&) -> std::uint32_t {
    // Either lamp will do; calibration fails only when both are off.
    return Sim().flatbedLamp || Sim().adapterLamp ? 0 : TERR_SCANNER_LAMP_OFF;
  });
}

std::int32_t ScannerFinishOpen(std::uint32_t session, std::uint32_t* deviceError) {
  return Plain("scanner.finishOpen", session, deviceError);
}

std::int32_t ScannerStartScan(std::uint32_t session, const SCANNER_PARAMETERS* parameters,
                              std::uint32_t* deviceError) {
  return Op("scanner.startScan", session, deviceError, Parameters(parameters),
            [&](Device::Call& c) -> std::uint32_t {
              if (parameters == nullptr) return TERR_INVALID_PARAMETER;
              return Sim().StartScan(c.session, *parameters);
            });
}

// Stores the three tables in the calling session. The bytes are copied, so the caller's buffers
// need not outlive the call.
std::int32_t ScannerGamma(std::uint32_t session, std::uint32_t tableBytes, const void* red,
                          const void* green, const void* blue, std::uint32_t* deviceError) {
  return Op("scanner.gamma", session, deviceError, Field("bytes", tableBytes),
            [&](Device::Call& c) -> std::uint32_t {
              const OrvDeviceInfo& d = Sim().product().deviceInfo;
              // tableBytes is the size of one table, not of all three, and must match the device
              // record exactly: 256 entries of 2 bytes need 512. Zero is refused separately, since
              // it would match a record that gives no entries.
              if (red == nullptr || green == nullptr || blue == nullptr ||
                  tableBytes != d.gammaEntries * d.gammaBytesPerEntry || tableBytes == 0)
                return TERR_INVALID_PARAMETER;
              orv_scanner_sim::GammaTables& g = c.session.gamma;
              g.entries = d.gammaEntries;
              g.maxValue = d.gammaMaxValue;
              g.bytesPerEntry = d.gammaBytesPerEntry;
              // This order fixes the indexes in g.table: 0 is red, 1 green and 2 blue.
              const void* tables[3] = {red, green, blue};
              for (int t = 0; t < 3; ++t) {
                auto bytes = static_cast<const std::uint8_t*>(tables[t]);
                g.table[t].assign(bytes, bytes + tableBytes);
              }
              return 0;
            });
}

std::int32_t ScannerStartTransfer(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("scanner.startTransfer", session, deviceError, "",
            [](Device::Call& c) -> std::uint32_t {
              // The order is start the scan, start the transfer, then read. A missing start is
              // reported ahead of a cancel.
              if (!c.session.scanStarted) return TERR_INVALID_PARAMETER;
              if (c.session.cancelled) return TERR_CANCEL_PRESSED;
              c.session.transferStarted = true;
              return 0;
            });
}

// Hands out the session's page piece by piece, moving position forward by what was delivered. With
// 30 bytes left, a request for 50 delivers 30 and returns an end-of-page code in the same call. A
// request for exactly 30 returns 0, and the next non-zero request delivers 0 bytes with the
// end-of-page code. Callers must therefore use the delivered bytes even when an error is set.
std::int32_t ScannerRead(std::uint32_t session, void* buffer, std::uint32_t bytesWanted,
                         std::uint32_t* bytesDelivered, std::uint32_t* deviceError) {
  // Done before Op so that the count is 0 even when the call fails without reaching the body.
  if (bytesDelivered != nullptr) *bytesDelivered = 0;
  return Op("scanner.read", session, deviceError, Field("wanted", bytesWanted),
            [&](Device::Call& c) -> std::uint32_t {
              // Set first so that the early returns below also report a count; it is replaced once
              // the real one is known.
              c.out = Field("delivered", 0);
              if (buffer == nullptr || bytesDelivered == nullptr) return TERR_INVALID_PARAMETER;
              Session& s = c.session;
              if (!s.transferStarted) return TERR_INVALID_PARAMETER;
              if (s.cancelled) return TERR_CANCEL_PRESSED;
              const std::size_t available = s.page.size() - s.position;
              std::size_t n = bytesWanted < available ? bytesWanted : available;
              // The script can make a chosen call deliver less. An entry counts only if its call
              // equals this call's number, and it can lower n but not raise it. A call that asked
              // for no more than was available still returns 0 then, so a short count alone does
              // not mean the page has ended.
              for (const orv_scanner_sim::ShortRead& shortRead : Sim().product().shortReads) {
                if (shortRead.call == c.number && shortRead.bytes < n) n = shortRead.bytes;
              }
              std::memcpy(buffer, s.page.data() + s.position, n);
              s.position += n;
              *bytesDelivered = static_cast<std::uint32_t>(n);
              c.out = Field("delivered", n);
              // Compares the request, not n, so a scripted short read is not by itself taken for
              // the end of the page. The code depends on whether the page came from the feeder.
              if (bytesWanted > available)
                return s.feederScan ? TERR_ADF_END_OF_PAGE : TERR_SCANNER_END_OF_PAGE;
              return 0;
            });
}

// Drops both start flags, so a read or a transfer start after this is refused until a new scan is
// started. It also succeeds when no scan is running.
std::int32_t ScannerEndScan(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("scanner.endScan", session, deviceError, "", [](Device::Call& c) -> std::uint32_t {
    c.session.scanStarted = false;
    c.session.transferStarted = false;
    c.session.page.clear();
    // clear() keeps the vector's capacity; this asks for the page's memory to be given back.
    c.session.page.shrink_to_fit();
    return 0;
  });
}

// The entries are matched by position, so they must follow the member order of IScanner. Several
// share one signature, ScannerClose and ScannerUnlock for example, and swapping those would still
// compile. The same holds for the other tables below. The tables are static and outlive any
// Device.
constexpr IScanner kScanner = {
    ScannerOpen,      ScannerClose,      ScannerLock,          ScannerUnlock,    ScannerLampState,
    ScannerLampOn,    ScannerDeviceInfo, ScannerSetParameters, ScannerCalibrate, ScannerFinishOpen,
    ScannerStartScan, ScannerGamma,      ScannerStartTransfer, ScannerRead,      ScannerEndScan,
};

// ---- The optional entries ------------------------------------------------

std::int32_t FeederPaperPresent(std::uint32_t session, std::uint32_t* present,
                                std::uint32_t* deviceError) {
  return Number("feeder.paperPresent", "present", session, present, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().FeederPages() > 0 ? 1u : 0u; });
}
std::int32_t FeederInfo(std::uint32_t session, OrvFeederInfo* info, std::uint32_t* deviceError) {
  return Info("feeder.info", session, info, &Product::feederInfo, deviceError);
}
std::int32_t FeederFeedMode(std::uint32_t session, std::uint32_t mode, std::uint32_t* deviceError) {
  return Op("feeder.feedMode", session, deviceError, Field("mode", mode),
            [&](Device::Call&) -> std::uint32_t {
              // These three modes are accepted and any other is refused. The mode is not stored,
              // so it does not affect later calls.
              return mode == 2 || mode == 4 || mode == 17 ? 0 : TERR_INVALID_PARAMETER;
            });
}
std::int32_t FeederAbortStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Plain("feeder.abortStack", session, deviceError);
}
std::int32_t FeederPageLength(std::uint32_t session, std::uint32_t* tenths,
                              std::uint32_t* deviceError) {
  return Number("feeder.pageLength", "tenths", session, tenths, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().product().feederPageLength; });
}
constexpr IFeeder kFeeder = {FeederPaperPresent, FeederInfo, FeederFeedMode, FeederAbortStack,
                             FeederPageLength};

std::int32_t AdapterInfo(std::uint32_t session, OrvAdapterInfo* info, std::uint32_t* deviceError) {
  return Info("adapter.info", session, info, &Product::adapterInfo, deviceError);
}
// The counterpart of ScannerLampOn: it puts out the flatbed lamp, so that ScannerLampState then
// answers 0.
std::int32_t AdapterLampOn(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("adapter.lampOn", session, deviceError, "", [](Device::Call&) -> std::uint32_t {
    Sim().adapterLamp = true;
    Sim().flatbedLamp = false;
    return 0;
  });
}
constexpr IAdapter kAdapter = {AdapterInfo, AdapterLampOn};

std::int32_t AdapterLampState(std::uint32_t session, std::uint32_t* lit,
                              std::uint32_t* deviceError) {
  return Number("adapterLamp.lampState", "lit", session, lit, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().adapterLamp ? 1u : 0u; });
}
constexpr IAdapterLamp kAdapterLamp = {AdapterLampState};

std::int32_t NVRAMBlockInfo(std::uint32_t session, OrvNVRAMBlockInfo* info,
                            std::uint32_t* deviceError) {
  return Info("nvramBlock.info", session, info, &Product::nvramBlockInfo, deviceError);
}
std::int32_t NVRAMBlockRead(std::uint32_t session, std::uint32_t offset, std::uint32_t length,
                            void* buffer, std::uint32_t* count, std::uint32_t* deviceError) {
  return Op(
      "nvramBlock.read", session, deviceError, Field("offset", offset) + Field("length", length),
      [&](Device::Call& c) -> std::uint32_t {
        const std::vector<std::uint8_t>& block = Sim().product().nvramBlock;
        // The sum is made in 64 bits because in 32 bits offset 0xFFFFFFFF plus length 2 would wrap
        // to 1 and pass. For a block of 128 bytes, offset 120 with length 8 is accepted and with
        // length 9 refused. A refused read leaves buffer and count as they were.
        if (buffer == nullptr || count == nullptr || std::uint64_t{offset} + length > block.size())
          return TERR_INVALID_PARAMETER;
        std::memcpy(buffer, block.data() + offset, length);
        *count = length;
        c.out = Field("count", length);
        return 0;
      });
}
constexpr INVRAMBlock kNVRAMBlock = {NVRAMBlockInfo, NVRAMBlockRead};

std::int32_t MemoryInfo(std::uint32_t session, OrvDeviceMemoryInfo* info,
                        std::uint32_t* deviceError) {
  return Info("nvramWrapper.info", session, info, &Product::memoryInfo, deviceError);
}
std::int32_t MemoryReadValue(std::uint32_t session, std::uint32_t id, std::uint32_t* value,
                             std::uint32_t* deviceError) {
  return Number("nvramWrapper.readValue", "value", session, value, deviceError, Field("id", id),
                [&](Device::Call&, std::uint32_t&) {
                  // An id without a value answers 0xFFFFFFFF and still succeeds. find is used
                  // because operator[] would add the id to the map.
                  auto found = Sim().memoryValues.find(id);
                  return found == Sim().memoryValues.end() ? 0xFFFFFFFFu : found->second;
                });
}
std::int32_t MemoryWriteValue(std::uint32_t session, std::uint32_t id, std::uint32_t value,
                              std::uint32_t* deviceError) {
  return Op("nvramWrapper.writeValue", session, deviceError,
            Field("id", id) + Field("value", value), [&](Device::Call&) -> std::uint32_t {
              // Adds the id or replaces its value. The map belongs to the device, so other
              // sessions read the new value too, until the device is closed.
              Sim().memoryValues[id] = value;
              return 0;
            });
}
constexpr INVRAMWrapper kMemory = {MemoryInfo, MemoryReadValue, MemoryWriteValue};

std::int32_t FrontPanelInfo(std::uint32_t session, OrvFrontPanelInfo* info,
                            std::uint32_t* deviceError) {
  return Info("frontPanel.info", session, info, &Product::frontPanelInfo, deviceError);
}
std::int32_t FrontPanelShowText(std::uint32_t session, std::uint32_t mode,
                                const std::uint32_t* text, std::uint32_t length,
                                std::uint32_t* deviceError) {
  // Turns length into the character limit for Utf8: a length of 34 gives 16. Lengths 0 and 1 are
  // handled apart because the unsigned subtraction would wrap.
  const std::size_t limit = length >= 2 ? (length - 2) / 2 : 0;
  return Op(
      "frontPanel.showText", session, deviceError,
      Field("mode", mode) + Field("length", length) +
          Field("text", orv_scanner_sim::Utf8(text, limit)),
      [&](Device::Call&) -> std::uint32_t { return text == nullptr ? TERR_INVALID_PARAMETER : 0; });
}
constexpr IFrontPanel kFrontPanel = {FrontPanelInfo, FrontPanelShowText};

std::int32_t LampTimeoutSet(std::uint32_t session, std::uint32_t value,
                            std::uint32_t* deviceError) {
  return Op("lampTimeout.set", session, deviceError, Field("value", value),
            [&](Device::Call&) -> std::uint32_t {
              // Only checked, not stored: the call has no effect on the lamp flags.
              return value == 1 || value == 13 || value == 60 ? 0 : TERR_INVALID_PARAMETER;
            });
}
constexpr ILampTimeout kLampTimeout = {LampTimeoutSet};

std::int32_t ColorMatrixInfo(std::uint32_t session, OrvColorMatrixInfo* info,
                             std::uint32_t* deviceError) {
  return Info("colorMatrix.info", session, info, &Product::colorMatrixInfo, deviceError);
}
// The matrix must hold nine doubles, as all nine are read for the argument text. Null is sorted
// out before Join, which would read through it; the body then turns it into an error.
std::int32_t ColorMatrixLoad(std::uint32_t session, const double* matrix,
                             std::uint32_t* deviceError) {
  return Op("colorMatrix.load", session, deviceError,
            matrix == nullptr ? std::string(" matrix=null") : Join("matrix", matrix, 9),
            [&](Device::Call&) -> std::uint32_t {
              return matrix == nullptr ? TERR_INVALID_PARAMETER : 0;
            });
}
constexpr IColorMatrix kColorMatrix = {ColorMatrixInfo, ColorMatrixLoad};

// Looks up a text property and copies it out as 32-bit characters. Capacity counts such
// characters, not bytes: a capacity of 8 is a buffer of 32 bytes. An unknown name gives
// TERR_INVALID_PROPERTY, while bad arguments and a buffer that is too small give
// TERR_INVALID_PARAMETER.
std::int32_t PropertiesText(std::uint32_t session, const std::uint32_t* name, std::uint32_t* buffer,
                            std::uint32_t capacity, std::uint32_t* deviceError) {
  const std::string key = orv_scanner_sim::Utf8(name);
  return Op("properties.text", session, deviceError,
            Field("name", key) + Field("capacity", capacity),
            [&](Device::Call& c) -> std::uint32_t {
              if (name == nullptr || buffer == nullptr || capacity == 0)
                return TERR_INVALID_PARAMETER;
              // Leaves an empty string behind if a later step fails. It has to follow the check
              // above, which ensures there is room for one element.
              buffer[0] = 0;
              const auto& texts = Sim().product().textProperties;
              auto found = texts.find(key);
              if (found == texts.end()) return TERR_INVALID_PROPERTY;
              std::vector<std::uint32_t> wide = orv_scanner_sim::Utf32(found->second);
              // A text that does not fit is refused whole rather than cut short.
              if (wide.size() > capacity) return TERR_INVALID_PARAMETER;
              std::memcpy(buffer, wide.data(), wide.size() * sizeof(std::uint32_t));
              c.out = Field("text", found->second);
              return 0;
            });
}
std::int32_t PropertiesNumber(std::uint32_t session, const std::uint32_t* name, std::int32_t* value,
                              std::uint32_t* deviceError) {
  const std::string key = orv_scanner_sim::Utf8(name);
  return Op("properties.number", session, deviceError, Field("name", key),
            [&](Device::Call& c) -> std::uint32_t {
              if (name == nullptr || value == nullptr) return TERR_INVALID_PARAMETER;
              const auto& numbers = Sim().product().numberProperties;
              auto found = numbers.find(key);
              // On failure the caller's value is left unchanged.
              if (found == numbers.end()) return TERR_INVALID_PROPERTY;
              *value = found->second;
              c.out = " value=" + std::to_string(found->second);
              return 0;
            });
}
constexpr IProperties kProperties = {PropertiesText, PropertiesNumber};

std::int32_t ConvolutionDescribe(std::uint32_t session, OrvConvolutionInfo* info,
                                 std::uint32_t* deviceError) {
  return Info("convolution.describe", session, info, &Product::convolutionInfo, deviceError);
}
std::int32_t ConvolutionLoad(std::uint32_t session, std::uint32_t kind, std::uint32_t count,
                             const std::int8_t* kernel1, std::int32_t scale1,
                             const std::int8_t* kernel2, std::int32_t scale2,
                             const std::int8_t* kernel3, std::int32_t scale3,
                             std::uint32_t* deviceError) {
  std::string args = Field("kind", kind) + Field("count", count);
  const std::int8_t* kernels[3] = {kernel1, kernel2, kernel3};
  const std::int32_t scales[3] = {scale1, scale2, scale3};
  // Worked out before Op because the loop below reads the kernels for the argument text. If a
  // pointer is null or count is above 64, the loop is skipped, no kernel is read and the body
  // returns the error.
  const bool valid = kernel1 != nullptr && kernel2 != nullptr && kernel3 != nullptr && count <= 64;
  // A kernel of -1, 2, -1 with scale 4 becomes " kernel1=-1,2,-1/4". std::to_string takes the
  // int8_t as an int, so numbers are written, not characters. A count of 0 is valid and leaves the
  // list before the slash empty.
  for (int k = 0; valid && k < 3; ++k) {
    args += " kernel" + std::to_string(k + 1) + "=";
    for (std::uint32_t i = 0; i < count; ++i)
      args.append(i == 0 ? "" : ",").append(std::to_string(kernels[k][i]));
    args.append("/").append(std::to_string(scales[k]));
  }
  return Op("convolution.load", session, deviceError, args,
            [&](Device::Call&) -> std::uint32_t { return valid ? 0 : TERR_INVALID_PARAMETER; });
}
constexpr IConvolution kConvolution = {ConvolutionDescribe, ConvolutionLoad};

std::int32_t DitherDescribe(std::uint32_t session, OrvDitherInfo* info,
                            std::uint32_t* deviceError) {
  return Info("dither.describe", session, info, &Product::ditherInfo, deviceError);
}
std::int32_t DitherLoad(std::uint32_t session, const std::uint32_t* matrix,
                        std::uint32_t* deviceError) {
  std::string args = " matrix=";
  // The matrix must hold 64 values, all read here before Op runs, so null has to be caught at this
  // point as well as in the body.
  if (matrix == nullptr) {
    args += "null";
  } else {
    for (int i = 0; i < 64; ++i) args.append(i == 0 ? "" : ",").append(std::to_string(matrix[i]));
  }
  return Op("dither.load", session, deviceError, args, [&](Device::Call&) -> std::uint32_t {
    return matrix == nullptr ? TERR_INVALID_PARAMETER : 0;
  });
}
constexpr IDither kDither = {DitherDescribe, DitherLoad};

std::int32_t CompressionInfo(std::uint32_t session, OrvCompressionInfo* info,
                             std::uint32_t* deviceError) {
  return Info("compression.info", session, info, &Product::compressionInfo, deviceError);
}
std::int32_t CompressionSetType(std::uint32_t session, std::uint32_t type,
                                std::uint32_t* deviceError) {
  return Op("compression.setType", session, deviceError, Field("type", type),
            [&](Device::Call&) -> std::uint32_t {
              // The type must share a bit with typesAvailable. If that is 6, type 2 is accepted
              // and type 1 is refused; type 0 is always refused.
              return (Sim().product().compressionInfo.typesAvailable & type) != 0
                         ? 0
                         : TERR_INVALID_PARAMETER;
            });
}
std::int32_t CompressionSetLongevity(std::uint32_t session, std::uint32_t longevity,
                                     std::uint32_t* deviceError) {
  return Plain("compression.setLongevity", session, deviceError, Field("longevity", longevity));
}
std::int32_t CompressionSetJpegLevel(std::uint32_t session, std::uint32_t mode, std::uint32_t level,
                                     std::uint32_t* deviceError) {
  return Plain("compression.setJpegLevel", session, deviceError,
               Field("mode", mode) + Field("level", level));
}
constexpr ICompression kCompression = {CompressionInfo, CompressionSetType, CompressionSetLongevity,
                                       CompressionSetJpegLevel};

std::int32_t DuplexInfo(std::uint32_t session, OrvDuplexInfo* info, std::uint32_t* deviceError) {
  return Info("duplex.info", session, info, &Product::duplexInfo, deviceError);
}
std::int32_t DuplexEnabled(std::uint32_t session, std::uint32_t* enabled,
                           std::uint32_t* deviceError) {
  return Number("duplex.enabled", "enabled", session, enabled, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().product().duplexEnabled; });
}
// Changes no state: DuplexEnabled answers the product's value before, during and after a stack.
std::int32_t DuplexBeginStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Plain("duplex.beginStack", session, deviceError);
}
std::int32_t DuplexEndStack(std::uint32_t session, std::uint32_t* deviceError) {
  return Plain("duplex.endStack", session, deviceError);
}
constexpr IDuplex kDuplex = {DuplexInfo, DuplexEnabled, DuplexBeginStack, DuplexEndStack};

std::int32_t FeederDetailInfo(std::uint32_t session, OrvFeederDetailInfo* info,
                              std::uint32_t* deviceError) {
  return Info("feederDetail.info", session, info, &Product::feederDetailInfo, deviceError);
}
std::int32_t FeederDetailJamPlace(std::uint32_t session, std::uint32_t* place,
                                  std::uint32_t* deviceError) {
  return Number("feederDetail.jamPlace", "place", session, place, deviceError, "",
                [](Device::Call&, std::uint32_t&) { return Sim().product().jamPlace; });
}
constexpr IFeederDetail kFeederDetail = {FeederDetailInfo, FeederDetailJamPlace};

std::int32_t NetworkReserve(std::uint32_t session, std::uint32_t mode, std::uint32_t* deviceError) {
  return Op("network.reserve", session, deviceError, Field("mode", mode),
            [](Device::Call&) -> std::uint32_t {
              Sim().networkReserved = true;
              return 0;
            });
}
std::int32_t NetworkRelease(std::uint32_t session, std::uint32_t* deviceError) {
  return Op("network.release", session, deviceError, "", [](Device::Call&) -> std::uint32_t {
    Sim().networkReserved = false;
    return 0;
  });
}
std::int32_t NetworkState(std::uint32_t session, std::uint32_t which, std::uint32_t* state,
                          std::uint32_t* deviceError) {
  // The answer is the product's single networkState value, whatever is asked for in which; that
  // argument only goes into the argument text.
  return Number("network.state", "state", session, state, deviceError, Field("which", which),
                [](Device::Call&, std::uint32_t&) { return Sim().product().networkState; });
}
std::int32_t NetworkPreRelease(std::uint32_t session, std::uint32_t mode,
                               std::uint32_t* deviceError) {
  return Plain("network.preRelease", session, deviceError, Field("mode", mode));
}
constexpr INetwork kNetwork = {NetworkReserve, NetworkRelease, NetworkState, NetworkPreRelease};

std::int32_t ProfileLength(std::uint32_t session, std::uint32_t* length,
                           std::uint32_t* deviceError) {
  return Number("deviceProfile.profileLength", "length", session, length, deviceError, "",
                [](Device::Call&, std::uint32_t&) {
                  // The length in bytes without a terminator. ProfileRead accepts at most this
                  // many.
                  return static_cast<std::uint32_t>(Sim().product().deviceProfile.size());
                });
}
std::int32_t ProfileRead(std::uint32_t session, std::uint32_t length, void* buffer,
                         std::uint32_t* deviceError) {
  return Op("deviceProfile.readProfile", session, deviceError, Field("length", length),
            [&](Device::Call&) -> std::uint32_t {
              const std::string& text = Sim().product().deviceProfile;
              // A shorter length is allowed and gives the start of the profile. No terminating
              // zero is added, so the caller must go by the length.
              if (buffer == nullptr || length > text.size()) return TERR_INVALID_PARAMETER;
              std::memcpy(buffer, text.data(), length);
              return 0;
            });
}
constexpr IDeviceProfile kDeviceProfile = {ProfileLength, ProfileRead};

std::int32_t TemplatesCount(std::uint32_t session, OrvTemplateCount* count,
                            std::uint32_t* deviceError) {
  return Op("templates.count", session, deviceError, "", [&](Device::Call& c) -> std::uint32_t {
    if (count == nullptr) return TERR_INVALID_PARAMETER;
    *count = OrvTemplateCount{};
    // The record is cleared first, so its other fields read 0.
    count->count = static_cast<std::uint16_t>(Sim().product().templates.size());
    c.out = Field("count", count->count);
    return 0;
  });
}
std::int32_t TemplatesInfo(std::uint32_t session, std::uint32_t index, OrvTemplateInfo* info,
                           std::uint32_t* deviceError) {
  return Op("templates.templateInfo", session, deviceError, Field("index", index),
            [&](Device::Call&) -> std::uint32_t {
              const auto& templates = Sim().product().templates;
              // Indexes start at 0, so with three templates 2 is the last one accepted.
              if (info == nullptr || index >= templates.size()) return TERR_INVALID_PARAMETER;
              *info = templates[index];
              return 0;
            });
}
std::int32_t TemplatesInfrared(std::uint32_t session, std::uint32_t mode, std::uint32_t* flags,
                               std::uint32_t* deviceError) {
  return Number("templates.infrared", "flags", session, flags, deviceError, Field("mode", mode),
                [&](Device::Call&, std::uint32_t& terr) {
                  // Setting terr makes the call fail, though Number still stores the flags
                  // returned below.
                  if (mode != 2 && mode != 3) terr = TERR_INVALID_PARAMETER;
                  return Sim().product().infraredFlags;
                });
}
constexpr ITemplates kTemplates = {TemplatesCount, TemplatesInfo, TemplatesInfrared};

// Answers one record from a map keyed by kind; the member pointer selects the map. Kinds 0 to 3
// are valid. One of these without an entry in the script succeeds with an empty record, while kind
// 4 or above is an error.
template <typename Record>
std::int32_t List(const char* name, std::uint32_t session, std::uint32_t kind, Record* record,
                  std::map<std::uint32_t, Record> Product::*lists, std::uint32_t* deviceError) {
  return Op(name, session, deviceError, Field("kind", kind), [&](Device::Call&) -> std::uint32_t {
    if (record == nullptr || kind > 3) return TERR_INVALID_PARAMETER;
    const std::map<std::uint32_t, Record>& all = Sim().product().*lists;
    auto found = all.find(kind);
    *record = found == all.end() ? Record{} : found->second;
    return 0;
  });
}
std::int32_t ResCCDList(std::uint32_t session, std::uint32_t kind, IResCCDRecord* record,
                        std::uint32_t* deviceError) {
  return List("resCCD.list", session, kind, record, &Product::resCCD, deviceError);
}
constexpr IResCCD kResCCD = {ResCCDList};
std::int32_t ResolutionList(std::uint32_t session, std::uint32_t kind, IResolutionRecord* record,
                            std::uint32_t* deviceError) {
  return List("resolution.list", session, kind, record, &Product::resolution, deviceError);
}
constexpr IResolution kResolution = {ResolutionList};

std::int32_t EventsInfo(std::uint32_t session, OrvEventsInfo* info, std::uint32_t* deviceError) {
  return Info("eventNotify.info", session, info, &Product::eventsInfo, deviceError);
}
std::int32_t EventsCancel(std::uint32_t session, std::uint32_t mode, std::uint32_t* deviceError) {
  return Op("eventNotify.cancel", session, deviceError, Field("mode", mode),
            [](Device::Call& c) -> std::uint32_t {
              // The flag makes later ScannerStartTransfer and ScannerRead calls of this session
              // return TERR_CANCEL_PRESSED, provided the scan or transfer was started.
              c.session.cancelled = true;
              Sim().Notify();
              return 0;
            });
}
// A session has one sink, so subscribing again replaces both the sink and the mask. The sink
// struct is copied, but the callback it points to must stay valid until EventsUnsubscribe or
// ScannerClose.
std::int32_t EventsSubscribe(std::uint32_t session, const OrvEventSink* sink, std::uint32_t mask,
                             std::uint32_t* deviceError) {
  return Op("eventNotify.subscribe", session, deviceError, Field("mask", mask),
            [&](Device::Call& c) -> std::uint32_t {
              if (sink == nullptr || sink->EventCallback == nullptr) return TERR_INVALID_PARAMETER;
              c.session.sink = *sink;
              c.session.eventMask = mask;
              return 0;
            });
}
std::int32_t EventsUnsubscribe(std::uint32_t session, std::uint32_t mask,
                               std::uint32_t* deviceError) {
  // As in ScannerClose, the null test must come before Sim() is used for the callback lock.
  if (gDevice.load() == nullptr)
    return Op("eventNotify.unsubscribe", session, deviceError, "", nullptr);
  std::lock_guard<std::recursive_mutex> callbacks(Sim().callbackLock());
  return Op("eventNotify.unsubscribe", session, deviceError, Field("mask", mask),
            [](Device::Call& c) -> std::uint32_t {
              // The whole subscription is removed whatever mask was passed.
              c.session.sink.reset();
              c.session.eventMask = 0;
              return 0;
            });
}
constexpr IEventNotify kEventNotify = {EventsInfo, EventsCancel, EventsSubscribe,
                                       EventsUnsubscribe};

std::int32_t TemplateSelect(std::uint32_t session, std::uint32_t index,
                            std::uint32_t* deviceError) {
  return Op("templateSelect.select", session, deviceError, Field("index", index),
            [&](Device::Call&) -> std::uint32_t {
              // Only checks the index; the choice is not recorded.
              return index < Sim().product().templates.size() ? 0 : TERR_INVALID_PARAMETER;
            });
}
constexpr ITemplateSelect kTemplateSelect = {TemplateSelect};

// Nulls the table's entry pointers from scanner onwards and leaves the fields before them alone.
// It uses the smaller of the caller's count and this build's count, so a caller with a table of 5
// entries has just those 5 cleared. This relies on the entries lying one after another as plain
// pointers.
void ClearEntries(OrvInterfaceTable* table) {
  std::uint32_t count =
      table->entryCount < ORV_INTERFACE_ENTRY_COUNT ? table->entryCount : ORV_INTERFACE_ENTRY_COUNT;
  std::memset(reinterpret_cast<char*>(table) + offsetof(OrvInterfaceTable, scanner), 0,
              std::size_t{count} * sizeof(void*));
}

// Expects a table that ClearEntries has already nulled: an optional entry the product does not
// list is skipped here, and stays null only for that reason. The strings must match the names in
// product.entries exactly. The scanner entry is always set.
void FillEntries(OrvInterfaceTable* table, const orv_scanner_sim::Product& product) {
  auto has = [&](const char* name) { return product.entries.count(name) != 0; };
  table->scanner = &kScanner;
  if (has("feeder")) table->feeder = &kFeeder;
  if (has("adapter")) table->adapter = &kAdapter;
  if (has("adapterLamp")) table->adapterLamp = &kAdapterLamp;
  if (has("nvramBlock")) table->nvramBlock = &kNVRAMBlock;
  if (has("nvramWrapper")) table->nvramWrapper = &kMemory;
  if (has("frontPanel")) table->frontPanel = &kFrontPanel;
  if (has("lampTimeout")) table->lampTimeout = &kLampTimeout;
  if (has("colorMatrix")) table->colorMatrix = &kColorMatrix;
  if (has("properties")) table->properties = &kProperties;
  if (has("convolution")) table->convolution = &kConvolution;
  if (has("dither")) table->dither = &kDither;
  if (has("compression")) table->compression = &kCompression;
  if (has("duplex")) table->duplex = &kDuplex;
  if (has("feederDetail")) table->feederDetail = &kFeederDetail;
  if (has("network")) table->network = &kNetwork;
  if (has("deviceProfile")) table->deviceProfile = &kDeviceProfile;
  if (has("templates")) table->templates = &kTemplates;
  if (has("resCCD")) table->resCCD = &kResCCD;
  if (has("eventNotify")) table->eventNotify = &kEventNotify;
  if (has("templateSelect")) table->templateSelect = &kTemplateSelect;
  if (has("resolution")) table->resolution = &kResolution;
}

// The pointer is swapped for null before the delete, so calls that start later find no device
// instead of a deleted one. Op keeps a plain pointer for the length of a call, so no call may
// still be running. Without a device this does nothing.
void CloseDevice() { delete gDevice.exchange(nullptr); }

}  // namespace

extern "C" {

// Must come before OpenMacZorla to have an effect; a device that is already open is not changed.
void SetProductID(std::uint16_t productId) {
  gProductId = productId;
  Journal().Write("SetProductID" + Field("pid", productId));
}

// Checks the caller's table, replaces any open device with one built from the script, and fills in
// the entries. Every outcome is written to the journal. A failed open leaves the entries null,
// except that a null table has none to clear.
std::int32_t OpenMacZorla(OrvInterfaceTable* table) {
  Journal journal;
  if (table == nullptr) {
    journal.Write("OpenMacZorla table=null -> -1");
    return ORV_ABI_FAILED;
  }
  char version[16];
  std::snprintf(version, sizeof version, "0x%08X", table->version);
  const std::string line =
      std::string("OpenMacZorla version=") + version + Field("entries", table->entryCount) + " -> ";
  // The major version is the upper 16 bits: 0x00020001 has major 2, and the lower half is not
  // compared. The entry count must match exactly. This return comes before CloseDevice, so a
  // device opened earlier stays open after a refused call.
  if (table->version >> 16 != ORV_SCANNER_ABI_MAJOR ||
      table->entryCount != ORV_INTERFACE_ENTRY_COUNT) {
    ClearEntries(table);
    journal.Write(line + std::to_string(ORV_ABI_WRONG_VERSION));
    return ORV_ABI_WRONG_VERSION;
  }
  // From here the old device is gone, even if loading the script fails below.
  CloseDevice();
  ClearEntries(table);
  orv_scanner_sim::LoadResult loaded = orv_scanner_sim::LoadScriptFromEnvironment();
  if (!loaded.script) {
    std::fprintf(stderr, "orv-scanner-sim: %s\n", loaded.error.c_str());
    journal.Write(line + std::to_string(ORV_ABI_FAILED));
    return ORV_ABI_FAILED;
  }
  // The script is moved into the device, so loaded.script must not be read after this; the next
  // line takes the product from the device instead.
  auto* device = new Device(std::move(*loaded.script), gProductId.load());
  FillEntries(table, device->product());
  // gDevice now owns the device, and CloseDevice will delete it. It is set last, when the table is
  // complete.
  gDevice = device;
  journal.Write(line + "0");
  return 0;
}

// Succeeds with or without an open device. The caller's table is not touched: its pointers still
// lead to the static tables, whose entries then fail with TERR_INVALID_SESSION.
std::int32_t CloseMacZorla(void) {
  Journal().Write("CloseMacZorla -> 0");
  CloseDevice();
  return 0;
}
}
