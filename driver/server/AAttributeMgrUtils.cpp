/*
 * Derives printer names from the model's attribute tree and offers two small string helpers.
 * GetPrinterDiscoveringNames collects names through GetMDLNames and falls back on the model's own
 * name.
 */
#include "driver/server/AAttributeMgrUtils.h"

#include <cstdio>
#include <vector>

#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

AOrvString AAttributeMgrUtils::GetPrinterCodeName(const AAttribute& model) {
  return model.GetName();
}

int AAttributeMgrUtils::GetMDLNames(const AAttribute& connection, NameSet& names) {
  const AAttribute* mdl =
      connection.GetNamedChildNoThrow(AOrvString(PrinterInfoDefs::kPBMInfoMDLAttr), true);
  if (mdl == nullptr) return 0;
  std::vector<const AAttribute*> children;
  mdl->GetChildren(children);
  for (const AAttribute* child : children) names.insert(child->GetValue(true).GetString());
  // Counts the children, not the names that were new to the set; 0 also stands for a missing
  // attribute.
  return static_cast<int>(children.size());
}

void AAttributeMgrUtils::GetPrinterDiscoveringNames(const AAttribute& model, NameSet& names) {
  bool found = false;
  const AAttribute* discovery =
      model.GetRelativeChildNoThrow(AAttributePath(PrinterInfoDefs::kPBMInfoAttr), true);
  if (discovery != nullptr) {
    std::vector<const AAttribute*> children;
    discovery->GetChildren(children);
    const AOrvString defaultName(PrinterInfoDefs::kDefaultTagAttr);
    for (const AAttribute* child : children) {
      const int count = GetMDLNames(*child, names);
      // Names are taken from every child, but just the default and USB entries decide whether the
      // fallback is needed.
      if (child->GetName() == defaultName || child->GetName() == "USB") found = count != 0;
    }
  }
  if (found) return;
  std::string name = model.GetName().GetCString();
  // A model named "Model_A_4" is entered as "Model A 4".
  for (char& c : name)
    if (c == '_') c = ' ';
  names.insert(AOrvString(name.c_str()));
}

void ToString(long value, AOrvString& out) {
  // A 64-bit long needs at most 20 characters and the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  AOrvString result(text);
  out.Swap(result);
}

AOrvString PrefixStringIfNotYet(const AOrvString& text, const AOrvString& prefix) {
  const CFIndex length = prefix.Length();
  // The length test comes first, so text[length] exists. With the prefix "Laser", "laser 5" stays
  // as it is and "LaserPro" becomes "Laser LaserPro".
  if (text.Length() > length && text[length] == ' ' &&
      text.GetSubString(0, length).Compare(prefix, kCFCompareCaseInsensitive) == 0)
    return text;
  return prefix + " " + text;
}
