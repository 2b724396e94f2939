// The pens model: colour tag names, first-wins registration, references
// held by the registries, pen-set matching and drop volumes.

#include <gtest/gtest.h>

#include <memory>

#include "driver/status/pens/APens.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::ASharedObject;

// Takes over the reference that Create returns without adding one, which the counts expected below
// rely on.
template <class T>
using Ptr = com_orv_cups_tessel1_util_1_0::ASharedObjectPtr<T>;

// The downcast holds only for pens made by IPen::Create, whose real type is the shared-object
// wrapper around APen. The interface offers no way to read the count.
long CountOf(const IPen* pen) {
  return static_cast<const ASharedObject<APen>*>(pen)->GetRefCount();
}
// The same downcast for configurations, valid for those made by IPensConfig::Create.
long CountOf(const IPensConfig* config) {
  return static_cast<const ASharedObject<APensConfig>*>(config)->GetRefCount();
}

std::set<AOrvString> Dyes(std::initializer_list<const char*> names) {
  std::set<AOrvString> out;
  for (const char* name : names) out.insert(AOrvString(name));
  return out;
}
std::vector<AOrvString> Ordered(std::initializer_list<const char*> names) {
  std::vector<AOrvString> out;
  for (const char* name : names) out.emplace_back(name);
  return out;
}

// Makes the concrete registry, because the colour lookup and the table size are not part of the
// interface. The names chosen include the first and last of the table, where a shifted entry would
// show.
TEST(PenRegistryTest, ColourTagNamesAndUnknownNames) {
  Ptr<ASharedObject<APenRegistry>> registry(ASharedObject<APenRegistry>::Create());
  EXPECT_EQ(registry->GetEnumValueForCodename(AOrvString("kPenColorMK")), kPenColorMK);
  EXPECT_EQ(registry->GetEnumValueForCodename(AOrvString("kPenColorK")), kPenColorK);
  EXPECT_EQ(registry->GetEnumValueForCodename(AOrvString("kPenColorLowCLowM")), kPenColorLowCLowM);
  EXPECT_EQ(registry->GetEnumValueForCodename(AOrvString("kPenColorKCMYPK")), kPenColorKCMYPK);
  EXPECT_EQ(registry->GetEnumValueForCodename(AOrvString("Black")), kNoInkColor);
  // The first lookup filled all 23 names, and the failed search for "Black" added none.
  EXPECT_EQ(registry->GetColorTableSize(), 23u);
}

// The second pen is refused because its colour is taken, the third because "Black" is no colour
// tag name, although its dye equals that of the first.
TEST(PenRegistryTest, KeepsTheFirstPenOfAColourAndOnlyColourPens) {
  Ptr<IPenRegistry> registry(IPenRegistry::Create());
  Ptr<IPen> black(IPen::Create(AOrvString("kPenColorK"), Dyes({"K"})));
  Ptr<IPen> second(IPen::Create(AOrvString("kPenColorK"), Dyes({"K2"})));
  Ptr<IPen> other(IPen::Create(AOrvString("Black"), Dyes({"K"})));
  registry->RegisterPen(black.get());
  registry->RegisterPen(second.get());
  registry->RegisterPen(other.get());
  EXPECT_EQ(registry->GetPenForCodeName(AOrvString("kPenColorK")), black.get());
  EXPECT_EQ(registry->GetPenForInkColorTypeEnum(kPenColorK), black.get());
  EXPECT_EQ(registry->GetPenForCodeName(AOrvString("Black")), nullptr);
  EXPECT_EQ(registry->GetPenForInkColorTypeEnum(kPenColorC), nullptr);
  // Only the kept pen is referenced by the registry.
  EXPECT_EQ(CountOf(black.get()), 2);
  // A refused pen keeps just the reference held by the test.
  EXPECT_EQ(CountOf(second.get()), 1);
  EXPECT_EQ(CountOf(other.get()), 1);
  // Destroying the registry gives its reference back, so the count falls from 2 to 1.
  registry.reset();
  EXPECT_EQ(CountOf(black.get()), 1);
}

