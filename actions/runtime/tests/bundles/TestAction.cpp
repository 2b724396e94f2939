// The test actions' bundles: one source, one kind per bundle (TEST_ACTION_KIND).
//
// Each action appends an entry to the job's "Trace" parameter: its class
// and the previous action (the string "none" for none). Recording runs and
// is valid; Terminating tells the job to stop and is not valid, with an
// error; Failing reports a failure and records the job's answer under
// "FailAnswer"; WrongClass registers a class that is no action;
// Unregistered registers nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvActionJob.h"
#include "actions/runtime/OrvActionsError.h"

namespace {

#define TEST_ACTION_CLASS_STRING2(kind) #kind "Action"
#define TEST_ACTION_CLASS_STRING(kind) TEST_ACTION_CLASS_STRING2(kind)
constexpr char kClassName[] = TEST_ACTION_CLASS_STRING(TEST_ACTION_KIND);
constexpr int kRecording = 0, kTerminating = 1, kFailing = 2, kWrongClass = 3, kUnregistered = 4;

using orv::actions::OrvAction;
using orv::actions::OrvActionJob;

class TestAction : public OrvAction {
 public:
  std::string ClassName() const override { return kClassName; }

  PlistValue RunWithInput(OrvActionJob& job, const std::shared_ptr<OrvAction>& previous,
                          std::shared_ptr<NSError>&) override {
    PlistValue trace = job.GetParameterValueForKey("Trace");
    if (trace.AsArray() == nullptr) trace = PlistValue::Array{};
    trace.AsArray()->push_back(PlistValue::Dictionary{
        {"class", kClassName},
        {"previous", previous != nullptr ? PlistValue(previous) : PlistValue("none")}});
    job.SetParameterValue(trace, "Trace");
    if (TEST_ACTION_KIND_NUMBER == kTerminating) job.TerminateWorkflow();
    if (TEST_ACTION_KIND_NUMBER == kFailing) {
      const int answer =
          job.ActionDidFailWithError(std::static_pointer_cast<OrvAction>(shared_from_this()),
                                     orv::actions::OrvActionsError(7, kClassName));
      job.SetParameterValue(answer, "FailAnswer");
    }
    return PlistValue(kClassName);
  }

  bool IsValid(std::shared_ptr<NSError>& error) override {
    if (TEST_ACTION_KIND_NUMBER == kRecording) return true;
    error = orv::actions::OrvActionsError(8, kClassName);
    return false;
  }
};

}  // namespace

extern "C" int OrvActionBundleRegister(std::uint32_t abiVersion, const char* bundlePath) {
  if (abiVersion != 1) return -1;
  if (TEST_ACTION_KIND_NUMBER == kUnregistered) return 0;
  if (TEST_ACTION_KIND_NUMBER == kWrongClass) {
    NSRegisterClass(
        kClassName, [] { return std::make_shared<NSObject>(); }, bundlePath);
  } else {
    NSRegisterClass(
        kClassName, [] { return std::make_shared<TestAction>(); }, bundlePath);
  }
  return 0;
}
