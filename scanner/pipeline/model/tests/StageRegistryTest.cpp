/*
 * Tests the registry of stage factories and the helpers that build pipes from it. A factory is in
 * force while its StageRegistration lives, and the latest one for a name wins, so the tests steer
 * the single shared registry by scope. MakeModelStage turns names into stages, LinkPipe chains
 * them to a source and EnsurePhoto keeps or remakes the photo stage. The pass-through doubles
 * share one record, through which a test refuses names and reads what was made and pulled.
 */
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/model/StageRegistry.h"

#include "tests/support/scan/PassThroughStages.h"
#include "tests/support/scan/RecordingStage.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TraceLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orv::model::StageArgument;
using orv::model::StageRegistry;

class Plain final : public TransformSW {
 public:
  using TransformSW::TransformSW;
};

// This factory and MakeOther build the same stage. They differ only as function pointers, which is
// what Find returns and the tests compare.
std::unique_ptr<Transform> MakePlain(cCollabMap* board, const StageArgument&) {
  return std::make_unique<Plain>(board);
}
std::unique_ptr<Transform> MakeOther(cCollabMap* board, const StageArgument&) {
  return std::make_unique<Plain>(board);
}

// Registered at static initialisation, as the later subsystems do.
const orv::model::StageRegistration kStatic("StaticallyRegistered", &MakePlain);

TEST(StageRegistryTest, FactoriesRegisteredAtStartReplacedAndRemoved) {
  cCollabMap board;
  StageRegistry& registry = StageRegistry::Instance();
  EXPECT_NE(registry.Create("StaticallyRegistered", &board), nullptr);
  EXPECT_EQ(registry.Create("NoSuchStage", &board), nullptr);
  {
    // Held by pointer so that it can end before the later registration does, the reverse of scope
    // order.
    auto first = std::make_unique<orv::model::StageRegistration>("Replaced", &MakePlain);
    EXPECT_EQ(registry.Find("Replaced"), &MakePlain);
    const orv::model::StageRegistration second("Replaced", &MakeOther);
    EXPECT_EQ(registry.Find("Replaced"), &MakeOther);
    // The replaced registration's end leaves its successor's factory.
    first.reset();
    EXPECT_EQ(registry.Find("Replaced"), &MakeOther);
  }
  EXPECT_EQ(registry.Find("Replaced"), nullptr);
  {
    // A double registered over a real stage shadows it while it lives.
    const orv::model::StageRegistration real("Shadowed", &MakePlain);
    {
      const orv::model::StageRegistration first("Shadowed", &MakeOther);
      // The same factory is registered twice over the real one. As the two end, each may take away
      // only its own entry, or MakePlain would not be found afterwards.
      const orv::model::StageRegistration second("Shadowed", &MakeOther);
      EXPECT_EQ(registry.Find("Shadowed"), &MakeOther);
    }
    EXPECT_EQ(registry.Find("Shadowed"), &MakePlain);
    // Removal goes by name and factory together, so the name alone does not take MakePlain out.
    registry.Unregister("Shadowed", &MakeOther);  // not registered: nothing
    EXPECT_EQ(registry.Find("Shadowed"), &MakePlain);
  }
  EXPECT_EQ(registry.Find("Shadowed"), nullptr);
}

TEST(StageRegistryTest, AMissingOrRefusedStageIsLeftOutOfThePipeNamedOnce) {
  orv_test::PassThroughStages doubles;
  // Tclip has a factory that yields no stage, while "Unregistered" has no factory at all; both
  // must end in the same trace line.
  orv_test::PassThroughRecord().refused = {"Tclip"};
  cCollabMap board;
  orv_test::TraceLines trace;
  std::vector<std::unique_ptr<Transform>> stages;
  // The second pass asks for the same four names again, and the trace must still hold two lines,
  // not four.
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : {"TmatrPrint", "Tclip", "Unregistered", "Tnegative"}) {
      stages.push_back(orv::model::MakeModelStage(name, &board));
    }
  }
  const std::vector<std::string> once = {
      "cImageModel: no stage Tclip, left out of the pipe\n",
      "cImageModel: no stage Unregistered, left out of the pipe\n"};
  EXPECT_EQ(trace.Lines(), once);

  orv_test::CodedSource source(&board, 9, 4, 5);
  // Entries 1 and 2 are null, so stage 3 must be joined straight to stage 0. A list with nothing
  // but null gives back the source itself.
  Transform* last = orv::model::LinkPipe(
      &source, {stages[0].get(), stages[1].get(), stages[2].get(), stages[3].get()});
  ASSERT_EQ(last, stages[3].get());
  EXPECT_EQ(stages[3]->fUpstream, stages[0].get());
  EXPECT_EQ(stages[0]->fUpstream, &source);
  EXPECT_EQ(orv::model::LinkPipe(&source, {nullptr}), &source);

  const orv_test::Pulled out = orv_test::PullAll(last, 2);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.rows.size(), std::size_t(5) * out.map.fBytesPerRow);
  // The stage nearest the source is recorded first, and the two left out do not appear.
  const std::vector<std::string> order = {"TmatrPrint", "Tnegative"};
  EXPECT_EQ(orv_test::PassThroughRecord().pulled, order);
}

TEST(StageRegistryTest, ThePhotoStageIsKeptForAnAcceptedKindElseMadeAgain) {
  orv_test::PassThroughStages doubles;
  cCollabMap board;
  std::unique_ptr<Tphoto> photo;
  struct Row {
    std::int32_t keep, alsoKeep, make;
    std::int32_t typeAfter;
    bool sameStage;
  };
  // Start: none, so a reflective one is made; a negative pipe accepts 2 or 3
  // and makes 3; it then keeps the 3 when it would make 2; a slide pipe makes
  // its own.
  const Row rows[] = {{0, 0, 0, 0, false},
                      {2, 3, 3, 3, false},
                      {2, 3, 2, 3, true},
                      {1, 1, 1, 1, false},
                      {1, 1, 1, 1, true}};
  // Each row starts from the photo stage the row before left behind, so the order of the rows
  // matters.
  for (const Row& row : rows) {
    const std::size_t made = orv_test::PassThroughRecord().made.size();
    Tphoto* after = orv::model::EnsurePhoto(photo, row.keep, row.alsoKeep, row.make, &board);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getType(), row.typeAfter);
    // Compared by the count of stages made, since a new stage could lie at the old one's address.
    EXPECT_EQ(orv_test::PassThroughRecord().made.size() == made, row.sameStage);
    EXPECT_EQ(after, photo.get());
  }
  // The stage held is now of type 1, which a reflective pipe does not accept. When its replacement
  // is refused, the holder must end up empty rather than keep the slide stage.
  orv_test::PassThroughRecord().refused = {"Tphoto"};
  EXPECT_EQ(orv::model::EnsurePhoto(photo, 0, 0, 0, &board), nullptr);
  EXPECT_EQ(photo, nullptr);
}

}  // namespace
