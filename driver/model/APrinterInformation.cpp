// The printer model object itself: construction and attachment, the root
// node, the simple facts of the node, the identity strings and the
// capability flags.

#include "driver/model/APrinterInformation.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/RegionUtils.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

// Answers questions about one printer model by reading its root node in the attribute tree.
// FinalConstruct attaches the attribute manager, then the model, then optional job settings; the
// order matters because finding the node needs the manager. The node is held twice: rootTag is
// looked up on demand under fLock, while modelNode is the copy SetPrinterModel stores and
// ModelNode() hands out without locking. The identity strings mostly start from
// GetPrinterRootTag() and give empty text for a missing entry, while most capability flags read
// ModelNode() and throw when no model is set.
const ABuffer kPCLParamStart("$%", 2);
// The explicit length of 2 keeps the terminating zero out of the marker. The extern declarations
// in the header give these constants external linkage; a plain const at namespace scope would be
// visible in this source alone.
const ABuffer kPCLParamEnd("%$", 2);

namespace {

// Nothing refers to this object by name; it exists for what its constructor does at program start.
// The string is the class name under which ACRPrinterInformation::Create asks for this class.
ACRPrinterInformation::AClassFactory<APrinterInformation> sPrinterInformationFactory(
    "APrinterInformation");

AAttributePath Path(CFStringRef name) { return AAttributePath(name); }

}  // namespace

APrinterInformation::APrinterInformation() = default;

// Gives back the count that SetAttributeMgr took. The job settings are reset explicitly because
// members are otherwise destroyed only after this body, which would be after the manager's
// release.
APrinterInformation::~APrinterInformation() {
  jsServer.reset();
  if (attributeMgr != nullptr) {
    const_cast<IAttributeMgr*>(attributeMgr)->Release();
    attributeMgr = nullptr;
  }
}

// The record is checked as a whole before anything is attached, so a bad one leaves the object
// untouched. Only jobSettings may be null; the object then works, but operations that go through
// JobServer throw.
void APrinterInformation::FinalConstruct(AConstructParam* param) {
  if (param == nullptr || param->model == nullptr || param->attributeMgr == nullptr) {
    throw AOrvBadParameterException(
        "Bad construction parameter in APrinterInformation::FinalConstruct");
  }
  SetAttributeMgr(param->attributeMgr);
  SetPrinterModel(*param->model);
  if (param->jobSettings != nullptr) {
    SetJSServer(AJobSettingsServer(*param->jobSettings));
  }
}

// --- attachment

void APrinterInformation::SetAttributeMgr(const IAttributeMgr* mgr) {
  // The new manager is retained before the old one is released. When the same manager is set again
  // with a count of 1, the count goes 1, 2, 1; in the other order it would reach 0 in between.
  if (mgr != nullptr) {
    const_cast<IAttributeMgr*>(mgr)->Retain();
  }
  if (attributeMgr != nullptr) {
    const_cast<IAttributeMgr*>(attributeMgr)->Release();
  }
  attributeMgr = mgr;
  if (attributeMgr != nullptr) {
    attributeMgr->SetKeyword(AOrvString(kRegionKeyword), GetRegionName());
  }
}

const IPrinterInformation::IAttributeMgr* APrinterInformation::GetAttributeMgr() const {
  return attributeMgr;
}

void APrinterInformation::SetPrinterModel(const AOrvString& newModel) {
  {
    // The lock covers just this block, because GetPrinterRootTag below takes fLock itself and a
    // std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(fLock);
    model = newModel;
    // The node found for an earlier model is not this model's node.
    rootTag = nullptr;
  }
  // A model without a node leaves no node at all: answering for the
  // earlier model under the new name would be wrong.
  modelNode = nullptr;
  // If the lookup throws, modelNode keeps the null set above, so ModelNode() reports that no model
  // is set. The new name stays stored, and a later GetPrinterRootTag call searches for it again.
  modelNode = GetPrinterRootTag();
  if (attributeMgr != nullptr) {
    attributeMgr->SetKeyword(AOrvString(kPrinterRootKeyword), modelNode->GetPathText());
  }
}

