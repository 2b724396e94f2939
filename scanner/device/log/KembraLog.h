#pragma once
// The driver object's log: a CLog with one readable dump per driver
// record. Each dump is one record of kind 0x10 (or-ed into the flags
// given), written only when those flags are enabled.
//
//   CKembraLog log;
//   log.LogKembraStruct(geometry, kLogMessage);
//   log.LogKembraStruct(coeffs, "FB sharpen", 0, 255, kLogMessage);

#include "platform/win32compat/Win32Types.h"
#include "scanner/device/KembraTypes.h"
#include "scanner/device/ScanAttribRecords.h"
#include "scanner/device/log/Log.h"

class CKembraLog : public CLog {
 public:
  CKembraLog() = default;

  // Caption form: " <<< caption >>> min val = ..., max val = ...", then
  // one line per field.
  void LogKembraStruct(const _SHARP_SMOOTH_COEFFS& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _SHARP_SMOOTH_COEFFS_2& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _DARK_TUNING_COEFFS_2& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _DARK_VALUES_FIX& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _DEFAULTS& r, const char* caption, int min, int max, DWORD flags);
  void LogKembraStruct(const _ENHANCED_DEFAULTS& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _COLOR_COEFFS_FIX& r, const char* caption, double min, double max,
                       DWORD flags);
  void LogKembraStruct(const _GRAY_MATRIX_COEFFS& r, const char* caption, double min, double max,
                       DWORD flags);
  void LogKembraStruct(const _SOFTEN_CENTER_COEFFS& r, const char* caption, int min, int max,
                       DWORD flags);
  void LogKembraStruct(const _SELECTION_AREA& r, const char* caption, int min, int max,
                       DWORD flags);
  // Records of their own form.
  void LogKembraStruct(const _GEOM_CONTROL& r, DWORD flags);
  void LogKembraStruct(const _SCAN_PROPS_4& r, DWORD flags);
  void LogKembraStruct(const _IMAGE_TYPE& r, DWORD flags);
  // One line per list entry.
  void LogKembraStruct(const _JPEG_QFACTOR& r, int entry, const char* caption, DWORD flags);
  void LogKembraStruct(const _EXCLUSION_AREAS& r, int entry, DWORD flags);
  void LogKembraStruct(const _DESTREAK_COEFFS& r, int entry, DWORD flags);
  void LogKembraStruct(const _DUSTNSCRATCH_COEFFS& r, int entry, DWORD flags);
  void LogKembraStruct(const _HW_DUSTNSCRATCH_COEFFS& r, int entry, DWORD flags);
  // " <<< caption >>> " and the text on the next line.
  void LogKembraStruct(const char* caption, const char* text, DWORD flags);

  void LogType(CURRENT_LAMP lamp, DWORD flags);
  // Write nothing.
  void LogType(COMPRESSION_TYPE, DWORD) {}
  void LogType(COMPRESSION_LONGEVITY, DWORD) {}
};
