#pragma once
// The fixture of the model-information tests: the tests' root (with the
// secure-data and XML parser plug-ins and the enciphered database), a fresh
// manager around each test, and tables of the test's own written through
// the same cipher.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "tests/support/DMTestSupport.h"

namespace dmmodelinfo_test {

inline NSData Bytes(std::string_view s) { return NSData(s.begin(), s.end()); }

inline std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>\n";
}

class ModelInfoTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    fEnvironment.Set("ORV_ROOT", dmbase_test::kFixtureRoot);
    ADMPrivateModelInfoManager::ResetForTesting();
  }
  void TearDown() override {
    ADMPrivateModelInfoManager::ResetForTesting();
    DMTest::TearDown();
  }

  // Writes the files (plain name -> contents) of `table` at the location
  // `folder` below the test's folder, enciphered as the database is (or as
  // they are, for names in `plain`); returns the location.
  std::string WriteTable(const std::string& folder, const std::string& table,
                         const std::map<std::string, std::string>& files,
                         const std::set<std::string>& plain = {}) {
    auto secure = ADMSecureData::New();
    EXPECT_NE(secure, nullptr);
    const std::string location = fFolder.PathOf(folder);
    ADMInfoFileManager names;
    for (const auto& [name, contents] : files) {
      const std::filesystem::path path =
          location + "/" + table + "/" + names.RealFileNameForFile(name).value_or("");
      std::filesystem::create_directories(path.parent_path());
      const NSData bytes =
          plain.count(name) ? Bytes(contents) : *secure->EncryptDataWithCipher(Bytes(contents), 0);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return location;
  }

  static std::shared_ptr<ADMPrivateModelInfoManager> Manager() {
    return ADMPrivateModelInfoManager::SharedManager();
  }
};

}  // namespace dmmodelinfo_test
