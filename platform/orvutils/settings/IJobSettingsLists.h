#pragma once
// IJobSettingsLists: the value lists a model's job settings may take from
// the printer model instead of the model file (AJobSettingsParser asks for
// them). The printer model interface derives from it, so every printer
// information answers them; a source of the settings layer's own (a test's)
// implements only these.
//
// Each list keeps the model's order, with the default picked; the colour
// profiles come as a set.

#include <set>

namespace com_orv_cups_tessel1_util_1_0 {

class ASettingValueResource;
template <class T>
struct ValuePick;

class IJobSettingsLists {
 public:
  virtual ValuePick<ASettingValueResource> GetPaperSizes() const = 0;
  virtual ValuePick<ASettingValueResource> GetPaperTypes() const = 0;
  virtual ValuePick<ASettingValueResource> GetPaperSources() const = 0;
  virtual ValuePick<ASettingValueResource> GetPenConfigurations() const = 0;
  virtual ValuePick<ASettingValueResource> GetColorModes() const = 0;
  virtual ValuePick<ASettingValueResource> GetPrintQualities() const = 0;
  virtual std::set<ASettingValueResource> GetAllColorSyncProfiles() const = 0;

 protected:
  ~IJobSettingsLists() = default;
};

}  // namespace com_orv_cups_tessel1_util_1_0
