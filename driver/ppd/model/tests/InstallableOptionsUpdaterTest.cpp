// The installable-options updater over a scripted printer: one table of
// what the printer reports and what the three keywords answer.

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "driver/ppd/model/AInstallableOptionsUpdater.h"
#include "driver/ppd/model/tests/UpdaterDoubles.h"
#include "platform/orvutils/settings/SettingValues.h"

namespace ppd_test {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;

// The scan lists its own descriptor too. With 0, 1 and 2 open it gets 3 and returns 0 to 3 plus
// the entries "." and ".."; if a run leaks 3, the next scan gets 4 and the sets differ. When the
// folder cannot be opened the set is empty.
std::set<std::string> OpenDescriptors() {
  std::set<std::string> names;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

CFTypeRef Bool(bool b) { return b ? kCFBooleanTrue : kCFBooleanFalse; }

// A number for the tests' stores; the stores keep their own reference.
CFTypeRef Int(int n) {
  // The vector is never destroyed, so each number's creation reference lasts for the whole process
  // and callers of Int() release nothing.
  static std::vector<CFNumberRef>* kept = new std::vector<CFNumberRef>();
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &n);
  kept->push_back(number);
  return number;
}

CFMutableDictionaryRef Dict(std::initializer_list<std::pair<CFStringRef, CFTypeRef>> entries) {
  // The type callbacks make the dictionary retain its keys and values, so an entry stays valid
  // whatever the caller does with its own reference.
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks);
  for (const auto& [key, value] : entries) CFDictionarySetValue(d, key, value);
  return d;
}

// Takes over the caller's reference to each source: the array retains it, then the creation
// reference is released. A source passed here must not be released again by the caller.
CFArrayRef Sources(std::initializer_list<CFMutableDictionaryRef> sources) {
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (CFMutableDictionaryRef source : sources) {
    CFArrayAppendValue(array, source);
    CFRelease(source);
  }
  return array;
}

using U = AInstallableOptionsUpdater;

// Takes over the reference to the sources but not the one to the duplexer value, which comes from
// Bool() or Int(). A null argument leaves its key out, which is how a case scripts a printer that
// does not report it.
CFMutableDictionaryRef Store(CFTypeRef duplexer, CFArrayRef sources) {
  CFMutableDictionaryRef store = Dict({});
  if (duplexer != nullptr) CFDictionarySetValue(store, U::kDuplexerPresentAttr, duplexer);
  if (sources != nullptr) {
    CFDictionarySetValue(store, U::kMediaSourceInfoAttr, sources);
    CFRelease(sources);
  }
  return store;
}

// A null flag leaves the key out, and Int() in its place gives a flag of the wrong type.
CFMutableDictionaryRef Source(int type, CFTypeRef present) {
  CFMutableDictionaryRef d = Dict({{U::kMediaSourceTypeAttr, Int(type)}});
  if (present != nullptr) CFDictionarySetValue(d, U::kMediaSourcePresentAttr, present);
  return d;
}

// Setting 15 with the values Pens3 (int) and, refused by its type, Odd.
struct PenSetting {
  PenSetting() : setting(AOrvString("OrvPenConfiguration"), AOrvString(), AOrvString("int")) {
    setting.AddValidValue(
        ASettingValueResource(AIntegerValue::CreateFromParameters(3, AOrvString("Pens3"))));
    setting.AddValidValue(
        ASettingValueResource(AStringValue::CreateFromParameters(AOrvString("Odd"))));
  }
  ASetting setting;
};

// One run: the printer's script, whether the generator has the pen setting, the expected answer
// for each keyword and the number of connections over all the questions.
struct Case {
  const char* name;
  PrinterScript script;
  bool pensSetting;
  const char* duplexer;  // null: no answer
  const char* tray;
  const char* pens;
  int connections;
};

