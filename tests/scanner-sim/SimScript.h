// The simulated scanner's script (README.md): a property list read once by
// each bundle of the simulator, turned into the records and answers below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scanner/abi/ScannerDriverABI.h"
#include "tests/scanner-sim/SimFile.h"

namespace orv_scanner_sim {

// The image a scan delivers (SimImage.h has its formula).
struct Image {
  enum Kind { kRamp, kSolid, kCoordinates, kFile };
  Kind kind = kRamp;
  std::uint16_t color[3] = {65535, 65535, 65535};  // solid, 16-bit linear
  // A file's picture, decoded (null where the script was read without
  // its images).
  std::shared_ptr<const FileImage> file;
  // A file sampled at each scan pixel's centre alone (the file pixel under
  // it), not averaged over its footprint: optics that alias fine detail.
  bool pointSampled = false;
};

// Dust on the film in the transparency adapter, in 1/300 inch from the
// origin of the adapter's area: round specks and straight scratches.
struct Dust {
  struct Speck {
    double x = 0, y = 0, radius = 0;
  };
  struct Scratch {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
  };
  std::vector<Speck> specks;
  std::vector<Scratch> scratches;

  bool Empty() const { return specks.empty() && scratches.empty(); }
};

struct Fault {
  std::string operation;   // "scanner.read"
  std::uint32_t call = 0;  // the nth call of the operation, from 1
  std::uint32_t terr = 0;
};

struct ShortRead {
  std::uint32_t call = 0;  // the nth read, from 1
  std::uint32_t bytes = 0;
};

struct EventFire {
  std::uint32_t read = 0;  // during the nth read, from 1
  std::uint32_t event = 0;
  std::uint32_t value = 0;
};

// One product id's device.
struct Product {
  Product();

  OrvDeviceInfo deviceInfo;
  // The optional entries present, by their table field names ("feeder").
  std::set<std::string> entries;

  OrvFeederInfo feederInfo;
  std::uint32_t feederPages = 1;
  std::uint32_t feederPageLength = 110;  // tenths of an inch
  // A file whose number, once the feeder is empty, loads that many pages
  // into it (the file then removed): paper put in while a run waits.
  std::string feederReload;
  OrvAdapterInfo adapterInfo;
  OrvNVRAMBlockInfo nvramBlockInfo;
  std::vector<std::uint8_t> nvramBlock;  // the block's bytes, nvramBlockInfo.size of them
  OrvDeviceMemoryInfo memoryInfo;
  std::map<std::uint32_t, std::uint32_t> memoryValues;
  OrvFrontPanelInfo frontPanelInfo;
  OrvColorMatrixInfo colorMatrixInfo;
  std::map<std::string, std::string> textProperties;
  std::map<std::string, std::int32_t> numberProperties;
  OrvConvolutionInfo convolutionInfo;
  OrvDitherInfo ditherInfo;
  OrvCompressionInfo compressionInfo;
  OrvDuplexInfo duplexInfo;
  std::uint32_t duplexEnabled = 0;
  OrvFeederDetailInfo feederDetailInfo;
  std::uint32_t jamPlace = TERR_JAM_INPUT_TRAY;
  std::uint32_t networkState = 2;
  std::string deviceProfile;
  std::vector<OrvTemplateInfo> templates;
  std::uint32_t infraredFlags = 0;
  std::map<std::uint32_t, IResCCDRecord> resCCD;          // by kind
  std::map<std::uint32_t, IResolutionRecord> resolution;  // by kind
  OrvEventsInfo eventsInfo;

  Image image;
  // The transparency adapter's own image (none: the bed's) and the dust on
  // its film.
  std::optional<Image> adapterImage;
  Dust adapterDust;
  bool applyGamma = true;
  std::vector<Fault> faults;
  std::vector<ShortRead> shortReads;
  std::optional<std::uint32_t> endOfPageAfter;  // lines
  std::map<std::string, std::uint32_t> latencyMs;
  std::vector<EventFire> events;
  bool strictLocks = false;
  bool exclusiveSessions = false;
  // The longest a lock waits for another session's, in milliseconds (0:
  // the wait the caller asks for).
  std::uint32_t lockWaitLimit = 0;
};

inline bool AdapterMethod(std::uint16_t method) {
  return method == T_METHOD_XPA_POSITIVE || method == T_METHOD_XPA_NEGATIVE;
}

// The image a scan of a method (T_METHOD_…) delivers.
inline const Image& ImageOf(const Product& product, std::uint16_t method) {
  return AdapterMethod(method) && product.adapterImage ? *product.adapterImage : product.image;
}

// Whether the adapter offers infrared: its record reports hardware
// dust-and-scratch, or the template interface answers infrared.
inline bool AdapterInfrared(const Product& product) {
  if (product.entries.count("adapter") == 0) return false;
  const bool hardware = (product.adapterInfo.flags2 & 16) != 0;
  const bool templates = product.entries.count("templates") != 0 && (product.infraredFlags & 0x10);
  return hardware || templates;
}

struct Script {
  std::vector<std::uint16_t> connected;
  std::optional<std::pair<std::string, std::string>> allInOne;  // URI, model name
  std::map<std::uint32_t, Product> products;

  // The product of an id; the built-in device for ids the script does not
  // list.
  const Product& ProductFor(std::uint32_t productId) const;
};

// The script named by ORV_SCANNER_SIM_SCRIPT (none set: the built-in
// devices alone), or the reason it cannot be used ("<file>: unknown key
// "x" in products/1025/entries/feeder"). Picture files are decoded unless
// `decodeFiles` is false (the bundles that scan nothing).
struct LoadResult {
  std::optional<Script> script;
  std::string error;
};
LoadResult LoadScriptFromEnvironment(bool decodeFiles = true);
LoadResult LoadScriptFile(const std::string& path, bool decodeFiles = true);

// The operation names the journal and the faults use, with whether the
// lock discipline runs each of them locked.
bool IsOperation(const std::string& name);
bool RunsLocked(const std::string& name);

}  // namespace orv_scanner_sim
