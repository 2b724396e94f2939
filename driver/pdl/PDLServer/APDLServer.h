#pragma once
// The base of every command provider: a handler per command key (filled by
// the concrete server's RegisterHandlerFxns), the model's raw command
// templates with a cache per object, the template rule, and the named job
// parameters the renderer passes in.
//
// Templates are byte strings in which the marker "$%" N "%$" (N decimal
// digits, leading zeros allowed) stands for parameter N, counted from 1.
// Substitution works from the left on a private copy (the cached template
// never changes); inserted parameter bytes are never read as markers; a
// "$%" with something other than digits before the next "%$" stays as it
// is; a "$%" without a "%$" after it ends the substitution.  A number
// larger than the parameter count throws AOrvBadParameterException "Not
// enough parameters provided in APrinter::GetPCLString", the number 0 (or
// no digits) "Bad parameter number (0) in the XML file in
// APrinter::GetPCLString".
//
// Ownership: the printer information is not retained (its creator keeps it
// alive for the server's life); the job settings are copied at
// FinalConstruct.  Threads: the job's main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "driver/pdl/IPDLServer.h"
#include "driver/pdl/PDLServer/AFunctionRegistry.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettingsServer;
}  // namespace com_orv_cups_tessel1_util_1_0

// The two markers of a template parameter.
extern com_orv_cups_tessel1_util_1_0::AOrvString const kPDLParamStart;  // "$%"
extern com_orv_cups_tessel1_util_1_0::AOrvString const kPDLParamEnd;    // "%$"

// Cache values: heap ABuffers owned by the dictionary; equal when their
// bytes are.
extern const CFDictionaryValueCallBacks sABufferValueCallBack;

class APDLServer : public ACRPDLServer {
 public:
  using ABuffer = com_orv_cups_tessel1_util_1_0::ABuffer;
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ADictionary = com_orv_cups_tessel1_util_1_0::ADictionary;
  using Handler = std::function<ABuffer()>;

  APDLServer();
  ~APDLServer() override;
  APDLServer(const APDLServer&) = delete;
  APDLServer& operator=(const APDLServer&) = delete;

  // Registers the handlers (RegisterHandlerFxns), keeps the printer
  // information and copies the job settings.
  void FinalConstruct(ACRPDLServerEnvir::AConstructParam* param);
  void Finalize() {}

  void SetPDLParameters(const ADictionary& parameters) override;
  // Runs the key's handler (none: empty bytes); an empty handler throws
  // std::bad_function_call.  The handler is looked up by the key's text at
  // the key's first use and then by the text object itself: the renderer
  // asks the same keys for every band and plane.
  ABuffer GetPDL(const AOrvString& key) override;

  virtual void RegisterHandlerFxns() {}

  const ADictionary& GetPDLParameters() const { return fPDLParameters; }

  // The raw template from the printer information, not cached.
  ABuffer GetPrinterPDL(const AOrvString& key) const;
  // The raw template through the cache: each key is fetched once, also when
  // its template is empty; a failed fetch caches nothing.
  ABuffer GetPDLString(CFStringRef key) const;
  // The template with its markers replaced by `parameters`.
  ABuffer GetPDLString(const AOrvString& key, std::vector<ABuffer> parameters) const;
  // The template with its markers replaced by the serialized arguments.
  template <class... T>
  ABuffer GetPDLString(const AOrvString& key, T const&... arguments) const {
    return GetPDLString(key, std::vector<ABuffer>{SerializeParam(arguments)...});
  }

  // The bytes of one parameter.
  static ABuffer SerializeParam(const AOrvString& value);  // UTF-8, no terminator
  static ABuffer SerializeParam(const char* value);        // up to the NUL
  static ABuffer SerializeParam(char* value) {
    return SerializeParam(static_cast<const char*>(value));
  }
  static ABuffer SerializeParam(unsigned char value);  // the byte itself
  static ABuffer SerializeParam(signed char value);    // the byte itself
  static ABuffer SerializeParam(double value);         // "%.10g" in the C locale
  static ABuffer SerializeParam(unsigned long value);  // decimal
  static ABuffer SerializeParam(unsigned short value);
  static ABuffer SerializeParam(long value);  // decimal, '-' when negative
  static ABuffer SerializeParam(short value);
  static ABuffer SerializeParam(const ABuffer& value) { return value; }  // shares the bytes

  // Empties the template cache.
  void ClearCache();
  // The template cache, made on first use.
  CFMutableDictionaryRef GetMap() const;

 protected:
  void RegisterHandler(const AOrvString& key, const Handler& handler) {
    fResolved.clear();
    fHandlers.Register(key, handler);
  }
  IPrinterInformation* GetPrinterInformation() const { return fPrinterInformation; }
  const com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServer() const {
    return fJobSettingsServer.get();
  }

 private:
  // A key's handler (null: none), found once per key text.
  const Handler* ResolveHandler(const AOrvString& key);

  // Keys already looked up, by the identity of their immutable text, which
  // the entry keeps alive (so no other text can take its address).  At
  // most kResolvedKeys entries; later keys are looked up by text each time.
  struct AResolvedKey {
    AOrvString key;
    const Handler* handler;
  };
  static constexpr std::size_t kResolvedKeys = 256;
  std::unordered_map<CFStringRef, AResolvedKey> fResolved;
  AFunctionRegistry<Handler> fHandlers;
  IPrinterInformation* fPrinterInformation = nullptr;
  std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettingsServer> fJobSettingsServer;
  mutable com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDictionaryRef> fCache;
  ADictionary fPDLParameters;
};