const IPrinterInformation::AAttribute* APrinterInformation::GetPrinterRootTag() const {
  std::lock_guard<std::mutex> lock(fLock);
  // A failed search leaves rootTag null, so failure is not remembered and the next call tries
  // again.
  if (rootTag == nullptr) {
    if (attributeMgr == nullptr) {
      throw AOrvNotReadyException(
          "No attribute manager attached in APrinterInformation::GetPrinterRootTag");
    }
    rootTag = ACRPrinterInformation::_GetPrinterRootTag(*attributeMgr, model);
  }
  return rootTag;
}

const IPrinterInformation::AAttribute& APrinterInformation::ModelNode() const {
  if (modelNode == nullptr) {
    throw AOrvNotReadyException("No printer model set in APrinterInformation");
  }
  return *modelNode;
}

void APrinterInformation::SetJSServer(const AJobSettingsServer& server) {
  // The server is copied, and the previous copy is destroyed. A pointer obtained earlier from
  // GetJSServer, or a reference from JobServer, is dangling after this call.
  jsServer = std::make_unique<AJobSettingsServer>(server);
}

const IPrinterInformation::AJobSettingsServer* APrinterInformation::GetJSServer() const {
  return jsServer.get();
}

const IPrinterInformation::AJobSettingsServer& APrinterInformation::JobServer(
    const char* op) const {
  // The operation name completes the message: "GetOrvDataFormatForJob" ends it with
  // "APrinterInformation::GetOrvDataFormatForJob".
  if (!jsServer) {
    throw AOrvNotReadyException(std::string("No job settings attached in APrinterInformation::") +
                                op);
  }
  return *jsServer;
}

// --- simple facts

IPrinterInformation::AOrvString APrinterInformation::GetRegisteredClass(AOrvString key) const {
  // A missing entry is normal and stays silent, while other standard exceptions are logged. Both
  // end in an empty string, so a caller cannot tell them apart by the result.
  try {
    // A key of several blank-separated names ("io-interface-factories USB")
    // is a path below the registry.
    return GetPrinterRootTag()->GetStringValForChild(Path(PrinterInfoDefs::kClassRegistryAttr) +
                                                     AAttributePath(key));
  } catch (const AOrvNotFoundException&) {
    // The model registers no class for the role.
  } catch (const std::exception& error) {
    std::fprintf(stderr, "WARNING: Class of role %s unreadable: %s\n", key.GetCString(),
                 error.what());
  }
  return AOrvString();
}

// The connection types are the names of the nodes below the interface factory entry, not their
// values. The list is cleared first, so a model without that entry yields an empty list rather
// than the caller's old content.
void APrinterInformation::GetSupportedConnectionTypes(std::vector<AOrvString>& out) const {
  out.clear();
  try {
    const AAttribute* factories = GetPrinterRootTag()->GetRelativeChildNoThrow(
        Path(PrinterInfoDefs::kClassRegistryAttr) +
        AOrvString(PrinterInfoDefs::kIOInterfaceFactoryAttr));
    if (factories == nullptr) {
      return;
    }
    for (const AAttribute* child : factories->GetChildrenByOrder(true)) {
      out.push_back(child->GetName());
    }
  } catch (const std::exception&) {
    // What was filled stays.
  }
}

IPrinterInformation::AOrvString APrinterInformation::GetRegionName() const {
  std::vector<AOrvString> names = RegionUtils::GetPossibleRegionNames();
  // Position 4 serves every region code without a case below. The chosen position is checked
  // against the list before use: code 71 picks 5, so a list of five names gives an empty string.
  std::size_t index = 4;
  switch (RegionUtils::GetCurrentRegionCode()) {
    case 0:
      index = 0;
      break;
    case 11:
      index = 1;
      break;
    case 37:
      index = 2;
      break;
    case 14:
      index = 3;
      break;
    case 71:
      index = 5;
      break;
    default:
      break;
  }
  return index < names.size() ? names[index] : AOrvString();
}

