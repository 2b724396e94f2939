// Settings built with a source of lists (the printer information): the
// shared lists come from it (so its region's paper size is the default).

#include "SettingsTestSupport.h"

#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/ATypeRegistry.h"
#include "platform/orvutils/settings/IJobSettingsLists.h"

#include <gtest/gtest.h>

namespace {

using namespace settings_test;

// Answers the lists from the model node, as the printer information does,
// with the paper-size default of the region "Other" (A4) and one more
// profile than the tree lists.
class AInformation : public IJobSettingsLists {
 public:
  explicit AInformation(const AAttribute& model) : fModel(model) {}

  ValuePick<ASettingValueResource> GetPaperSizes() const override {
    // Uses the shared walk for the values but replaces the default with A4. The fixture's own
    // default is Letter, so a PageSize of A4 in the test proves that the list was taken from here
    // and not from the model tree.
    ValuePick<ASettingValueResource> pick =
        List(APaperSize::kTypeName, PrinterInfoDefs::kMediaSizeAttr);
    pick.value = ASettingValueResource(
        AOrvString(APaperSize::kTypeName),
        AAttributeValueDecoder(*Node(PrinterInfoDefs::kMediaSizeAttr, "A4"), 0));
    return pick;
  }
  ValuePick<ASettingValueResource> GetPaperTypes() const override {
    return List(APaperType::kTypeName, PrinterInfoDefs::kMediaTypeAttr);
  }
  ValuePick<ASettingValueResource> GetPaperSources() const override {
    return List(APaperSource::kTypeName, PrinterInfoDefs::kMediaSrcAttr);
  }
  ValuePick<ASettingValueResource> GetPenConfigurations() const override {
    return List(AIntegerValue::kTypeName, PrinterInfoDefs::kPenConfigurationsAttr);
  }
  ValuePick<ASettingValueResource> GetColorModes() const override {
    return List(AIntegerValue::kTypeName, PrinterInfoDefs::kColorModeAttr);
  }
  ValuePick<ASettingValueResource> GetPrintQualities() const override {
    return List(AIntegerValue::kTypeName, PrinterInfoDefs::kPrintQualitiesAttr);
  }
  std::set<ASettingValueResource> GetAllColorSyncProfiles() const override {
    std::set<ASettingValueResource> profiles;
    // The id is the size of the set before the insertion, so the three profiles get 0, 1 and 2.
    for (const char* name : {"sRGBPlain", "sRGBGlossy", "AdobeRGBGlossy"})
      profiles.insert(ASettingValueResource(
          AColorSyncProfile::CreateFromParameters(AOrvString(name), AOrvString(name), AOrvString(),
                                                  static_cast<std::int32_t>(profiles.size()), 0)));
    // The extra profile, with a path and an id of 100, well apart from the ids above. It makes
    // four where the tree alone gives three, which is how the test sees that this set was used.
    profiles.insert(ASettingValueResource(AColorSyncProfile::CreateFromParameters(
        AOrvString("Custom 0"), AOrvString("Custom 0"), AOrvString("/icc"), 100, 0)));
    return profiles;
  }

 private:
  // Neither lookup is checked for null: the list and the child must both exist in the model passed
  // in.
  const AAttribute* Node(CFStringRef list, const char* child) const {
    return fModel.GetNamedChild(AOrvString(list))->GetNamedChild(AOrvString(child));
  }
  // Every child but the marker, with its position; the marker names the
  // default.
  ValuePick<ASettingValueResource> List(const char* type, CFStringRef name) const {
    ValuePick<ASettingValueResource> pick;
    const AAttribute* node = fModel.GetNamedChild(AOrvString(name));
    // Counts the marker too, so the numbers follow the place in the node. With the children a,
    // marker, b the values a and b get 0 and 2.
    std::int32_t position = 0;
    for (const AAttribute* child : node->GetChildrenByOrder(true)) {
      if (child->GetName() == AOrvString(PrinterInfoDefs::kDefaultTagAttr)) {
        // A marker holding a string names one of its siblings as the default. With any other kind
        // of marker pick.value stays as it was constructed, and the caller has to supply a
        // default, as GetPaperSizes does.
        if (child->GetValue(true).GetType() == kAttribValString)
          pick.value = ASettingValueResource(
              AOrvString(type),
              AAttributeValueDecoder(*node->GetNamedChild(child->GetValue(true).GetString()),
                                     position));
      } else {
        pick.values.push_back(
            ASettingValueResource(AOrvString(type), AAttributeValueDecoder(*child, position)));
      }
      ++position;
    }
    return pick;
  }

  // Borrowed, not owned: the loaded model has to outlive this object. In the test below model is
  // declared before info and so is destroyed after it.
  const AAttribute& fModel;
};

TEST(JobSettingsParser, ListsComeFromThePrinterInformationWhenGiven) {
  ALoadedModel model = LoadFixture();
  AInformation info(*model.node);
  // The parser finds the model's node through this keyword. Without it CreateJobSettings throws
  // AOrvNotFoundException, even though info already has the node.
  model.manager->SetKeyword(AOrvString(kPrinterRootKeyword), model.node->GetPathText());
  // The parser returns a plain pointer that the caller owns, so it goes into the unique_ptr at
  // once.
  std::unique_ptr<AJobSettings> settings(
      AJobSettingsParser().CreateJobSettings(&info, *model.manager));
  // The default and the number of values for each setting. Both paper sizes must say A4, since
  // they share one list, and the profiles must number 4, the three of the tree and Custom 0.
  const struct {
    const char* code;
    const char* value;
    std::size_t count;
  } rows[] = {
      {"PageSize", "A4", 5},
      {"OrvPhysicalMediaSize", "A4", 5},
      {"MediaType", "Plain", 2},
      {"OrvPaperSource", "AutoSelect", 2},
      {"OrvColorMode", "Color", 3},
      {"OutputMode", "normal", 3},
      {"OrvPenConfiguration", "BlackAndTriColor", 2},
      // The matrix names the default among the printer information's profiles.
      {"OrvColorSyncProfile", "sRGBPlain", 4},
  };
  for (const auto& row : rows) {
    const ASetting* setting = settings->SettingFromCodeName(AOrvString(row.code));
    EXPECT_EQ(row.value, Str(setting->GetValue().ToCodeString())) << row.code;
    // true counts the values regardless of whether the setting is enabled, so the numbers do not
    // depend on dependencies.
    EXPECT_EQ(row.count, setting->GetAllValidValues(true).size()) << row.code;
  }
}

}  // namespace
