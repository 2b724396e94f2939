/*
 * Copies the PPD attributes of a model out of its attribute node and offers the maker of such
 * providers to the printer model. Static initialisation puts MakeProvider into the hook; a later
 * call through the hook constructs a provider, which reads the whole node at once.
 * GetAllAttributes then works from the stored list alone, and the provider keeps no pointer to the
 * node.
 */
#include "driver/ppd/model/AXMLPPDAttributeProvider.h"

#include "driver/ppd/model/PPDAttributeProviderHook.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CreateSharedObject.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The hook's type demands noexcept: an exception leaving this function would end the process.
IPPDAttributeProvider* MakeProvider(const AAttribute& node) noexcept {
  return CreateSharedObject<AXMLPPDAttributeProvider>(node);
}

const bool sHookSet = (PPDAttributeProviderHook() = &MakeProvider, true);

}  // namespace

AXMLPPDAttributeProvider::AXMLPPDAttributeProvider(const AAttribute& node) {
  (void)sHookSet;
  try {
    for (const AAttribute* child : node.GetChildrenByOrder(true)) {
      AOrvString name =
          GetAttributeValue(*child, AOrvString(PrinterInfoDefs::kPPDAttributeNameAttr));
      AOrvString value =
          GetAttributeValue(*child, AOrvString(PrinterInfoDefs::kPPDAttributeValueAttr));
      AOrvString spec =
          GetAttributeValue(*child, AOrvString(PrinterInfoDefs::kPPDAttributeSpecAttr));
      AOrvString translation =
          GetAttributeValue(*child, AOrvString(PrinterInfoDefs::kPPDAttributeTranslationAttr));
      // Spec and translation may be empty; just name and value are required.
      if (!name.IsEmpty() && !value.IsEmpty()) {
        fAttributes.emplace_back(name, value, spec, translation);
      }
    }
  } catch (...) {
    // Whatever went wrong, callers see one exception type.
    throw AOrvNotFoundException("Cannot read PPD attributes from xml data.");
  }
}

AXMLPPDAttributeProvider::~AXMLPPDAttributeProvider() { fAttributes.clear(); }

void AXMLPPDAttributeProvider::GetAllAttributes(std::list<APPDAttribute>& out) {
  // Inserting at the beginning keeps the stored order: A, B put into a list holding X gives A, B,
  // X.
  out.insert(out.begin(), fAttributes.begin(), fAttributes.end());
}

AOrvString AXMLPPDAttributeProvider::GetAttributeValue(const AAttribute& node,
                                                       const AOrvString& key) {
  AOrvString result;
  try {
    const AAttribute* child = node.GetNamedChild(key, true);
    if (child != nullptr) {
      result = child->GetValueText(true);
    }
  } catch (...) {
    // A field that fails to read counts as missing, so it costs at most its own attribute and not
    // the whole list.
    result = AOrvString();
  }
  return result;
}
