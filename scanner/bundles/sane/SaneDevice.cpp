/*
 * Drives one SANE device for the sessions of the driver bundle. SetParameters has Apply set the
 * device's options and records a promise, the page size told to the host; StartScan starts the
 * device and builds a FrameAssembler that cuts that page from the real frame; Read pulls bytes
 * through it and reports progress. fSane guards the handle and the scan, fSessionsLock the session
 * map, and fCallbacks is held while a sink runs. Where fCallbacks and fSessionsLock are both
 * needed, fCallbacks comes first; fSane is not nested with either. Read takes no fSane around
 * sane_read, so Cancel can interrupt it.
 */
#include "scanner/bundles/sane/SaneDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scanner/bundles/sane/SaneRecords.h"
#include "scanner/bundles/sane/SaneStatus.h"

namespace orv_sane {

namespace {

// The options of an open SANE handle.
class HandleOptions : public OptionSource {
 public:
  // Borrows the handle: it must stay open while this object is used, and closing it is left to
  // SaneDevice.
  explicit HandleOptions(SANE_Handle handle) : fHandle(handle) {}
  int Count() override {
    SANE_Int count = 0;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(fHandle, 0);
    // Option 0 of a SANE device holds the number of its options. The size is checked because the
    // value is written into a single word; a device that doesn't fit counts as having no options.
    if (d == nullptr || d->type != SANE_TYPE_INT || d->size != sizeof(SANE_Word)) return 0;
    if (sane_control_option(fHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
      return 0;
    return std::max(count, 0);
  }
  const SANE_Option_Descriptor* Descriptor(int index) override {
    return sane_get_option_descriptor(fHandle, index);
  }
  SANE_Status Get(int index, void* value) override {
    return sane_control_option(fHandle, index, SANE_ACTION_GET_VALUE, value, nullptr);
  }
  SANE_Status Set(int index, void* value, SANE_Int* info) override {
    return sane_control_option(fHandle, index, SANE_ACTION_SET_VALUE, value, info);
  }

 private:
  SANE_Handle fHandle;
};

// A length in the geometry's unit in inches: mm, or pixels of `pixelDpi`.
double ToInches(double length, SANE_Unit unit, std::uint32_t pixelDpi) {
  // A pixel length without a known resolution gives 0 instead of a division by zero. In
  // millimetres, 8 mm is about 0.315 inch.
  if (unit == SANE_UNIT_PIXEL) return pixelDpi > 0 ? length / pixelDpi : 0;
  return length / 25.4;
}

// How often the area grows to hold the page.
constexpr int kAreaGrowths = 3;

// Moves the far edge `name` out by at least `inches`, to a value its option
// holds; whether it moved.
bool Grow(OptionSource& options, const char* name, double inches, std::uint32_t pixelDpi,
          SANE_Int* info) {
  std::optional<NumberOption> edge = FindNumber(options, name);
  if (!edge || !edge->active || !edge->settable) return false;
  const std::optional<double> current = CurrentNumber(options, *edge);
  if (!current) return false;
  const double perInch = edge->unit == SANE_UNIT_PIXEL ? pixelDpi : 25.4;
  // The new edge is rounded outwards to a value the option holds. If that is no farther than the
  // present one, the edge is at its limit and the caller can stop trying.
  double grown = Covering(*edge, *current + inches * perInch, true);
  if (grown <= *current) return false;
  return SetNumber(options, *edge, grown, info) == SANE_STATUS_GOOD && grown > *current;
}

}  // namespace

// The environment variable wins when it isn't empty; otherwise the first listed device is taken.
// SANE_FALSE asks for network devices as well as local ones. SANE must be initialised, and the
// name is returned as a copy because the list belongs to SANE.
std::string ChooseDevice() {
  const char* chosen = std::getenv("SANE_DEFAULT_DEVICE");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr ||
      list[0] == nullptr || list[0]->name == nullptr)
    return "";
  return list[0]->name;
}

std::unique_ptr<SaneDevice> SaneDevice::Open(const std::string& name) {
  // SANE takes an empty name as a request for its first device, so an empty choice must be stopped
  // here.
  if (name.empty()) return nullptr;
  SANE_Handle handle = nullptr;
  if (sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD || handle == nullptr) return nullptr;
  // The listed model is used when the device is in the list; one that was named directly and isn't
  // listed goes by its name.
  std::string model = name;
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list != nullptr) {
    for (const SANE_Device** d = list; *d != nullptr; ++d) {
      if ((*d)->name != nullptr && name == (*d)->name && (*d)->model != nullptr)
        model = (*d)->model;
    }
  }
  HandleOptions options(handle);
  DeviceCapabilities caps = ReadDevice(options, model);
  // The handle passes to the new object and stays open, so the first session needs no second
  // sane_open.
  return std::unique_ptr<SaneDevice>(new SaneDevice(handle, name, std::move(caps)));
}

SaneDevice::SaneDevice(SANE_Handle handle, std::string name, DeviceCapabilities caps)
    : fName(std::move(name)), fCaps(std::move(caps)), fHandle(handle) {}

SaneDevice::~SaneDevice() {
  std::lock_guard<std::mutex> guard(fSane);
  // A running scan is cancelled before its handle is closed.
  EndScanLocked();
  if (fHandle != nullptr) sane_close(fHandle);
}

std::uint32_t SaneDevice::OpenSession(std::uint32_t& session) {
  {
    std::lock_guard<std::mutex> guard(fSane);
    // The handle is null after the last session closed. The device is then opened again by its
    // stored name, with the capabilities read the first time.
    if (fHandle == nullptr) {
      const SANE_Status status = sane_open(fName.c_str(), &fHandle);
      if (status != SANE_STATUS_GOOD) {
        fHandle = nullptr;
        // A device in use elsewhere is reported differently from one that can't be opened at all.
        return status == SANE_STATUS_DEVICE_BUSY ? std::uint32_t{TERR_SCANNER_LOCK_FAILED}
                                                 : std::uint32_t{TERR_SCANNER_NOT_FOUND};
      }
    }
  }
  std::lock_guard<std::mutex> guard(fSessionsLock);
  // Ids count up, so a closed session's id isn't handed out to the next one.
  session = fNextSession++;
  fSessions[session] = Session{};
  return TERR_NONE;
}

std::uint32_t SaneDevice::CloseSession(std::uint32_t session) {
  bool last = false;
  {
    // Waits for a callback in progress, so no event reaches this session's sink once CloseSession
    // returns. A sink must therefore not call CloseSession, Subscribe or Unsubscribe itself: it
    // would wait for its own callback.
    std::lock_guard<std::mutex> callbacks(fCallbacks);
    std::lock_guard<std::mutex> guard(fSessionsLock);
    if (fSessions.erase(session) == 0) return TERR_INVALID_SESSION;
    last = fSessions.empty();
  }
  // With no session left the device is given back to SANE. The promise goes too, because the
  // options behind it are lost with the handle; the next StartScan has to apply them again.
  if (last) {
    std::lock_guard<std::mutex> guard(fSane);
    EndScanLocked();
    if (fHandle != nullptr) sane_close(fHandle);
    fHandle = nullptr;
    fPromise.reset();
  }
  return TERR_NONE;
}

// TERR_NONE for a known session. Callers test the result as a truth value, which relies on
// TERR_NONE being zero. The lock is released on return, so callers can take fSane next.
std::uint32_t SaneDevice::Check(std::uint32_t session) {
  std::lock_guard<std::mutex> guard(fSessionsLock);
  return fSessions.count(session) != 0 ? std::uint32_t{TERR_NONE}
                                       : std::uint32_t{TERR_INVALID_SESSION};
}

std::uint32_t SaneDevice::Lock(std::uint32_t session) {
  std::lock_guard<std::mutex> guard(fSessionsLock);
  auto found = fSessions.find(session);
  if (found == fSessions.end()) return TERR_INVALID_SESSION;
  // Locks are counted per session and must be undone one by one; closing the session drops them.
  ++found->second.locks;
  return TERR_NONE;
}

std::uint32_t SaneDevice::Unlock(std::uint32_t session) {
  std::lock_guard<std::mutex> guard(fSessionsLock);
  auto found = fSessions.find(session);
  if (found == fSessions.end()) return TERR_INVALID_SESSION;
  // Stops the count from wrapping below zero.
  if (found->second.locks == 0) return TERR_SCANNER_NOT_LOCKED;
  --found->second.locks;
  return TERR_NONE;
}

// Sets the device's options for `p` and works out the page to promise. The caller holds fSane.
// `promise` is filled only at the very end, while a failure on the way can leave some options
// already changed; that is why both callers drop fPromise first.
std::uint32_t SaneDevice::Apply(const SCANNER_PARAMETERS& p, Promise& promise) {
  if (p.ScanMode == T_COLOR_T5R || p.ScanMode == T_COLOR_T5R_RAW ||
      (p.ScanOptions & T_OPTION_INFRARED) != 0)
    return TERR_NOT_IMPLEMENTED;
  const SourceCapabilities* caps = SourceFor(fCaps, p.ScanMethod);
  // The handle is null when no session holds the device open, so this also protects the SANE calls
  // below.
  if (caps == nullptr || fHandle == nullptr) return TERR_INVALID_PARAMETER;
  const bool color = p.ScanMode == T_COLOR;
  if ((color && !caps->color) || (p.ScanMode == T_GREYSCALE && !caps->grey) ||
      (!color && p.ScanMode != T_GREYSCALE))
    return TERR_INVALID_PARAMETER;
  if (std::find(caps->depths.begin(), caps->depths.end(), p.BitsPerChannel) == caps->depths.end())
    return TERR_INVALID_PARAMETER;
  // The feeder's page length goes out in whole tenths of an inch, rounded:
  // an area down to that length is the whole page, ended at br-y's maximum.
  std::uint32_t longest = caps->maxExtentY;
  // Tenths of an inch times 30 gives bed units of 1/300 inch. A bed of 3508 units is 11.69 inches,
  // goes out as 117 tenths and comes back as 3510, which is accepted and later ended at 3508.
  if (p.ScanMethod == T_METHOD_ADF) longest = std::max(longest, PageLengthOf(fCaps) * 30);
  // Summed in 64 bits, so a huge offset can't wrap round and pass the range check.
  const std::uint64_t bottom = std::uint64_t{p.PixelTop} + p.PixelLength;
  if (p.PixelWidth == 0 || p.PixelLength == 0 ||
      std::uint64_t{p.PixelLeft} + p.PixelWidth > caps->maxExtentX || bottom > longest ||
      p.PixelTop >= caps->maxExtentY)
    return TERR_INVALID_PARAMETER;

  HandleOptions options(fHandle);
  SANE_Int info = 0;
  auto terr = [&](SANE_Status status) { return TerrOf(status, p.ScanMethod == T_METHOD_ADF); };
  // The source first: the other options' ranges may follow it.
  if (!caps->name.empty()) {
    std::string name = caps->name;
    // The duplex choice is read here, so it has to be made before the parameters are set.
    if (p.ScanMethod == T_METHOD_ADF && fDuplexOn && !fCaps.duplexSource.empty())
      name = fCaps.duplexSource;
    if (std::optional<StringOption> source = FindString(options, SANE_NAME_SCAN_SOURCE)) {
      if (source->settable)
        if (SANE_Status s = SetString(options, *source, name, &info)) return terr(s);
    }
  }
  std::optional<StringOption> mode = FindString(options, SANE_NAME_SCAN_MODE);
  if (!mode) return TERR_INVALID_PARAMETER;
  if (SANE_Status s = SetString(
          options, *mode, color ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY, &info))
    return terr(s);
  // Colour must come as a single RGB frame: the format check further down refuses separate red,
  // green and blue passes.
  if (std::optional<BoolOption> threePass = FindBool(options, "three-pass")) {
    if (threePass->active && threePass->settable)
      if (SANE_Status s = SetBool(options, *threePass, false, &info)) return terr(s);
  }
  // A device without a depth option isn't refused here; the depth it reports is compared with the
  // request below.
  if (std::optional<NumberOption> depth = FindNumber(options, SANE_NAME_BIT_DEPTH)) {
    double bits = p.BitsPerChannel;
    if (!Allows(*depth, bits)) return TERR_INVALID_PARAMETER;
    if (depth->active && depth->settable)
      if (SANE_Status s = SetNumber(options, *depth, bits, &info)) return terr(s);
  }
  std::optional<NumberOption> x = FindNumber(options, SANE_NAME_SCAN_X_RESOLUTION);
  // A device with one resolution for both axes can't scan 300 by 600, so without a vertical option
  // the two values must be equal.
  if (!x) x = FindNumber(options, SANE_NAME_SCAN_RESOLUTION);
  std::optional<NumberOption> y = FindNumber(options, SANE_NAME_SCAN_Y_RESOLUTION);
  if (!x || !Allows(*x, p.XResolution)) return TERR_INVALID_PARAMETER;
  if (y ? !Allows(*y, p.YResolution) : p.YResolution != p.XResolution)
    return TERR_INVALID_PARAMETER;
  double xres = p.XResolution, yres = p.YResolution;
  if (SANE_Status s = SetNumber(options, *x, xres, &info)) return terr(s);
  if (y) {
    if (SANE_Status s = SetNumber(options, *y, yres, &info)) return terr(s);
  } else {
    yres = xres;
  }
  if (std::optional<BoolOption> preview = FindBool(options, SANE_NAME_PREVIEW)) {
    if (preview->active && preview->settable)
      if (SANE_Status s =
              SetBool(options, *preview, (p.ScanOptions & T_OPTION_PREVIEW) != 0, &info))
        return terr(s);
  }
  const std::uint32_t optical = std::max(caps->x.max, caps->y.present ? caps->y.max : 0u);
  // The area asked of the device covers the request: each edge rounded
  // outwards to what its option holds (whole millimetres, say). The page
  // promised is the request's own, cut from what comes.
  const char* names[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                          SANE_NAME_SCAN_BR_Y};
  // Cuts off the tenths' rounding accepted above, so the device is never asked for an edge beyond
  // its bed.
  const std::uint32_t bottomEdge =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(bottom, caps->maxExtentY));
  const std::uint32_t bed[4] = {p.PixelLeft, p.PixelTop, p.PixelLeft + p.PixelWidth, bottomEdge};
  double corner[2] = {};  // where the frame begins, in inches: tl as the device kept it
  for (int i = 0; i < 4; ++i) {
    std::optional<NumberOption> edge = FindNumber(options, names[i]);
    if (!edge || (edge->unit != SANE_UNIT_MM && edge->unit != SANE_UNIT_PIXEL))
      return TERR_INVALID_PARAMETER;
    const double wanted = FromBedUnits(bed[i], edge->unit, optical);
    // The range is checked even for an edge that can't be set, since the request still has to lie
    // on the bed.
    if (!Allows(*edge, wanted)) return TERR_INVALID_PARAMETER;
    if (i < 2) corner[i] = bed[i] / 300.0;
    // A device whose area is not set (a hand scanner's) begins where asked.
    if (!edge->active || !edge->settable) continue;
    // Near edges (0 and 1) are rounded down and far edges up, so the area can only grow around the
    // request.
    double kept = Covering(*edge, wanted, i >= 2);
    if (SANE_Status s = SetNumber(options, *edge, kept, &info)) return terr(s);
  }
  // Read back after all four edges are set, so the corner used below is the one the device holds
  // at the end.
  for (int i = 0; i < 2; ++i) {
    std::optional<NumberOption> edge = FindNumber(options, names[i]);
    if (!edge || !edge->active) continue;
    if (std::optional<double> kept = CurrentNumber(options, *edge))
      corner[i] = ToInches(*kept, edge->unit, optical);
  }

