// Any bytes as a device's IResolution and IResCCD records, through the
// geometry's lists and the lookup of a spread of requests: every walk ends
// and reads nothing outside the records.
#include "scanner/device/kembra/ResolutionLists.h"
#include "scanner/device/log/Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The first byte sets the choices and the rest fills the two records in order, so one input
// decides which records are present and what they hold. A short input leaves zeros in the tail of
// the records. What the lookups return is ignored: a run fails by aborting, crashing or not
// ending.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto resolution = std::make_unique<IResolutionRecord>();
  auto resCCD = std::make_unique<IResCCDRecord>();
  std::memset(resolution.get(), 0, sizeof *resolution);
  std::memset(resCCD.get(), 0, sizeof *resCCD);
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  ++data;
  --size;
  const std::size_t first = std::min(size, sizeof *resolution);
  std::memcpy(resolution.get(), data, first);
  std::memcpy(resCCD.get(), data + first, std::min(size - first, sizeof *resCCD));

  static CLog log;
  orv::scandevice::ResolutionSource source;
  // For example, a choice of 0x4D passes IResolution alone, turns the checks on, shifts the mode
  // to 1 << 1 and asks for 16 bits.
  source.resolution = (choice & 1) != 0 ? resolution.get() : nullptr;
  source.resCCD = (choice & 2) != 0 ? resCCD.get() : nullptr;
  source.checkModeAndDepth = (choice & 4) != 0;
  source.scanMode = 1u << ((choice >> 3) & 7);
  source.bitsPerChannel = (choice & 0x40) != 0 ? 16 : 8;

  _GEOM_CONTROL geometry{};
  orv::scandevice::PopulateResLists(source, &geometry);
  // The X and Y lists are read as pairs by one index, so differing sizes would be as wrong as a
  // size outside the arrays.
  if (geometry.xResListSize < 0 || geometry.xResListSize > _GEOM_CONTROL::kResListPlaces ||
      geometry.yResListSize != geometry.xResListSize)
    std::abort();
  for (std::int32_t request : {0, 1, 75, 150, 300, 599, 600, 1200, 2400, 4800, 65535, 70000}) {
    DISCRETE_RESOLUTION found{};
    orv::scandevice::GetResInfo(source, request, request, &found, log);
    orv::scandevice::GetResInfo(source, request, request / 2, &found, log);
  }
  return 0;
}
