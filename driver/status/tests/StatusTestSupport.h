#pragma once
// Shared doubles of the status tests: a printer status over a dictionary
// source, property-list fixtures written as text, and helpers for records.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "driver/model/StatusTypes.h"
#include "driver/status/AKeyValueInfo.h"
#include "driver/status/APrinterStatusBase.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"

namespace status_test {

using namespace com_orv_cups_tessel1_util_1_0;

// A dictionary from an XML property list's <dict> body.
inline ADictionary Plist(const std::string& body) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                    body + "</dict></plist>";
  CF_auto_ptr<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()),
                                           static_cast<CFIndex>(xml.size())));
  CF_auto_ptr<CFPropertyListRef> list(CFPropertyListCreateWithData(
      nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
  if (list.get() == nullptr || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
    throw AOrvBadParameterException("bad fixture plist");
  }
  return ADictionary(static_cast<CFDictionaryRef>(list.get()));
}

// A printer status whose keys are a dictionary the test sets.  Counts its
// updates; Update throws while `failUpdates` is set.
class ADictionaryPrinterStatus : public APrinterStatusBase {
 public:
  ADictionaryPrinterStatus() : fMutex(true) {}
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }

  void SetKeys(const ADictionary& keys) {
    AMutex::ALock lock(fMutex);
    fSource.Reset();
    fSource.StoreData(keys);
  }
  bool GetStatusSupported() const override { return supported.load(); }
  void Update() override {
    updates.fetch_add(1);
    if (onUpdate) onUpdate();
    if (failUpdates.load()) throw AOrvException(-1, "no answer");
  }
  long GetNextDynamicCounterRequest(bool) override { return -1; }
  long GetMaxResId() override { return -1; }
  bool GetIOBusy() override { return false; }
  void GetDropVolForPens(std::vector<long>& volumes) override { volumes.clear(); }
  int GetCartridgeID(unsigned long) const override { return 0; }
  APrinterStatusSnapshot GetSnapshot() const override {
    return APrinterStatusSnapshot(fSource, fMutex);
  }

  std::atomic<bool> supported{true};
  std::atomic<bool> failUpdates{false};
  std::atomic<int> updates{0};
  std::function<void()> onUpdate;

 private:
  ADictionaryKeyValueInfo fSource;
  mutable AMutex fMutex;
};

inline std::vector<std::string> Keys(const PrinterStatusInfo& info) {
  std::vector<std::string> out;
  for (const AOrvString& key : info.messageKeys) out.push_back(key.GetCString());
  return out;
}

inline std::vector<std::string> Reasons(const PrinterStatusInfo& info) {
  std::vector<std::string> out;
  for (const AIPPReason& reason : info.ippReasons) out.push_back(reason.reason.GetCString());
  return out;
}

inline bool SameRecord(const PrinterStatusInfo& a, const PrinterStatusInfo& b) {
  return a.statusError == b.statusError && a.eventType == b.eventType && Keys(a) == Keys(b) &&
         Reasons(a) == Reasons(b);
}

}  // namespace status_test
