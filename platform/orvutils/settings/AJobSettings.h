#pragma once
// The job settings of one printer model: every setting the model offers,
// each with its valid values, default, current value, enabled state and the
// settings it depends on.
//
// Setting model (docs/job-settings.md gives the model-file form):
// - A setting has a code name (kSettingCodeNames), a user name, a type tag
//   (the kTypeName of its values), its valid values in model order (keyed by
//   an identifier from 0), a default and a current value.
// - Enabled state: kSettingEnabled (0x10001) or kSettingDisabled (0x40004).
//   A setting is disabled while a setting it depends on is disabled or holds
//   the boolean false (an installable option that is not installed turns
//   off what needs it). MakeValid works the states out.
// - A setting may follow another one: whenever the followed setting is set
//   with `propagate`, the follower takes the same value (the physical and the
//   selected paper size follow the paper size).
// - Flags: installable option, synthetic (worked out by the driver, never
//   offered to the user), enabled-state (a switch whose only role is to
//   enable other settings).
// - A setting may take its default from a matrix over other settings (the
//   colour profile by paper type and quality): each cell names, by code
//   string, the value for one combination of the axis settings' code
//   strings, "_ANY_" matching any; the first matching cell counts. When a
//   job's values are read, such a setting that the job does not set itself
//   takes the matrix's value for the job's combination.
// - A paper-size setting may accept custom sizes: a custom APaperSize is
//   valid for it although it is none of the listed values.
//
// SetValue(value, validate, propagate): with `validate` a value that is not
// valid for the setting throws AOrvBadParameterException "Invalid value
// \"<code>\" for setting \"<code name>\""; without it the value is stored as
// given. With `propagate` the followers take the value too.
//
// Immutable settings (SetImmutable: the model's settings as the parser or a
// cache made them) keep their form: adding a setting, a valid value or a
// new default throws AOrvNotReadyException "Job settings are immutable".
// Their values still change (a job reads its options into them); a copy is
// mutable.
//
// Threads: settings are not locked. Share only immutable settings; each job
// changes its own copy.

#include "platform/orvutils/settings/ISettingValue.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AJobSettings;
class ASetting;

inline constexpr std::uint32_t kSettingEnabled = 0x10001;
inline constexpr std::uint32_t kSettingDisabled = 0x40004;

// A source of setting values: a job's options, a PPD's defaults, a stored
// dictionary. Values are Core Foundation objects: a CFString names a choice
// by its code string (a boolean also as true/false, yes/no, on/off, 1/0; a
// paper size also as "Custom.<width>x<length>" with an optional unit pt, in,
// cm or mm); a CFBoolean or CFNumber gives a boolean or a number; a
// CFDictionary is the stored form of a value (ATypeRegistry).
class ISettingsContainer : public CreatableProtocol {
 public:
  // The value stored for `codeName`, retained for the caller, or null.
  virtual CFTypeRef CopyValueForKey(const AOrvString& codeName) const = 0;
  // Stores `value` (a CF object as above) for `codeName`. Containers that
  // only read throw AOrvInternalException "Settings container is read-only".
  virtual void SetValueForKey(const AOrvString& codeName, CFTypeRef value) = 0;
};

using ASettingValueMap = std::map<std::uint32_t, ASettingValueResource>;

// The default matrix of a setting: axis code names and cells in order.
struct ASettingMatrix {
  struct Cell {
    std::vector<AOrvString> keys;
    AOrvString value;
    bool operator==(const Cell& other) const { return keys == other.keys && value == other.value; }
  };
  std::vector<AOrvString> axes;
  std::vector<Cell> cells;

  bool empty() const noexcept { return axes.empty(); }
  // The code string of the first cell matching `keys`; "" when none.
  AOrvString Lookup(const std::vector<AOrvString>& keys) const;
  bool operator==(const ASettingMatrix& other) const {
    return axes == other.axes && cells == other.cells;
  }
};

class ASetting {
 public:
  ASetting(const AOrvString& codeName, const AOrvString& userName, const AOrvString& typeTag);
  ASetting(const ASetting& other);
  ASetting& operator=(const ASetting&) = delete;

