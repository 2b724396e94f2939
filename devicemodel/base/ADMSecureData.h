#pragma once
// The secure-data front: how the framework reaches the secure-data
// implementation of its plug-in (docs/devicemodel-plugins.md), which
// enciphers and deciphers model files (cipher 0) and file and folder names
// (cipher 2).
//
// The implementation class is chosen once: "ADMSecureDataImp" for systems
// of version 10.3 and later (DMGetLocalSysVersion above 0x102F: always
// here), else "ADMLegacySecureDataImp", loaded from the framework's
// plug-ins.  Without it, New gives null, and what needs secure data fails.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class ADMSecureData : public NSObject {
 public:
  // A new object of the implementation class; null when there is none.
  static std::shared_ptr<ADMSecureData> New();
  // The class of that name from the framework's plug-ins; null (and a
  // "debug" line) when no plug-in provides it.
  static Class ClassWithName(const std::string& name);

  std::string ClassName() const override { return "ADMSecureData"; }

  // The implementation overrides these; on a class that does not they give
  // nothing (0).
  virtual std::optional<NSData> EncryptDataWithCipher(const NSData& data, int cipher);
  virtual std::optional<NSData> DecryptDataWithCipher(const NSData& data, int cipher);
  virtual std::uint32_t MD5HashForData(const NSData& data);

  // Tests: the implementation class is chosen again next time.
  static void ResetForTesting();

 protected:
  ADMSecureData() = default;
};
