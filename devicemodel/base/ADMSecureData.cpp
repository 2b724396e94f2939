#include "devicemodel/base/ADMSecureData.h"

#include <mutex>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/ADMPlugInManager.h"
#include "devicemodel/base/DMSystemUtilities.h"

namespace {

// An object of a plug-in's secure-data class: every call goes to its table.
class SecureDataProxy final : public ADMSecureData {
 public:
  SecureDataProxy(std::string name, const DMSecureDataClass* table)
      : fName(std::move(name)), fTable(table) {}
  std::string ClassName() const override { return fName; }

  std::optional<NSData> EncryptDataWithCipher(const NSData& data, int cipher) override {
    return Call(fTable->encrypt, data, cipher);
  }
  std::optional<NSData> DecryptDataWithCipher(const NSData& data, int cipher) override {
    return Call(fTable->decrypt, data, cipher);
  }
  std::uint32_t MD5HashForData(const NSData& data) override {
    return fTable->md5(data.data(), data.size());
  }

 private:
  using Cipher = int32_t (*)(const uint8_t*, size_t, int32_t, uint8_t**, size_t*);
  std::optional<NSData> Call(Cipher f, const NSData& data, int cipher) const {
    uint8_t* out = nullptr;
    size_t length = 0;
    if (f(data.data(), data.size(), cipher, &out, &length) != 0) return std::nullopt;
    NSData result;
    if (out != nullptr) result.assign(out, out + length);
    fTable->freeBytes(out);
    return result;
  }

  const std::string fName;
  const DMSecureDataClass* const fTable;
};

NSClass::Factory MakeProxies(const std::string& name, const DMPlugInClass* header) {
  if (header->size < sizeof(DMSecureDataClass) ||
      header->protocolVersion < DM_SECURE_DATA_PROTOCOL_VERSION) {
    return nullptr;
  }
  const auto* table = reinterpret_cast<const DMSecureDataClass*>(header);
  if (!table->encrypt || !table->decrypt || !table->md5 || !table->freeBytes) return nullptr;
  return [name, table] { return std::make_shared<SecureDataProxy>(name, table); };
}

struct Front {
  std::mutex lock;
  bool chosen = false;
  Class implementation = nullptr;
};

Front& TheFront() {
  static Front* front = new Front;
  return *front;
}

// The front's own class, held by the framework's bundle.
Class FrontClass() {
  static const Class cls = [] {
    ADMPlugInManager::RegisterProtocol(DM_SECURE_DATA_PROTOCOL, MakeProxies);
    return NSRegisterClass("ADMSecureData", nullptr);
  }();
  return cls;
}

}  // namespace

Class ADMSecureData::ClassWithName(const std::string& name) {
  const PlistValue::Dictionary pattern{{kDMPlugInClasses, name}};
  Class cls = nullptr;
  if (ADMPlugInManager::SharedManager()->LoadPlugInForClass(FrontClass(), pattern)) {
    cls = NSClassFromString(name);
  }
  if (cls == nullptr && DMIsLoggingEnabled()) {
    ZMFLog("debug", "ADMSecureData: not found plug-in with '%@' implementation.", name);
  }
  return cls;
}

std::shared_ptr<ADMSecureData> ADMSecureData::New() {
  Front& f = TheFront();
  Class cls;
  {
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.chosen) {
      f.implementation = ClassWithName(DMGetLocalSysVersion() > 0x102F ? "ADMSecureDataImp"
                                                                       : "ADMLegacySecureDataImp");
      f.chosen = true;
    }
    cls = f.implementation;
  }
  return cls ? std::dynamic_pointer_cast<ADMSecureData>(cls->New()) : nullptr;
}

void ADMSecureData::ResetForTesting() {
  Front& f = TheFront();
  std::lock_guard<std::mutex> guard(f.lock);
  f.chosen = false;
  f.implementation = nullptr;
}

std::optional<NSData> ADMSecureData::EncryptDataWithCipher(const NSData&, int) {
  return std::nullopt;
}

std::optional<NSData> ADMSecureData::DecryptDataWithCipher(const NSData&, int) {
  return std::nullopt;
}

std::uint32_t ADMSecureData::MD5HashForData(const NSData&) { return 0; }
