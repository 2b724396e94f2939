// Paper validation against the model, recorded on the status interpreter,
// and the custom paper size range over the model's paper sources.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/model/APDEManager.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "platform/orvutils/settings/SettingsContainers.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Records every internal error it is given.
class RecordingInterpreter : public IStatusInterpreter {
 public:
  // The interpreter is a plain member of the fixture, so its lifetime does not depend on counting.
  // The three counting methods return a constant.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void SetOrvInternalError(OrvInternalError error) override { errors.push_back(error); }
  // Reports the latest error, or kNoOrvInternalError if there was none. A later error therefore
  // hides an earlier one from readers of this method, while the vector keeps them all in order.
  OrvInternalError GetOrvInternalError() const override {
    return errors.empty() ? kNoOrvInternalError : errors.back();
  }
  std::vector<OrvInternalError> errors;
};

// The interpreter lives as long as the test, so its errors add up over several checks; tests that
// loop over cases clear it before each one.
class PaperValidation : public ::testing::Test {
 protected:
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  APDEManager manager;
  RecordingInterpreter interpreter;
};

// Each limit is tried at its exact value, which passes, and one point beyond it, which is refused,
// so the bounds are inclusive. A source that takes no custom sizes gives a different error from a
// size out of range.
TEST_F(PaperValidation, CustomSizesWithinTheSourcesLimitsPass) {
  // Autoselect takes 216 to 612 points across and 360 to 1008 along.
  struct {
    double width, length;
    const char* source;
    // This flag decides whether the size is checked, not the size's name: every row is called
    // "Custom", and the last one passes at 2000 by 3000 because its flag is false.
    bool custom;
    std::vector<OrvInternalError> errors;
  } const cases[] = {
      {216, 360, "Autoselect", true, {}},
      {612, 1008, "Autoselect", true, {}},
      {215, 500, "Autoselect", true, {kBadCustomMediaSizeError}},
      {613, 500, "Autoselect", true, {kBadCustomMediaSizeError}},
      {300, 359, "Autoselect", true, {kBadCustomMediaSizeError}},
      {300, 1009, "Autoselect", true, {kBadCustomMediaSizeError}},
      {300, 500, "ManualFeed", true, {kCustomMediaSizeNotSupportedError}},
      {2000, 3000, "Autoselect", false, {}},  // a standard size is not checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.length) + " " + c.source);
    JobPage page;
    page.size = "Custom";
    page.width = c.width;
    page.length = c.length;
    page.custom = c.custom;
    page.paperSource = c.source;
    std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
    interpreter.errors.clear();
    manager.CheckIsValidPaperSize(info.get(), &interpreter, settings.get());
    EXPECT_EQ(interpreter.errors, c.errors);
  }
}

// Besides recording the error, a refusal changes the job: the size setting returns to its default
// value. The test first stores another size, as otherwise the reset could not be seen.
TEST_F(PaperValidation, RefusedSizeIsRecordedAndPutBackToTheDefault) {
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(JobPage{});
  ASetting* size = settings->SettingFromIndex(kJobSettingPhysicalMediaSize);
  // Taken before anything is stored, so that the last line compares with the default from before
  // the check.
  ASettingValueResource original = size->GetDefaultValue();
  auto* other = new APaperSize();
  other->SetCodeString(AOrvString("Other"));
  size->StoreValue(ASettingValueResource(other));
  settings->SettingFromIndex(kJobSettingRejectPaperSize)
      ->StoreValue(OrvSettingValue::BoolToValue(true));
  manager.CheckIsValidPaperSize(info.get(), &interpreter, settings.get());
  EXPECT_EQ(interpreter.errors, std::vector<OrvInternalError>{kBadCustomMediaSizeError});
  EXPECT_EQ(size->GetValue(), original);
}