  // The request's pixels and lines, rounded up, as every driver delivers
  // them; the first is the frame's pixel nearest the request's corner.
  const int channels = color ? 3 : 1;
  // At 200 dpi, 2551 bed units are 1700.67 pixels and become 1701; 2550 units are exactly 1700. In
  // RGB at 8 bits, 1701 pixels make 5103 bytes per line.
  const std::int64_t width = (std::int64_t{p.PixelWidth} * p.XResolution + 299) / 300;
  const std::int64_t lines = (std::int64_t{bottomEdge - p.PixelTop} * p.YResolution + 299) / 300;
  const std::int64_t bytesPerLine = width * channels * p.BitsPerChannel / 8;
  if (width <= 0 || lines <= 0 || bytesPerLine > UINT32_MAX || lines > UINT32_MAX)
    return TERR_INVALID_PARAMETER;
  // Take a left edge at 100 units (8.47 mm) on a device that holds whole millimetres. It starts at
  // 8 mm, which is 5.5 pixels earlier at 300 dpi, so the page begins at frame column 6.
  std::int64_t columnOffset = std::llround((p.PixelLeft / 300.0 - corner[0]) * xres);
  std::int64_t lineOffset = std::llround((p.PixelTop / 300.0 - corner[1]) * yres);

  // A device may count fewer pixels than its area holds (rounded down): the
  // area grows at its far edges, a step or two, until the frame holds the
  // page or the edges reach the bed's end.
  SANE_Parameters params{};
  // Up to three growths, each followed by a fresh look at the parameters, the last one included.
  // What is still missing afterwards is padded with white by the FrameAssembler.
  for (int attempt = 0;; ++attempt) {
    if (SANE_Status s = sane_get_parameters(fHandle, &params)) return terr(s);
    if (attempt == kAreaGrowths) break;
    // The pixels the frame lacks at the right. With an offset of 6, a width of 2550 and a frame of
    // 2552 the page is 4 short, and the edge moves out by at least 4/300 inch.
    const std::int64_t shortX = columnOffset + width - params.pixels_per_line;
    const std::int64_t shortY = params.lines < 0 ? 0 : lineOffset + lines - params.lines;
    bool grown = false;
    if (shortX > 0) grown |= Grow(options, SANE_NAME_SCAN_BR_X, shortX / xres, optical, &info);
    if (shortY > 0) grown |= Grow(options, SANE_NAME_SCAN_BR_Y, shortY / yres, optical, &info);
    if (!grown) break;
  }
  if (!DeliverableFormat(params.format) || (params.format == SANE_FRAME_RGB) != color ||
      params.depth != p.BitsPerChannel)
    return TERR_NOT_IMPLEMENTED;
  // A hand scanner's frame (of lines not known before its end) is what it
  // was moved over, wherever its area is set: the page begins with it.
  if (params.lines < 0) columnOffset = lineOffset = 0;
  promise.parameters = p;
  promise.page.bytesPerLine = static_cast<std::uint32_t>(bytesPerLine);
  promise.page.lines = static_cast<std::uint32_t>(lines);
  promise.channels = channels;
  promise.depth = p.BitsPerChannel;
  promise.columnOffset = columnOffset;
  promise.lineOffset = lineOffset;
  return TERR_NONE;
}

