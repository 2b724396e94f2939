/*
 * Lets a test script the replies and failures of a device-model accessor and afterwards read what
 * was asked of it. The test fills in answers and the failure switches, points a PlainConnection at
 * the accessor, and the code under test reaches it through GetStatusAccessor. The accessor's
 * methods share one mutex, so the answers can be swapped and the counts read while another thread
 * is asking.
 */
#pragma once
// A counting fake of the device-model accessor and a plain connection, for
// the ZMF source, printer status and interpreter tests.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "driver/status/IStatusConnection.h"
#include "driver/status/IZMFStatusAccessor.h"
#include "driver/status/tests/StatusTestSupport.h"

namespace status_test {

// Answers each key from the dictionary of the current session; counts the
// questions per key and the sessions.
class CountingAccessor : public IZMFStatusAccessor {
 public:
  Processor DMCreateStatusTemplateProcessor(const AOrvString& uri, CFDictionaryRef configuration,
                                            CFDictionaryRef engineInput) override {
    std::lock_guard<std::mutex> lock(fLock);
    // Thrown before anything is recorded, so a failed creation leaves processors and createdFor as
    // they were.
    if (failCreate) throw AOrvException(-1, "no processor");
    createdFor = uri.GetCString();
    hadConfiguration = configuration != nullptr;
    hadEngineInput = engineInput != nullptr;
    if (engineInput != nullptr) input = ADictionary(engineInput);
    ++processors;
    // The accessor is its own processor handle. A refusal returns null but has already been
    // counted in processors, unlike failCreate.
    return refuse ? nullptr : this;
  }
  CFTypeRef DMCreateStatusTemplateValueForKey(Processor, const AOrvString& key) override {
    std::lock_guard<std::mutex> lock(fLock);
    // Counted ahead of the throw and the lookup, so failing and unanswered questions count too.
    ++asked[key.GetCString()];
    if (throwOnAsk) throw AOrvException(-2, "accessor failed");
    CFTypeRef value = nullptr;
    if (!answers.GetDataAsCFType(key, value)) return nullptr;
    // The caller gets a reference of its own to release; the one held by the dictionary stays.
    CFRetain(value);
    return value;
  }
  void DMStatusTemplateStartNewSession(Processor, bool) override {
    std::lock_guard<std::mutex> lock(fLock);
    // Counted before the failure, so a test can see attempts made while failSessions is set.
    ++sessions;
    if (failSessions) throw AOrvException(-3, "no status answer");
  }
  void DMEngineRelease(Processor) override {
    std::lock_guard<std::mutex> lock(fLock);
    ++released;
  }
  void Answer(const ADictionary& next) {
    std::lock_guard<std::mutex> lock(fLock);
    answers = next;
  }
  int Asked(const char* key) {
    std::lock_guard<std::mutex> lock(fLock);
    // A key that was never asked is inserted here with a count of 0.
    return asked[key];
  }

  ADictionary answers;
  ADictionary input;
  std::map<std::string, int> asked;
  int sessions = 0, processors = 0, released = 0;
  std::string createdFor;
  bool hadConfiguration = false, hadEngineInput = false;
  bool failCreate = false, refuse = false, throwOnAsk = false;
  // Atomic so that a test can flip it without the lock while another thread starts sessions.
  std::atomic<bool> failSessions{false};

 private:
  std::mutex fLock;
};

// A reference to an accessor the test keeps: owns nothing.
inline std::shared_ptr<IZMFStatusAccessor> Unowned(IZMFStatusAccessor& accessor) {
  // The empty deleter leaves the accessor alone when the last copy goes, so the accessor must
  // outlive every copy handed out.
  return std::shared_ptr<IZMFStatusAccessor>(&accessor, [](IZMFStatusAccessor*) {});
}

class PlainConnection : public IStatusConnection {
 public:
  IIOInterface* GetIOInterface() override { return nullptr; }
  int GetConnectionType() const override { return 2; }
  AOrvString GetConnectionNameString() const override { return AOrvString(name.c_str()); }
  AOrvString GetPrinterURIString() const override { return AOrvString("usb://Orv/Tessel"); }
  ABundle GetDriverBundle() const override { return ABundle(); }
  std::shared_ptr<IZMFStatusAccessor> GetStatusAccessor() override {
    return accessor != nullptr ? Unowned(*accessor) : nullptr;
  }
  std::string name = "USB";
  // Set by the test, which keeps ownership; while it is null, GetStatusAccessor answers null.
  IZMFStatusAccessor* accessor = nullptr;
};

}  // namespace status_test
