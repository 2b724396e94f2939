// orv-bundlescan: one scan through a driver bundle by path (README.md).

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/abi/ScannerProductIds.h"
#include "scanner/device/ScanThreadMac.h"
#include "scanner/device/kembra/CKembra.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "tools/common/Arguments.h"

namespace {

// Makes one scan and writes it as a PNM file, by one of two roads. Parse fills the Options; with
// --driver, DriverScan has a driver object made for the product id and negotiates the scan with
// it, otherwise main loads the bundle and calls its scanner interface directly. On either road a
// failed step skips the later scan steps, while the closing calls still run. On the bundle road a
// reader thread fetches the data through wrappers that note its calls in a shared list, printed
// once the reader has stopped. A scan exits with 0 only after its image was written.
constexpr std::uint32_t kWaitMs = 250;

constexpr orv::tools::Usage kUsage{
    "orv-bundlescan",
    "usage: orv-bundlescan BUNDLE OUTPUT.pnm [--product ID] [--mode color|grey|bw]\n"
    "       orv-bundlescan --driver ID OUTPUT.pnm [--mode color|grey|bw] ...\n"
    "         [--depth 8|16] [--resolution DPI] [--area LEFT,TOP,WIDTH,LENGTH]\n"
    "         [--grey-channel N] [--method N] [--device-name NAME] [--chunk BYTES]\n"
    "         [--gamma TABLES]\n"};

// The defaults ask for a flatbed colour scan of 8 bits at 75 dpi. Lengths are in 1/300 inch. While
// area is false, width and length mean nothing and the extent comes from the device or the driver.
struct Options {
  std::string bundle, output;
  std::uint16_t productId = kOrvScannerProducts[0].productId;
  std::uint32_t mode = T_COLOR;
  std::uint32_t depth = 8;
  std::uint32_t resolution = 75;
  bool area = false;
  std::uint32_t left = 0, top = 0, width = 0, length = 0;
  std::uint32_t greyChannel = T_GREY_NTSC;
  std::uint32_t method = T_METHOD_FLATBED;
  std::string deviceName = "Scanvela";
  std::uint32_t chunk = 65536;
  std::string gamma;    // the file of the three tables to send, none: no tables
  bool driver = false;  // through the driver object, the bundle the definitions name
};

// The number `text` (decimal, 0x hexadecimal or 0 octal) of at most 32 bits
// into `out`; empty, else "`what` is a number".
std::string Number(const std::string& text, const char* what, std::uint32_t& out) {
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old value would look
  // like a fault.
  errno = 0;
  unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  // The end check refuses trailing text such as 75dpi, errno a number beyond 64 bits, and the last
  // test one beyond 32. -1 wraps to the largest 64-bit value and is refused by that last test as
  // well.
  if (text.empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFull)
    return std::string(what) + " is a number";
  out = static_cast<std::uint32_t>(n);
  return {};
}

// The options of `words` into `o`; empty, else what is wrong.
std::string Parse(const std::vector<std::string>& words, Options& o) {
  std::vector<std::string> positional;
  orv::tools::Arguments arguments("--");
  // NAME N: a number for `out`; `check` says what is wrong with it, if
  // anything.
  const auto number = [&arguments](const char* name, std::uint32_t& out,
                                   std::string (*check)(std::uint32_t) = nullptr) {
    // The handler runs later, inside arguments.Parse, when this lambda has long returned. So the
    // name and the check are captured by value, and out refers to the member of the Options, which
    // is still there.
    arguments.Value(name, [name, &out, check](const std::string& value) {
      // The check sees the number already stored in out. A refused value therefore stays in the
      // Options, and the caller must not use them after a fault.
      std::string fault = Number(value, name, out);
      return fault.empty() && check != nullptr ? check(out) : fault;
    });
  };
  const auto productId = [&o](const char* name, bool driver) {
    return [&o, name, driver](const std::string& value) -> std::string {
      std::uint32_t id = 0;
      std::string fault = Number(value, name, id);
      if (!fault.empty()) return fault;
      if (id > 0xFFFF) return std::string(name) + " is a 16-bit id";
      o.productId = static_cast<std::uint16_t>(id);
      // Once set, the flag stays: --driver 1 followed by --product 2 still takes the driver road,
      // with id 2.
      o.driver = o.driver || driver;
      return {};
    };
  };
  arguments.Value("--product", productId("--product", false))
      .Value("--driver", productId("--driver", true))
      .Value("--mode",
             [&o](const std::string& m) -> std::string {
               // An unknown name becomes 0, which the next line refuses; this relies on the three
               // mode constants being nonzero.
               o.mode = m == "color" ? T_COLOR : m == "grey" ? T_GREYSCALE : m == "bw" ? T_BW : 0;
               return o.mode == 0 ? "--mode is color, grey or bw" : "";
             })
      .Value("--area",
             [&o](const std::string& value) -> std::string {
               unsigned l, t, w, h;
               char extra;
               // The fifth conversion catches trailing text: 0,0,100,200 gives 4, while
               // 0,0,100,200x gives 5 and is refused. The Options are touched only after all four
               // numbers were read.
               if (std::sscanf(value.c_str(), "%u,%u,%u,%u%c", &l, &t, &w, &h, &extra) != 4)
                 return "--area is LEFT,TOP,WIDTH,LENGTH in 1/300 inch";
               o.area = true, o.left = l, o.top = t, o.width = w, o.length = h;
               return {};
             })
      .Text("--device-name", o.deviceName)
      .Text("--gamma", o.gamma)
      .Words(positional);
  number("--depth", o.depth, [](std::uint32_t depth) -> std::string {
    return depth != 8 && depth != 16 ? "--depth is 8 or 16" : "";
  });
  number("--resolution", o.resolution, [](std::uint32_t dpi) -> std::string {
    return dpi == 0 || dpi > 0xFFFF ? "--resolution is 1 to 65535" : "";
  });
  number("--grey-channel", o.greyChannel);
  number("--method", o.method);
  number("--chunk", o.chunk, [](std::uint32_t chunk) -> std::string {
    return chunk == 0 ? "--chunk is at least 1" : "";
  });
  if (const orv::tools::Fault fault = arguments.Parse(words)) return fault.message;
  // Decided after the whole command line is parsed, since --driver may stand after the output file
  // and changes how many plain words are wanted.
  if (o.driver) {
    if (positional.size() != 1) return "--driver takes an output file alone";
    o.output = positional[0];
    return {};
  }
  if (positional.size() != 2) return "a bundle and an output file are needed";
  o.bundle = positional[0];
  o.output = positional[1];
  return {};
}

void Report(const char* call, std::int32_t result, std::uint32_t terr,
            const std::string& more = "") {
  std::printf("%s -> %d terr=%u%s\n", call, result, terr, more.c_str());
}

// The list ends at the first zero or after eight entries, so a full array needs no terminator: 8,
// 16, 0 gives "8,16", and a leading zero gives "none".
std::string Depths(const std::uint8_t* depths) {
  std::string text;
  for (int i = 0; i < 8 && depths[i] != 0; ++i)
    text.append(text.empty() ? "" : ",").append(std::to_string(depths[i]));
  return text.empty() ? "none" : text;
}

void PrintDeviceInfo(const OrvDeviceInfo& d) {
  // The copy is one byte longer than the field and zeroed, so a model name that fills the field
  // still ends.
  char model[sizeof d.model + 1] = {};
  std::memcpy(model, d.model, sizeof d.model);
  std::printf(
      "device: model \"%s\", warm-up %u s, optical %u dpi, resolution %u to %u x %u dpi,\n"
      "        extent %u x %u (1/300 inch), flags 0x%X, flags2 0x%X, grey flags 0x%X, type %u,\n"
      "        colour depths %s, grey depths %s, gamma %u entries of %u bytes up to %u,\n"
      "        grey sensor %u dpi\n",
      model, d.warmUpSeconds, d.opticalResolution, d.minResolution, d.maxResolutionX,
      d.maxResolutionY, d.maxExtentX, d.maxExtentY, d.flags, d.flags2, d.greyFlags, d.scannerType,
      Depths(d.colorDepths).c_str(), Depths(d.greyDepths).c_str(), d.gammaEntries,
      d.gammaBytesPerEntry, d.gammaMaxValue, d.greySensorMaxResolution);
}

// The bundle's IScanner, seen by the read-ahead thread through a recorder of
// its transfer calls (they come on the reader's thread).
const IScanner* gDevice = nullptr;
// Guards gCalls while the reader's thread appends to it. The main thread reads the list without
// the lock, but only after the reader was stopped.
std::mutex gCallsLock;
std::vector<std::string> gCalls;

void Record(const char* call, std::int32_t result, std::uint32_t terr, const std::string& more) {
  char line[160];
  std::snprintf(line, sizeof line, "%s -> %d terr=%u%s", call, result, terr, more.c_str());
  std::lock_guard<std::mutex> guard(gCallsLock);
  gCalls.push_back(line);
}

// Has the signature of the interface's own entry so that it can take its place. That signature
// carries no object, so the real interface is found through gDevice, which must be set before the
// reader starts.
std::int32_t RecordedStartTransfer(std::uint32_t session, std::uint32_t* deviceError) {
  std::int32_t result = gDevice->startTransfer(session, deviceError);
  Record("scanner.startTransfer", result, *deviceError, "");
  return result;
}

std::int32_t RecordedRead(std::uint32_t session, void* buffer, std::uint32_t wanted,
                          std::uint32_t* delivered, std::uint32_t* deviceError) {
  std::int32_t result = gDevice->read(session, buffer, wanted, delivered, deviceError);
  // Both counts are noted after the call, when delivered holds what came. The two pointers are
  // dereferenced here, so the caller has to pass real ones.
  Record("scanner.read", result, *deviceError,
         " wanted=" + std::to_string(wanted) + " delivered=" + std::to_string(*delivered));
  return result;
}

// Null when the path is not valid UTF-8, when it makes no URL or when no bundle is there. The
// caller owns the bundle returned; the string and the URL are released here.
CFBundleRef OpenBundle(const std::string& path) {
  const orv::cf::CFHolder<CFStringRef> text(
      CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8));
  const orv::cf::CFHolder<CFURLRef> url(
      text ? CFURLCreateWithFileSystemPath(nullptr, text.get(), kCFURLPOSIXPathStyle, true)
           : nullptr);
  return url ? CFBundleCreate(nullptr, url.get()) : nullptr;
}

