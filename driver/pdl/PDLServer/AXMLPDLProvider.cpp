#include "driver/pdl/PDLServer/AXMLPDLProvider.h"

#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using com_orv_cups_tessel1_util_1_0::AArray;
using com_orv_cups_tessel1_util_1_0::AAttribute;
using com_orv_cups_tessel1_util_1_0::AAttributePath;
using com_orv_cups_tessel1_util_1_0::AOrvString;
namespace PrinterInfoDefs = com_orv_cups_tessel1_util_1_0::PrinterInfoDefs;

namespace {

IPDLProvider* CreateXMLPDLProvider(const AAttribute& root) { return new AXMLPDLProvider(root); }

// The printer model object builds its provider through this hook.
struct RegisterProvider {
  RegisterProvider() { SetPDLProviderCreator(&CreateXMLPDLProvider); }
} const sRegisterProvider;

}  // namespace

AXMLPDLProvider::AXMLPDLProvider(const AAttribute& root) : fRoot(&root) {}

const AAttribute* AXMLPDLProvider::GetPDLCommandsAttribute() const {
  AAttributePath path(PrinterInfoDefs::kRendererInfoAttr);
  path.AppendPathComponent(AOrvString(PrinterInfoDefs::kPDLJobCommandsAttr));
  return fRoot->GetRelativeChild(path, true);
}

void AXMLPDLProvider::GetCommandSequenceForKey(const AOrvString& key, AArray& out) const {
  const AAttribute* sequence =
      GetPDLCommandsAttribute()->GetRelativeChild(AAttributePath(key), true);
  AppendAttributeChildsToArray(*sequence, out);
}

void AXMLPDLProvider::AppendAttributeChildsToArray(const AAttribute& node, AArray& out) {
  for (const AAttribute* child : node.GetChildrenByOrder(true)) {
    out.Append(child->GetName().GetCFString());
  }
}
