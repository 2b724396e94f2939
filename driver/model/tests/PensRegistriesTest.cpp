// The model's pen and pens-configuration registries, read from the model
// file once and kept.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "driver/status/pens/IPens.h"
#include "platform/orvutils/ASharedObject.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Copies the names into standard strings so that whole lists can be compared with string literals
// and a mismatch prints as text.
std::vector<std::string> Strings(const std::vector<AOrvString>& names) {
  std::vector<std::string> out;
  for (const AOrvString& name : names) out.push_back(name.GetCString());
  return out;
}

TEST(PensRegistriesTest, SampleModelPensAndConfigurations) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  IPenRegistry* pens = info->GetPenRegistry();
  ASSERT_NE(pens, nullptr);
  // Two calls must give the same address, because the later checks compare pens by pointer rather
  // than by content.
  EXPECT_EQ(pens, info->GetPenRegistry());
  const IPen* tri = pens->GetPenForInkColorTypeEnum(kPenColorCMY);
  ASSERT_NE(tri, nullptr);
  // One pen carries all three colour dyes, so a lookup by the combined colour type finds a single
  // pen and not one per dye.
  EXPECT_EQ(tri->GetDyeCodeNames().size(), 3u);
  EXPECT_EQ(pens->GetPenForCodeName(AOrvString("kPenColorK")),
            pens->GetPenForInkColorTypeEnum(kPenColorK));

  IPensConfigRegistry* configs = info->GetPensConfigRegistry();
  ASSERT_NE(configs, nullptr);
  IPensConfig* both = configs->GetPensConfigForCodeName(AOrvString("BlackAndTriColor"));
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(Strings(both->GetOrderedDyes()), (std::vector<std::string>{"K", "C", "M", "Y"}));
  EXPECT_EQ(both->GetInstalledPens(), kInstalledPens3);
  // Name and installed-pens code are two ways to the same object; the comparison is by address.
  EXPECT_EQ(configs->GetPensConfigForInstalledPens(kInstalledPens1),
            configs->GetPensConfigForCodeName(AOrvString("BlackOnly")));
  // The "Default" marker has no dyes and is no configuration.
  EXPECT_EQ(configs->GetPensConfigForCodeName(AOrvString("Default")), nullptr);

  ASharedObjectPtr<IPenSet> set(IPenSet::Create());
  // The set is matched by the pens put into it: the K pen and the three-dye pen together lead to
  // the configuration that the name lookup returned.
  set->AddPen(pens->GetPenForCodeName(AOrvString("kPenColorK")));
  set->AddPen(tri);
  EXPECT_EQ(configs->GetPensConfigForPenSet(set.get()), both);
}

// Own mixes complete and incomplete entries, Broken puts an entry without installed-pens after a
// good one, and Bare has neither section.
constexpr char kPenModels[] = R"(
  <Own>
    <cartridge-dye-sets>
      <kPenColorK><K/></kPenColorK>
      <Black><K/></Black>
    </cartridge-dye-sets>
    <pen-configurations>
      <Ordered><dyes><Y Index="2"/><K Index="-1"/><C Index=" 0"/><M Index="2"/></dyes>
        <installed-pens type="int">3</installed-pens></Ordered>
      <NoIndex><dyes><K Index="0"/><C/></dyes><installed-pens type="int">4</installed-pens></NoIndex>
      <NoDyes><installed-pens type="int">5</installed-pens></NoDyes>
      <Empty><dyes/><installed-pens type="int">0</installed-pens></Empty>
    </pen-configurations>
  </Own>
  <Broken>
    <cartridge-dye-sets/>
    <pen-configurations>
      <First><dyes><K Index="0"/></dyes><installed-pens type="int">1</installed-pens></First>
      <NoValue><dyes><K Index="0"/></dyes></NoValue>
    </pen-configurations>
  </Broken>
  <Bare/>
)";

TEST(PensRegistriesTest, IndexesOrderDyesAndIncompleteConfigurationsAreSkipped) {
  MgrPtr mgr = LoadModels(kPenModels);
  InfoPtr info = MakeInfo(*mgr, "Own");
  IPenRegistry* pens = info->GetPenRegistry();
  EXPECT_NE(pens->GetPenForCodeName(AOrvString("kPenColorK")), nullptr);
  // The same dye under another tag gives no pen: the entry's tag has to be a known pen name.
  EXPECT_EQ(pens->GetPenForCodeName(AOrvString("Black")), nullptr);
  IPensConfigRegistry* configs = info->GetPensConfigRegistry();
  // The document lists Y, K, C, M. The leading blank in C's index does not spoil it: it reads as 0
  // and puts C first.
  IPensConfig* ordered = configs->GetPensConfigForCodeName(AOrvString("Ordered"));
  ASSERT_NE(ordered, nullptr);
  // Equal indexes in name order; -1 is the largest unsigned index.
  EXPECT_EQ(Strings(ordered->GetOrderedDyes()), (std::vector<std::string>{"C", "M", "Y", "K"}));
  // A single dye without an index drops the whole configuration, although K beside it is valid.
  EXPECT_EQ(configs->GetPensConfigForCodeName(AOrvString("NoIndex")), nullptr);
  EXPECT_EQ(configs->GetPensConfigForCodeName(AOrvString("NoDyes")), nullptr);
  IPensConfig* empty = configs->GetPensConfigForCodeName(AOrvString("Empty"));
  // An empty dyes element is a configuration with no dyes, unlike NoDyes, where the element is
  // missing.
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->GetOrderedDyes().empty());
}

TEST(PensRegistriesTest, FailuresPublishNothingAndTheNextCallTriesAgain) {
  MgrPtr mgr = LoadModels(kPenModels);
  InfoPtr bare = MakeInfo(*mgr, "Bare");
  EXPECT_ANY_THROW(bare->GetPenRegistry());
  EXPECT_ANY_THROW(bare->GetPensConfigRegistry());
  InfoPtr broken = MakeInfo(*mgr, "Broken");
  EXPECT_ANY_THROW(broken->GetPensConfigRegistry());
  // First was readable before NoValue failed, so a registry kept half filled would be returned
  // here instead of a second exception.
  EXPECT_ANY_THROW(broken->GetPensConfigRegistry());
  // The registries are built independently: a failed configuration read does not block the pens,
  // and an empty dye-set section is acceptable.
  EXPECT_NE(broken->GetPenRegistry(), nullptr);
}

TEST(PensRegistriesTest, ThreadsGetTheOneRegistry) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_H840");
  // Sized before the threads start, since each thread keeps a reference to its slot and growth of
  // the vector would move the slots.
  std::vector<IPensConfigRegistry*> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&info, &slot] {
      slot = info->GetPensConfigRegistry();
      slot->GetPensConfigForInstalledPens(kInstalledPens3);
    });
  }
  // Joining first makes the writes to the slots visible here and ends the use of info before it is
  // destroyed.
  for (auto& thread : threads) thread.join();
  for (IPensConfigRegistry* registry : seen) EXPECT_EQ(registry, seen.front());
}

}  // namespace
}  // namespace model_test