// The copy is made while the lock is held, since SetPrinterModel replaces the string under the
// same lock.
IPrinterInformation::AOrvString APrinterInformation::GetModel() const {
  std::lock_guard<std::mutex> lock(fLock);
  return model;
}

IPrinterInformation::AOrvString APrinterInformation::GetCodeName() const {
  return GetPrinterRootTag()->GetName();
}

// The root lookup is inside the try as well, so an unknown model or a missing manager also gives
// an empty name here, unlike in GetCodeName.
IPrinterInformation::AOrvString APrinterInformation::GetSettingsFileName() const {
  try {
    return GetPrinterRootTag()->GetFirstFileForThisAttribute();
  } catch (const std::exception&) {
    return AOrvString();
  }
}

IPrinterInformation::AOrvString APrinterInformation::GetPrinterKindString() { return kindString; }
void APrinterInformation::SetPrinterKindString(AOrvString kind) { kindString = kind; }
unsigned long APrinterInformation::GetPrinterVersionNumber() { return versionNumber; }
void APrinterInformation::SetPrinterVersionNumber(unsigned long version) {
  versionNumber = version;
}
void APrinterInformation::SetBiDirectionalConnectionEnabled(bool enabled) {
  biDirectional = enabled;
}
bool APrinterInformation::IsBiDirectionalConnectionEnabled() const { return biDirectional; }

// --- identity strings

namespace {

// Only a missing node becomes empty text. Callers fetch the root before this function runs, so a
// failed root lookup still throws out of them.
AOrvString ValueTextOrEmpty(const IPrinterInformation::AAttribute& root,
                            const IPrinterInformation::AAttributePath& path) {
  const IPrinterInformation::AAttribute* node = root.GetRelativeChildNoThrow(path);
  return node == nullptr ? AOrvString() : node->GetValueText();
}

}  // namespace

IPrinterInformation::AOrvString APrinterInformation::GetMakeAndModelName() const {
  return ValueTextOrEmpty(*GetPrinterRootTag(), Path(PrinterInfoDefs::kMakeAndModelNameAttr));
}

IPrinterInformation::AOrvString APrinterInformation::GetShortName() const {
  return ValueTextOrEmpty(*GetPrinterRootTag(), Path(PrinterInfoDefs::kShortNameAttr));
}

IPrinterInformation::AOrvString APrinterInformation::GetNickName() const {
  return ValueTextOrEmpty(*GetPrinterRootTag(), Path(PrinterInfoDefs::kNickNameAttr));
}

IPrinterInformation::AOrvString APrinterInformation::GetIconFileName() const {
  AAttributePath path(PrinterInfoDefs::kPBMInfoAttr);
  path += PrinterInfoDefs::kDefaultTagAttr;
  path += PrinterInfoDefs::kIconFileAttr;
  return ValueTextOrEmpty(*GetPrinterRootTag(), path);
}

IPrinterInformation::AOrvString APrinterInformation::GetVMTResourceRepositoryName() const {
  AOrvString name;
  try {
    // The raw text is stored before keywords are resolved, which is why a not-found error from the
    // second step can leave the text in place. Without a model, the not-ready exception passes
    // through.
    name = ModelNode().GetStringValForChild(Path(PrinterInfoDefs::kVMTResourceRepositoryAttr));
    attributeMgr->ResolveString(name);
  } catch (const AOrvNotFoundException&) {
    // Empty without the entry, unresolved when a keyword has no value.
  }
  return name;
}

