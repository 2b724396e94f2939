#pragma once
// The scanning application's own preferences (the domain
// "com.orv.scanwise"): the adjustments the engine applies to every scan,
// the units, the prompts, the OCR language and format, four tool panels,
// the advice topics, the device chosen last and the resolutions offered.
// Read once, when made, and only when the domain's file exists in the
// user's preferences folder; written whole, with one file write, by
// SaveToPlist. Main thread only.

#include "platform/carbon/QuickDraw.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "scanner/engine/IKivra.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OCRSupport;

class CChassisPrefs {
 public:
  // The engine's two switches that lie outside its interface.
  struct EngineMembers {
    std::function<void(std::int8_t)> qualitySharpening;
    std::function<void(std::int8_t)> defaultGamma;
  };

  // The one object of the process, over the one engine; made on first use.
  static CChassisPrefs& GetPreferences();
  // Preferences over `engine` (may be null: nothing is pushed), with the
  // OCR language default taken from `languages`.
  CChassisPrefs(IKivra* engine, EngineMembers members, const OCRSupport& languages);
  virtual ~CChassisPrefs();
  CChassisPrefs(const CChassisPrefs&) = delete;
  CChassisPrefs& operator=(const CChassisPrefs&) = delete;

  // Every default (GetDefaultValues), or: false when the file is not there;
  // otherwise every key read in table order, the mask telling the keys
  // that were missing or unreadable (bit 31: "Resolutions" gave no value).
  void GetDefaultValues();
  bool LoadFromPlist(std::uint32_t* missing);
  // Writes every key, the domain's file once; 1.
  int SaveToPlist();
  int SavePrefs() { return SaveToPlist(); }

  // Pushes the engine-related preferences into the engine.
  void SetPreferences();

  // Store and pass to the engine at once.
  void SetAutoType(int flag);
  void SetAutoExpose(int flag);
  void SetAutoColor(int flag);
  void SetAutoStraighten(int flag);
  void SetQualitySharpening(int flag);
  void SetDeepPixels(int flag);
  void SetSixColorGlass(int flag);
  void SetSixColorTMA(int flag);
  void SetHWDustScratch(int flag);
  void SetSRGB(int flag);
  // Store only.
  void SetEnhancedColor(int flag);
  void SetDuplex(int flag);
  void SetMultiPageForGlass(int flag);
  void SetMultiPageForADF(int flag);
  void SetRotateAPF(int flag);
  void SetDimensionsVisible(int flag);
  void SetXPAExposureVisible(int flag);
  void SetColorVisible(int flag);
  void SetBWVisible(int flag);
  void SetDimensionsBounds(const Rect& r) { fResizeRect = r; }
  void SetXPAExposureBounds(const Rect& r) { fXPARect = r; }
  void SetColorBounds(const Rect& r) { fColorRect = r; }
  void SetBWBounds(const Rect& r) { fBWRect = r; }
  void SetTextLanguage(std::int32_t v) { fOCRLanguage = v; }
  void SetTextFormat(std::int32_t v) { fOCRFormat = v; }
  void SetResolutionList(const std::vector<std::int32_t>& list) { fResolutions = list; }
  // Store, then synchronise the domain.
  void SetOpenFolder(int flag);
  void SetKindlo(int topic, bool on);
  void EnableAllKindlos();
  void DisableAllKindlos();

  bool GetKindlo(int topic) const;
  bool AllKindlosEnabled() const { return fKindlos == -1; }
  bool AllKindlosDisabled() const { return fKindlos == 0; }
  // A stored value of 0 or less becomes 1, stored and answered.
  std::int32_t GetTextLanguage();
  std::int32_t GetTextFormat();

  // The domain's values: whether the key existed and was readable.
  static bool GetIntValue(const char* key, std::int32_t* value);
  static bool GetStringValue(const char* key, char* buffer, std::size_t length);
  static bool GetRectValue(const char* key, Rect* rect);
  // Values for the domain, kept until the next SaveToPlist writes them with
  // the table's keys in its one file write: an integer, a string (UTF-8),
  // a frame as its four keys "<key>_top" ... "<key>_right".
  void PutIntValue(const char* key, std::int32_t value);
  void PutStringValue(const char* key, const char* value);
  void PutRectValue(const char* key, const Rect& rect);

  // The fields, read by the user interface.
  std::int32_t fAutoType, fAutoExpose, fAutoColor, fAutoStraighten, fOptimizeSharpen;
  std::int32_t fDeepPixel, fSixColorGlass, fSixColorTMA, fHWDustScratch, fUseSRGB;
  std::int32_t fScanDuplexADF, fPromptMultiPageGlass, fPromptMultiPageADF, fRotate90ForAPF;
  std::int32_t fShowChooserDialog;
  std::string fDeviceName;  // at most 255 bytes
  std::int32_t fCurrentUnits, fOpenFolder, fOCRLanguage, fOCRFormat, fEnhancedColor;
  std::int32_t fResizeVisible, fXPAVisible, fColorVisible, fBWVisible;
  Rect fResizeRect, fXPARect, fColorRect, fBWRect;
  std::int32_t fKindlos;
  std::vector<std::int32_t> fResolutions;

 private:
  void Push(HRESULT (IKivra::*put)(std::int8_t), std::int32_t value);
  static void Synchronize();

  IKivra* fEngine;
  EngineMembers fMembers;
  const OCRSupport& fLanguages;
  orv::cf::CFHolder<CFMutableDictionaryRef> fPending;  // what the next SaveToPlist writes
};
