// The filter object's job settings: the job's options over its PPD, the
// custom sizes' margins and the PPD's attributes.

#include "driver/raster/filter/ARasterFilter.h"

#include <cups/ppd.h>

#include <exception>
#include <vector>

#include "driver/model/APDEManager.h"
#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsContainers.h"

using namespace com_orv_cups_tessel1_util_1_0;

// Builds the settings a job prints with. UpdateJobSettings drives it: CreateSettingsContainer
// combines the job's options and the queue's PPD into one reader, APDEManager reads that into the
// settings, and MakeValid runs on the result. A custom paper size is then rewritten around the
// margins from GetCustomPaperMargins, and the job title is set last. A settings source that cannot
// be read is left out, whereas GetPPDAttribute throws when it finds no value.
AOrvString ARasterFilter::GetPPDAttribute(const char* name) const {
  ppd_file_t* ppd = GetJob().GetEnvironment().GetCompiledPPD();
// libcups marks the PPD calls deprecated; the queue's PPD is what CUPS gives
// a filter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppd_attr_t* attr = ppd == nullptr ? nullptr : ppdFindAttr(ppd, name, nullptr);
#pragma GCC diagnostic pop
  // With a null specifier ppdFindAttr takes the first attribute of that name. No PPD, no such
  // attribute and an attribute without a value all end in the same exception.
  if (attr == nullptr || attr->value == nullptr) {
    throw AOrvNotFoundException("Attribute not found in ppd");
  }
  return AOrvString(attr->value);
}

// Returns null when neither source gives a reader or the compound fails with a std::exception. The
// caller owns the result and must release it; UpdateJobSettings does so through AutoResource.
ISettingsContainer* ARasterFilter::CreateSettingsContainer() const {
  try {
    std::vector<ISettingsContainer*> readers;
    if (const CF_auto_ptr<CFDictionaryRef> options{GetJob().GetOptions().CreateJobDictionary()}) {
      try {
        readers.push_back(APPDDictionarySettingsContainer::Create(options.get()));
      } catch (const AOrvException&) {
        // Left out.
      }
    }
    if (ppd_file_t* ppd = GetJob().GetEnvironment().GetCompiledPPD()) {
      try {
        readers.push_back(APPDFileSettingsContainer::Create(ppd));
      } catch (const AOrvException&) {
        // Left out.
      }
    }
    // Null readers are dropped here because the loops below call Release on every element.
    std::erase(readers, nullptr);
    if (readers.empty()) {
      return nullptr;
    }
    ISettingsContainer* compound = nullptr;
    try {
      compound = ACompoundSettingsContainer::Create(readers, {}, false);
    } catch (...) {
      // Each reader is released exactly once, here on failure or below on success.
      for (ISettingsContainer* reader : readers) reader->Release();
      throw;
    }
    for (ISettingsContainer* reader : readers) reader->Release();
    return compound;
  } catch (const std::exception&) {
    return nullptr;
  }
}

PMRect ARasterFilter::GetCustomPaperMargins(const AJobSettings& settings,
                                            const PMRect& sheet) const {
  // At 72 units to the inch, one unit of the margins is one point. fPrinterInformation must be
  // set; UpdateJobSettings checks that before it calls.
  return fPrinterInformation->GetCustomPaperSizeMargins(
      AJobSettingsServer(settings).GetPaperSourceCodeName(), sheet, PMResolution{72.0, 72.0});
}

void ARasterFilter::UpdateJobSettings(AJobSettings& settings) {
  AutoResource<ISettingsContainer> container(CreateSettingsContainer());
  if (container) {
    APDEManager().ReadCurrentValuesFromContainer(settings, *container, fPrinterInformation.get(),
                                                 fStatusInterpreter.get(), false);
  }
  // Runs even without a container, and before the paper size is read, so the custom-size step sees
  // the validated value.
  settings.MakeValid(false, false);
  try {
    // A custom size: the imageable area starts at the origin, the sheet
    // reaches beyond it by the model's margins.
    const APaperSize* paper =
        value_cast<APaperSize>(settings.GetSettingValue(kJobSettingPaperSize));
    if (paper != nullptr && paper->IsCustom() && fPrinterInformation) {
      const PMRect sheet = paper->GetPaperRect();
      const PMRect margins = GetCustomPaperMargins(settings, sheet);
      const double height = sheet.bottom - sheet.top;
      const double width = sheet.right - sheet.left;
      // The settings give out their paper size as const, so the change is made on a clone and set
      // back as a new value.
      auto* copy = static_cast<APaperSize*>(paper->Clone());
      ASettingValueResource value(copy);
      // The rectangles run top, left, bottom, right. A sheet 800 high and 600 wide with margins
      // top 10, left 20, bottom 30 and right 40 gets the paper rectangle -10, -20, 790, 580 and
      // the page rectangle 0, 0, 760, 540.
      copy->SetPaperRect(
          PMRect{-margins.top, -margins.left, height - margins.top, width - margins.left});
      copy->SetPageRect(PMRect{0, 0, height - margins.top - margins.bottom,
                               width - margins.left - margins.right});
      for (JobSetting index :
           {kJobSettingPaperSize, kJobSettingSelectedMediaSize, kJobSettingPhysicalMediaSize}) {
        settings.SettingFromIndex(index)->SetValue(value, false, false);
      }
    }
  } catch (const std::exception&) {
    // The size stays as the settings have it.
  }
  // Stands outside the try, so the title is set whatever became of the custom size.
  settings.SettingFromIndex(kJobSettingJobTitle)
      ->SetValue(ASettingValueResource(AStringValue::CreateFromParameters(GetJob().GetJobTitle())),
                 false, true);
}
