#pragma once
// The two key/value sources of printer status values.
//
// ADictionaryKeyValueInfo: a dictionary of last known values.
//
// AZMFKeyValueInfo: asks the accessor's status template processor for each
// key at most once per status session and caches the answer (kCFNull for a
// key the processor has no value for).  Reset ends the session: every value
// the session produced becomes the last known value of its key, so a key the
// device stops reporting still answers with its latest value.  Without a
// processor the source reports nothing (ZMFInfoSupported false, every value
// null) and stays usable.
//
// Neither takes a lock: the printer status calls them under its mutex, and
// const reads fill the session cache.

#include <memory>

#include "driver/status/IKeyValueInfo.h"
#include "driver/status/IZMFStatusAccessor.h"

class IPrinterInformation;

class ADictionaryKeyValueInfo : public IMutableKeyValueInfo {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ADictionary = com_orv_cups_tessel1_util_1_0::ADictionary;

  bool ContainsKey(const AOrvString& key) const override;
  CFTypeRef GetValueForKey(const AOrvString& key) const override;
  void StoreData(const ADictionary& data) override;
  void Reset() override;

 private:
  ADictionary fDictionary;
};

class AZMFKeyValueInfo : public IMutableKeyValueInfo {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;
  using ADictionary = com_orv_cups_tessel1_util_1_0::ADictionary;

  // The source keeps `accessor` (it may be null: no processor).  An
  // AOrvException while making the processor leaves the source without one.
  // An empty `engineInput` reaches the processor as null.
  AZMFKeyValueInfo(const AOrvString& printerURI, const IPrinterInformation& model,
                   const ADictionary& engineInput, std::shared_ptr<IZMFStatusAccessor> accessor);
  AZMFKeyValueInfo(const AZMFKeyValueInfo&) = delete;
  AZMFKeyValueInfo& operator=(const AZMFKeyValueInfo&) = delete;
  ~AZMFKeyValueInfo() override;

  bool ContainsKey(const AOrvString& key) const override;
  CFTypeRef GetValueForKey(const AOrvString& key) const override;
  void StoreData(const ADictionary& data) override;
  void Reset() override;

  bool ZMFInfoSupported() const { return fProcessor != nullptr; }
  // The value of the current session, or null.
  CFTypeRef ZMFValueForKey(const AOrvString& key) const;

 private:
  mutable ADictionary fSession;
  std::shared_ptr<IZMFStatusAccessor> fAccessor;
  IZMFStatusAccessor::Processor fProcessor = nullptr;
  ADictionaryKeyValueInfo fLastKnown;
};
