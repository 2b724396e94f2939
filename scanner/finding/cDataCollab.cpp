/*
 * Holds the slots in one function-local static, so cDataCollab objects carry no state and share
 * their values with the free CoGetValue. The value and pointer calls use the same slots and differ
 * only in narrowing to 32 bits.
 */
#include "scanner/finding/cDataCollab.h"

#include <array>

namespace orv::finding {
namespace {

constexpr std::int32_t kSlots = 100;

struct Store {
  std::array<std::int64_t, kSlots> m_Data{};
  bool m_Initialized = false;
};

Store& TheStore() {
  static Store store;
  return store;
}

bool Inside(std::int32_t id) { return id >= 0 && id < kSlots; }

}  // namespace

bool IsPointerParameter(std::int32_t id) {
  switch (id) {
    case kConfigTemplateIds:
    case kConfigTemplateLayouts:
    case kConfigGamma:
    case kConfigFillAreas:
    case kTemplateFeatures:
    case kConfigLidRecord:
    case kScannerModel:
    case kXpaModel:
    case kExclusionAreas:
    case kConfigBlock:
    case kInterframeGaps:
      return true;
    default:
      return false;
  }
}

cDataCollab::cDataCollab() {
  Store& store = TheStore();
  // Without this flag a later construction would wipe values already stored.
  if (!store.m_Initialized) {
    store.m_Data.fill(0);
    store.m_Initialized = true;
  }
}

std::int64_t cDataCollab::CoPutValue(std::int32_t id, std::int64_t value) {
  // The cast cuts before widening again: 0xFFFFFFFF is stored as -1, though the caller gets the
  // uncut value back.
  if (Inside(id)) TheStore().m_Data[std::size_t(id)] = static_cast<std::int32_t>(value);
  return value;
}

// The qualifier matters: a bare CoGetValue would name this member and recurse.
std::int32_t cDataCollab::CoGetValue(std::int32_t id) const { return finding::CoGetValue(id); }

std::int64_t cDataCollab::CoPutPtr(std::int32_t id, std::int64_t value) {
  if (Inside(id)) TheStore().m_Data[std::size_t(id)] = value;
  return value;
}

std::int64_t cDataCollab::CoGetPtr(std::int32_t id) const {
  return Inside(id) ? TheStore().m_Data[std::size_t(id)] : 0;
}

std::int32_t CoGetValue(std::int32_t id) {
  return Inside(id) ? static_cast<std::int32_t>(TheStore().m_Data[std::size_t(id)]) : 0;
}

void ResetParameterStoreForTests() {
  TheStore().m_Data.fill(0);
  TheStore().m_Initialized = true;
}

}  // namespace orv::finding
