#pragma once
// Shared helpers of the printer model tests: the shipped sample models,
// small fixture models of the tests' own, printer model objects made
// straight through their factory, and job settings built in code.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/model/APrinterInformation.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/EnvironmentScope.h"

namespace orv_test {

using namespace com_orv_cups_tessel1_util_1_0;

using MgrPtr = AutoResource<IAttributeMgr>;
using InfoPtr = AutoResource<APrinterInformation>;

// The element names of the shipped sample models.
inline constexpr const char* kSampleModels[] = {"Tessel_C620", "Tessel_H840"};

// A manager holding the shipped sample models.
MgrPtr LoadSampleModels();
// A manager holding one model file given as text (below <orv-attributes>
// <printer-info>): `models` is the XML of the model nodes.
MgrPtr LoadModels(const std::string& models);

// A printer model object of class APrinterInformation for `model`, made
// through its factory: these tests check the base class.  The sample models
// name the TVX subclasses (ATVXPrinterInformation,
// ATVXTarnwickPrinterInformation), which live in driver/pdl/TVX and are
// created by ACRPrinterInformation::Create where that library is linked.
InfoPtr MakeInfo(const IAttributeMgr& mgr, const char* model,
                 const AJobSettings* settings = nullptr);

// A model object of the test's own (on the stack, its members overridden
// by the test): not counted; Attach selects the model.
class LocalInfo : public APrinterInformation {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void Attach(const IAttributeMgr& mgr, const char* model) {
    AOrvString name(model);
    AConstructParam param{&name, &mgr, nullptr};
    FinalConstruct(&param);
  }
};

// Job settings for the page and paper questions: a physical paper size
// with the given page (points), borderless or not, the overspray scale,
// the paper type, source and pen configuration code names.
struct JobPage {
  const char* size = "Letter";
  double width = 612;
  double length = 792;
  bool borderless = false;
  bool custom = false;
  int oversprayScale = 1;
  bool manualBorderless = false;
  const char* paperType = "Plain";
  const char* paperSource = "Autoselect";
  int pens = 3;
  int quality = 4;
  int adjustedQuality = 4;
};
std::unique_ptr<AJobSettings> MakeJobSettings(const JobPage& page);

// Sets LC_ALL for the life of the object (the region of the process).
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* locale) : fEnvironment("LC_ALL", locale) {}

 private:
  orv_test::EnvironmentScope fEnvironment;
};

// The texts of a list of strings.
inline std::vector<std::string> Texts(const std::vector<AOrvString>& list) {
  std::vector<std::string> out;
  for (const AOrvString& s : list) out.push_back(s.GetCString());
  return out;
}

// The code strings of setting values.
inline std::string Code(const ASettingValueResource& value) {
  return value.ToCodeString().GetCString();
}
inline std::vector<std::string> Codes(const std::vector<ASettingValueResource>& values) {
  std::vector<std::string> out;
  for (const ASettingValueResource& v : values) out.push_back(Code(v));
  return out;
}

inline void ExpectRect(const PMRect& rect, double top, double left, double bottom, double right) {
  EXPECT_DOUBLE_EQ(rect.top, top);
  EXPECT_DOUBLE_EQ(rect.left, left);
  EXPECT_DOUBLE_EQ(rect.bottom, bottom);
  EXPECT_DOUBLE_EQ(rect.right, right);
}

// The message of what `call` throws; "no error" when it returns.
template <class F>
std::string ErrorOf(F call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace orv_test
