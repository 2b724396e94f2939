#include "driver/model/PrinterInfoXMLUtility.h"

#include <exception>
#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/APMCacheDefaults.h"
#include "platform/orvutils/FromCFType.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

const char kPrintersInfoCacheKey[] = "com.orv.print.defaults.OrvPrintersInfoCache";
const char kPrinterRootKey[] = "OrvPrinterRoot";
const char kPrinterFileNameKey[] = "OrvPrinterFileName";

// Whether one of the node's "MDL" values equals the model.
bool MatchesMDL(const AAttribute& node, const AOrvString& model) {
  const AAttribute* pbmInfo = node.GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kPBMInfoAttr));
  if (pbmInfo == nullptr) {
    return false;
  }
  for (const AAttribute* section : pbmInfo->GetChildrenByOrder(true)) {
    const AAttribute* mdl =
        section->GetNamedChildNoThrow(AOrvString(PrinterInfoXMLUtility::kPBMInfoMDLAttr));
    if (mdl == nullptr) {
      continue;
    }
    for (const AAttribute* name : mdl->GetChildrenByOrder(true)) {
      if (name->GetValue(true).GetString() == model) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

CFAllocatorRef GetCFAllocator() { return kCFAllocatorDefault; }

void GetModelInfo(const AOrvString& model, ADictionary& out) {
  APMCacheDefaults& store = APMCacheDefaults::Instance();
  if (!store.IsLoaded() && store.IsEmpty()) {
    throw AOrvNotFoundException("WARNING! Unable to get data from defaults storage. It is empty.");
  }
  CFTypeRef cache = store.GetValueForKey(AOrvString(kPrintersInfoCacheKey));
  if (cache == nullptr) {
    throw AOrvNotFoundException(
        std::string("No printers information cache in the defaults storage"));
  }
  ADictionary models;
  FromCFType(cache, models);
  models.GetData(model, out);
}

void PrinterInfoXMLUtility::GetPrinterRootTagName(const IAttributeMgr& mgr, const AOrvString& model,
                                                  AOrvString& out) {
  out.Clear();
  const AAttribute* models =
      mgr.GetAttributeNoThrow(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr));
  try {
    ADictionary entry;
    GetModelInfo(model, entry);
    AOrvString root;
    entry.GetData(AOrvString(kPrinterRootKey), root);
    // A cache entry naming a node the tree lacks is stale: the search
    // below decides instead.
    if (!root.IsEmpty() && models != nullptr && models->NamedChildExists(root, true)) {
      out = root;
    }
  } catch (const std::exception&) {
    out.Clear();
  }
  if (!out.IsEmpty() || models == nullptr) {
    return;
  }
  try {
    for (const AAttribute* node : models->GetChildrenByOrder(true)) {
      if (MatchesMDL(*node, model) || MakeDefaultModelName(*node) == model ||
          node->GetName() == model) {
        out = node->GetName();
        return;
      }
    }
  } catch (const std::exception&) {
    // A malformed entry ends the search; what was found stays.
  }
}

void PrinterInfoXMLUtility::GetPrinterXMLFileName(const AOrvString& model, AOrvString& out) {
  out.Clear();
  try {
    ADictionary entry;
    GetModelInfo(model, entry);
    entry.GetData(AOrvString(kPrinterFileNameKey), out);
  } catch (const std::exception&) {
    out.Clear();
  }
}

AOrvString PrinterInfoXMLUtility::MakeDefaultModelName(const AAttribute& node) {
  std::vector<AOrvString> parts = node.GetName().ParseDelimitedString("_");
  AOrvString name;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      name += " ";
    }
    name += parts[i];
  }
  return name;
}

const AAttribute* PrinterInfoXMLUtility::GetPBMInfoAttribute(const AAttribute& pbmInfo,
                                                             const AOrvString& section,
                                                             const AOrvString& child) {
  const AAttribute* defaultSection = pbmInfo.GetNamedChildNoThrow(AOrvString(kPBMInfoDefaultAttr));
  const AAttribute* chosen = pbmInfo.GetNamedChildNoThrow(section);
  if (chosen == nullptr) {
    chosen = defaultSection;
  }
  if (chosen == nullptr) {
    return nullptr;
  }
  if (const AAttribute* found = chosen->GetNamedChildNoThrow(child)) {
    return found;
  }
  if (chosen != defaultSection && defaultSection != nullptr) {
    return defaultSection->GetNamedChildNoThrow(child);
  }
  return nullptr;
}

CFMutableArrayRef PrinterInfoXMLUtility::CreateMutableArray(unsigned long capacity) {
  CFMutableArrayRef array = CFArrayCreateMutable(GetCFAllocator(), static_cast<CFIndex>(capacity),
                                                 &kCFTypeArrayCallBacks);
  if (array == nullptr) {
    throw AOrvInternalException("Failed to create the cfArrayOfPrinters array.");
  }
  return array;
}