std::uint32_t SaneDevice::SetParameters(std::uint32_t session, const SCANNER_PARAMETERS& p,
                                        OrvScanInfo& info) {
  if (std::uint32_t terr = Check(session)) return terr;
  std::lock_guard<std::mutex> guard(fSane);
  // Options must not change under a running scan; the host ends it first.
  if (fScanning) return TERR_SCANNER_LOCK_FAILED;
  // New parameters forget an earlier report of an empty feeder.
  fNoDocuments = false;
  Promise promise;
  // Dropped before Apply, so a failure leaves no promise that no longer fits the device's options.
  fPromise.reset();
  if (std::uint32_t terr = Apply(p, promise)) return terr;
  fPromise = promise;
  info = OrvScanInfo{};
  info.bytesPerLine = promise.page.bytesPerLine;
  info.lines = promise.page.lines;
  return TERR_NONE;
}

std::uint32_t SaneDevice::PaperPresent() {
  std::optional<bool> sensed;
  {
    std::lock_guard<std::mutex> guard(fSane);
    // The sensor is an option of the handle, so it is left alone while a scan runs. The answer
    // then rests on whether the last start found no documents.
    if (fHandle != nullptr && !fScanning) {
      HandleOptions options(fHandle);
      sensed = SensedPaper(options);
    }
  }
  return PaperAnswer(sensed, fNoDocuments.load());
}

