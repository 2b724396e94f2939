/*
 * Implements the pens model: factories for its five kinds of object, registries that look up pens
 * and configurations by several keys, and the set that collects pens. Registration fills the maps
 * and takes one reference per kept object, which the destructor gives back; lookups then read the
 * maps and add no reference. A pen set gathers dye names, and the configuration registry uses that
 * set as a key to find a configuration.
 */
#include "driver/status/pens/APens.h"

#include "platform/orvutils/CreateSharedObject.h"

#include <iterator>

using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::CreateSharedObject;

namespace {

// The tag names of the ink colours, in the order of InkColorType.
constexpr const char* kColorTagNames[] = {
    "kPenColorK",      "kPenColorC",        "kPenColorM",    "kPenColorY",     "kPenColorLowC",
    "kPenColorLowM",   "kPenColorLowY",     "kPenColorCMY",  "kPenColorCCMMY", "kPenColorKCM",
    "kPenColorGZ",     "kPenColorBCM",      "kPenColorLowG", "kPenColorG",     "kPenColorKC",
    "kPenColorMY",     "kPenColorLowCLowM", "kPenColorPK",   "kPenColorKY",    "kPenColorCM",
    "kPenColorKCMYPK", "kPenColorSilver",   "kPenColorMK"};
// The position of a name is its colour value, so a colour added to the enum needs its name at the
// same position. The assertion checks the count, not the order.
static_assert(std::size(kColorTagNames) == kInkColorTypeCount);

}  // namespace

IPen* IPen::Create(const AOrvString& codeName, const std::set<AOrvString>& dyes) {
  return CreateSharedObject<APen>(codeName, dyes);
}
IPenRegistry* IPenRegistry::Create() { return CreateSharedObject<APenRegistry>(); }
IPensConfig* IPensConfig::Create(const AOrvString& codeName, const std::vector<AOrvString>& dyes,
                                 InstalledPensType installedPens) {
  return CreateSharedObject<APensConfig>(codeName, dyes, installedPens);
}
IPensConfigRegistry* IPensConfigRegistry::Create() {
  return CreateSharedObject<APensConfigRegistry>();
}
IPenSet* IPenSet::Create() { return CreateSharedObject<APenSet>(); }

// A copy holds its own references on the pens it shares.
APenRegistry::APenRegistry(const APenRegistry& other)
    : fPensByCodeName(other.fPensByCodeName),
      fPensByColor(other.fPensByColor),
      fColorTable(other.fColorTable) {
  // Walking one map is enough because both hold the same pens, and each pen is counted once per
  // registry.
  for (const auto& entry : fPensByColor) {
    entry.second->AddRef();
  }
}

APenRegistry::~APenRegistry() {
  for (const auto& entry : fPensByColor) {
    entry.second->Release();
  }
}

// The table is filled on the first call, which is why this method is not const. RegisterPen calls
// it for each non-null pen, so the table is ready after the first registration.
int APenRegistry::GetEnumValueForCodename(const AOrvString& codeName) {
  if (fColorTable.empty()) {
    for (int color = 0; color < kInkColorTypeCount; ++color) {
      fColorTable.emplace(AOrvString(kColorTagNames[color]), color);
    }
  }
  auto found = fColorTable.find(codeName);
  return found == fColorTable.end() ? kNoInkColor : found->second;
}

void APenRegistry::RegisterPen(const IPen* pen) {
  if (pen == nullptr) {
    return;
  }
  AOrvString codeName = pen->GetCodeName();
  int color = GetEnumValueForCodename(codeName);
  // A code name names one colour, so both maps hold a pen for it or neither.
  if (color == kNoInkColor || fPensByColor.count(color) != 0) {
    return;
  }
  fPensByColor.emplace(color, pen);
  fPensByCodeName.emplace(codeName, pen);
  // One reference covers the entries in both maps, matching the single Release in the destructor.
  pen->AddRef();
}

const IPen* APenRegistry::GetPenForCodeName(const AOrvString& codeName) {
  auto found = fPensByCodeName.find(codeName);
  return found == fPensByCodeName.end() ? nullptr : found->second;
}