// Gives each test a fresh registry, a black pen and a three-dye pen. The test keeps its own
// reference on each configuration, so the raw pointers stay valid even after the registry is
// reset.
class PensConfigRegistryTest : public ::testing::Test {
 protected:
  IPensConfig* Add(const char* name, std::initializer_list<const char*> dyes, int pens) {
    IPensConfig* config =
        IPensConfig::Create(AOrvString(name), Ordered(dyes), static_cast<InstalledPensType>(pens));
    // Registered before the smart pointer takes over the creation reference. A kept configuration
    // therefore ends with count 2 and a refused one with 1.
    registry->RegisterPensConfiguration(config);
    made.emplace_back(config);
    return config;
  }
  // The pen set lives only for this call. The result stays valid because the registry, not the
  // set, keeps the configuration.
  IPensConfig* ForPens(std::initializer_list<const IPen*> pens) {
    Ptr<IPenSet> set(IPenSet::Create());
    for (const IPen* pen : pens) set->AddPen(pen);
    return registry->GetPensConfigForPenSet(set.get());
  }
  Ptr<IPensConfigRegistry> registry{IPensConfigRegistry::Create()};
  std::vector<Ptr<IPensConfig>> made;
  Ptr<IPen> black{IPen::Create(AOrvString("kPenColorK"), Dyes({"K"}))};
  Ptr<IPen> tri{IPen::Create(AOrvString("kPenColorCMY"), Dyes({"C", "M", "Y"}))};
};

// The first two configurations have the same dyes in another order, so the dye lookup gives the
// earlier one while name and value still find each. The third loses value 3 to the first but is
// kept under its dye set {K} and its name.
TEST_F(PensConfigRegistryTest, FindsTheFirstConfigurationOfEachKey) {
  IPensConfig* kcmy = Add("KCMY", {"K", "C", "M", "Y"}, 3);
  IPensConfig* ymck = Add("YMCK", {"Y", "M", "C", "K"}, 4);
  IPensConfig* sameValue = Add("Other", {"K"}, 3);
  EXPECT_EQ(ForPens({black.get(), tri.get()}), kcmy);
  EXPECT_EQ(registry->GetPensConfigForCodeName(AOrvString("YMCK")), ymck);
  EXPECT_EQ(registry->GetPensConfigForCodeName(AOrvString("KCMY")), kcmy);
  EXPECT_EQ(registry->GetPensConfigForInstalledPens(kInstalledPens3), kcmy);
  EXPECT_EQ(registry->GetPensConfigForInstalledPens(kInstalledPens4), ymck);
  EXPECT_EQ(ForPens({black.get()}), sameValue);
  EXPECT_EQ(registry->GetPensConfigForCodeName(AOrvString("none")), nullptr);
  EXPECT_EQ(registry->GetPensConfigForInstalledPens(kInstalledPens7), nullptr);
}

// The two pens give the dyes K, C, M and Y. The five-dye configuration contains them all and still
// must not match; the later one matches although its order differs.
TEST_F(PensConfigRegistryTest, MatchesExactlyTheDyesOfThePenSet) {
  Add("KCMYS", {"K", "C", "M", "Y", "S"}, 5);
  EXPECT_EQ(ForPens({black.get(), tri.get()}), nullptr);
  IPensConfig* kcmy = Add("KCMY", {"Y", "C", "K", "M"}, 3);
  EXPECT_EQ(ForPens({tri.get(), black.get()}), kcmy);
  EXPECT_EQ(ForPens({}), nullptr);
  // Once a configuration without dyes is registered, the lookup with an empty pen set that gave
  // null before finds it.
  IPensConfig* none = Add("None", {}, 0);
  EXPECT_EQ(ForPens({}), none);
}

