// The secure-data plug-in of the tests (README.md): a cipher that is its own
// inverse, and MD5 values from the digest's first four bytes.
#include <md5.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devicemodel/base/DMPlugIn.h"

namespace {

// splitmix64: the keystream of a cipher number.
std::uint64_t Next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int32_t Xor(const uint8_t* bytes, size_t length, int32_t cipher, uint8_t** out, size_t* outLength) {
  if (out == nullptr || outLength == nullptr || (bytes == nullptr && length > 0)) return -1;
  uint8_t* buffer = nullptr;
  if (length > 0) {
    buffer = static_cast<uint8_t*>(std::malloc(length));
    if (buffer == nullptr) return -1;
  }
  std::uint64_t state = std::uint64_t(std::uint32_t(cipher));
  std::uint64_t word = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i % 8 == 0) word = Next(state);
    buffer[i] = uint8_t(bytes[i] ^ uint8_t(word >> (8 * (i % 8))));
  }
  *out = buffer;
  *outLength = length;
  return 0;
}

uint32_t Md5(const uint8_t* bytes, size_t length) {
  MD5_CTX context;
  MD5Init(&context);
  if (length > 0) MD5Update(&context, bytes, length);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  return (uint32_t(digest[0]) << 24) | (uint32_t(digest[1]) << 16) | (uint32_t(digest[2]) << 8) |
         uint32_t(digest[3]);
}

void FreeBytes(uint8_t* bytes) { std::free(bytes); }

const DMSecureDataClass kSecureData = {
    {DM_PLUGIN_ABI_VERSION, sizeof(DMSecureDataClass), DM_SECURE_DATA_PROTOCOL,
     DM_SECURE_DATA_PROTOCOL_VERSION},
    Xor,
    Xor,
    Md5,
    FreeBytes,
};

}  // namespace

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion) {
  if (className == nullptr || abiVersion != DM_PLUGIN_ABI_VERSION) return nullptr;
  if (std::strcmp(className, "ADMSecureDataImp") == 0 ||
      std::strcmp(className, "ADMLegacySecureDataImp") == 0) {
    return &kSecureData.header;
  }
  return nullptr;
}