std::uint32_t SaneDevice::Gamma(std::uint32_t session, std::uint32_t bytes, const void* red,
                                const void* green, const void* blue) {
  // All three tables are required, at the full size, so a session has either three complete tables
  // or none.
  if (red == nullptr || green == nullptr || blue == nullptr ||
      bytes != kGammaEntries * kGammaBytesPerEntry)
    return TERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(fSessionsLock);
  auto found = fSessions.find(session);
  if (found == fSessions.end()) return TERR_INVALID_SESSION;
  const void* tables[3] = {red, green, blue};
  for (int t = 0; t < 3; ++t) {
    const auto* b = static_cast<const std::uint8_t*>(tables[t]);
    std::vector<std::uint16_t>& table = found->second.tables[t];
    table.resize(kGammaEntries);
    // Entries arrive low byte first whatever the host's byte order: 0x34 0x12 becomes 0x1234. They
    // are copied, so the caller may free its tables.
    for (std::uint32_t i = 0; i < kGammaEntries; ++i)
      table[i] = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
  }
  return TERR_NONE;
}

std::uint32_t SaneDevice::StartScan(std::uint32_t session, const SCANNER_PARAMETERS& p) {
  std::unique_ptr<LineMapper> mapper;
  {
    std::lock_guard<std::mutex> guard(fSessionsLock);
    auto found = fSessions.find(session);
    if (found == fSessions.end()) return TERR_INVALID_SESSION;
    // Testing the first table is enough, as Gamma fills all three together. The mapper is built
    // under the sessions' lock because Gamma may replace the tables.
    if (!found->second.tables[0].empty()) {
      const bool color = p.ScanMode == T_COLOR;
      mapper = std::make_unique<LineMapper>(found->second.tables, color ? 3 : 1,
                                            p.BitsPerChannel == 16 ? 16 : 8);
    }
  }
  std::lock_guard<std::mutex> guard(fSane);
  EndScanLocked();
  // The promise outlives a scan, so the next page of a stack with the same parameters starts
  // without setting the options again. The comparison is byte for byte; a difference just leads to
  // another Apply.
  if (!fPromise || std::memcmp(&fPromise->parameters, &p, sizeof p) != 0) {
    Promise promise;
    fPromise.reset();
    if (std::uint32_t terr = Apply(p, promise)) return terr;
    fPromise = promise;
  }
  const bool feeder = p.ScanMethod == T_METHOD_ADF;
  // Cleared only here: after a cancel, StartTransfer and Read keep answering TERR_CANCEL_PRESSED
  // until the next start gets this far.
  fCancelled = false;
  const SANE_Status started = sane_start(fHandle);
  if (started != SANE_STATUS_GOOD) {
    if (started == SANE_STATUS_NO_DOCS) fNoDocuments = true;
    return TerrOf(started, feeder);
  }
  // Parameters read before the start are an estimate. The frame is laid out from these, while the
  // page stays as promised.
  SANE_Parameters params{};
  const SANE_Status status = sane_get_parameters(fHandle, &params);
  const Promise& promise = *fPromise;
  if (status != SANE_STATUS_GOOD || !DeliverableFormat(params.format) ||
      (params.format == SANE_FRAME_RGB) != (promise.channels == 3) ||
      params.depth != promise.depth || params.bytes_per_line < 0) {
    // The device has started but fScanning is not yet set, so EndScanLocked would not cancel it.
    sane_cancel(fHandle);
    return status != SANE_STATUS_GOOD ? TerrOf(status, feeder)
                                      : std::uint32_t{TERR_NOT_IMPLEMENTED};
  }
  FrameLayout frame;
  frame.bytesPerLine = static_cast<std::uint32_t>(params.bytes_per_line);
  const std::int64_t pixelBytes =
      std::int64_t{std::max(params.pixels_per_line, 0)} * promise.channels * promise.depth / 8;
  // A line of 2549 RGB pixels at 8 bits has 7647 pixel bytes; if the device sends 7648, the last
  // one is padding and must not be copied.
  frame.pixelBytes =
      static_cast<std::uint32_t>(std::min<std::int64_t>(pixelBytes, frame.bytesPerLine));
  frame.lines = params.lines < 0 ? -1 : params.lines;
  frame.lineOffset = promise.lineOffset;
  frame.byteOffset = promise.columnOffset * promise.channels * promise.depth / 8;
  auto scan = std::make_unique<Scan>();
  scan->session = session;
  scan->feeder = feeder;
  scan->mapper = std::move(mapper);
  const LineMapper* map = scan->mapper.get();
  FrameAssembler::LineHook hook;
  // The hook holds a plain pointer to the mapper. Both belong to the same Scan, so they live and
  // go together.
  if (map != nullptr)
    hook = [map](std::uint8_t* line, std::uint32_t bytes) { map->Apply(line, bytes); };
  scan->assembler = std::make_unique<FrameAssembler>(promise.page, frame, std::move(hook));
  fScan = std::move(scan);
  // Set once fScan is complete, since Read and StartTransfer look at this flag first.
  fScanning = true;
  return TERR_NONE;
}

