/*
 * Checks how MakeVardeen depends on the registered maker: without one it returns null and logs a
 * single line however often it is called here, with one it returns that maker's engine. The stub
 * engine does no work and serves only to be recognised by its type.
 */
#include "scanner/finding/Vardeen.h"

#include "tests/support/scan/TraceLines.h"

#include <gtest/gtest.h>

namespace {

using orv::finding::Vardeen;

class Engine final : public Vardeen {
 public:
  void SetParameter(std::int32_t, std::intptr_t) override {}
  std::intptr_t GetParameter(std::int32_t) override { return 0; }
  void Init() override {}
  std::int32_t ImageStrip16(const std::uint16_t*, std::int32_t lines) override { return lines; }
  void DoAnalysis() override {}
  void GetRegion(std::int32_t, orv::finding::RegionTypedef*) override {}
  void Term() override {}
};

std::unique_ptr<Vardeen> MakeEngine() { return std::make_unique<Engine>(); }

TEST(VardeenHookTest, WithoutAMakerThereIsNoEngineLoggedOnceThenTheMakersEngine) {
  {
    orv_test::TraceLines trace;
    EXPECT_EQ(orv::finding::MakeVardeen(), nullptr);
    EXPECT_EQ(orv::finding::MakeVardeen(), nullptr);
    const std::vector<std::string> once = {"Vardeen is not available: no regions found\n"};
    EXPECT_EQ(trace.Lines(), once);
  }
  // SetVardeenMaker returns the maker it replaces. The registration outlives the call, so the test
  // ends by putting null back.
  EXPECT_EQ(orv::finding::SetVardeenMaker(&MakeEngine), nullptr);
  const std::unique_ptr<Vardeen> engine = orv::finding::MakeVardeen();
  EXPECT_NE(dynamic_cast<Engine*>(engine.get()), nullptr);
  EXPECT_EQ(orv::finding::SetVardeenMaker(nullptr), &MakeEngine);
}

}  // namespace
