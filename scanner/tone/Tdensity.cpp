/*
 * Builds and releases the two shared lookup tables. Constructors and destructors only count
 * references; buildTables does the allocation, and a table that already exists is kept.
 */
#include "scanner/tone/Tdensity.h"

#include "platform/carbon/MacMemory.h"

#include <cmath>
#include <new>

std::uint16_t* Tdensity::m_toDensity = nullptr;
std::uint16_t* Tdensity::m_toRadiance = nullptr;
std::int32_t Tdensity::m_refCount = 0;

namespace {

constexpr std::int32_t kEntries = 65536;
constexpr double kTopDensity = 4.9;

std::uint16_t* NewTable() {
  if (!orv::carbon::MayAllocate(kEntries * 2)) return nullptr;
  return new (std::nothrow) std::uint16_t[kEntries];
}

}  // namespace

Tdensity::Tdensity() { ++m_refCount; }

Tdensity::~Tdensity() {
  --m_refCount;
  // Clearing the pointers lets a later buildTables see that the tables are gone and make them
  // again.
  if (m_refCount <= 0) {
    delete[] m_toDensity;
    delete[] m_toRadiance;
    m_toDensity = nullptr;
    m_toRadiance = nullptr;
  }
}

bool Tdensity::buildTables() { return buildDensityTable() && buildRadianceTable(); }

bool Tdensity::buildDensityTable() {
  if (m_toDensity != nullptr) return true;
  std::uint16_t* table = NewTable();
  if (table == nullptr) return false;
  // Starts at 1 because the logarithm of 0 is not finite; entry 0 then takes the code of entry 1,
  // which is 64417.
  for (std::int32_t i = 1; i < kEntries; ++i) {
    const double d = -std::log10(i / 65535.0);
    const double scaled = d > kTopDensity ? kTopDensity * 65535 : d * 65535;
    table[i] = static_cast<std::uint16_t>(scaled / kTopDensity);
  }
  table[0] = table[1];
  // The pointer is set only once the table is filled.
  m_toDensity = table;
  return true;
}

bool Tdensity::buildRadianceTable() {
  if (m_toRadiance != nullptr) return true;
  std::uint16_t* table = NewTable();
  if (table == nullptr) return false;
  for (std::int32_t j = 0; j < kEntries; ++j) {
    // The cast cuts off the fraction, so code 65535 gives 0.
    table[j] = static_cast<std::uint16_t>(std::pow(10.0, -(j / 65535.0 * kTopDensity)) * 65535);
  }
  m_toRadiance = table;
  return true;
}
