#pragma once
// The extra PPD attributes of a printer model, read once from the model's
// "ppd attributes" node.  Each child of the node is one attribute: its
// children "name", "value", "spec" and "translation" give the fields; a
// child without a name or a value is left out.
//
// The printer model gets providers (through the hook of
// PPDAttributeProviderHook.h) made by CreateSharedObject: an
// ASharedObject<AXMLPPDAttributeProvider> whose count starts at 1 and whose
// last Release deletes it.  The count is atomic.

#include <list>

#include "driver/model/IPrinterInformation.h"
#include "driver/ppd/model/APPDAttribute.h"
#include "platform/orvutils/attributes/AAttribute.h"

class AXMLPPDAttributeProvider : public IPPDAttributeProvider {
 public:
  using AAttribute = com_orv_cups_tessel1_util_1_0::AAttribute;
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // Throws AOrvNotFoundException "Cannot read PPD attributes from xml data."
  // when the node cannot be read.
  explicit AXMLPPDAttributeProvider(const AAttribute& node);
  ~AXMLPPDAttributeProvider() override;
  AXMLPPDAttributeProvider(const AXMLPPDAttributeProvider&) = default;

  // Inserts copies of the attributes, in model order, ahead of what the
  // list holds.
  void GetAllAttributes(std::list<APPDAttribute>& out) override;
  // The text of the node's child of that name; empty when missing.
  static AOrvString GetAttributeValue(const AAttribute& node, const AOrvString& key);

 private:
  std::list<APPDAttribute> fAttributes;
};