// The model switches off the range check, so a width of 5 from a source without custom paper
// information passes. The reject flag in the job settings is looked at regardless of that switch.
TEST_F(PaperValidation, ModelsThatDoNotValidateStillRefuseFlaggedSizes) {
  MgrPtr own = LoadModels(
      R"(<Lax><dont-validate-custom-paper-size/><media-sources><Tray/></media-sources></Lax>)");
  InfoPtr lax = MakeInfo(*own, "Lax");
  JobPage page;
  page.custom = true;
  page.width = 5;
  page.paperSource = "Tray";
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
  manager.CheckIsValidPaperSize(lax.get(), &interpreter, settings.get());
  EXPECT_TRUE(interpreter.errors.empty());
  settings->SettingFromIndex(kJobSettingRejectPaperSize)
      ->StoreValue(OrvSettingValue::BoolToValue(true));
  // The errors need no clearing here, since the line above has shown that there are none; the
  // single entry comes from this call.
  manager.CheckIsValidPaperSize(lax.get(), &interpreter, settings.get());
  EXPECT_EQ(interpreter.errors, std::vector<OrvInternalError>{kBadCustomMediaSizeError});
}

// With a least size of 0 by 0, a zero width or length would satisfy a mere comparison with the
// limits, so it has to be refused separately. The maximum is 612 by 1008 points, which leaves 300
// by 500 well inside. A size with both sides zero records one error, not two.
TEST_F(PaperValidation, SizesWithoutLengthOrWidthAreRefused) {
  // The source has no minimum: its least length and width are 0.
  MgrPtr own = LoadModels(R"(<NoMinimum><media-sources><Tray><custom-paper-info>
    <maximum><width type="int">20400</width><length type="int">33600</length></maximum>
  </custom-paper-info></Tray></media-sources></NoMinimum>)");
  InfoPtr noMinimum = MakeInfo(*own, "NoMinimum");
  struct {
    double width, length;
    std::vector<OrvInternalError> errors;
  } const cases[] = {
      {300, 500, {}},
      {0, 500, {kBadCustomMediaSizeError}},
      {300, 0, {kBadCustomMediaSizeError}},
      {0, 0, {kBadCustomMediaSizeError}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.length));
    JobPage page;
    page.custom = true;
    page.width = c.width;
    page.length = c.length;
    page.paperSource = "Tray";
    std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
    interpreter.errors.clear();
    manager.CheckIsValidPaperSize(noMinimum.get(), &interpreter, settings.get());
    EXPECT_EQ(interpreter.errors, c.errors);
  }
}

// Reading a job checks the paper type first and the size second. Both errors are recorded, and
// since the interpreter reports the latest, the size error is the one seen.
TEST_F(PaperValidation, DisabledPaperTypeThenBadSizeLeavesTheSizeError) {
  JobPage page;
  page.custom = true;
  // Less than the 216 points that the model's source asks for, so the size check fails.
  page.width = 100;
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
  // The paper type needs the photo options, which are off.
  auto photo = std::make_unique<ASetting>(AJobSettings::IndexCodeName(kJobSettingPhotoOptions),
                                          AOrvString(), AOrvString(ABooleanValue::kTypeName));
  // Both values are registered as valid before one of them is made the default and stored.
  photo->AddValidValue(OrvSettingValue::BoolToValue(false));
  photo->AddValidValue(OrvSettingValue::BoolToValue(true));
  photo->SetDefaultValue(OrvSettingValue::BoolToValue(false));
  photo->StoreValue(OrvSettingValue::BoolToValue(false));
  settings->AddSetting(std::move(photo));
  // This ties the paper type to the photo options. As these are false, the type counts as disabled
  // and its check fails.
  settings->SettingFromIndex(kJobSettingMediaType)
      ->AddDependency(AJobSettings::IndexCodeName(kJobSettingPhotoOptions));
  // The dictionary stays empty, so the container brings no values and the job keeps those set up
  // above.
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  ISettingsContainer* container = ADictionarySettingsContainer::Create(dict);
  // The test gives up its own reference while the container is still to be read, so it relies on
  // the container having taken what it needs from the dictionary.
  CFRelease(dict);
  manager.ReadCurrentValuesFromContainer(*settings, *container, info.get(), &interpreter, false);
  container->Release();
  EXPECT_EQ(interpreter.errors,
            (std::vector<OrvInternalError>{kBadPaperTypeError, kBadCustomMediaSizeError}));
  EXPECT_EQ(interpreter.GetOrvInternalError(), kBadCustomMediaSizeError);
  // A completed read marks the settings as coming from a print job, even if the checks recorded
  // errors on the way.
  EXPECT_TRUE(OrvSettingValue::ValueToBool(settings->GetSettingValue(kJobSettingFromPrintJob)));

  // Settings without a paper type are no error: the check finds nothing to examine and records
  // nothing.
  AJobSettings withoutType;
  interpreter.errors.clear();
  manager.CheckIsValidPaperType(info.get(), &interpreter, &withoutType);
  EXPECT_TRUE(interpreter.errors.empty());
}

