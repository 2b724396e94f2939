/*
 * Builds the inputs of printer model tests in two independent strands. One loads an attribute
 * manager, from the resource folder or from XML text, and has the class factory make a model
 * object over it. The other fills job settings in code from a plain page description, one
 * single-valued setting at a time. The two meet when a test passes such settings to MakeInfo.
 */
#include "tests/support/ModelTestSupport.h"

#include <cstdlib>

#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingValues.h"

namespace orv_test {

MgrPtr LoadSampleModels() {
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
            false, nullptr, kPrintersDirectoryKey);
  return mgr;
}

MgrPtr LoadModels(const std::string& models) {
  // The wrapper supplies both outer elements, so the argument holds just the nodes below them;
  // several may follow one another.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orv-attributes><printer-info>" +
                    models + "</printer-info></orv-attributes>\n";
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->LoadBuffer(AOrvString("fixture.xml"), xml.data(), xml.size(), nullptr);
  return mgr;
}

InfoPtr MakeInfo(const IAttributeMgr& mgr, const char* model, const AJobSettings* settings) {
  AOrvString name(model);
  // The parameter block holds plain pointers, so the name is a local that lives until CreateObject
  // has returned.
  ACRPrinterInformation::AConstructParam param{&name, &mgr, settings};
  return InfoPtr(
      ABasicClassFactory<APrinterInformation, KeyClassFactoryProtocol>::CreateObject(&param));
}

namespace {

// One value serves as the valid value, the default and the current value, so the setting lists no
// other choice.
void AddSetting(AJobSettings& settings, JobSetting index, const char* type,
                const ASettingValueResource& value) {
  auto setting = std::make_unique<ASetting>(AJobSettings::IndexCodeName(index), AOrvString(),
                                            AOrvString(type));
  setting->AddValidValue(value);
  setting->SetDefaultValue(value);
  setting->StoreValue(value);
  settings.AddSetting(std::move(setting));
}

// Callers pass an object fresh from new and keep just the returned resource.
ASettingValueResource Named(ASettingValueBase* value, const char* code) {
  value->SetCodeString(AOrvString(code));
  return ASettingValueResource(value);
}

}  // namespace

std::unique_ptr<AJobSettings> MakeJobSettings(const JobPage& page) {
  auto settings = std::make_unique<AJobSettings>();
  auto* size = new APaperSize();
  // The rectangle runs top, left, bottom, right, so length comes before width: the default page
  // gives 0, 0, 792, 612. Both rectangles are equal, which leaves no margins.
  size->SetPaperRect(PMRect{0, 0, page.length, page.width});
  size->SetPageRect(PMRect{0, 0, page.length, page.width});
  size->SetBorderless(page.borderless);
  size->SetCustom(page.custom);
  ASettingValueResource sizeValue = Named(size, page.size);
  AddSetting(*settings, kJobSettingFromPrintJob, ABooleanValue::kTypeName,
             OrvSettingValue::BoolToValue(false));
  AddSetting(*settings, kJobSettingPaperSize, APaperSize::kTypeName, sizeValue);
  AddSetting(*settings, kJobSettingMediaType, APaperType::kTypeName,
             Named(new APaperType(), page.paperType));
  // Shares the value object of the paper size above, so the two sizes cannot differ.
  AddSetting(*settings, kJobSettingPhysicalMediaSize, APaperSize::kTypeName, sizeValue);
  AddSetting(*settings, kJobSettingPaperSource, APaperSource::kTypeName,
             Named(new APaperSource(), page.paperSource));
  AddSetting(*settings, kJobSettingOversprayScale, AIntegerValue::kTypeName,
             OrvSettingValue::IntToValue(page.oversprayScale));
  AddSetting(*settings, kJobSettingManualBorderless, ABooleanValue::kTypeName,
             OrvSettingValue::BoolToValue(page.manualBorderless));
  AddSetting(*settings, kJobSettingPenConfiguration, AIntegerValue::kTypeName,
             OrvSettingValue::IntToValue(page.pens));
  AddSetting(*settings, kJobSettingPrintQuality, AIntegerValue::kTypeName,
             OrvSettingValue::IntToValue(page.quality));
  // Set apart from the print quality: a page that changes quality to 5 alone still has 4 here.
  AddSetting(*settings, kJobSettingAdjustedPrintQuality, AIntegerValue::kTypeName,
             OrvSettingValue::IntToValue(page.adjustedQuality));
  AddSetting(*settings, kJobSettingRejectPaperSize, ABooleanValue::kTypeName,
             OrvSettingValue::BoolToValue(false));
  return settings;
}

}  // namespace orv_test
