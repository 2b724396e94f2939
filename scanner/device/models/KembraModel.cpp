/*
 * Carries the work the model classes have in common, steered by the ModelClass tag given to the
 * constructor. A model's override usually just forwards to a helper here, which opens a trace
 * scope, checks its pointers and then consults the tables and rules for that tag. Snap is the
 * centre of the geometry path: it stores the snapped geometry and fHighResolution, which later
 * steps of a scan read. Device and adapter details must already be filled in when a profile is
 * loaded or a scan state is taken.
 */
#include "scanner/device/models/KembraModel.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/device/kembra/DeviceLock.h"
#include "scanner/device/log/LogSettings.h"
#include "scanner/device/models/ModelMatrices.h"
#include "scanner/device/models/ProfileBaseName.h"
#include "scanner/device/profile/ScanAttrib.h"

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

using namespace kembra_result;
using orv::scandevice::models::InfoOf;
using orv::scandevice::models::ModelClass;
using orv::scandevice::models::ModelScanState;
using orv::scandevice::models::ModelSnapResult;

// The log settings are taken before the log is created, and the tag is set before both. ScopeName
// works this early because the class name comes from the tag, not from a virtual call.
CKembraModel::CKembraModel(ModelClass modelClass) : fModelClass(modelClass) {
  CLogSettings::Instance(reinterpret_cast<const char*>(InfoOf(modelClass).classId->bytes));
  fLog = std::make_unique<CKembraLog>();
  CHRESULT hr(ScopeName("Constructor"), fSession, &fError);
}

// Pairs with the one Instance call in the constructor.
CKembraModel::~CKembraModel() { CLogSettings::Term(); }

const char* CKembraModel::ClassName() const { return InfoOf(fModelClass).name; }

const char* CKembraModel::ScopeName(const char* operation) {
  // The trace scopes keep the name until they close, also across nested
  // scopes: each name is made once and kept for the process.
  static std::mutex lock;
  // The set never moves its strings when it grows, so a pointer handed out earlier stays valid.
  // Nothing is removed, so operation should come from a fixed set of names, not from changing
  // data.
  static std::unordered_set<std::string> names;
  const std::lock_guard<std::mutex> guard(lock);
  return names.insert(std::string(ClassName()) + "::" + operation).first->c_str();
}

// The added 1 takes in the terminator: "CCD Type" has 8 characters and gives 9 elements, the last
// one 0. Characters are widened one by one, which suits plain ASCII names.
std::vector<std::uint32_t> CKembraModel::WideName(const char* name) {
  return std::vector<std::uint32_t>(name, name + std::strlen(name) + 1);
}

// Bounded by the array's size, so a model name that fills it without a terminator is still read
// correctly.
std::string CKembraModel::Model() const {
  return std::string(fDeviceInfo.model, strnlen(fDeviceInfo.model, sizeof fDeviceInfo.model));
}

// Replaces the previous profile and destroys it, so pointers into the old fScanAttrib must not be
// kept across this call.
void CKembraModel::LoadProfile(const std::string& baseName, const unsigned char* deviceText,
                               unsigned long deviceLength) {
  fScanAttrib = std::make_unique<CScanAttrib>(
      reinterpret_cast<const unsigned char*>(baseName.c_str()), "", L"", deviceText, deviceLength);
}

IKembra::Result CKembraModel::LoadNamedProfile() {
  CHRESULT hr(ScopeName("loadScanAttrib"), fSession, &fError);
  using orv::scandevice::models::ProfileBaseName;
  using orv::scandevice::models::ReadsCcdType;
  // The property is read only for classes whose naming rule uses it. A missing value is passed on
  // as none and does not fail the load.
  const std::optional<std::string> ccd =
      ReadsCcdType(fModelClass) ? ReadCcdType() : std::optional<std::string>();
  const std::string adapter(fAdapterInfo.model,
                            strnlen(fAdapterInfo.model, sizeof fAdapterInfo.model));
  LoadProfile(ProfileBaseName(fModelClass, ccd, Model(), adapter));
  hr = 0;
  return hr;
}

std::optional<std::string> CKembraModel::ReadCcdType() {
  if (fProperties == nullptr) return std::nullopt;
  constexpr std::uint32_t kCapacity = 256;
  std::uint32_t wide[kCapacity] = {};
  const std::vector<std::uint32_t> name = WideName("CCD Type");
  // A local error code keeps a failed read of this optional property out of fError.
  std::uint32_t error = 0;
  if (fProperties->text(fSession, name.data(), wide, kCapacity, &error) < 0) return std::nullopt;
  // As 8-bit text, in a block released once compared.
  Ptr text = NewPtr(kCapacity);
  if (text == nullptr) return std::nullopt;
  std::size_t length = 0;
  // Stops at 255 characters at most, leaving the last byte for the terminator. Each element keeps
  // only its low 8 bits.
  while (length + 1 < kCapacity && wide[length] != 0) {
    text[length] = static_cast<char>(wide[length]);
    ++length;
  }
  text[length] = '\0';
  std::string result(text, length);
  DisposePtr(text);
  return result;
}

// Built afresh for each geometry call, so a change of preview, adapter or page length takes effect
// at the next one.
ModelScanState CKembraModel::ScanState() const {
  ModelScanState state;
  state.driverOpen = IsOpen();
  state.lowResPreview = fScanProps.lowResPreview != 0;
  state.useXPA = fScanProps.useXPA != 0;
  state.feederPageLength = fADFPageLength;
  state.deviceMaxResY = fDeviceInfo.maxResolutionY;
  return state;
}