// Missing arguments are the caller's mistake and raise an exception, whereas unsuitable paper is
// only recorded on the interpreter.
TEST_F(PaperValidation, MissingArgumentsAndTheRecordedError) {
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(JobPage{});
  AJobSettings& job = *settings;
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The container is reference-counted, so the deleter calls Release instead of deleting it, and
  // this also happens if the test ends early.
  std::unique_ptr<ISettingsContainer, void (*)(ISettingsContainer*)> container(
      ADictionarySettingsContainer::Create(dict), [](ISettingsContainer* c) { c->Release(); });
  CFRelease(dict);
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] {
         manager.ReadCurrentValuesFromContainer(job, *container, nullptr, &interpreter, false);
       },
       "Bad parameter in APDEManager::ReadJobTicket"},
      {[&] { manager.ReadCurrentValuesFromContainer(job, *container, info.get(), nullptr, false); },
       "Bad parameter in APDEManager::ReadJobTicket"},
      {[&] { manager.CheckIsValidPaperType(info.get(), &interpreter, nullptr); },
       "Bad parameter in APDEManager::CheckIsValidPaperType"},
      {[&] { manager.CheckIsValidPaperSize(nullptr, &interpreter, &job); },
       "Bad parameter in APDEManager::ValidateCustomPaperSize"},
      {[&] {
         manager.ValidateCustomPaperSize(job.GetSettingValue(kJobSettingPaperSize), info.get(),
                                         nullptr, &job);
       },
       "Bad parameter in APDEManager::ValidateCustomPaperSize"},
  };
  // Every call runs twice, once for the exception type and once for its text. This works because a
  // refused call leaves its arguments as they were for the next one.
  for (const auto& c : cases) {
    EXPECT_THROW(c.first(), AOrvBadParameterException) << c.second;
    EXPECT_EQ(ErrorOf(c.first), c.second);
  }
  // The refused reads did not set the flag, so the arguments are checked before the job is marked.
  EXPECT_FALSE(OrvSettingValue::ValueToBool(job.GetSettingValue(kJobSettingFromPrintJob)));

  // A disabled paper type is recorded on the interpreter, which reads it back.
  job.SettingFromIndex(kJobSettingMediaType)->SetEnabledState(kSettingDisabled);
  interpreter.errors.clear();
  manager.CheckIsValidPaperType(info.get(), &interpreter, &job);
  const IStatusInterpreter& recorded = interpreter;
  EXPECT_EQ(recorded.GetOrvInternalError(), kBadPaperTypeError);
}

// --- custom size range over the sources

// Paper sources of the models below; only A and B take custom sizes.
const std::string kManual = "<Manual/>";
// In points, at 0.03 to the unit: widths from 216 to 612, lengths from 360 to 1008, and margins of
// 9 on all sides.
const std::string kSourceA = R"(<A><custom-paper-info>
  <minimum><width type="int">7200</width><length type="int">12000</length></minimum>
  <maximum><width type="int">20400</width><length type="int">33600</length></maximum>
  <margins><top-margin type="int">300</top-margin><left-margin type="int">300</left-margin>
    <bottom-margin type="int">300</bottom-margin><right-margin type="int">300</right-margin></margins>
</custom-paper-info></A>)";
// In points: widths from 144 to 792, lengths from 288 to 1224, and margins of 4.5 at the top, 18
// left, 72 at the bottom and 4.5 right. No side equals that of source A, so the results show which
// source each number came from.
const std::string kSourceB = R"(<B><custom-paper-info>
  <minimum><width type="int">4800</width><length type="int">9600</length></minimum>
  <maximum><width type="int">26400</width><length type="int">40800</length></maximum>
  <margins><top-margin type="int">150</top-margin><left-margin type="int">600</left-margin>
    <bottom-margin type="int">2400</bottom-margin><right-margin type="int">150</right-margin></margins>