  const AOrvString& GetCodeName() const noexcept { return fCodeName; }
  AOrvString GetUserName() const { return fUserName.IsEmpty() ? fCodeName : fUserName; }
  const AOrvString& GetTypeTag() const noexcept { return fTypeTag; }
  std::uint32_t GetEnabledState() const noexcept { return fEnabledState; }
  bool IsEnabled() const noexcept { return (fEnabledState & 1) != 0; }

  // The valid values by identifier, in model order. With `evenWhenDisabled`
  // false a disabled setting gives none.
  ASettingValueMap GetAllValidValues(bool evenWhenDisabled) const;
  const ASettingValueResource& GetDefaultValue() const noexcept { return fDefault; }
  const ASettingValueResource& GetValue() const noexcept { return fValue; }
  // The valid value whose code string is `code`; empty when none.
  ASettingValueResource FindValue(const AOrvString& code) const;
  // Listed among the valid values (equal content), or a custom paper size
  // of a setting that accepts them.
  bool IsValueValid(const ASettingValueResource& value) const;

  void SetValue(const ASettingValueResource& value, bool validate, bool propagate);

  bool IsInstallableOption() const noexcept { return fInstallable; }
  bool IsSynthetic() const noexcept { return fSynthetic; }
  bool IsEnabledState() const noexcept { return fEnabledStateSetting; }
  bool AcceptsCustomSizes() const noexcept { return fCustomSizes; }
  const AOrvString& GetFollowedCodeName() const noexcept { return fFollows; }

  // The settings this one depends on, and those that depend on it, in the
  // order of the job settings. Settings not among the job settings are
  // left out.
  std::vector<ASetting*> GetDependencies() const;
  std::vector<ASetting*> GetOutDependencies() const;
  const std::vector<AOrvString>& GetDependencyCodeNames() const noexcept { return fDependsOn; }

  // MakeValid settles conflicts in favour of heavier settings first.
  std::int32_t GetWeight() const noexcept { return fWeight; }
  void SetWeight(std::int32_t weight) { fWeight = weight; }

  // The value this setting reads from `container` (resolved as described
  // at ISettingsContainer); empty when the container has none. A value the
  // setting cannot use throws AOrvBadParameterException naming it.
  ASettingValueResource ReadValueFromContainer(const ISettingsContainer& container) const;
  // Stores `value` in its stored form under the code name.
  void WriteValueToContainer(ISettingsContainer& container,
                             const ASettingValueResource& value) const;

  // --- building (the parser and the storage)
  void AddValidValue(const ASettingValueResource& value);
  void SetDefaultValue(const ASettingValueResource& value);
  void SetInstallableOption(bool flag) { fInstallable = flag; }
  void SetSynthetic(bool flag) { fSynthetic = flag; }
  void SetEnabledStateSetting(bool flag) { fEnabledStateSetting = flag; }
  void SetAcceptsCustomSizes(bool flag) { fCustomSizes = flag; }
  void SetFollows(const AOrvString& codeName) { fFollows = codeName; }
  void AddDependency(const AOrvString& codeName) { fDependsOn.push_back(codeName); }
  void SetEnabledState(std::uint32_t state) { fEnabledState = state; }
  void SetDefaultMatrix(const ASettingMatrix& matrix) { fMatrix = matrix; }
  const ASettingMatrix& GetDefaultMatrix() const noexcept { return fMatrix; }
  // The valid value the matrix names for the current values of the axis
  // settings of `settings`; empty when there is no matrix, no matching
  // cell or no such value.
  ASettingValueResource GetMatrixValue(const AJobSettings& settings) const;
  // The current value, without checks (storage and MakeValid).
  void StoreValue(const ASettingValueResource& value) { fValue = value; }

  bool operator==(const ASetting& other) const;
  bool operator!=(const ASetting& other) const { return !(*this == other); }

 private:
  friend class AJobSettings;
  ASettingValueResource ValueFromText(const AOrvString& text) const;
  void CheckMutable() const;

  AOrvString fCodeName;
  AOrvString fUserName;
  AOrvString fTypeTag;
  ASettingValueMap fValues;
  ASettingValueResource fDefault;
  ASettingValueResource fValue;
  std::uint32_t fEnabledState = kSettingEnabled;
  bool fInstallable = false;
  bool fSynthetic = false;
  bool fEnabledStateSetting = false;
  bool fCustomSizes = false;
  AOrvString fFollows;
  std::vector<AOrvString> fDependsOn;
  std::int32_t fWeight = 0;
  ASettingMatrix fMatrix;
  AJobSettings* fOwner = nullptr;
};

