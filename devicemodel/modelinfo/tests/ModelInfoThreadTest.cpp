// Model objects read from several threads while another registers table
// locations: no race, and a model lock is never taken under the manager's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devicemodel/modelinfo/ADMModelInfoImp.h"
#include "tests/support/ModelInfoTestSupport.h"

namespace dmmodelinfo_test {
namespace {

TEST_F(ModelInfoTest, ReadersAndARegistrarOnFiveThreads) {
  const std::string first =
      dmbase_test::kFixtureRoot + "/Library/Application Support/orv/zmf/ModelDatabase";
  const std::string second = dmbase_test::kFixtureRoot + "/tables/second";
  std::vector<std::shared_ptr<ADMModelInfo>> models;
  for (const char* name : {"Model 9999", "Model 9999 Mini", "Model 7000"}) {
    models.push_back(Manager()->ModelInfoWithModelName(name));
  }
  std::atomic<int> readersDone{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        auto& model = models[std::size_t(i + t) % models.size()];
        if (model->VendorName() != std::optional<std::string>("Orv")) failed = true;
        const PlistValue tool = model->ValueForInfoPath("Tool", "Utilities");
        const std::string* text = tool.AsString();
        if (!text || (text->rfind("first ", 0) != 0 && text->rfind("second ", 0) != 0)) {
          failed = true;
        }
        if (model->FunctionalInfo("com.orv.printer.print", "usb") == nullptr &&
            model->ModelName() == "Model 9999 Mini") {
          failed = true;
        }
      }
      ++readersDone;
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; readersDone < 4; ++i) {
      Manager()->RegisterTable("Utilities", i % 2 ? first : second);
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(failed);
  // The last registration holds for what is read now.
  Manager()->RegisterTable("Utilities", second);
  EXPECT_EQ(models[0]->ValueForInfoPath("Tool", "Utilities"),
            PlistValue("second tool of Model 9999"));
}

TEST_F(ModelInfoTest, TwoThreadsBuildingFilesThatNameEachOther) {
  for (int round = 0; round < 20; ++round) {
    ADMPrivateModelInfoManager::ResetForTesting();
    const std::string location = WriteTable(
        "tables", "T",
        {{"a", Plist("<dict><key>Parent</key><string>b</string><key>a</key><true/></dict>")},
         {"b", Plist("<dict><key>Parent</key><string>a</string><key>b</key><true/></dict>")},
         {"x", "<?xml version=\"1.0\"?><M><Parent>y</Parent><X>x</X></M>"},
         {"y", "<?xml version=\"1.0\"?><M><Parent>x</Parent><Y>y</Y></M>"}});
    ASSERT_TRUE(Manager()->RegisterTable("T", location));
    std::vector<std::shared_ptr<ADMModelInfoHandler>> handlers;
    for (const char* file : {"a", "b", "x", "y"}) {
      handlers.push_back(Manager()->ModelInfoHandlerForFile(file, "T"));
      ASSERT_NE(handlers.back(), nullptr);
    }
    std::vector<std::shared_ptr<ADMInfo>> trees(4);
    {
      std::vector<std::thread> threads;
      for (std::size_t i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] { trees[i] = handlers[i]->Info(); });
      }
      for (auto& t : threads) t.join();
    }
    for (std::size_t i = 0; i < 4; ++i) {
      ASSERT_NE(trees[i], nullptr);
      EXPECT_EQ(handlers[i]->Info(), trees[i]);  // the first stored is kept
      trees[i]->Value();
    }
  }
}

}  // namespace
}  // namespace dmmodelinfo_test
