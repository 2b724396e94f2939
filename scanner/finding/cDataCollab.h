#pragma once
// The engine's parameter store: one process-wide table of 100 numbered
// 64-bit slots that every engine object reads and writes (the parameter
// ids are the enumeration below). Value parameters keep their low 32 bits,
// stored sign-extended; pointer parameters keep their whole value. Ids
// below 0 and from 100 on are outside the table: stores are ignored (the
// value is still answered) and loads give 0.
//
// The table is cleared by the first construction of any engine object in
// the process and never again (ResetParameterStoreForTests clears it for a
// test). Single-threaded: the engine runs on the scanning thread alone.

#include <cstdint>

namespace orv::finding {

enum ParameterId : std::int32_t {
  kPhotoMode = 1,
  kWidth = 2,
  kHeight = 3,
  kDepth = 4,
  kResolution = 5,
  kADFScan = 7,
  kAnalysisMode = 8,
  kNumRegions = 9,
  kReturnPolygons = 20,
  kLogMode = 22,
  kAnalysisResolution = 30,
  kAnalysisWidth = 31,
  kAnalysisHeight = 32,
  kAnalysisScale1000 = 33,
  kLoggingEnabled = 34,
  kFullBedRegion = 35,
  kGrayConverted = 36,
  kConfigTemplateIds = 37,
  kConfigTemplateLayouts = 38,
  kConfigGamma = 39,
  kConfigFillAreas = 40,
  kSlideEnergyThreshold = 41,
  kTemplateThreshold = 42,
  kTemplateFeatures = 43,
  kConfigLidRecord = 44,
  kScannerUseADF = 61,
  kScannerUseADFDuplex = 62,
  kScannerUseXPA = 63,
  kTemplateType = 64,
  kPhotoNegative = 65,
  kScannerLidColor = 66,
  kEnableMultiPhotoScan = 67,
  kScannerModel = 68,
  kXpaModel = 69,
  kAdfType = 70,
  kAdfYExtent = 71,
  kScannerHasConvolutions = 72,
  kNumExclusionAreas = 73,
  kExclusionAreas = 74,
  kAdfPresent = 75,
  kXpaReady = 76,
  kConfigBlock = 77,
  kInterframeGaps = 78,
};

// Whether `id` names a pointer parameter (37-40, 43, 44, 68, 69, 74, 77, 78).
bool IsPointerParameter(std::int32_t id);

class cDataCollab {
 public:
  cDataCollab();

  std::int64_t CoPutValue(std::int32_t id, std::int64_t value);
  std::int32_t CoGetValue(std::int32_t id) const;
  std::int64_t CoPutPtr(std::int32_t id, std::int64_t value);
  std::int64_t CoGetPtr(std::int32_t id) const;

  template <class T>
  T* CoGetPointer(std::int32_t id) const {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(CoGetPtr(id)));
  }
  template <class T>
  void CoPutPointer(std::int32_t id, T* pointer) {
    CoPutPtr(id, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pointer)));
  }
};

// For code that has no engine object (the log writers).
std::int32_t CoGetValue(std::int32_t id);

// Clears the table, as the first construction does (tests only).
void ResetParameterStoreForTests();

}  // namespace orv::finding
