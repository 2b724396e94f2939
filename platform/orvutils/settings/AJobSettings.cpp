#include "platform/orvutils/settings/AJobSettings.h"

#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/SettingsCF.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace cf = settings_cf;

namespace {

void DefaultLog(const char* line) { std::fprintf(stderr, "DEBUG: %s\n", line); }

// Set by a tool or a test while jobs' settings may log from other threads.
std::atomic<SettingsLogFunction> gLogFunction{DefaultLog};

std::string Text(const AOrvString& s) { return s.GetCString(); }

// Text for a message: control characters (of outside text) become "?", so
// that a message never spans lines of a log.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// true/false for the boolean words; -1 for any other text.
int ParseBoolean(const std::string& text) {
  const std::string word = Lower(text);
  if (word == "true" || word == "yes" || word == "on" || word == "1") return 1;
  if (word == "false" || word == "no" || word == "off" || word == "0") return 0;
  return -1;
}

// "Custom.<w>x<l>[unit]" in points; false when the text is no custom size.
bool ParseCustomSize(const std::string& text, double& width, double& length) {
  static const char kPrefix[] = "Custom.";
  if (text.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
  const char* p = text.c_str() + sizeof kPrefix - 1;
  char* end = nullptr;
  width = std::strtod(p, &end);
  if (end == p || *end != 'x') return false;
  p = end + 1;
  length = std::strtod(p, &end);
  if (end == p) return false;
  const std::string unit = end;
  double scale = 1.0;
  if (unit.empty() || unit == "pt")
    scale = 1.0;
  else if (unit == "in")
    scale = 72.0;
  else if (unit == "cm")
    scale = 72.0 / 2.54;
  else if (unit == "mm")
    scale = 72.0 / 25.4;
  else
    return false;
  width *= scale;
  length *= scale;
  // Sizes are finite and positive.
  return width > 0 && length > 0 && width < 1e7 && length < 1e7;
}

[[noreturn]] void ThrowUnusable(const ASetting& setting, const std::string& what) {
  throw AOrvBadParameterException(
      Printable("Unusable value " + what + " for setting \"" + Text(setting.GetCodeName()) + "\""));
}

}  // namespace

void SetSettingsLogFunction(SettingsLogFunction function) noexcept {
  gLogFunction = function ? function : DefaultLog;
}

void SettingsLog(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Lines may quote a job's option texts: a control character there must
  // not start a line of its own on the filter's log stream.
  gLogFunction.load()(Printable(line).c_str());
}

// --- ASetting

ASetting::ASetting(const AOrvString& codeName, const AOrvString& userName,
                   const AOrvString& typeTag)
    : fCodeName(codeName), fUserName(userName), fTypeTag(typeTag) {}

ASetting::ASetting(const ASetting& other)
    : fCodeName(other.fCodeName),
      fUserName(other.fUserName),
      fTypeTag(other.fTypeTag),
      fValues(other.fValues),
      fDefault(other.fDefault),
      fValue(other.fValue),
      fEnabledState(other.fEnabledState),
      fInstallable(other.fInstallable),
      fSynthetic(other.fSynthetic),
      fEnabledStateSetting(other.fEnabledStateSetting),
      fCustomSizes(other.fCustomSizes),
      fFollows(other.fFollows),
      fDependsOn(other.fDependsOn),
      fWeight(other.fWeight),
      fMatrix(other.fMatrix),
      fOwner(nullptr) {}

ASettingValueMap ASetting::GetAllValidValues(bool evenWhenDisabled) const {
  if (!evenWhenDisabled && !IsEnabled()) return ASettingValueMap();
  return fValues;
}

ASettingValueResource ASetting::FindValue(const AOrvString& code) const {
  for (const auto& entry : fValues)
    if (entry.second.ToCodeString() == code) return entry.second;
  return ASettingValueResource();
}

bool ASetting::IsValueValid(const ASettingValueResource& value) const {
  if (value.empty() || value.type() != fTypeTag) return false;
  if (fTypeTag == AStringValue::kTypeName) return true;
  if (fCustomSizes) {
    APaperSize* size = nullptr;
    if (value_cast_no_throw(value, size) && size->IsCustom()) return true;
  }
  for (const auto& entry : fValues)
    if (entry.second == value) return true;
  return false;
}

void ASetting::CheckMutable() const {
  if (fOwner && fOwner->fImmutable) throw AOrvNotReadyException("Job settings are immutable");
}

void ASetting::SetValue(const ASettingValueResource& value, bool validate, bool propagate) {
  if (validate && !IsValueValid(value))
    throw AOrvBadParameterException(Printable("Invalid value \"" + Text(value.ToCodeString()) +
                                              "\" for setting \"" + Text(fCodeName) + "\""));
  fValue = value;
  if (propagate && fOwner) fOwner->Propagate(*this);
}

std::vector<ASetting*> ASetting::GetDependencies() const {
  std::vector<ASetting*> result;
  if (!fOwner) return result;
  for (const auto& setting : *fOwner)
    if (std::find(fDependsOn.begin(), fDependsOn.end(), setting->fCodeName) != fDependsOn.end())
      result.push_back(setting.get());
  return result;
}

std::vector<ASetting*> ASetting::GetOutDependencies() const {
  std::vector<ASetting*> result;
  if (!fOwner) return result;
  for (const auto& setting : *fOwner)
    if (std::find(setting->fDependsOn.begin(), setting->fDependsOn.end(), fCodeName) !=
        setting->fDependsOn.end())
      result.push_back(setting.get());
  return result;
}

void ASetting::AddValidValue(const ASettingValueResource& value) {
  CheckMutable();
  const std::uint32_t id = fValues.empty() ? 0 : fValues.rbegin()->first + 1;
  fValues.emplace(id, value);
}

void ASetting::SetDefaultValue(const ASettingValueResource& value) {
  CheckMutable();
  fDefault = value;
}

ASettingValueResource ASetting::ValueFromText(const AOrvString& text) const {
  if (fTypeTag == AStringValue::kTypeName)
    return ASettingValueResource(AStringValue::CreateFromParameters(text));
  if (ASettingValueResource found = FindValue(text); !found.empty()) return found;
  // A PPD names a paper size by its PPD name ("4x6", "Env10"), which may
  // differ from its code string.
  if (fTypeTag == APaperSize::kTypeName) {
    for (const auto& entry : fValues) {
      APaperSize* size = nullptr;
      if (value_cast_no_throw(entry.second, size) && !size->IsCustom() &&
          size->GetPPDName().Compare(text) == 0)
        return entry.second;
    }
  }
  const std::string raw = Text(text);
  if (fTypeTag == ABooleanValue::kTypeName) {
    const int flag = ParseBoolean(raw);
    if (flag >= 0) return FindValue(AOrvString(flag ? kPPDTrue : kPPDFalse));
  }
  double width = 0, length = 0;
  if (fTypeTag == APaperSize::kTypeName && fCustomSizes && ParseCustomSize(raw, width, length)) {
    // The model's custom entry (its margins) is the template of the size.
    const APaperSize* model = nullptr;
    for (const auto& entry : fValues) {
      APaperSize* size = nullptr;
      if (value_cast_no_throw(entry.second, size) && size->IsCustom()) {
        model = size;
        break;
      }
    }
    AutoResource<APaperSize> size(model ? static_cast<APaperSize*>(model->Clone())
                                        : new APaperSize);
    PMRect margins{0, 0, 0, 0};
    if (model) {
      const PMRect paper = model->GetPaperRect(), page = model->GetPageRect();
      margins = PMRect{page.top - paper.top, page.left - paper.left, paper.bottom - page.bottom,
                       paper.right - page.right};
    }
    size->SetCodeString(text);
    size->SetUserString(text);
    size->SetPPDName(text);
    size->SetCustom(true);
    size->SetPaperRect(PMRect{0, 0, length, width});
    size->SetPageRect(
        PMRect{margins.top, margins.left, length - margins.bottom, width - margins.right});
    return ASettingValueResource(size.release());
  }
  return ASettingValueResource();
}

ASettingValueResource ASetting::ReadValueFromContainer(const ISettingsContainer& container) const {
  CF_auto_ptr<CFTypeRef> stored(container.CopyValueForKey(fCodeName));
  if (!stored) return ASettingValueResource();
  const CFTypeRef value = stored.get();
  const CFTypeID type = CFGetTypeID(value);
  ASettingValueResource result;
  if (type == CFStringGetTypeID()) {
    const AOrvString text(static_cast<CFStringRef>(value));
    result = ValueFromText(text);
    if (result.empty()) ThrowUnusable(*this, "\"" + Text(text) + "\"");
  } else if (type == CFBooleanGetTypeID() && fTypeTag == ABooleanValue::kTypeName) {
    result = FindValue(
        AOrvString(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? kPPDTrue : kPPDFalse));
  } else if (type == CFNumberGetTypeID() &&
             (fTypeTag == AIntegerValue::kTypeName || fTypeTag == ABooleanValue::kTypeName)) {
    std::int64_t number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
    for (const auto& entry : fValues) {
      AIntegerValue* integer = nullptr;
      ABooleanValue* boolean = nullptr;
      if ((value_cast_no_throw(entry.second, integer) && integer->GetValue() == number) ||
          (value_cast_no_throw(entry.second, boolean) && boolean->GetValue() == (number != 0))) {
        result = entry.second;
        break;
      }
    }
    if (result.empty()) ThrowUnusable(*this, std::to_string(number));
  } else if (type == CFDictionaryGetTypeID()) {
    result.reset(ATypeRegistry::CreateFromDictionary(static_cast<CFDictionaryRef>(value)));
    if (!IsValueValid(result))
      ThrowUnusable(
          *this, "\"" + Text(result.ToCodeString()) + "\" of type \"" + Text(result.type()) + "\"");
  }
  if (result.empty()) ThrowUnusable(*this, "of another type");
  return result;
}

void ASetting::WriteValueToContainer(ISettingsContainer& container,
                                     const ASettingValueResource& value) const {
  if (value.empty())
    throw AOrvBadParameterException("No value to store for setting \"" + Text(fCodeName) + "\"");
  CF_auto_ptr<CFMutableDictionaryRef> dict(ATypeRegistry::CreateDictionary(*value.get()));
  container.SetValueForKey(fCodeName, dict.get());
}

bool ASetting::operator==(const ASetting& other) const {
  return fCodeName == other.fCodeName && GetUserName() == other.GetUserName() &&
         fTypeTag == other.fTypeTag && fValues == other.fValues && fDefault == other.fDefault &&
         fValue == other.fValue && fEnabledState == other.fEnabledState &&
         fInstallable == other.fInstallable && fSynthetic == other.fSynthetic &&
         fEnabledStateSetting == other.fEnabledStateSetting && fCustomSizes == other.fCustomSizes &&
         fFollows == other.fFollows && fDependsOn == other.fDependsOn && fWeight == other.fWeight &&
         fMatrix == other.fMatrix;
}

AOrvString ASettingMatrix::Lookup(const std::vector<AOrvString>& keys) const {
  static const AOrvString kAny("_ANY_");
  for (const Cell& cell : cells) {
    if (cell.keys.size() != keys.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < keys.size() && match; ++i)
      match = cell.keys[i] == kAny || cell.keys[i] == keys[i];
    if (match) return cell.value;
  }
  return AOrvString();
}

ASettingValueResource ASetting::GetMatrixValue(const AJobSettings& settings) const {
  if (fMatrix.empty()) return ASettingValueResource();
  std::vector<AOrvString> keys;
  for (const AOrvString& axis : fMatrix.axes) {
    const ASetting* setting = settings.SettingFromCodeNameNoThrow(axis);
    keys.push_back(setting ? setting->fValue.ToCodeString() : AOrvString());
  }
  const AOrvString code = fMatrix.Lookup(keys);
  return code.IsEmpty() ? ASettingValueResource() : FindValue(code);
}

// --- AJobSettings

AJobSettings::AJobSettings(const AJobSettings& other) {
  for (const auto& setting : other.fSettings) AddSetting(std::make_unique<ASetting>(*setting));
}

AJobSettings& AJobSettings::operator=(const AJobSettings& other) {
  if (this != &other) {
    AJobSettings copy(other);
    fSettings.swap(copy.fSettings);
    for (auto& setting : fSettings) setting->fOwner = this;
    fImmutable = false;
  }
  return *this;
}

AJobSettings::~AJobSettings() = default;

ASetting* AJobSettings::AddSetting(std::unique_ptr<ASetting> setting) {
  if (!setting) throw AOrvBadParameterException("Null setting passed to AJobSettings::AddSetting");
  if (fImmutable) throw AOrvNotReadyException("Job settings are immutable");
  if (SettingFromCodeNameNoThrow(setting->GetCodeName()))
    throw AOrvBadParameterException("Duplicate setting \"" + Text(setting->GetCodeName()) + "\"");
  setting->fOwner = this;
  fSettings.push_back(std::move(setting));
  return fSettings.back().get();
}

ASetting* AJobSettings::SettingFromCodeNameNoThrow(const AOrvString& codeName) const noexcept {
  if (codeName.IsEmpty()) return nullptr;
  for (const auto& setting : fSettings)
    if (setting->fCodeName == codeName) return setting.get();
  return nullptr;
}

ASetting* AJobSettings::SettingFromCodeName(const AOrvString& codeName) const {
  if (ASetting* setting = SettingFromCodeNameNoThrow(codeName)) return setting;
  throw AOrvNotFoundException("Setting \"" + Text(codeName) + "\" not found");
}

ASetting* AJobSettings::SettingFromIndexNoThrow(JobSetting index) const noexcept {
  return SettingFromCodeNameNoThrow(IndexCodeName(index));
}

const ASettingValueResource& AJobSettings::GetSettingValue(const AOrvString& codeName) const {
  return SettingFromCodeName(codeName)->GetValue();
}

const ASettingValueResource& AJobSettings::GetSettingValue(JobSetting index) const {
  return SettingFromIndex(index)->GetValue();
}

AOrvString AJobSettings::IndexCodeName(JobSetting index) {
  return AOrvString(SettingCodeName(index));
}

std::vector<ASetting*> AJobSettings::GetInstallableOptionSettings() const {
  std::vector<ASetting*> result;
  for (const auto& setting : fSettings)
    if (setting->fInstallable) result.push_back(setting.get());
  return result;
}

void AJobSettings::Propagate(const ASetting& from) {
  // Followers of followers too; each setting once.
  std::set<const ASetting*> done{&from};
  std::vector<const ASetting*> pending{&from};
  while (!pending.empty()) {
    const ASetting* source = pending.back();
    pending.pop_back();
    for (auto& setting : fSettings) {
      if (setting->fFollows != source->fCodeName || done.count(setting.get())) continue;
      if (setting->fTypeTag == source->fTypeTag) setting->fValue = source->fValue;
      done.insert(setting.get());
      pending.push_back(setting.get());
    }
  }
}

void AJobSettings::UpdateEnabledStates() {
  // A chain of n dependencies settles in at most n passes.
  for (std::size_t pass = 0; pass <= fSettings.size(); ++pass) {
    bool changed = false;
    for (auto& setting : fSettings) {
      bool enabled = true;
      for (const AOrvString& code : setting->fDependsOn) {
        const ASetting* dependency = SettingFromCodeNameNoThrow(code);
        if (!dependency) continue;
        ABooleanValue* flag = nullptr;
        if (!dependency->IsEnabled() ||
            (value_cast_no_throw(dependency->fValue, flag) && !flag->GetValue()))
          enabled = false;
      }
      const std::uint32_t state = enabled ? kSettingEnabled : kSettingDisabled;
      if (setting->fEnabledState != state) {
        setting->fEnabledState = state;
        changed = true;
      }
    }
    if (!changed) break;
  }
}

void AJobSettings::MakeValid(bool resetToDefaults, bool strict) {
  std::vector<ASetting*> order;
  for (auto& setting : fSettings) {
    if (resetToDefaults) setting->fValue = setting->fDefault;
    order.push_back(setting.get());
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const ASetting* a, const ASetting* b) { return a->fWeight > b->fWeight; });
  for (ASetting* setting : order) {
    if (setting->fValue.empty() && !setting->fFollows.IsEmpty()) {
      if (const ASetting* followed = SettingFromCodeNameNoThrow(setting->fFollows))
        if (setting->IsValueValid(followed->fValue)) setting->fValue = followed->fValue;
    }
    if (setting->IsValueValid(setting->fValue)) continue;
    if (strict)
      throw AOrvBadParameterException("Invalid value \"" + Text(setting->fValue.ToCodeString()) +
                                      "\" for setting \"" + Text(setting->fCodeName) + "\"");
    if (setting->IsValueValid(setting->fDefault))
      setting->fValue = setting->fDefault;
    else if (!setting->fValues.empty())
      setting->fValue = setting->fValues.begin()->second;
    else
      setting->fValue = ASettingValueResource();
  }
  UpdateEnabledStates();
}

