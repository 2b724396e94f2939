#include "driver/io/AIOConnection.h"

#include <string>

#include "driver/io/ABasicIO.h"
#include "driver/io/ACRIOInterface.h"
#include "driver/io/AConnectionInfo.h"
#include "driver/io/AIODirectInterface.h"
#include "driver/registry/AClassFactory.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/PercentDecode.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The large-format models a "Scribona" printer name must name; the product
// line has none yet.
constexpr const char* kLargeFormatModels[] = {nullptr};

// The connection's hook, set before main runs.
struct AHookRegistration {
  AHookRegistration() { ACRIOConnection::SetCUPSPrinterHook(&AIOConnection::CreateForCUPSPrinter); }
} const sHookRegistration;

AIOConnection* NewConnection() {
  return ABasicClassFactory<AIOConnection, ClassFactoryProtocol>::CreateObject(nullptr);
}

// The user information of a URI, escapes removed: printer name and model in
// the AppleTalk form scheme://name:model@host/...
bool SplitUserInfo(const std::string& uri, std::string& user, std::string& password,
                   bool& hasPassword) {
  std::size_t start = uri.find("://");
  if (start == std::string::npos) return false;
  start += 3;
  std::size_t end = uri.find_first_of("/?#", start);
  std::string authority =
      uri.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::size_t at = authority.rfind('@');
  hasPassword = false;
  if (at == std::string::npos) return true;
  std::string info = authority.substr(0, at);
  std::size_t colon = info.find(':');
  user = PercentDecode(info.substr(0, colon));
  if (colon != std::string::npos) {
    password = PercentDecode(info.substr(colon + 1));
    hasPassword = true;
  }
  return true;
}

}  // namespace

AIOConnection::AIOConnection() = default;
AIOConnection::~AIOConnection() = default;

IIOConnection* AIOConnection::CreateForCUPSPrinter(const AOrvString& productName,
                                                   const AOrvString& deviceURI,
                                                   const std::vector<AOrvString>& supportedTypes,
                                                   const ABundle& driverBundle) {
  AIOConnection* connection = nullptr;
  try {
    connection = NewConnection();
    connection->fPrinterModel = productName;
    connection->fPrinterURI = deviceURI;
    connection->fSupportedTypes = supportedTypes;
    connection->fDriverBundle = driverBundle;
    return connection;
  } catch (const std::exception& e) {
    if (connection != nullptr) connection->Release();
    throw AOrvBadParameterException(e.what());
  } catch (...) {
    if (connection != nullptr) connection->Release();
    throw AOrvBadParameterException("Unknown exception caughtWhile creation IOConnection instance");
  }
}

IIOConnection* AIOConnection::CreateForSarnetPrinter(CFDataRef printerAddress,
                                                     const ABundle& driverBundle) {
  AIOConnection* connection = nullptr;
  try {
    connection = NewConnection();
    connection->InitializeForSarnetPrinter(printerAddress, driverBundle);
    return connection;
  } catch (const std::exception& e) {
    if (connection != nullptr) connection->Release();
    throw AOrvBadParameterException(e.what());
  } catch (...) {
    if (connection != nullptr) connection->Release();
    throw AOrvBadParameterException(
        "Unresolved exception is thrown, when creating IOConnection object from the printer "
        "address");
  }
}

void AIOConnection::InitializeForSarnetPrinter(CFDataRef printerAddress,
                                               const ABundle& driverBundle) {
  if (printerAddress == nullptr) throw AOrvBadParameterException("Printer address is NULL");
  fDriverBundle = driverBundle;
  CFErrorRef parseError = nullptr;
  CF_auto_ptr<CFPropertyListRef> list(CFPropertyListCreateWithData(
      kCFAllocatorDefault, printerAddress, kCFPropertyListImmutable, nullptr, &parseError));
  const CF_auto_ptr<CFErrorRef> error(parseError);
  if (!list || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
    std::string reason = "not a dictionary";
    if (error) {
      CF_auto_ptr<CFStringRef> text(CFErrorCopyDescription(error.get()));
      if (text) reason = AOrvString(text.get()).GetCString();
    }
    throw AOrvBadParameterException("Error parsing printer address property list " + reason);
  }
  fAddress.reset(static_cast<CFDictionaryRef>(list.release()));
  GetConnectionInfo();
}

AOrvString AIOConnection::GetPrinterURISchema() const {
  std::string uri = GetPrinterURIString().GetCString(kCFStringEncodingUTF8);
  std::size_t end = uri.find("://");
  if (end == std::string::npos) return AOrvString();
  return AOrvString(uri.substr(0, end).c_str(), kOrvStringCategoryImmutable, kCFStringEncodingUTF8);
}