// Works in two steps: the node supplies a text key, and the table turns it into the code. Either
// step can throw; a key the table lacks gives AOrvNotFoundException, not a default number.
long APrinterInformation::GetOrvProductType() const {
  return infoMaps.GetTORVProductTypeForKey(
      ModelNode().GetStringValForChild(Path(PrinterInfoDefs::kProductTypeAttr)));
}

long APrinterInformation::GetPVProduct() const {
  return infoMaps.GetTPVProductForKey(
      ModelNode().GetStringValForChild(Path(PrinterInfoDefs::kPVProductAttr)));
}

// --- capability flags

namespace {

// Covers only the read itself. The callers evaluate ModelNode() as an argument, outside this try,
// so a missing model still throws instead of giving false.
bool FalseOnError(const IPrinterInformation::AAttribute& node, CFStringRef name) {
  try {
    return node.GetChildBooleanVal(AAttributePath(name));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool APrinterInformation::ModelSupportsColor() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kSupportsColorAttr));
}
bool APrinterInformation::ModelSupportsAutoDuplex() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kSupportsAutoDuplex), false);
}
// Fixed answers such as this one read no node, so they also work before a model is set.
bool APrinterInformation::ModelCanSupportIOSuspended() const { return true; }
bool APrinterInformation::ModelSupportsIODuringErrors() const { return false; }
bool APrinterInformation::ModelSupportsAutoWidthSensor() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kSupportsAutoWidthSensor), false);
}
bool APrinterInformation::GetNeedsToSendMargins() const { return false; }
// The presence of the node decides, not its value: an entry whose text says false would still
// switch this on. The other flags read with RelativeChildExists behave the same way.
bool APrinterInformation::DontValidateCustomPaperSize() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kDontValidateCustomPaperSizeAttr),
                                         true);
}
bool APrinterInformation::ModelSupportsBornOnDate() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kSupportsBornOnDate), true);
}
bool APrinterInformation::PersistentDryTime() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kPersistentDryTimeAttr), true);
}
bool APrinterInformation::ModelNeedsFixImageOverBlack() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kNeedsFixImageOverBlack), false);
}
bool APrinterInformation::DuplexerSupportsCustomPaperSize() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kDuplexerCustomPaperInfoAttr), true);
}
bool APrinterInformation::SupportsConcurrentDeviceIDQueries() const { return true; }
bool APrinterInformation::ModelSupportsAutoCutter() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kSupportsAutoCutter), false);
}
bool APrinterInformation::ModelSupportsOptimization() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kSupportsOptimization), true);
}
bool APrinterInformation::ModelSupportsMaxDetail() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kSupportsMaxDetail), true);
}
bool APrinterInformation::GetReversePageOrderDefault() const {
  return ModelNode().GetChildBooleanVal(Path(PrinterInfoDefs::kReversePageOrderDefault), true);
}
bool APrinterInformation::NeedsSendAutoCutterCommand() const { return true; }
// Goes through GetPrinterRootTag rather than ModelNode, so it takes fLock and, after a failed
// SetPrinterModel, repeats the search instead of reporting that no model is set.
bool APrinterInformation::IsDynamicCounterSupported() const {
  return GetPrinterRootTag()->RelativeChildExists(
      Path(PrinterInfoDefs::kSupportsDynamicCounterRequest), true);
}
bool APrinterInformation::ModelSupportsResolutionReporting() const {
  return ModelNode().RelativeChildExists(Path(PrinterInfoDefs::kSupportsResolutionReporting), true);
}
bool APrinterInformation::NeedsSkipImageAccess() const {
  return FalseOnError(ModelNode(), PrinterInfoDefs::kSkipImageAccess);
}
bool APrinterInformation::NeedsSkipKestrun() const {
  return FalseOnError(ModelNode(), PrinterInfoDefs::kSkipKestrun);
}
bool APrinterInformation::NeedsSkipDallow() const {
  return FalseOnError(ModelNode(), PrinterInfoDefs::kSkipDallow);
}