class InstallableOptions : public ::testing::Test {
 protected:
  // The limit is static, so it outlives the fixture; TearDown() must put the normal one back, or
  // later tests in the process would run with 300 ms.
  void SetUp() override { AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(kLimit); }
  void TearDown() override {
    AInstallableOptionsUpdater::SetPrinterContactLimitForTesting(U::kPrinterContactLimit);
    // Drops the hook's shared reference, so that no later test reaches this printer.
    UpdaterPrinterLinkHook().reset();
  }
  static constexpr std::chrono::milliseconds kLimit{300};

  // Asks a new updater for all three keywords twice, then checks what the printer counted and that
  // no descriptor stays open.
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    // Taken before the printer and the updater exist, so whatever they open counts as a difference
    // at the end.
    std::set<std::string> before = OpenDescriptors();
    auto printer = std::make_shared<ScriptedPrinter>(c.script);
    UpdaterPrinterLinkHook() = printer;
    ModelDouble model;
    PenSetting pens;
    GeneratorDouble generator;
    generator.information = &model;
    generator.pens = c.pensSetting ? &pens.setting : nullptr;
    IPPDUpdater* updater =
        ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
    const std::pair<const char*, const char*> asked[] = {
        {"OrvAutoDuplexer", c.duplexer}, {"OrvLowerTray", c.tray}, {"OrvPenConfiguration", c.pens}};
    // The second round must repeat the answers of the first. As the connections are compared after
    // six questions, an expected 1 also proves that the updater does not contact the printer again
    // for each keyword.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [keyword, expected] : asked) {
        // A refused question must leave the caller's value alone, so it starts with a text that no
        // case expects as an answer.
        AOrvString value("unchanged");
        bool answered = updater->GetValue(AOrvString(keyword), value);
        EXPECT_EQ(answered, expected != nullptr) << keyword;
        EXPECT_EQ(std::string(value.GetCString()), expected != nullptr ? expected : "unchanged")
            << keyword;
      }
    }
    updater->Release();
    printer->Release();
    // The counters are final only once the printer's side is gone. A failed ASSERT leaves Run()
    // but not the calling test, so the remaining cases still run.
    ASSERT_TRUE(printer->WaitUntilGone());
    std::lock_guard<std::mutex> guard(printer->lock);
    EXPECT_EQ(printer->connections, c.connections);
    // A silent printer must see no close, while in the other cases each opened connection has to
    // be closed.
    EXPECT_EQ(printer->closed, c.script.silent ? 0 : printer->opened);
    EXPECT_EQ(printer->problems, "");
    // The worker of a silent printer closes the descriptor when it ends.
    for (int i = 0; i < 600 && OpenDescriptors() != before; ++i) {
      // At most 600 waits of 100 ms, about a minute; the loop ends as soon as the sets match, so
      // only a real leak takes that long.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(OpenDescriptors(), before);
  }
};

// With null pens the script keeps its default for them, which the case "pens not reported" uses.
PrinterScript Script(CFMutableDictionaryRef store, const char* pens = "Pens3") {
  PrinterScript script;
  script.store = store;
  if (pens != nullptr) script.pens = pens;
  return script;
}