const IConnectionInfo* AIOConnection::GetConnectionInfo() const {
  if (fConnectionInfo) return fConnectionInfo.get();
  std::unique_ptr<IConnectionInfo> info;
  try {
    info = ACRConnectionInfo::GetConnectionInfoForURIScheme(GetPrinterURISchema(), fDriverBundle);
  } catch (...) {
  }
  if (info && !fSupportedTypes.empty()) {
    AOrvString key = info->GetXMLKeyString();
    bool supported = false;
    for (const AOrvString& type : fSupportedTypes) supported = supported || type == key;
    if (!supported) info.reset();
  }
  if (!info)
    info = ACRConnectionInfo::GetConnectionInfoForName(AOrvString("Generic"), fDriverBundle);
  fConnectionInfo = std::move(info);
  return fConnectionInfo.get();
}

AOrvString AIOConnection::GetIOInterfaceXMLFactoryKey() const {
  AOrvString key(PrinterInfoDefs::kIOInterfaceFactoryAttr);
  return key + AOrvString(" ") + GetConnectionInfo()->GetXMLKeyString();
}

CFDictionaryRef AIOConnection::GetPrinterAddressDictionary() const {
  if (!fAddress) throw AOrvNotReadyException("PrinterAddressDictionary was not set");
  return fAddress.get();
}

CFStringRef AIOConnection::GetValueFromAddress(const AOrvString& key) const {
  CFTypeRef value = CFDictionaryGetValue(GetPrinterAddressDictionary(), key.GetCFString());
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return nullptr;
  return static_cast<CFStringRef>(value);
}

AOrvString AIOConnection::GetPrinterURIString() const {
  if (fPrinterURI.IsEmpty()) {
    CFStringRef uri = GetValueFromAddress(AOrvString("Printer URI"));
    if (uri == nullptr) {
      throw AOrvNotFoundException(
          "Didn't find printer address in dictionary inAIOConnection::GetPrinterURIString");
    }
    fPrinterURI = AOrvString(uri);
  }
  return fPrinterURI;
}

AOrvString AIOConnection::GetPrinterModelFromURI() const {
  std::string uri = GetPrinterURIString().GetCString(kCFStringEncodingUTF8);
  std::string name, model;
  bool hasModel = false;
  if (!SplitUserInfo(uri, name, model, hasModel)) {
    throw AOrvBadParameterException("INTERNAL ERROR: Can't make url from AppleTalk URI.");
  }
  if (name.empty()) {
    throw AOrvBadParameterException("INTERNAL ERROR: Can't find printer name in AppleTalk URI.");
  }
  if (!hasModel) {
    throw AOrvBadParameterException("INTERNAL ERROR: Can't find printer model in AppleTalk URI.");
  }
  if (model.find("Scribona") != std::string::npos) {
    bool listed = false;
    for (const char* large : kLargeFormatModels) {
      listed = listed || (large != nullptr && name.find(large) != std::string::npos);
    }
    if (!listed) {
      throw AOrvException(-9542, "Failed to create plotvera printer object in Initialize.");
    }
  }
  return AOrvString(model.c_str(), kOrvStringCategoryImmutable, kCFStringEncodingUTF8);
}

AOrvString AIOConnection::GetPrinterModel() const {
  if (fPrinterModel.IsEmpty()) {
    AOrvString key = GetConnectionInfo()->GetModelKeyString();
    if (key == AOrvString("=")) {
      fPrinterModel = GetPrinterModelFromURI();
    } else if (CFStringRef model = GetValueFromAddress(key)) {
      fPrinterModel = AOrvString(model);
    }
  }
  return fPrinterModel;
}

void AIOConnection::InitializeForJob(ABucket& parameters, const AOrvString& className,
                                     IStatusInterpreter* interpreter) {
  ABasicIO basicIO(new ABasicIOImpl(parameters));
  basicIO.SetDriverBundle(fDriverBundle);
  AutoResource<IIOInterface> chain(ACRIOInterface::Create(className, *this, basicIO, interpreter));
  // A usable chain ends in a direct link; any other end drops the job.
  IIOInterface* last = chain.get();
  while (last != nullptr && last->GetNextInterface() != nullptr) last = last->GetNextInterface();
  if (last == nullptr || dynamic_cast<AIODirectInterface*>(last) == nullptr) {
    throw AOrvBadParameterException(std::string("Unable to create IOInterface for ") +
                                    className.GetCString());
  }
  fIOInterface = std::move(chain);
}

IIOInterface* AIOConnection::GetIOInterface() {
  if (!fIOInterface) throw AOrvNotReadyException("IO interface is not initialized.");
  return fIOInterface.get();
}

void AIOConnection::OpenIO(ABucket& parameters) { GetIOInterface()->OpenIO(parameters); }

void AIOConnection::CloseIO(ABucket&) { GetIOInterface()->CloseIO(); }