</custom-paper-info></B>)";

// Builds the XML of one model from ready-made source nodes and the name of its default source. The
// text is inserted as it is, so the name has to be a valid element name.
std::string Model(const char* name, const std::string& sources, const char* defaultSource) {
  return std::string("<") + name + "><media-sources>" + sources + "<Default>" + defaultSource +
         "</Default></media-sources></" + name + ">";
}

// Has to stay below the strings it is put together from: they are initialised in the order of
// their definition, and one further down would still be unconstructed here.
const std::string kSourceModels = Model("Sources", kManual + kSourceA + kSourceB, "Manual") +
                                  Model("OneSource", kManual + kSourceA, "Manual") +
                                  Model("DefaultA", kManual + kSourceA, "A") +
                                  Model("NoCustom", kManual, "Manual");

// The range runs from the smallest minimum to the largest maximum over the sources that take
// custom sizes, and each margin is the smallest for its side. Sources without custom paper
// information are passed over.
TEST(CustomSizeRange, WidestRangeAndLeastMarginsOverTheSources) {
  MgrPtr samples = LoadSampleModels();
  InfoPtr c620 = MakeInfo(*samples, "Tessel_C620");
  APDEManager manager;
  PMRect limits, margins;
  manager.GetCustomPaperSizeParameters(c620.get(), limits, margins);
  ExpectRect(limits, 360, 216, 1008, 612);
  ExpectRect(margins, 9, 18, 36, 18);

  MgrPtr mgr = LoadModels(kSourceModels);
  InfoPtr two = MakeInfo(*mgr, "Sources");
  manager.GetCustomPaperSizeParameters(two.get(), limits, margins);
  ExpectRect(limits, 288, 144, 1224, 792);
  // Each side is chosen on its own: top and right 4.5 from B, left and bottom 9 from A. The result
  // is thus a set of margins that neither source has.
  ExpectRect(margins, 4.5, 9, 9, 4.5);

  // One source: exactly its limits and its margins, whether or not it is
  // the default.
  PMRect firstLimits, firstMargins, defaultLimits, defaultMargins;
  InfoPtr first = MakeInfo(*mgr, "OneSource");
  manager.GetCustomPaperSizeParameters(first.get(), firstLimits, firstMargins);
  // The same two sources, but with A as the default instead of Manual. Equal results show that the
  // default has no say in the range.
  InfoPtr byDefault = MakeInfo(*mgr, "DefaultA");
  manager.GetCustomPaperSizeParameters(byDefault.get(), defaultLimits, defaultMargins);
  ExpectRect(firstLimits, 360, 216, 1008, 612);
  ExpectRect(firstMargins, 9, 9, 9, 9);
  ExpectRect(defaultLimits, 360, 216, 1008, 612);
  ExpectRect(defaultMargins, 9, 9, 9, 9);

  InfoPtr none = MakeInfo(*mgr, "NoCustom");
  // Four different values, passed as both outputs, so that any write before the exception would
  // show in the last check.
  PMRect untouched{1, 2, 3, 4};
  try {
    manager.GetCustomPaperSizeParameters(none.get(), untouched, untouched);
    FAIL();
  } catch (const AOrvNotReadyException& error) {
    EXPECT_STREQ(
        error.what(),
        "Not support custom paper size for PaperSources in APDEManager::CreateJobTemplate.");
  }
  ExpectRect(untouched, 1, 2, 3, 4);
}

TEST(JobSettingsCreation, SampleModelsGiveImmutableSettings) {
  MgrPtr mgr = LoadSampleModels();
  APDEManager manager;
  for (const char* model : kSampleModels) {
    SCOPED_TRACE(model);
    InfoPtr info = MakeInfo(*mgr, model);
    // The manager returns a bare pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<AJobSettings> settings(manager.CreateJobSettings(info.get(), *mgr));
    EXPECT_TRUE(settings->IsImmutable());
    // The lookup that does not throw returns null for a missing setting, so a model without a
    // paper type fails this check and the loop carries on.
    EXPECT_NE(
        settings->SettingFromCodeNameNoThrow(AJobSettings::IndexCodeName(kJobSettingMediaType)),
        nullptr);
  }
}

}  // namespace
}  // namespace model_test