TEST_F(InstallableOptions, AnswersFromThePrinter) {
  // The store says that everything is installed, so the missing duplexer and tray answers can come
  // only from the unsupported status; the pens are still answered.
  PrinterScript unsupported = Script(Store(Bool(true), Sources({Source(1, Bool(true))})));
  unsupported.statusSupported = false;
  PrinterScript updateFails = Script(Store(Bool(true), Sources({Source(1, Bool(false))})));
  updateFails.updateThrows = true;
  // In "all installed" the source of type 2 comes first and is absent, yet the tray is True: the
  // type picks the source, not its position. Flags of number 1 show that a value of another type
  // is not taken as true.
  const Case cases[] = {
      {"all installed",
       Script(Store(Bool(true), Sources({Source(2, Bool(false)), Source(1, Bool(true))}))), true,
       "True", "True", "Pens3", 1},
      {"status not supported", unsupported, true, nullptr, nullptr, "Pens3", 1},
      {"duplexer false", Script(Store(Bool(false), nullptr)), true, "False", nullptr, "Pens3", 1},
      {"duplexer flag missing", Script(Store(nullptr, nullptr)), true, nullptr, nullptr, "Pens3",
       1},
      {"duplexer flag not boolean", Script(Store(Int(1), nullptr)), true, nullptr, nullptr, "Pens3",
       1},
      {"no media sources", Script(Store(nullptr, Sources({}))), true, nullptr, nullptr, "Pens3", 1},
      {"no source of type 1", Script(Store(nullptr, Sources({Source(2, Bool(true))}))), true,
       nullptr, nullptr, "Pens3", 1},
      {"two of type 1: the first decides",
       Script(Store(nullptr, Sources({Source(1, Bool(false)), Source(1, Bool(true))}))), true,
       nullptr, "False", "Pens3", 1},
      {"type 1 without presence flag", Script(Store(nullptr, Sources({Source(1, nullptr)}))), true,
       nullptr, nullptr, "Pens3", 1},
      {"type 1 flag not boolean", Script(Store(nullptr, Sources({Source(1, Int(1))}))), true,
       nullptr, nullptr, "Pens3", 1},
      {"failed update: the snapshot as it was", updateFails, true, "True", "False", "Pens3", 1},
      {"pens unknown", Script(Store(nullptr, nullptr), "Pens9"), true, nullptr, nullptr, nullptr,
       1},
      {"pens refused by the setting", Script(Store(nullptr, nullptr), "Odd"), true, nullptr,
       nullptr, nullptr, 1},
      {"pens not reported", Script(Store(nullptr, nullptr), nullptr), true, nullptr, nullptr,
       nullptr, 1},
      {"no setting 15", Script(Store(nullptr, nullptr)), false, nullptr, nullptr, nullptr, 1},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(InstallableOptions, AFailedSetUpAnswersNothingAndIsNotRetried) {
  // The number is the connections expected: without a status object none is made, and each later
  // step fails after the one connection. Since Run() asks six times, a retry would raise it.
  const std::pair<PrinterScript::Step, int> steps[] = {
      {PrinterScript::kNoStatusObject, 0},         {PrinterScript::kNoConnection, 1},
      {PrinterScript::kFactoryKeyThrows, 1},       {PrinterScript::kInitializeForJobThrows, 1},
      {PrinterScript::kInitializeStatusThrows, 1}, {PrinterScript::kOpenIOThrows, 1},
  };
  for (const auto& [step, connections] : steps) {
    // A complete store, so that any answer got in spite of the failed step would show up as True.
    PrinterScript script = Script(Store(Bool(true), Sources({Source(1, Bool(true))})));
    script.failure = step;
    Run(Case{"failing set-up", script, true, nullptr, nullptr, nullptr, connections});
  }
}

TEST_F(InstallableOptions, ASilentPrinterIsAnsweredFalseWithinTheLimit) {
  // The printer has all the answers but stays silent, so getting none shows that the updater gave
  // up at the 300 ms limit.
  PrinterScript script = Script(Store(Bool(true), Sources({Source(1, Bool(true))})));
  script.silent = true;
  Run(Case{"silent printer", script, true, nullptr, nullptr, nullptr, 1});
}

TEST_F(InstallableOptions, WithoutPrinterInformationNothingIsAsked) {
  auto printer = std::make_shared<ScriptedPrinter>(Script(Store(Bool(true), nullptr)));
  UpdaterPrinterLinkHook() = printer;
  // The generator is left without printer information, unlike in Run(); the updater must then
  // refuse without making a connection or touching the value.
  GeneratorDouble generator;
  IPPDUpdater* updater =
      ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
  AOrvString value("unchanged");
  EXPECT_FALSE(updater->GetValue(AOrvString("OrvAutoDuplexer"), value));
  updater->Release();
  EXPECT_EQ(printer->connections, 0);
  EXPECT_EQ(value, AOrvString("unchanged"));
}

}  // namespace
}  // namespace ppd_test