// Checks that references follow configurations and not keys: "B" is found under two keys but
// counted once, so its total is 2 with the test's own reference.
TEST_F(PensConfigRegistryTest, ReferencesOnlyWhatItKeeps) {
  IPensConfig* first = Add("A", {"K"}, 1);
  IPensConfig* duplicate = Add("A", {"K"}, 1);  // every key taken
  IPensConfig* partly = Add("B", {"K"}, 2);     // kept under its value and name
  EXPECT_EQ(CountOf(first), 2);
  EXPECT_EQ(CountOf(duplicate), 1);
  EXPECT_EQ(CountOf(partly), 2);
  // After the reset the test's references alone remain. The duplicate needs no second check, as
  // the registry had none on it.
  registry.reset();
  EXPECT_EQ(CountOf(first), 1);
  EXPECT_EQ(CountOf(partly), 1);
}

TEST(PensConfigTest, DropVolumesAndCopies) {
  Ptr<IPensConfig> config(
      IPensConfig::Create(AOrvString("KCMY"), Ordered({"K", "C"}), kInstalledPens3));
  EXPECT_EQ(config->GetDropVolumeForDye(AOrvString("K")), -1);
  EXPECT_EQ(config->SetDropVolumeForDye(AOrvString("K"), 7), 7);
  // Replaces the 7 recorded before, so the next read gives 9 and not a sum.
  config->SetDropVolumeForDye(AOrvString("K"), 9);
  EXPECT_EQ(config->GetDropVolumeForDye(AOrvString("K")), 9);
  // "C" is one of the configuration's dyes, but being listed is not enough: without a recorded
  // volume the answer is -1.
  EXPECT_EQ(config->GetDropVolumeForDye(AOrvString("C")), -1);
  EXPECT_EQ(config->GetOrderedDyes(), Ordered({"K", "C"}));
  EXPECT_EQ(config->GetInstalledPens(), kInstalledPens3);
  EXPECT_EQ(config->GetVMTPensInUseEnum(), 0);
  // The clone must carry the volume 9 along and yet start with a count of its own.
  Ptr<ASharedObject<APensConfig>> copy(
      static_cast<ASharedObject<APensConfig>*>(config.get())->Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetDropVolumeForDye(AOrvString("K")), 9);
  EXPECT_EQ(copy->GetRefCount(), 1);
}

// Both pens contain dye C, which must appear once in the union, giving three dyes from four.
TEST(PenSetTest, CollectsPensAndTheUnionOfTheirDyes) {
  Ptr<IPenSet> set(IPenSet::Create());
  Ptr<IPen> a(IPen::Create(AOrvString("kPenColorKC"), Dyes({"K", "C"})));
  Ptr<IPen> b(IPen::Create(AOrvString("kPenColorCM"), Dyes({"C", "M"})));
  set->AddPen(a.get());
  set->AddPen(b.get());
  EXPECT_EQ(set->GetPenCodeNames(), Dyes({"kPenColorKC", "kPenColorCM"}));
  EXPECT_EQ(set->GetDyeCodeNames(), Dyes({"K", "C", "M"}));
}

TEST(PenRegistryTest, CopyHoldsItsOwnReferences) {
  Ptr<IPen> pen(IPen::Create(AOrvString("kPenColorY"), Dyes({"Y"})));
  // Raw pointers are used here so that the test can release the original and the copy by hand, in
  // a chosen order.
  auto* registry = static_cast<ASharedObject<APenRegistry>*>(IPenRegistry::Create());
  registry->RegisterPen(pen.get());
  auto* copy = registry->Clone();
  // One reference each for the test, the registry and its copy.
  EXPECT_EQ(CountOf(pen.get()), 3);
  // With the original gone, the copy must still find the pen through its own reference. Releasing
  // the copy then brings the count from 2 to 1.
  registry->Release();
  EXPECT_EQ(copy->GetPenForCodeName(AOrvString("kPenColorY")), pen.get());
  copy->Release();
  EXPECT_EQ(CountOf(pen.get()), 1);
}

}  // namespace
