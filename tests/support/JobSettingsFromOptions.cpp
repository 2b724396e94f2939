/*
 * Turns model text and option pairs into job settings. The XML is loaded into an attribute
 * manager, and the parser builds the settings from the node at the given path. The options then go
 * through a CF dictionary and its container into those same settings, so the model's settings must
 * exist before any option is read.
 */
#include "tests/support/JobSettingsFromOptions.h"

#include <gtest/gtest.h>

#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/SettingsContainers.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

std::unique_ptr<AJobSettings> JobSettingsFromOptions(
    const std::string& modelXML, const char* modelPath,
    const std::vector<std::pair<const char*, const char*>>& options) {
  AutoResource<IAttributeMgr> manager(AAttributeMgrFactory::Create());
  manager->LoadBuffer(AOrvString("model.xml"), modelXML.data(), modelXML.size(), nullptr);
  const AAttribute* node = manager->GetAttribute(AAttributePath(modelPath));
  // Stops here because the parser call below dereferences the node.
  if (node == nullptr) {
    ADD_FAILURE() << "no model node " << modelPath;
    return nullptr;
  }
  std::unique_ptr<AJobSettings> settings(AJobSettingsParser().CreateJobSettings(*node));
  const CF_auto_ptr<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
      nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  for (const auto& [key, text] : options) {
    // The dictionary's callbacks copy the key and retain the text, so an entry outlives the
    // temporary strings of this statement. A key given twice keeps its last text.
    CFDictionarySetValue(dict.get(), AOrvString(key).GetCFString(), AOrvString(text).GetCFString());
  }
  AutoResource<ISettingsContainer> container(APPDDictionarySettingsContainer::Create(dict.get()));
  settings->ReadFromContainer(*container, false);
  return settings;
}

}  // namespace orv_test
