#pragma once
// The command-sequence provider over the model's attribute tree: the
// sequences are the nodes below renderer-info/pdl-job-commands, each child
// element naming one command key.  The provider keeps the address of the
// model's root node (owned by the attribute tree, which outlives it) and
// looks the nodes up afresh on every request.

#include "driver/pdl/PDLServer/IPDLProvider.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AAttribute;
}  // namespace com_orv_cups_tessel1_util_1_0

class AXMLPDLProvider : public IPDLProvider {
 public:
  explicit AXMLPDLProvider(const com_orv_cups_tessel1_util_1_0::AAttribute& root);

  void GetCommandSequenceForKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                                com_orv_cups_tessel1_util_1_0::AArray& out) const override;

  // The model's printer-commands node; a model without one throws
  // AOrvNotFoundException.
  const com_orv_cups_tessel1_util_1_0::AAttribute* GetPDLCommandsAttribute() const;

  // Appends the element names of `node`'s children, in document order.
  static void AppendAttributeChildsToArray(const com_orv_cups_tessel1_util_1_0::AAttribute& node,
                                           com_orv_cups_tessel1_util_1_0::AArray& out);

 private:
  const com_orv_cups_tessel1_util_1_0::AAttribute* fRoot;
};
