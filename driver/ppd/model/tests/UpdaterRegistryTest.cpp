// The PPD-updater registry: creation by class name, the keyword map, and
// what unregistering does.

#include <gtest/gtest.h>

#include "driver/ppd/model/APPDUpdater.h"
#include "driver/ppd/model/tests/UpdaterDoubles.h"
#include "platform/orvutils/AOrvException.h"

namespace ppd_test {
namespace {

using namespace com_orv_cups_tessel1_util_1_0;

// OrvFirst is registered twice so that the test can see the later function take its place. OrvNone
// is known but declines to answer, which a caller can't tell from an unknown keyword.
class ATestUpdater : public APPDUpdater {
 public:
  ATestUpdater() {
    RegisterKeywordUpdater(AOrvString("OrvFirst"), [](AOrvString& v) {
      v = AOrvString("first");
      return true;
    });
    RegisterKeywordUpdater(AOrvString("OrvFirst"), [](AOrvString& v) {
      v = AOrvString("replaced");
      return true;
    });
    RegisterKeywordUpdater(AOrvString("OrvNone"), [](AOrvString&) { return false; });
  }
};
// Separate classes for the unregistering test, so that its changes to the registry don't touch
// ATestUpdater.
class AKeptUpdater : public ATestUpdater {};
class AGoneUpdater : public ATestUpdater {};

// Constructing a factory registers its class, so these names are known before the first test runs.
ACRPPDUpdater::AClassFactory<ATestUpdater> sTestFactory("ATestUpdater");
ACRPPDUpdater::AClassFactory<AKeptUpdater> sKeptFactory("AKeptUpdater");
ACRPPDUpdater::AClassFactory<AGoneUpdater> sGoneFactory("AGoneUpdater");

// Gives the exception's text, or an empty string if the updater could be created; in that case it
// is released at once.
std::string ErrorOf(const char* name, const IPPDGeneratorContext* generator) {
  try {
    ACRPPDUpdater::Create(AOrvString(name), generator)->Release();
  } catch (const AOrvException& e) {
    return e.what();
  }
  return "";
}

TEST(UpdaterRegistry, CreateByClassName) {
  GeneratorDouble generator;
  IPPDUpdater* updater =
      ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), &generator);
  ASSERT_NE(updater, nullptr) << "the updater's registration was dropped by the linker";
  // The updater refers to the very generator passed in, so the generator is declared first and
  // outlives it.
  EXPECT_EQ(static_cast<ACRPPDUpdater*>(updater)->GetPPDGenerator(), &generator);
  // Create hands over one reference. Release returns the count that is left, and at 0 the pointer
  // must not be used again.
  EXPECT_EQ(updater->GetRetainCount(), 1);
  AOrvString value("kept");
  EXPECT_FALSE(updater->GetValue(AOrvString("OrvUnknown"), value));
  EXPECT_EQ(value, AOrvString("kept"));
  EXPECT_EQ(updater->Release(), 0);

  EXPECT_EQ(ErrorOf("ANoSuchUpdater", &generator),
            "ACRPPDUpdater::Create - not registered: ANoSuchUpdater");
  // An empty name already fails while the key is built, before any lookup, hence the different
  // message.
  EXPECT_EQ(ErrorOf("", &generator), "Empty key passed to 'AHashKey::AHashKey()'");
}

TEST(UpdaterRegistry, KeywordMap) {
  IPPDUpdater* updater = ACRPPDUpdater::Create(AOrvString("ATestUpdater"), nullptr);
  struct Case {
    const char* keyword;
    bool answered;
    const char* value;
  } cases[] = {
      {"OrvFirst", true, "replaced"},
      {"orvfirst", false, "before"},
      {"OrvNone", false, "before"},
      {"OrvMissing", false, "before"},
  };
  for (const Case& c : cases) {
    // Set anew for each case: a keyword that isn't answered must leave "before" in place. Keywords
    // are case-sensitive, so "orvfirst" finds nothing.
    AOrvString value("before");
    EXPECT_EQ(updater->GetValue(AOrvString(c.keyword), value), c.answered) << c.keyword;
    EXPECT_EQ(value, AOrvString(c.value)) << c.keyword;
  }
  updater->Release();
}

TEST(UpdaterRegistry, UnregisteringWithModeOneKeepsTheEntry) {
  sKeptFactory.Unregister(1);
  EXPECT_EQ(ErrorOf("AKeptUpdater", nullptr), "");
  // Registered again, so that its destruction at exit removes the entry.
  sKeptFactory.Register();
  // Mode 0, in contrast, removes the entry, and creating the class fails from here on.
  sGoneFactory.Unregister(0);
  EXPECT_EQ(ErrorOf("AGoneUpdater", nullptr),
            "ACRPPDUpdater::Create - not registered: AGoneUpdater");
}

}  // namespace
}  // namespace ppd_test