std::uint32_t SaneDevice::StartTransfer(std::uint32_t session) {
  if (std::uint32_t terr = Check(session)) return terr;
  if (fCancelled) return TERR_CANCEL_PRESSED;
  if (!fScanning || !fScan) return TERR_INVALID_PARAMETER;
  fScan->transferStarted = true;
  return TERR_NONE;
}

std::uint32_t SaneDevice::Read(std::uint32_t session, std::uint8_t* buffer, std::uint32_t wanted,
                               std::uint32_t& delivered) {
  delivered = 0;
  if (std::uint32_t terr = Check(session)) return terr;
  if (fCancelled) return TERR_CANCEL_PRESSED;
  // The scan is made before the reader starts and ended after it has
  // ended: this thread has it to itself meanwhile.
  Scan* scan = fScan.get();
  if (!fScanning || scan == nullptr || !scan->transferStarted) return TERR_INVALID_PARAMETER;
  // An ending sticks: later reads repeat it without touching the device.
  if (scan->ended != 0) return scan->ended;
  SANE_Handle handle = fHandle;
  FrameAssembler::Source source = [&](std::uint8_t* into, std::uint32_t max, std::uint32_t& got) {
    got = 0;
    if (fCancelled) return SANE_STATUS_CANCELLED;
    SANE_Int length = 0;
    const SANE_Status status = sane_read(
        handle, into, static_cast<SANE_Int>(std::min<std::uint32_t>(max, INT_MAX)), &length);
    if (status == SANE_STATUS_GOOD) got = static_cast<std::uint32_t>(std::max(length, 0));
    return status;
  };
  const FrameAssembler::Result result = scan->assembler->Read(buffer, wanted, source);
  delivered = result.delivered;
  std::uint32_t terr = TERR_NONE;
  switch (result.end) {
    case FrameAssembler::End::kNone:
      break;
    case FrameAssembler::End::kPage:
    // A page cut short looks to the host like any other page end, only with fewer bytes than
    // promised. `delivered` can be non-zero together with this error.
    case FrameAssembler::End::kEarly:
      terr = TerrOf(SANE_STATUS_EOF, scan->feeder);
      break;
    case FrameAssembler::End::kFailed:
      terr = TerrOf(result.status, scan->feeder);
      break;
  }
  // Our own cancel is no end of the page, whatever the device answered.
  if (fCancelled) terr = TERR_CANCEL_PRESSED;
  if (terr != TERR_NONE) scan->ended = terr;
  // Rounded down in 64 bits: 2525 of 10000 bytes are 25 percent. An event goes out only when the
  // number changes, and 100 is reached only by a complete page.
  const std::uint64_t total = scan->assembler->PageBytes();
  const std::uint32_t percent =
      total == 0 ? 100 : static_cast<std::uint32_t>(scan->assembler->Delivered() * 100 / total);
  if (percent != scan->percent) {
    scan->percent = percent;
    Notify(session, T_EVENT_PERCENT, percent);
  }
  return terr;
}

