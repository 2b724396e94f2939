#pragma once
// The runtime tests' helpers, and the workflow tests' world: a private root (the local workflows
// below the automation host's fallback place), a private user data folder and preferences, and no
// locale; documents made and written by the test.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/PlistValue.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace actions_test {

// The reason of the caller error `body` raises; empty when it raises none.
template <class F>
std::string CallerError(F body) {
  try {
    body();
  } catch (const NSException& e) {
    EXPECT_EQ(e.Name(), NSInternalInconsistencyException);
    return e.Reason();
  }
  return {};
}

// An error of the runtime's domain with that code and text.
inline void ExpectActionsError(const std::shared_ptr<NSError>& error, int code,
                               const std::string& text) {
  ASSERT_NE(error, nullptr) << text;
  EXPECT_EQ(error->Domain(), "com.orv.Actions.ErrorDomain");
  EXPECT_EQ(error->Code(), code);
  EXPECT_EQ(error->LocalizedDescription(), text);
}

// The document of a workflow; a null value leaves its key out.
inline PlistValue::Dictionary Document(PlistValue identifier, PlistValue name = "Name",
                                       PlistValue classes = PlistValue::Array{"Panorama"},
                                       PlistValue steps = PlistValue::Array{}) {
  PlistValue::Dictionary workflow;
  workflow.Set("Version", 1);
  if (!name.IsNull()) workflow.Set("DisplayableName", PlistValue::Dictionary{{"English", name}});
  workflow.Set("DisplayableDescription", PlistValue::Dictionary{{"English", "Description"}});
  if (!identifier.IsNull()) workflow.Set("WorkflowID", std::move(identifier));
  if (!classes.IsNull()) workflow.Set("WorkflowClass", std::move(classes));
  if (!steps.IsNull()) workflow.Set("Steps", std::move(steps));
  return PlistValue::Dictionary{{"Workflow", std::move(workflow)}};
}

inline PlistValue Step(const char* action, const char* status = "Ready",
                       PlistValue::Dictionary parameters = {}) {
  return PlistValue::Dictionary{
      {"OrvActionName", action}, {"StepStatus", status}, {"Parameters", std::move(parameters)}};
}

class WorkflowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fEnv.Set("ORV_ROOT", fFolder.PathOf("root"))
        .Set("XDG_DATA_HOME", fFolder.PathOf("data"))
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Unset("LC_ALL")
        .Unset("LC_MESSAGES")
        .Unset("LANG");
  }
  void TearDown() override { CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication); }

  std::string LocalFolder() const {
    return fFolder.PathOf(
        "root/Library/Application Support/Orvane/orvAutomation.app/Contents/OrvWorkflows");
  }
  std::string UserFolder() const { return fFolder.PathOf("data/Orvane/Workflows"); }

  // Writes the document into `folder` as `name`, in the form given.
  std::string Put(const std::string& folder, const std::string& name,
                  const PlistValue::Dictionary& document,
                  CFPropertyListFormat format = kCFPropertyListXMLFormat_v1_0) const {
    const std::optional<NSData> bytes = PlistValue(document).PropertyListData(format);
    EXPECT_TRUE(bytes.has_value());
    return PutBytes(folder, name, std::string(bytes->begin(), bytes->end()));
  }
  std::string PutBytes(const std::string& folder, const std::string& name,
                       const std::string& bytes) const {
    return fFolder.Write(folder.substr(fFolder.Path().size() + 1) + "/" + name, bytes);
  }

  orv_test::TempFolder fFolder{"actions-workflows"};
  orv_test::EnvironmentScope fEnv;
};

}  // namespace actions_test