void AJobSettings::ReadFromContainer(const ISettingsContainer& container, bool tolerant) {
  std::set<const ASetting*> read;
  for (auto& setting : fSettings) {
    try {
      ASettingValueResource value = setting->ReadValueFromContainer(container);
      if (value.empty()) continue;
      setting->fValue = value;
      read.insert(setting.get());
    } catch (const AOrvException& e) {
      if (!tolerant) throw;
      SettingsLog("Ignored job setting value: %s", e.what());
    }
  }
  for (auto& setting : fSettings) {
    if (read.count(setting.get())) continue;
    if (ASettingValueResource byMatrix = setting->GetMatrixValue(*this); !byMatrix.empty())
      setting->fValue = byMatrix;
    if (setting->fFollows.IsEmpty()) continue;
    const ASetting* followed = SettingFromCodeNameNoThrow(setting->fFollows);
    if (followed && read.count(followed) && setting->fTypeTag == followed->fTypeTag)
      setting->fValue = followed->fValue;
  }
  UpdateEnabledStates();
}

void AJobSettings::WriteToContainer(ISettingsContainer& container) const {
  for (const auto& setting : fSettings)
    if (!setting->fValue.empty()) setting->WriteValueToContainer(container, setting->fValue);
}

bool AJobSettings::operator==(const AJobSettings& other) const {
  if (fSettings.size() != other.fSettings.size()) return false;
  for (std::size_t i = 0; i < fSettings.size(); ++i)
    if (*fSettings[i] != *other.fSettings[i]) return false;
  return true;
}

// --- conversions

namespace OrvSettingValue {

ASettingValueResource BoolToValue(bool value) {
  return ASettingValueResource(ABooleanValue::Create(value));
}

bool ValueToBool(const ASettingValueResource& value) {
  return value_cast<ABooleanValue>(value)->GetValue();
}

ASettingValueResource IntToValue(std::int32_t value) {
  return ASettingValueResource(AIntegerValue::CreateFromParameters(value));
}

std::int32_t ValueToInt(const ASettingValueResource& value) {
  return value_cast<AIntegerValue>(value)->GetValue();
}

const APaperSize& ValueToPaperSize(const ASettingValueResource& value) {
  return *value_cast<APaperSize>(value);
}

}  // namespace OrvSettingValue

}  // namespace com_orv_cups_tessel1_util_1_0
