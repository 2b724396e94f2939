#pragma once
// The process-wide tables between 16-bit linear values (radiance) and
// 16-bit density codes: code 0 is density 0, code 65535 density 4.9. Every
// live Tdensity holds a reference; a stage that works in density space
// keeps one, calls buildTables once and then indexes the two tables
// directly. The tables are freed with the last Tdensity and built again by
// the next buildTables. Main thread only (nothing is locked).

#include <cstdint>

class Tdensity {
 public:
  Tdensity();
  // Frees both tables when this was the last reference.
  ~Tdensity();
  Tdensity(const Tdensity&) = delete;
  Tdensity& operator=(const Tdensity&) = delete;

  // True when both tables exist afterwards: the density table first, the
  // radiance table only when that succeeded.
  bool buildTables();
  // True at once when the table exists, false when memory is refused.
  static bool buildDensityTable();
  static bool buildRadianceTable();

  static std::uint16_t* m_toDensity;   // 65536 entries, or none
  static std::uint16_t* m_toRadiance;  // 65536 entries, or none
  static std::int32_t m_refCount;
};