IKembra::Result CKembraModel::FixedGetGeomControl(_GEOM_CONTROL* geometry) {
  CHRESULT hr(ScopeName("getGeomControl"), fSession, &fError);
  if (geometry == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  hr = CKembra::getGeomControl(geometry);
  // Written after the base call, so that the model's own lists replace the ones it filled in. hr
  // still carries the base's result.
  orv::scandevice::models::WriteFixedResolutionLists(fModelClass, ScanState(), geometry);
  Log().LogKembraStruct(*geometry, kLogDump);
  return hr;
}

// At least one of the two filter outputs must be given, and the early returns leave all outputs
// untouched. Past them, outputs and fHighResolution are reset first, so a failed snap reports no
// scaling and no filter, while fGeom and fGeomSet keep the last successful geometry. Callers open
// the trace scope, since this body serves both initGeom and initGeom2.
IKembra::Result CKembraModel::Snap(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                   std::uint8_t* scaled, std::uint8_t* filter,
                                   HIGH_RES_FILTER* highResFilter) {
  if (geometry == nullptr || scaled == nullptr || (filter == nullptr && highResFilter == nullptr))
    return kNullPointer;
  if (!IsOpen()) return kNotOpen;
  *scaled = 0;
  if (filter != nullptr) *filter = 0;
  if (highResFilter != nullptr) *highResFilter = kHighResFilterNone;
  fHighResolution = 0;
  ModelSnapResult out;
  const Result result = orv::scandevice::models::SnapModelGeometry(
      fModelClass, geometry, oversample != 0, ScanState(), &out);
  if (result < 0) return result;
  *scaled = out.scaled ? 1 : 0;
  if (filter != nullptr) *filter = out.filter ? 1 : 0;
  if (highResFilter != nullptr) *highResFilter = out.highResFilter;
  fHighResolution = out.highResolution ? 1 : 0;
  // Stored after snapping, so the object holds the adjusted values the caller gets back, not the
  // ones requested.
  fGeom = *geometry;
  fGeomSet = 1;
  Log().LogKembraStruct(*geometry, kLogDump);
  return 0;
}

IKembra::Result CKembraModel::FixedInitGeom(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                            std::uint8_t* scaled, std::uint8_t* filter) {
  CHRESULT hr(ScopeName("initGeom"), fSession, &fError);
  hr = Snap(geometry, oversample, scaled, filter, nullptr);
  return hr;
}

IKembra::Result CKembraModel::FixedInitGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample,
                                             std::uint8_t* scaled, HIGH_RES_FILTER* filter) {
  CHRESULT hr(ScopeName("initGeom2"), fSession, &fError);
  hr = Snap(geometry, oversample, scaled, nullptr, filter);
  return hr;
}

IKembra::Result CKembraModel::InitGeomThroughInitGeom2(_GEOM_CONTROL* geometry,
                                                       std::uint8_t oversample,
                                                       std::uint8_t* scaled, std::uint8_t* filter) {
  CHRESULT hr(ScopeName("initGeom"), fSession, &fError);
  // Checked here because initGeom2 receives the local highRes and cannot notice that the caller's
  // pointer is null.
  if (filter == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  HIGH_RES_FILTER highRes = kHighResFilterNone;
  // A virtual call, so a model's own initGeom2 decides. Only kHighResFilterKind2 becomes 1; other
  // kinds are reported as 0.
  hr = initGeom2(geometry, oversample, scaled, &highRes);
  *filter = highRes == kHighResFilterKind2 ? 1 : 0;
  return hr;
}

IKembra::Result CKembraModel::AlwaysNeedsGammaTable(std::uint8_t* needs) {
  CHRESULT hr(ScopeName("needsGammaTable"), fSession, &fError);
  if (needs == nullptr) {
    hr = kNullPointer;
    return hr;
  }
  *needs = 1;
  hr = 0;
  return hr;
}

IKembra::Result CKembraModel::SendDitherMatrix(const IDither* dither) {
  CHRESULT hr(ScopeName("setDitherMatrix"), fSession, &fError);
  // Scans that are not dithered black-and-white succeed without touching the interface, so a null
  // dither matters only when a matrix is really needed.
  if (fScanParams.ScanMode != T_BW || fScanParams.ScanOptions != T_OPTION_DITHER) {
    hr = 0;
    return hr;
  }
  if (dither == nullptr) {
    hr = kInvalidArgument;
    return hr;
  }
  OrvDitherInfo info{};
  if (dither->describe(fSession, &info, &fError) < 0) {
    hr = Failed();
    return hr;
  }
  // The matrix is sent only to an interface that describes exactly this form: kind 2, a maximum of
  // 255 and the lowest flag bit set.
  if (info.kind != 2 || info.maxValue != 255 || (info.flags & 1) == 0) {
    hr = kProgrammer;
    return hr;
  }
  using namespace orv::scandevice::models;
  const DitherMatrixBytes bytes = DitherMatrix(DitherMatrixForThreshold(fDitherThreshold));
  std::uint32_t words[64];
  for (std::size_t i = 0; i < 64; ++i) {
    // Packs 256 bytes into 64 words, lowest byte first: 1, 2, 3, 4 become 0x04030201. The top byte
    // is made unsigned before the shift, as a value of 128 or more would otherwise run into the
    // sign bit of an int.
    words[i] = bytes[i * 4] | bytes[i * 4 + 1] << 8 | bytes[i * 4 + 2] << 16 |
               std::uint32_t{bytes[i * 4 + 3]} << 24;
  }
  hr = dither->load(fSession, words, &fError) < 0 ? Failed() : 0;
  return hr;
}
