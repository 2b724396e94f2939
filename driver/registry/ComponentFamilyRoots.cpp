/*
 * Turns a role name into a new component object. Each Create asks the printer model for the class
 * name of its role, looks that name up in its own family's registry and hands the factory found
 * there a record on the stack with the arguments. Nothing is kept between calls, so the result
 * depends on the model and on the factories registered at that moment. The model is asked before
 * the try block, so an AOrvNotFoundException of its own is not mistaken for a class that is not
 * registered.
 */
#include "driver/registry/ComponentFamilyRoots.h"

#include <string>

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AThread.h"

using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::AThreadCancelled;

namespace {

// The class name that the model registers for the role.
AOrvString RegisteredClass(IPrinterInformation const* printerInformation, CFStringRef role,
                           char const* root) {
  // Checked here because the next step calls through the pointer. root puts the caller into the
  // text, as in "ACRRenderer::Create - no printer information".
  if (printerInformation == nullptr) {
    throw AOrvBadParameterException(std::string(root) + " - no printer information");
  }
  return printerInformation->GetRegisteredClass(AOrvString(role));
}

char const* ClassName(AOrvString const& name) {
  return name.GetCString(AOrvString::GetDefaultEncoding());
}

}  // namespace

IRenderer* ACRRenderer::Create(AJobSettings* jobSettings, ACommandSender* commandSender,
                               IPrinterInformation* printerInformation,
                               IPrinterStatus* printerStatus, IIOConnection* ioConnection,
                               ABundle const& driverBundle) {
  // Declared outside the try because the handler still needs the name for its message.
  AOrvString name = RegisteredClass(printerInformation, CFSTR("ARenderer"), "ACRRenderer::Create");
  char const* className = ClassName(name);
  try {
    KeyClassFactoryProtocol* factory = CRFindFactory(className);
    // The initializers match the record by position, so they must follow the field order of
    // AConstructParam. The bundle goes in as an address: a component that keeps it relies on the
    // caller's object staying alive.
    AConstructParam param{jobSettings,   commandSender, printerInformation,
                          printerStatus, ioConnection,  &driverBundle};
    // Inside the try as well, so an AOrvNotFoundException thrown while the component is built is
    // reworded like a missing class.
    return static_cast<ACRRenderer*>(factory->Create(&param));
  } catch (AOrvNotFoundException const&) {
    throw AOrvNotFoundException(std::string("ACRRenderer::Create - not registered: ") + className);
  }
}

IStatusInterpreter* ACRStatusInterpreter::Create(IPrinterStatus* printerStatus,
                                                 IPrinterInformation const* printerInformation) {
  AOrvString name = RegisteredClass(printerInformation, CFSTR("AStatusInterpreter"),
                                    "ACRStatusInterpreter::Create");
  IStatusInterpreter* interpreter = nullptr;
  try {
    char const* className = ClassName(name);
    KeyClassFactoryProtocol* factory = CRFindFactory(className);
    AConstructParam param{printerStatus, printerInformation};
    interpreter = static_cast<ACRStatusInterpreter*>(factory->Create(&param));
  } catch (AOrvNotFoundException const&) {
    throw AOrvNotFoundException(std::string("ACRStatusInterpreter::Create - not registered: ") +
                                ClassName(name));
  } catch (AThreadCancelled const&) {
    // A cancelled thread ends at its own top frame, not here.
    throw;
  } catch (...) {
    throw AOrvBadParameterException("Bad status interpreter type in ACRStatusInterpreter::Create");
  }
  // Tested after the try: thrown inside it, this exception would end in catch (...) and lose its
  // code -108.
  if (interpreter == nullptr) {
    throw AOrvException(-108, "CRCreateInstance returned NULL in ACRStatusInterpreter::Create");
  }
  return interpreter;
}

IPDLServer* ACRPDLServer::Create(IPrinterInformation* printerInformation,
                                 AJobSettings* jobSettings) {
  AOrvString name =
      RegisteredClass(printerInformation, CFSTR("APDLServer"), "ACRPDLServer::Create");
  char const* className = ClassName(name);
  try {
    KeyClassFactoryProtocol* factory = CRFindFactory(className);
    // The same two pointers stand in the opposite order in some calls of the driver's roots; here
    // the model comes first, as in the record.
    AConstructParam param{printerInformation, jobSettings};
    return static_cast<ACRPDLServer*>(factory->Create(&param));
  } catch (AOrvNotFoundException const&) {
    throw AOrvNotFoundException(std::string("ACRPDLServer::Create - not registered: ") + className);
  }
}