void* Export(CFBundleRef bundle, const char* name) {
  const orv::cf::CFHolder<CFStringRef> text(
      CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
  return CFBundleGetFunctionPointerForName(bundle, text.get());
}

// The image as a PNM file: P6 colour, P5 grey (16-bit samples big-endian,
// as the format has them), P4 black and white (1 black, as the format has
// it). Whole lines only.
bool WritePnm(const std::string& path, const Options& o, const std::vector<std::uint8_t>& data,
              std::uint32_t bytesPerLine) {
  // Divides by the line size, so callers make sure that it is above zero.
  const std::uint32_t lines = static_cast<std::uint32_t>(data.size() / bytesPerLine);
  std::uint32_t width = 0;
  std::string magic;
  const std::uint32_t bytesPerSample = o.depth / 8;
  if (o.mode == T_COLOR) {
    // The width is worked out from the line and not from the requested area: a 16-bit colour line
    // of 6000 bytes holds 6000 / (3 * 2) = 1000 pixels. In black and white, 100 bytes hold 800.
    width = bytesPerLine / (3 * bytesPerSample), magic = "P6";
  } else if (o.mode == T_GREYSCALE) {
    width = bytesPerLine / bytesPerSample, magic = "P5";
  } else {
    width = bytesPerLine * 8, magic = "P4";
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << magic << "\n" << width << " " << lines << "\n";
  // P4 has no line for the largest sample value; with one, a reader would take its digits for
  // pixels.
  if (o.mode != T_BW) out << (o.depth == 16 ? 65535 : 255) << "\n";
  std::vector<std::uint8_t> row(bytesPerLine);
  for (std::uint32_t y = 0; y < lines; ++y) {
    std::memcpy(row.data(), data.data() + std::size_t{y} * bytesPerLine, bytesPerLine);
    if (o.mode == T_BW) {
      // The scan has 1 for white, so each bit is turned over: 0xF0 becomes 0x0F. The work is done
      // on a copy of the row, and the caller's data stays as it was.
      for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(~b);
    } else if (o.depth == 16) {
      // Samples arrive with the low byte first: 0x1234 comes as 34 12 and is written as 12 34.
      for (std::size_t i = 0; i + 1 < row.size(); i += 2) std::swap(row[i], row[i + 1]);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  // Flushing first brings out an error that was still hidden in the buffer, such as a full disk. A
  // file that could not be opened also ends here as false.
  return static_cast<bool>(out.flush());
}

// What the tool reads of the driver object beyond its interface: the scan
// parameters it settled and its log.
struct DriverState : CKembra {
  static const SCANNER_PARAMETERS& Parameters(CKembra& driver) {
    // A protected member may only be named through the derived class, but the pointer this yields
    // belongs to CKembra. It therefore works on any CKembra, and the driver need not be a
    // DriverState.
    return driver.*(&DriverState::fScanParams);
  }
  static const std::string& LogPath(CKembra& driver) {
    return (driver.*(&DriverState::Log))().LogFilePath();
  }
};

bool Said(const char* call, IKembra::Result result) {
  const char* name = LogCodeNameOf(kKembraResultNames, DWORD(result));
  if (name != nullptr)
    std::printf("%s -> %s\n", call, name);
  else
    std::printf("%s -> 0x%08X\n", call, unsigned(result));
  // Negative results are failures; zero and positive codes count as success.
  return result >= 0;
}

// The scan through the driver object: the session of the installed
// definition of the product id, the geometry and image type negotiated,
// the data through scan2.
int DriverScan(const Options& o) {
  KembraPtr made;
  TScanMacKembra().OpenMacKembra(o.productId, &made);
  if (!made) {
    std::printf("no model class for product id 0x%04X\n", unsigned(o.productId));
    return 1;
  }
  std::printf("model class: %s\n", ClassNameOf(made.get()));
  CKembra& driver = *static_cast<CKembra*>(made.get());
  // The id goes into the first two bytes, low byte first, and the rest stay zero: 0x1234 gives 34
  // 12.
  std::uint8_t id[16] = {std::uint8_t(o.productId), std::uint8_t(o.productId >> 8)};
  const std::wstring name(o.deviceName.begin(), o.deviceName.end());
  int exitStatus = 1;
  bool ok = Said("initDriver", driver.initDriver(id, name.c_str(), 6, name.c_str()));
  if (ok) {
    _SCAN_PROPS_4 props{};
    // A flatbed scan leaves all three at zero, while a film negative sets both useXPA and
    // photoNegative.
    props.useADF = o.method == T_METHOD_ADF;
    props.useXPA = o.method == T_METHOD_XPA_POSITIVE || o.method == T_METHOD_XPA_NEGATIVE;
    props.photoNegative = o.method == T_METHOD_XPA_NEGATIVE;
    ok = Said("firstScanInit4", driver.firstScanInit4(&props));
    _GEOM_CONTROL g{};
    // Read first so that the driver's own extents stand when no --area was given; the origin is
    // replaced either way.
    ok = ok && Said("getGeomControl", driver.getGeomControl(&g));
    if (ok) {
      g.originX = std::int32_t(o.left);
      g.originY = std::int32_t(o.top);
      if (o.area) {
        g.extentX = std::int32_t(o.width);
        g.extentY = std::int32_t(o.length);
      }
      // From 1/300 inch to pixels: an extent of 2550 at 600 dpi gives 2550 * 600 / 300 = 5100. The
      // product is taken in 64 bits so that it cannot overflow before the division.
      g.width = std::int32_t(std::uint64_t(g.extentX) * o.resolution / 300);
      g.height = std::int32_t(std::uint64_t(g.extentY) * o.resolution / 300);
    }
    std::uint8_t scaled = 0, filter = 0;
    ok = ok && Said("initGeom", driver.initGeom(&g, 0, &scaled, &filter));
    _IMAGE_TYPE type{kColorChannelRGB, o.depth, 0};
    if (o.mode != T_COLOR) {
      // A number that is not one of the red, green or blue constants ends as plain grey.
      type.colorChannel = o.greyChannel == T_GREY_RED     ? kColorChannelGreyRed
                          : o.greyChannel == T_GREY_GREEN ? kColorChannelGreyGreen
                          : o.greyChannel == T_GREY_BLUE  ? kColorChannelGreyBlue
                                                          : kColorChannelGrey;
      if (o.mode == T_BW) type.bitsPerChannel = 1;
    }
    ok = ok && Said("initImtyp", driver.initImtyp(&type));
    std::uint32_t bytesPerLine = 0, lines = 0;
    ok = ok && Said("secondScanInit", driver.secondScanInit(&bytesPerLine, &lines));
    if (ok && !o.gamma.empty()) {
      std::uint16_t bytesPerEntry = 0;
      std::uint32_t entries = 0;
      driver.getGammaBytesPerEntry(&bytesPerEntry);
      driver.getGammaEntriesPerChannel(&entries);
      const std::size_t bytes = std::size_t{entries} * bytesPerEntry;
      std::ifstream in(o.gamma, std::ios::binary);
      std::vector<char> tables(3 * bytes);
      // A file shorter than three tables makes the read fail and ends the scan; anything after the
      // third table is ignored. With 256 entries of 2 bytes, 1536 bytes are needed.
      ok = bytes != 0 && in.read(tables.data(), std::streamsize(tables.size()));
      ok = ok && Said("setGammaTable",
                      driver.setGammaTable(std::uint32_t(bytes), tables.data(),
                                           tables.data() + bytes, tables.data() + 2 * bytes));
    }
    ok = ok && Said("finalScanInit", driver.finalScanInit());
    std::vector<std::uint8_t> data(std::size_t{bytesPerLine} * lines);
    std::size_t total = 0;
    int waits = 0;
    IKembra::Result read = 0;
    // The first call passes phase 2 and later ones 0, also after a wait, since continue runs the
    // loop's last expression too.
    for (std::int32_t phase = 2; ok && total < data.size(); phase = 0) {
      // got goes in as the amount wanted and comes back as the amount delivered, so it is set anew
      // each time. The minimum keeps the call inside the buffer: of 100000 bytes with chunks of
      // 65536, the second call asks for 34464.
      std::uint32_t got = std::uint32_t(std::min<std::size_t>(o.chunk, data.size() - total));
      read = driver.scan2(phase, data.data() + total, got, &got, bytesPerLine, kWaitMs);
      // This code is positive, so the test for failure would let it pass. It is caught before the
      // test for an empty delivery, which would end the scan instead of asking again.
      if (read == 0x00040001) {
        ++waits;
        continue;
      }
      if (read < 0 || got == 0) break;
      total += got;
    }
    if (ok) {
      Said("scan2", read);
      std::printf("scan: %zu of %zu bytes, %d waits of %u ms\n", total, data.size(), waits,
                  kWaitMs);
    }
    // Called whenever initDriver succeeded, even if a step in between failed.
    Said("scanTerm", driver.scanTerm());
    const SCANNER_PARAMETERS& p = DriverState::Parameters(driver);
    Options written = o;
    // The file is described by the parameters the driver settled, which may differ from the
    // request; a header made from the request could then misread the rows.
    written.mode = p.ScanMode == T_BW ? T_BW : p.ScanMode == T_GREYSCALE ? T_GREYSCALE : T_COLOR;
    written.depth = p.BitsPerChannel == 16 ? 16 : 8;
    // Drops an unfinished last line: 10500 bytes in lines of 1000 leave 10000. The maximum avoids
    // a division by zero when no line size was settled.
    data.resize(total - total % std::max<std::uint32_t>(bytesPerLine, 1));
    if (ok && read >= 0 && bytesPerLine > 0) {
      if (WritePnm(o.output, written, data, bytesPerLine)) {
        std::printf("wrote %s\n", o.output.c_str());
        exitStatus = 0;
      } else {
        std::fprintf(stderr, "orv-bundlescan: cannot write %s\n", o.output.c_str());
      }
    }
  }
  // Runs even after a failed initDriver, and its own failure turns a written scan into exit status
  // 1.
  if (!Said("closeDriver", driver.closeDriver())) exitStatus = 1;
  const std::string& log = DriverState::LogPath(driver);
  std::printf("driver log: %s\n", log.empty() ? "none" : log.c_str());
  return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const std::string fault = Parse(std::vector<std::string>(argv + 1, argv + argc), o);
  if (!fault.empty()) return kUsage.Refuse(std::cerr, fault);
  if (o.driver) return DriverScan(o);
  // Released when the scan is over, after the driver's tables are closed.
  const orv::cf::CFHolder<CFBundleRef> held(OpenBundle(o.bundle));
  CFBundleRef bundle = held.get();
  if (bundle == nullptr || !CFBundleLoadExecutable(bundle)) {
    std::fprintf(stderr, "orv-bundlescan: %s is no loadable bundle\n", o.bundle.c_str());
    return 1;
  }
  auto setProductID = reinterpret_cast<SetProductIDProc>(Export(bundle, "SetProductID"));
  auto openMacZorla = reinterpret_cast<OpenMacZorlaProc>(Export(bundle, "OpenMacZorla"));
  auto closeMacZorla = reinterpret_cast<CloseMacZorlaProc>(Export(bundle, "CloseMacZorla"));
  if (openMacZorla == nullptr || closeMacZorla == nullptr) {
    std::fprintf(stderr, "orv-bundlescan: %s lacks OpenMacZorla or CloseMacZorla\n",
                 o.bundle.c_str());
    return 1;
  }
  // This export is optional, unlike the two above. It is called before OpenMacZorla, which is
  // passed no product id.
  if (setProductID != nullptr) {
    setProductID(o.productId);
    std::printf("SetProductID 0x%04X\n", o.productId);
  }
  // Zeroed apart from the version and entry count, so a scanner entry still null afterwards shows
  // that the bundle filled in nothing.
  OrvInterfaceTable table{};
  table.version = ORV_SCANNER_ABI_VERSION;
  table.entryCount = ORV_INTERFACE_ENTRY_COUNT;
  const std::int32_t opened = openMacZorla(&table);
  std::printf("OpenMacZorla -> %d\n", opened);
  if (opened < 0 || table.scanner == nullptr) {
    std::fprintf(stderr, "orv-bundlescan: the bundle gives no scanner interface\n");
    return 1;
  }
  const IScanner* s = table.scanner;
  int exitStatus = 1;
  std::uint32_t session = 0, terr = 0;
  std::vector<std::uint32_t> name(o.deviceName.begin(), o.deviceName.end());
  name.push_back(0);
  std::int32_t r = s->open(name.data(), 0, &session, &terr);
  Report("scanner.open", r, terr, " session=" + std::to_string(session));
  if (r >= 0) {
    OrvDeviceInfo device{};
    SCANNER_PARAMETERS p{};
    OrvScanInfo info{};
    // The scanner call is an argument, so it has finished before this body runs, and terr,
    // captured by reference, is already the one it set.
    auto step = [&](const char* call, std::int32_t result, const std::string& more = "") {
      Report(call, result, terr, more);
      return result >= 0;
    };
    bool ok = step("scanner.lock", s->lock(session, 0, 30000, &terr));
    // Kept apart from ok, which later steps can turn false while the lock is still held and must
    // be given back.
    const bool locked = ok;
    ok = ok && step("scanner.deviceInfo", s->deviceInfo(session, &device, &terr));
    if (ok) {
      PrintDeviceInfo(device);
      p.PixelLeft = o.left;
      p.PixelTop = o.top;
      // Without an area the scan takes what lies beyond the origin: an extent of 2550 with left at
      // 300 leaves 2250. The minimum makes an origin past the edge give 0 instead of wrapping
      // around.
      p.PixelWidth = o.area ? o.width : device.maxExtentX - std::min(o.left, device.maxExtentX);
      p.PixelLength = o.area ? o.length : device.maxExtentY - std::min(o.top, device.maxExtentY);
      p.ScanMode = o.mode;
      p.BitsPerChannel = static_cast<std::uint8_t>(o.mode == T_BW ? 1 : o.depth);
      p.XResolution = p.YResolution = static_cast<std::uint16_t>(o.resolution);
      p.GreyChannel = static_cast<std::uint16_t>(o.mode == T_COLOR ? 0 : o.greyChannel);
      p.ScanMethod = static_cast<std::uint16_t>(o.method);
    }
    ok = ok && step("scanner.finishOpen", s->finishOpen(session, &terr));
    if (ok) {
      // A statement of its own, because the text below is built from info, and as arguments of one
      // call the two could be evaluated in either order.
      r = s->setParameters(session, &p, &info, &terr);
      ok = step("scanner.setParameters", r,
                " bytesPerLine=" + std::to_string(info.bytesPerLine) +
                    " lines=" + std::to_string(info.lines));
    }
    if (ok && !o.gamma.empty()) {
      // Red, green and blue, each of the device's gamma entries x bytes per
      // entry, one after the other.
      const std::size_t bytes = std::size_t{device.gammaEntries} * device.gammaBytesPerEntry;
      std::ifstream in(o.gamma, std::ios::binary);
      std::vector<char> tables(3 * bytes);
      if (bytes == 0 || !in.read(tables.data(), static_cast<std::streamsize>(tables.size()))) {
        std::fprintf(stderr, "orv-bundlescan: %s holds no three tables of %zu bytes\n",
                     o.gamma.c_str(), bytes);
        // Skips the lamp, the calibration and the scan, while unlock and close below still run.
        ok = false;
      } else {
        ok = step("scanner.gamma",
                  s->gamma(session, static_cast<std::uint32_t>(bytes), tables.data(),
                           tables.data() + bytes, tables.data() + 2 * bytes, &terr));
      }
    }
    ok = ok && step("scanner.lampOn", s->lampOn(session, &terr));
    ok = ok && step("scanner.calibrate", s->calibrate(session, &terr));
    const bool started = ok && step("scanner.startScan", s->startScan(session, &p, &terr));
    if (started) {
      gDevice = s;
      // A copy with two entries replaced, so the bundle's table stays untouched. It is declared
      // before the reader, which uses it, and so outlives it.
      IScanner recorded = *s;
      recorded.startTransfer = RecordedStartTransfer;
      recorded.read = RecordedRead;
      ScanThreadMac reader;
      reader.SetEventNotify(table.eventNotify);
      std::vector<std::uint8_t> data;
      const std::size_t total = std::size_t{info.bytesPerLine} * info.lines;
      // Holds at least one whole line, however small the chunk: with a chunk of 1000 and lines of
      // 7650 bytes it has 7650. The first call asks for all of it, later ones for a chunk.
      std::vector<std::uint8_t> buffer(std::max(o.chunk, info.bytesPerLine));
      std::int16_t phase = 2, status = 0;
      int waits = 0;
      bool goOn = true;
      while (data.size() < total) {
        std::uint32_t delivered = 0;
        bool timedOut = false;
        const std::uint32_t wanted =
            phase == 2 ? static_cast<std::uint32_t>(buffer.size()) : o.chunk;
        goOn = reader.Scan(phase, buffer.data(), wanted, delivered, status, info.bytesPerLine,
                           info.lines, &recorded, session, kWaitMs, timedOut);
        phase = 0;
        if (!goOn) break;
        // Taken before the timeout and the status are looked at, so bytes delivered along with
        // either are kept.
        data.insert(data.end(), buffer.begin(), buffer.begin() + delivered);
        if (timedOut) {
          ++waits;
          continue;
        }
        if (status != 0) break;
      }
      // Must come before the list of calls is read without its lock, and before endScan ends the
      // transfer the reader draws on.
      reader.Stop(true);
      for (const std::string& line : gCalls) std::printf("%s\n", line.c_str());
      std::printf("scan: %zu of %zu bytes, status %d, %d waits of %u ms%s\n", data.size(), total,
                  status, waits, kWaitMs, goOn ? "" : ", the transfer could not go on");
      step("scanner.endScan", s->endScan(session, &terr));
      // The end of the page is a normal end, even when fewer lines came than announced; any other
      // nonzero status writes no file.
      if (goOn && (status == 0 || status == TERR_SCANNER_END_OF_PAGE) && info.bytesPerLine > 0) {
        if (WritePnm(o.output, o, data, info.bytesPerLine)) {
          std::printf("wrote %s\n", o.output.c_str());
          exitStatus = 0;
        } else {
          std::fprintf(stderr, "orv-bundlescan: cannot write %s\n", o.output.c_str());
        }
      }
    }
    if (locked) step("scanner.unlock", s->unlock(session, &terr));
    step("scanner.close", s->close(session, &terr));
  }
  std::printf("CloseMacZorla -> %d\n", closeMacZorla());
  return exitStatus;
}
