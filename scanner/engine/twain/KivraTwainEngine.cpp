/*
 * Turns the engine's calls, which return a status and write their result through a pointer, into
 * plain C++ values. A getter sets a default, hands its address to fKivra and returns what it then
 * holds, so a call that writes nothing yields the default. Only the flags and the destination map
 * look at the status. Setters forward their argument, with a bool sent as 1 or 0.
 */
#include "scanner/engine/twain/KivraTwainEngine.h"

#include <memory>

#include "scanner/engine/CKivra.h"

namespace {

// A flag the engine answers; false when it cannot.
template <typename Get>
bool Flag(Get get) {
  std::int8_t value = 0;
  // Only S_OK counts as an answer: S_FALSE, though a success code, gives false whatever was
  // written. Both 1 and -1 read as true.
  return get(&value) == S_OK && value != 0;
}

}  // namespace

std::int32_t KivraTwainEngine::get_LastError() {
  std::int32_t value = 0;
  fKivra.get_LastError(&value);
  return value;
}
void KivraTwainEngine::ClearError() { fKivra.ClearError(); }
UNITS KivraTwainEngine::get_OutputUnits() {
  UNITS units = UNITS_INCHES;
  fKivra.get_OutputUnits(&units);
  return units;
}
void KivraTwainEngine::put_OutputUnits(UNITS units) { fKivra.put_OutputUnits(units); }
bool KivraTwainEngine::get_DeepPixelEnabled() {
  return Flag([this](std::int8_t* v) { return fKivra.get_DeepPixelEnabled(v); });
}
void KivraTwainEngine::put_DeepPixelEnabled(bool on) { fKivra.put_DeepPixelEnabled(on ? 1 : 0); }
void KivraTwainEngine::put_AutoTypeEnabled(bool on) { fKivra.put_AutoTypeEnabled(on ? 1 : 0); }
void KivraTwainEngine::put_AutoResolutionEnabled(bool on) {
  fKivra.put_AutoResolutionEnabled(on ? 1 : 0);
}
std::int32_t KivraTwainEngine::get_ImageType() {
  std::int32_t value = 0;
  fKivra.get_ImageType(&value);
  return value;
}
void KivraTwainEngine::put_ImageType(std::int32_t type) { fKivra.put_ImageType(type); }
std::int32_t KivraTwainEngine::get_FinalResolution() {
  std::int32_t value = 0;
  fKivra.get_FinalResolution(&value);
  return value;
}
void KivraTwainEngine::put_FinalResolution(std::int32_t dpi) { fKivra.put_FinalResolution(dpi); }
double KivraTwainEngine::get_PercentScale() {
  // Falls back to 100, which is unscaled, because 0 would be no usable scale.
  double value = 100;
  fKivra.get_PercentScale(&value);
  return value;
}
void KivraTwainEngine::put_PercentScale(double percent) { fKivra.put_PercentScale(percent); }
bool KivraTwainEngine::get_ADFAvailable() {
  return Flag([this](std::int8_t* v) { return fKivra.get_ADFAvailable(v); });
}
bool KivraTwainEngine::get_ADFReady() {
  return Flag([this](std::int8_t* v) { return fKivra.get_ADFReady(v); });
}
tagRECT KivraTwainEngine::get_ScannerSelectionRect() {
  tagRECT rect;
  fKivra.get_ScannerSelectionRect(&rect);
  return rect;
}
std::optional<TransformMap> KivraTwainEngine::get_DestinationMap() {
  // The engine hands over a new map, the caller's to delete.
  TransformMap* given = nullptr;
  if (fKivra.get_DestinationMap(&given) != S_OK) return std::nullopt;
  // Owns the engine's map from here, so both returns below delete it; the caller receives a copy.
  const std::unique_ptr<TransformMap> map(given);
  // S_OK with a null pointer also counts as no map.
  if (!map) return std::nullopt;
  return *map;
}
void KivraTwainEngine::VerifySelection() { fKivra.VerifySelection(); }
void KivraTwainEngine::SaveToFileWithCFURLRef(std::int32_t fileType, CFURLRef url) {
  fKivra.SaveToFileWithCFURLRef(fileType, url);
}
std::int32_t KivraTwainEngine::get_NumberOfPhotos() {
  // A result of 0 means either no photos or no answer.
  std::int32_t value = 0;
  fKivra.get_NumberOfPhotos(&value);
  return value;
}
void KivraTwainEngine::put_CurrentPhoto(std::int32_t index) { fKivra.put_CurrentPhoto(index); }