const IPen* APenRegistry::GetPenForInkColorTypeEnum(InkColorType color) const {
  auto found = fPensByColor.find(color);
  return found == fPensByColor.end() ? nullptr : found->second;
}

// The members copied in the initialiser list do not change after construction, so they need no
// lock. The volumes can change, so they are copied in the body under the source's lock; the new
// object gets a mutex of its own.
APensConfig::APensConfig(const APensConfig& other)
    : IPensConfig(),
      fCodeName(other.fCodeName),
      fOrderedDyes(other.fOrderedDyes),
      fInstalledPens(other.fInstalledPens) {
  std::lock_guard<std::mutex> lock(other.fVolumesLock);
  fDropVolumes = other.fDropVolumes;
}

int APensConfig::GetDropVolumeForDye(const AOrvString& dye) const {
  std::lock_guard<std::mutex> lock(fVolumesLock);
  auto found = fDropVolumes.find(dye);
  return found == fDropVolumes.end() ? -1 : found->second;
}

int APensConfig::SetDropVolumeForDye(const AOrvString& dye, int volume) {
  std::lock_guard<std::mutex> lock(fVolumesLock);
  fDropVolumes[dye] = volume;
  return volume;
}

APensConfigRegistry::APensConfigRegistry(const APensConfigRegistry& other)
    : IPensConfigRegistry(),
      fByDyeSet(other.fByDyeSet),
      fByInstalledPens(other.fByInstalledPens),
      fByCodeName(other.fByCodeName),
      fKept(other.fKept) {
  // Walks the kept list and not the maps, since a configuration can stand in up to three maps but
  // owns one reference here.
  for (IPensConfig* config : fKept) {
    config->AddRef();
  }
}

APensConfigRegistry::~APensConfigRegistry() {
  for (IPensConfig* config : fKept) {
    config->Release();
  }
}

void APensConfigRegistry::RegisterPensConfiguration(IPensConfig* config) {
  if (config == nullptr) {
    return;
  }
  std::vector<AOrvString> ordered = config->GetOrderedDyes();
  // Turning the ordered dyes into a set drops their order and any repeats, so K,C,M,Y and Y,M,C,K
  // share one key.
  std::set<AOrvString> dyes(ordered.begin(), ordered.end());
  bool kept = fByDyeSet.emplace(dyes, config).second;
  // The emplace must stand left of `|| kept`. The other way round, a success under the first key
  // would short-circuit the expression and leave the configuration out of this map.
  kept = fByInstalledPens.emplace(config->GetInstalledPens(), config).second || kept;
  kept = fByCodeName.emplace(config->GetCodeName(), config).second || kept;
  if (kept) {
    // Reached once however many keys were free, so a configuration kept under one key or three
    // gets a single entry and reference.
    fKept.push_back(config);
    config->AddRef();
  }
}

IPensConfig* APensConfigRegistry::GetPensConfigForPenSet(const IPenSet* penSet) const {
  if (penSet == nullptr) {
    return nullptr;
  }
  // The sets must be equal, so a configuration with an extra dye does not match. An empty pen set
  // matches a configuration registered without dyes.
  auto found = fByDyeSet.find(penSet->GetDyeCodeNames());
  return found == fByDyeSet.end() ? nullptr : found->second;
}

IPensConfig* APensConfigRegistry::GetPensConfigForCodeName(const AOrvString& codeName) const {
  auto found = fByCodeName.find(codeName);
  return found == fByCodeName.end() ? nullptr : found->second;
}

IPensConfig* APensConfigRegistry::GetPensConfigForInstalledPens(
    InstalledPensType installedPens) const {
  auto found = fByInstalledPens.find(installedPens);
  return found == fByInstalledPens.end() ? nullptr : found->second;
}

void APenSet::AddPen(const IPen* pen) {
  if (pen == nullptr) {
    return;
  }
  // Names are copied and the pen itself is not kept, so it may be released after this call.
  fPens.insert(pen->GetCodeName());
  for (const AOrvString& dye : pen->GetDyeCodeNames()) {
    fDyes.insert(dye);
  }
}