// The caller holds fSane, and no Read may be in progress because the assembler is freed here.
// sane_cancel is also how SANE ends a scan that ran to its end. Without a scan this does nothing,
// so it can be repeated.
void SaneDevice::EndScanLocked() {
  if (fScanning) sane_cancel(fHandle);
  fScanning = false;
  fScan.reset();
}

std::uint32_t SaneDevice::EndScan(std::uint32_t session) {
  if (std::uint32_t terr = Check(session)) return terr;
  std::lock_guard<std::mutex> guard(fSane);
  EndScanLocked();
  return TERR_NONE;
}

std::uint32_t SaneDevice::Cancel(std::uint32_t session) {
  if (std::uint32_t terr = Check(session)) return terr;
  std::lock_guard<std::mutex> guard(fSane);
  // Set before sane_cancel, so a read that comes back because of it already sees that the cancel
  // was ours. fScanning stays set: the scan is still to be ended with EndScan or the next
  // StartScan.
  fCancelled = true;
  if (fScanning) sane_cancel(fHandle);
  return TERR_NONE;
}

std::uint32_t SaneDevice::Subscribe(std::uint32_t session, const OrvEventSink& sink,
                                    std::uint32_t) {
  if (sink.EventCallback == nullptr) return TERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> callbacks(fCallbacks);
  std::lock_guard<std::mutex> guard(fSessionsLock);
  auto found = fSessions.find(session);
  if (found == fSessions.end()) return TERR_INVALID_SESSION;
  // A session has one sink; a second Subscribe replaces it.
  found->second.sink = sink;
  return TERR_NONE;
}

std::uint32_t SaneDevice::Unsubscribe(std::uint32_t session) {
  std::lock_guard<std::mutex> callbacks(fCallbacks);
  std::lock_guard<std::mutex> guard(fSessionsLock);
  auto found = fSessions.find(session);
  if (found == fSessions.end()) return TERR_INVALID_SESSION;
  // Having waited for fCallbacks, the host may free the sink's context once this returns.
  found->second.sink.reset();
  return TERR_NONE;
}

void SaneDevice::Notify(std::uint32_t session, std::uint32_t event, std::uint32_t value) {
  // Held through the callback, which is what Unsubscribe and CloseSession wait for.
  std::lock_guard<std::mutex> callbacks(fCallbacks);
  std::optional<OrvEventSink> sink;
  {
    std::lock_guard<std::mutex> guard(fSessionsLock);
    auto found = fSessions.find(session);
    // Copied out so that fSessionsLock is free during the callback; a sink can then call Cancel,
    // which has to check the session. A session closed in the meantime simply gets no event.
    if (found != fSessions.end()) sink = found->second.sink;
  }
  if (sink) sink->EventCallback(sink->context, session, event, value, 0);
}

}  // namespace orv_sane
