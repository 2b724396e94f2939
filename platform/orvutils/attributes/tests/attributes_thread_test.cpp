// Several threads reading one tree while keywords change: lookups, value
// reads, path texts and string resolution share nothing unguarded.
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

const char kModel[] = R"(<orv-attributes><printer-info><M>
  <repository>$(PMResources)/Halftoning/$(Region)</repository>
  <quality-modes><draft><mode type="int">1</mode></draft><best><mode type="int">8</mode></best></quality-modes>
</M></printer-info></orv-attributes>)";

TEST(AttributeThreads, ConcurrentReadersAndKeywordChanges) {
  IAttributeMgr* mgr = AAttributeMgrFactory::Create();
  mgr->LoadBuffer("threads.xml", kModel, sizeof kModel - 1, nullptr);
  mgr->SetSpecialLocation(kPMResourcesSpecialLocationKeyword, "/res");
  mgr->SetKeyword(kRegionKeyword, "US");
  const AAttribute* model = mgr->GetAttribute("printer-info M");
  // One path object shared by every reader (like a function-local static).
  const AAttributePath shared("quality-modes best mode");

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (t == 0 && i % 10 == 0) mgr->SetKeyword(kRegionKeyword, i % 20 ? "US" : "Japan");
        AOrvString text = model->GetStringValForChild("repository");
        mgr->ResolveString(text);
        const std::string resolved = text.GetCString();
        if (resolved != "/res/Halftoning/US" && resolved != "/res/Halftoning/Japan") ++failures;
        if (model->GetIntegerValForChild(shared) != 8 ||
            std::string(shared.GetPathString().GetCString()) != "quality-modes best mode")
          ++failures;
        if (model->GetRelativeChild("quality-modes")
                ->FindAttribByValue("mode", AAttribVal(std::int32_t(1)))
                ->GetName() != "draft")
          ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  mgr->Release();
}

// Paths shared by several threads (static path constants) are read and
// copied at once; the first reader fills the text cache that the copies take.
TEST(AttributeThreads, SharedPathsReadAndCopiedAtOnce) {
  std::vector<AAttributePath> paths;
  for (int i = 0; i < 500; ++i)
    paths.emplace_back(("quality-modes q" + std::to_string(i) + " mode").c_str());

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string expected = "quality-modes q" + std::to_string(i) + " mode";
        std::string text;
        if (t % 2 == 0) {
          text = paths[i].GetPathString().GetCString();
        } else {
          AAttributePath copy(paths[i]);
          AAttributePath assigned;
          assigned = paths[i];
          text = copy.GetPathString().GetCString();
          if (std::string(assigned.GetPathString().GetCString()) != expected) ++failures;
        }
        if (text != expected) ++failures;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
