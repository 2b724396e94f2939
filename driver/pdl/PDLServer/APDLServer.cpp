/*
 * Turns a command key into printer bytes. GetPDL finds the key's handler and runs it; handlers
 * build on GetPDLString, which fetches a template through the per-object cache and replaces its
 * markers with bytes made by SerializeParam. FinalConstruct must run before any template is
 * fetched, because it sets the printer information the fetch goes through.
 */
#include "driver/pdl/PDLServer/APDLServer.h"

#include <charconv>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "driver/model/IPrinterInformation.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AJobSettingsServer;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

const AOrvString kPDLParamStart("$%");
const AOrvString kPDLParamEnd("%$");

namespace {

// Hands back the same pointer without a copy, so the dictionary takes over the caller's heap
// buffer, and the release callback deletes it.
const void* __RetainABufferCallBack(CFAllocatorRef, const void* value) { return value; }

void __ReleaseABufferCallBack(CFAllocatorRef, const void* value) {
  delete static_cast<const ABuffer*>(value);
}

Boolean __EqualABufferCallBack(const void* left, const void* right) {
  const auto& a = *static_cast<const ABuffer*>(left);
  const auto& b = *static_cast<const ABuffer*>(right);
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The first `pattern` (2 bytes) at or after `from`; `size` when none.
std::size_t Find(const ABuffer& text, const char* pattern, std::size_t from) {
  // Testing i + 1 < size keeps the two-byte read in bounds and also covers an empty text or a
  // `from` past the end.
  const unsigned char* bytes = text.data();
  for (std::size_t i = from; i + 1 < text.size(); ++i) {
    if (bytes[i] == static_cast<unsigned char>(pattern[0]) &&
        bytes[i + 1] == static_cast<unsigned char>(pattern[1])) {
      return i;
    }
  }
  return text.size();
}

template <class T>
ABuffer Decimal(T value) {
  // 24 characters hold any 64-bit value: at most 20 digits, or a sign and 19 digits.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return ABuffer(text, static_cast<std::size_t>(result.ptr - text));
}

}  // namespace

// The null entry is the description callback, for which Core Foundation falls back to a default
// text.
const CFDictionaryValueCallBacks sABufferValueCallBack = {
    0, __RetainABufferCallBack, __ReleaseABufferCallBack, nullptr, __EqualABufferCallBack};

APDLServer::APDLServer() = default;

APDLServer::~APDLServer() {
  fJobSettingsServer.reset();
  fPrinterInformation = nullptr;
  fCache.reset();
}

void APDLServer::FinalConstruct(ACRPDLServerEnvir::AConstructParam* param) {
  // The virtual call reaches the concrete server here, which it would not from the base
  // constructor. Printer information and job settings are not set yet, so registration must not
  // read them.
  RegisterHandlerFxns();
  fPrinterInformation = param->printerInformation;
  fJobSettingsServer = std::make_unique<AJobSettingsServer>(*param->jobSettings);
}

void APDLServer::SetPDLParameters(const ADictionary& parameters) {
  fPDLParameters.Merge(parameters, true);
}

ABuffer APDLServer::GetPDL(const AOrvString& key) {
  const Handler* handler = ResolveHandler(key);
  return handler == nullptr ? ABuffer() : (*handler)();
}

const APDLServer::Handler* APDLServer::ResolveHandler(const AOrvString& key) {
  const CFStringRef text = key.GetCFString();
  // The map compares addresses, not characters: an equal text in another string object misses here
  // and goes through the registry.
  if (auto known = fResolved.find(text); known != fResolved.end()) {
    return known->second.handler;
  }
  // A null result is remembered too, so repeated requests for an unknown key stay cheap.
  const Handler* handler = fHandlers.Find(key);
  // Only an immutable text is its own copy: a mutable one could change
  // under the same address.
  AOrvString held(text);
  if (held.GetCFString() == text && fResolved.size() < kResolvedKeys) {
    fResolved.emplace(text, AResolvedKey{std::move(held), handler});
  }
  return handler;
}

ABuffer APDLServer::GetPrinterPDL(const AOrvString& key) const {
  return fPrinterInformation->GetPDLString(key);
}

CFMutableDictionaryRef APDLServer::GetMap() const {
  if (!fCache) {
    // Unlike the handler map, the CFType key callbacks compare keys by content, so equal texts
    // share one cached template.
    fCache.reset(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                           &sABufferValueCallBack));
    if (!fCache) {
      throw std::bad_alloc();
    }
  }
  return fCache.get();
}

