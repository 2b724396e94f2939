/*
 * Turns a model name into its printer information object in two lookups: the model's attributes
 * give a class name, and that name selects the factory that builds the object. An unknown model
 * and an unregistered class end in different exceptions.
 */
#include <exception>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "driver/model/PrinterInfoXMLUtility.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

IPrinterInformation* ACRPrinterInformation::Create(const AOrvString& model,
                                                   const IAttributeMgr& mgr,
                                                   const AJobSettings* settings) {
  AOrvString className = _GetRegisteredClass(mgr, AOrvString("APrinterInformation"), model);
  if (className.IsEmpty()) {
    throw AOrvBadParameterException(
        std::string("Unknown printer model passed to ACRPrinterInformation::Create: ") +
        model.GetCString());
  }
  // The factory receives only this one pointer, to a struct on the stack that itself points at the
  // caller's arguments.
  AConstructParam param{&model, &mgr, settings};
  try {
    KeyClassFactoryProtocol* factory = CRFindFactory(className.GetCString());
    return static_cast<ACRPrinterInformation*>(factory->Create(&param));
  } catch (const AOrvNotFoundException&) {
    throw AOrvNotFoundException(std::string("ACRPrinterInformation::Create - not registered: ") +
                                className.GetCString());
  }
}

// A std::exception during the lookup becomes an empty name, which Create then reports as an
// unknown model.
AOrvString ACRPrinterInformation::_GetRegisteredClass(const IAttributeMgr& mgr,
                                                      const AOrvString& key,
                                                      const AOrvString& model) {
  try {
    const AAttribute* root = _GetPrinterRootTag(mgr, model);
    return root->GetStringValForChild(AAttributePath(PrinterInfoDefs::kClassRegistryAttr) + key);
  } catch (const std::exception&) {
    return AOrvString();
  }
}

const AAttribute* ACRPrinterInformation::_GetPrinterRootTag(const IAttributeMgr& mgr,
                                                            const AOrvString& model) {
  AOrvString name;
  PrinterInfoXMLUtility::GetPrinterRootTagName(mgr, model, name);
  // An empty name is stopped here; otherwise the path below would not lead to a particular model's
  // entry.
  if (name.IsEmpty()) {
    throw AOrvNotFoundException("Printer root tag is not found.");
  }
  AAttributePath path(PrinterInfoDefs::kPrinterInfoAttr);
  path.AppendPathComponent(name);
  return mgr.GetAttribute(path);
}
