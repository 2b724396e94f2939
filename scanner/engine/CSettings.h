#pragma once
// Scan-settings profiles: named snapshots of the engine's scan settings,
// kept in "com.orv.scanwise.profiles" in the user's preferences folder as
// a 32-bit record count and fixed 416-byte records (little-endian numbers,
// IEEE doubles). The file is read once, when the object is made, and
// replaced whole (a temporary file renamed over it, 0600) whenever a
// profile is added or deleted. Main thread only.

#include "scanner/engine/IKivra.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IMultiPhoto;

class CSettings {
 public:
  static constexpr std::size_t kRecordSize = 416;
  static constexpr std::size_t kNameSize = 256;  // with its terminating zero

  // One profile, as the engine's values (the threshold in its stored form
  // after AdjustValuesUp, the engine's after AdjustValuesDown).
  struct Record {
    std::int32_t marker = 0;
    std::int32_t imageType = 0;
    std::int32_t outputUnits = 0;
    std::int32_t finalResolution = 0;
    std::int32_t sharpenLevel = 0;
    std::int32_t highlight = 0;
    std::int32_t shadow = 0;
    std::int32_t threshold = 0;
    std::int32_t scanChannel = 0;
    std::uint8_t invertColors = 0;
    std::uint8_t xpaScan = 0;
    std::uint8_t photoNegative = 0;
    std::uint8_t autoFadedColor = 0;
    std::uint8_t enhancedColor = 0;
    std::uint8_t selectionMade = 0;
    std::uint8_t kodachrome = 0;
    std::int32_t dustLevel = 0;  // level - 1; 0 when removal is off
    std::uint8_t retinex = 0;
    std::int32_t retinexMask = 0;
    tagRECT selection;  // all 0 when no selection was made
    double selectionWidth = 0;
    double selectionHeight = 0;
    double percentScale = 0;
    double midtoneGamma = 0;
    double saturation = 0;
    double gamma = 0;
    double midtoneHueX = 0;
    double midtoneHueY = 0;  // negated
    std::string name;        // at most kNameSize - 1 bytes
  };
  using Bytes = std::array<std::uint8_t, kRecordSize>;
  static Bytes Encode(const Record& record);
  static Record Decode(const std::uint8_t* bytes);

  // The one object of the process, over the one engine; made on first use.
  static CSettings& Instance();
  // Profiles over `engine` and `photos` (either may be null: nothing is
  // read from or put into it), reading the profiles file of the user's
  // preferences folder. `ensurePreferences` runs before the threshold is
  // converted (the application's preferences are made then).
  CSettings(IKivra* engine, IMultiPhoto* photos, std::function<void()> ensurePreferences = {});
  virtual ~CSettings();
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  // Captures the engine's current settings into the working record.
  void LoadIHSettings();
  // The threshold into its stored form, and back into the engine's.
  void AdjustValuesUp();
  void AdjustValuesDown();
  // Stores the working record under `name` (cut to 255 bytes) and writes
  // the file.
  void SaveSettings(const std::string& name);
  // Writes the file.
  void SaveSettings();
  // Removes profile `index` (from 0) and writes the file; an index out of
  // range changes nothing.
  void DeleteSettings(std::int32_t index);
  // Profile `index`'s name, with its terminating zero, into `buffer` of
  // `length` bytes (cut to fit); empty for an index out of range.
  void GetSettingsName(std::int32_t index, char* buffer, std::size_t length) const;
  // Applies the working record to the engine.
  void SetIHSettings();

  std::int32_t Count() const { return static_cast<std::int32_t>(fProfiles.size()); }
  const Record& Stored(std::int32_t index) const {
    return fProfiles.at(static_cast<std::size_t>(index));
  }
  Record& Working() { return fWorking; }

  // The profiles file's path (empty when the preferences folder cannot be
  // found or made).
  static std::string FilePath();

 private:
  void Read();
  bool Write() const;

  IKivra* fEngine;
  IMultiPhoto* fPhotos;
  std::function<void()> fEnsurePreferences;
  Record fWorking;
  std::vector<Record> fProfiles;
};
