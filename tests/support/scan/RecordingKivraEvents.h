#pragma once
// An engine event sink for tests: records every call in order (as text:
// "UpdateUIControls", "ImageCallback 10 3 50", "MessageCallback 6", ...)
// and answers MessageCallback and ImageCallback by code or type from its
// tables (0 for the rest). `onCall` runs after each call is recorded.
//
//   orv_test::RecordingKivraEvents sink;
//   sink.imageAnswers[1] = 1;  // type 1 cancels
//   engine->ConnectEvents(&sink, &cookie);

#include "scanner/engine/IKivraEvents.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orv_test {

class RecordingKivraEvents final : public IKivraEvents {
 public:
  std::vector<std::string> calls;
  std::map<std::int32_t, HRESULT> messageAnswers;  // by code
  std::map<std::int32_t, HRESULT> imageAnswers;    // by type
  std::function<void(const std::string&)> onCall;

  // How many recorded calls are `call`.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  HRESULT UpdateUIControls() override { return Record("UpdateUIControls", 0); }
  HRESULT ImageCallback(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t count,
                        std::uint8_t*) override {
    return Record("ImageCallback " + std::to_string(type) + " " + std::to_string(a) + " " +
                      std::to_string(b) + " " + std::to_string(count),
                  Lookup(imageAnswers, type));
  }
  HRESULT SelectionRectChanged() override { return Record("SelectionRectChanged", 0); }
  HRESULT DimensionsChanged() override { return Record("DimensionsChanged", 0); }
  HRESULT DrawRectChanged() override { return Record("DrawRectChanged", 0); }
  HRESULT ErrorHandler() override { return Record("ErrorHandler", 0); }
  HRESULT HistogramChanged() override { return Record("HistogramChanged", 0); }
  HRESULT MessageCallback(std::int32_t code) override {
    return Record("MessageCallback " + std::to_string(code), Lookup(messageAnswers, code));
  }
  HRESULT AddRef() override { return Record("AddRef", 0); }
  HRESULT Release() override { return Record("Release", 0); }

 private:
  static HRESULT Lookup(const std::map<std::int32_t, HRESULT>& table, std::int32_t key) {
    const auto it = table.find(key);
    return it != table.end() ? it->second : 0;
  }
  HRESULT Record(const std::string& call, HRESULT answer) {
    calls.push_back(call);
    if (onCall) onCall(call);
    return answer;
  }
};

}  // namespace orv_test
