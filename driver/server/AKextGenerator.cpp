#include "driver/server/AKextGenerator.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "platform/orvutils/AutoResource.h"

#include "driver/server/FileReplace.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AUrl.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/RegularFile.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

const char kPersonalityPath[] = "other-printer-settings IOKitPersonality";
const char kKeyXMLAttribute[] = "Key";

CF_auto_ptr<CFMutableDictionaryRef> NewDictionary() {
  return CF_auto_ptr<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

}  // namespace

AKextGenerator::AKextGenerator(const AOrvString& usbPrintingClass, const AOrvString& plistPath)
    : fUSBPrintingClass(usbPrintingClass), fPlistPath(plistPath) {}

void AKextGenerator::ForEachPrinter(const AAttribute& model, const AOrvString& name,
                                    CFMutableDictionaryRef personalities) const {
  const AAttribute* node =
      model.GetRelativeChildNoThrow(AAttributePath(AOrvString(kPersonalityPath)), true);
  if (node == nullptr) return;
  CF_auto_ptr<CFMutableDictionaryRef> personality = NewDictionary();
  const AOrvString keyAttribute(kKeyXMLAttribute);
  for (const AAttribute* property : node->GetChildrenByOrder(true)) {
    const AAttribVal value = property->GetValue(true);
    const AOrvString key = property->XMLAttributeExists(keyAttribute)
                               ? property->GetXMLAttributeValue(keyAttribute)
                               : property->GetName();
    if (value.IsNone())
      throw AOrvBadParameterException(std::string("Personality property without a value: ") +
                                      key.GetCString());
    CFDictionarySetValue(personality.get(), key.GetCFString(), value.GetCFType());
  }
  CF_auto_ptr<CFMutableDictionaryRef> merge = NewDictionary();
  CFDictionarySetValue(merge.get(), kClassicMustNotSeizeKey, kCFBooleanTrue);
  CFDictionarySetValue(merge.get(), kUSBPrintingClassKey, fUSBPrintingClass.GetCFString());
  CFDictionarySetValue(personality.get(), kIOProviderMergePropertiesKey, merge.get());
  CFDictionarySetValue(personalities, name.GetCFString(), personality.get());
}

int AKextGenerator::Run() {
  const ABundle bundle = ABundle::MainBundle();
  if (bundle.IsEmpty())
    throw AOrvNotFoundException("AKextGenerator - the driver is not inside its bundle");
  const AUrl xmlData = bundle.GetResourcesUrl()
                           .AppendPathComponent(AOrvString(kXMLDataFolderName), true)
                           .GetAbsoluteUrl();
  if (!xmlData.Exists())
    throw AOrvNotFoundException(std::string("AKextGenerator - no model folder ") +
                                xmlData.GetFileSystemPath().GetCString());

  AutoResource<IAttributeMgr> mgr(AAttributeMgrFactory::Create());
  AutoResource<ASundraAttribLoadPolicy> policy(
      ASundraAttribLoadPolicy::Create(kQuillanCodeBase, true));
  mgr->Load(xmlData.GetFileSystemPath(), false, policy.get(), kPrintersDirectoryKey);

  CF_auto_ptr<CFMutableDictionaryRef> personalities = NewDictionary();
  int failures = 0;
  if (const AAttribute* printers =
          mgr->GetAttributeNoThrow(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr))) {
    for (const AOrvString& name : printers->GetChildNames(true)) {
      try {
        const AAttribute* model = printers->GetNamedChild(name, true);
        mgr->SetKeyword(AOrvString(kPrinterRootKeyword), model->GetPathText());
        ForEachPrinter(*model, name, personalities.get());
      } catch (const std::exception& e) {
        std::cerr << "ERR " << name.GetCString() << ": " << e.what() << std::endl;
        ++failures;
      }
    }
  }

  const std::string path = fPlistPath.GetCString();
  std::string bytes;
  try {
    bytes = ReadRegularFile(path, kMaxResourceFileSize, "Property list");
  } catch (const AOrvNotFoundException&) {
    throw AOrvException(-1, "Unable to read the property list " + path);
  }
  CF_auto_ptr<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                           static_cast<CFIndex>(bytes.size())));
  CF_auto_ptr<CFPropertyListRef> plist(CFPropertyListCreateWithData(
      nullptr, data.get(), kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr));
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID())
    throw AOrvException(-1, "Invalid property list " + path);
  CFMutableDictionaryRef dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.get()));
  CFDictionarySetValue(dict, kIOKitPersonalitiesKey, personalities.get());
  CF_auto_ptr<CFDataRef> xml(
      CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!xml) throw AOrvException(-1, "Unable to write the property list " + path);
  ReplaceFileContents(path, CFDataGetBytePtr(xml.get()),
                      static_cast<std::size_t>(CFDataGetLength(xml.get())));
  return std::min(failures, kMaxFailureCount);
}

int AKextGenerator::RunKextGenerator(int, const char** argv) {
  AKextGenerator generator{AOrvString(argv[2]), AOrvString(argv[3])};
  return generator.Run();
}