void APDLServer::ClearCache() {
  if (fCache) {
    // Only the entries go; the dictionary stays, so a reference from GetMap remains valid.
    CFDictionaryRemoveAllValues(fCache.get());
  }
}

ABuffer APDLServer::GetPDLString(CFStringRef key) const {
  const void* cached = nullptr;
  if (fCache && CFDictionaryGetValueIfPresent(fCache.get(), key, &cached)) {
    return *static_cast<const ABuffer*>(cached);
  }
  const ABuffer bytes = GetPrinterPDL(AOrvString(key));
  auto entry = std::make_unique<ABuffer>(bytes);
  CFDictionaryAddValue(GetMap(), key, entry.get());
  // Ownership passes to the dictionary only after the add; if GetMap throws, the unique_ptr still
  // frees the buffer.
  entry.release();
  return bytes;
}

// With parameter "xy", "A$%1%$B" has start 1 and end 4; the result is "AxyB" and the scan resumes
// at 3, on the "B".
ABuffer APDLServer::GetPDLString(const AOrvString& key, std::vector<ABuffer> parameters) const {
  ABuffer result = GetPDLString(key.GetCFString());
  std::size_t scan = 0;
  for (;;) {
    std::size_t const start = Find(result, "$%", scan);
    if (start == result.size()) {
      return result;
    }
    // Starting two bytes on keeps the "%" of the opening marker from also counting as the closing
    // one.
    std::size_t const end = Find(result, "%$", start + 2);
    if (end == result.size()) {
      return result;
    }
    // The number, without ever holding more than the parameter count.
    const unsigned char* bytes = result.data();
    bool digits = true;
    bool tooLarge = false;
    std::size_t number = 0;
    for (std::size_t i = start + 2; i < end; ++i) {
      if (bytes[i] < '0' || bytes[i] > '9') {
        digits = false;
        break;
      }
      number = number * 10 + (bytes[i] - '0');
      if (number > parameters.size()) {
        tooLarge = true;
        // Capping at count + 1 stops a long digit run from overflowing, while the loop goes on
        // looking for a non-digit.
        number = parameters.size() + 1;
      }
    }
    // Tested before the range, so "$%9x%$" stays as text even with one parameter instead of
    // throwing.
    if (!digits) {
      // Moving one byte on still finds a marker nested in the skipped text: in "$%a$%1%$" the next
      // start is 3.
      scan = start + 1;
      continue;
    }
    if (tooLarge || number > parameters.size()) {
      throw AOrvBadParameterException("Not enough parameters provided in APrinter::GetPCLString");
    }
    if (number == 0) {
      throw AOrvBadParameterException(
          "Bad parameter number (0) in the XML file in APrinter::GetPCLString");
    }
    const ABuffer& parameter = parameters[number - 1];
    ABuffer replaced(bytes, start);
    replaced.append(parameter);
    replaced.append(bytes + end + 2, result.size() - end - 2);
    // `bytes` points into `result`, so the new text must be complete before this assignment.
    result = replaced;
    scan = start + parameter.size();
  }
}

ABuffer APDLServer::SerializeParam(const AOrvString& value) {
  if (value.IsEmpty()) {
    return ABuffer();
  }
  const char* text = value.GetCString(kCFStringEncodingUTF8);
  return ABuffer(text, std::strlen(text));
}

ABuffer APDLServer::SerializeParam(const char* value) {
  // A null pointer counts as an empty string.
  std::size_t const length = value == nullptr ? 0 : std::strlen(value);
  return length == 0 ? ABuffer() : ABuffer(value, length);
}

// A character type is sent raw: 65 gives "A", while the short 65 gives "65".
ABuffer APDLServer::SerializeParam(unsigned char value) { return ABuffer(&value, 1); }

ABuffer APDLServer::SerializeParam(signed char value) { return ABuffer(&value, 1); }

ABuffer APDLServer::SerializeParam(double value) {
  char text[64];
  // Ten significant digits: 1.0 / 3 gives "0.3333333333" and 1e10 gives "1e+10".
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  return ABuffer(text, static_cast<std::size_t>(result.ptr - text));
}

ABuffer APDLServer::SerializeParam(unsigned long value) { return Decimal(value); }

ABuffer APDLServer::SerializeParam(unsigned short value) {
  return Decimal(static_cast<unsigned long>(value));
}

ABuffer APDLServer::SerializeParam(long value) { return Decimal(value); }

ABuffer APDLServer::SerializeParam(short value) { return Decimal(static_cast<long>(value)); }