class AJobSettings {
 public:
  AJobSettings() = default;
  // A mutable deep copy.
  AJobSettings(const AJobSettings& other);
  AJobSettings& operator=(const AJobSettings& other);
  ~AJobSettings();

  // Adds a setting at the end; a code name already present throws
  // AOrvBadParameterException "Duplicate setting \"<code name>\"".
  ASetting* AddSetting(std::unique_ptr<ASetting> setting);

  std::size_t size() const noexcept { return fSettings.size(); }
  ASetting* GetSetting(std::size_t index) const { return fSettings.at(index).get(); }
  // Iteration over the settings in model order.
  auto begin() const noexcept { return fSettings.begin(); }
  auto end() const noexcept { return fSettings.end(); }

  // Missing: AOrvNotFoundException "Setting \"<code name>\" not found".
  ASetting* SettingFromCodeName(const AOrvString& codeName) const;
  ASetting* SettingFromCodeNameNoThrow(const AOrvString& codeName) const noexcept;
  ASetting* SettingFromIndex(JobSetting index) const {
    return SettingFromCodeName(IndexCodeName(index));
  }
  ASetting* SettingFromIndexNoThrow(JobSetting index) const noexcept;
  // The current value of the setting (throws like SettingFromCodeName).
  const ASettingValueResource& GetSettingValue(const AOrvString& codeName) const;
  const ASettingValueResource& GetSettingValue(JobSetting index) const;

  std::vector<ASetting*> GetInstallableOptionSettings() const;

  void SetImmutable(bool immutable = true) noexcept { fImmutable = immutable; }
  bool IsImmutable() const noexcept { return fImmutable; }

  // Makes every setting valid: works the enabled states out from the
  // dependencies, gives followers without a value the followed value, and
  // replaces an empty or invalid value with the default (or, when the
  // default itself is not valid, the first valid value). With
  // `resetToDefaults` every value first goes back to its default. With
  // `strict` an invalid value throws instead (AOrvBadParameterException
  // naming it). Heavier settings are settled first.
  void MakeValid(bool resetToDefaults, bool strict);

  // Reads the value of every setting that `container` holds. A value the
  // setting cannot use (an unknown choice, a value of another type) is
  // left out with a log line and the setting keeps its value when
  // `tolerant`; otherwise it throws. Followers without a value of their own
  // in the container take the followed setting's new value.
  void ReadFromContainer(const ISettingsContainer& container, bool tolerant);
  // Stores the current value of every setting into `container`.
  void WriteToContainer(ISettingsContainer& container) const;

  // Same settings with the same values, states and flags.
  bool operator==(const AJobSettings& other) const;
  bool operator!=(const AJobSettings& other) const { return !(*this == other); }

  // The code name of a table position as a string ("" for an unused one).
  static AOrvString IndexCodeName(JobSetting index);

 private:
  friend class ASetting;
  void Propagate(const ASetting& from);
  void UpdateEnabledStates();

  std::vector<std::unique_ptr<ASetting>> fSettings;
  bool fImmutable = false;
};

// Conversions between plain values and setting values.
namespace OrvSettingValue {
ASettingValueResource BoolToValue(bool value);
// value_cast to ABooleanValue (its exceptions pass).
bool ValueToBool(const ASettingValueResource& value);
ASettingValueResource IntToValue(std::int32_t value);
std::int32_t ValueToInt(const ASettingValueResource& value);
// value_cast to APaperSize (its exceptions pass); borrowed from the handle.
const APaperSize& ValueToPaperSize(const ASettingValueResource& value);
}  // namespace OrvSettingValue

// The lines the settings library logs (values it ignores); by default they go
// to standard error as "DEBUG: <text>", the form a CUPS filter logs in.
// Control characters of a line (quoted option texts) become "?".
using SettingsLogFunction = void (*)(const char* line);
void SetSettingsLogFunction(SettingsLogFunction function) noexcept;
void SettingsLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace com_orv_cups_tessel1_util_1_0
