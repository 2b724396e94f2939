// orv-make-modeldb: writes the enciphered model database of the tests from
// its plain tree, as the framework reads it, through the framework's own
// secure-data front (the plug-in of $ORV_ROOT's Core).
//
//   orv-make-modeldb [--plain RELATIVE]... PLAIN ENCIPHERED [PLAIN ENCIPHERED]...
//
// Every file below PLAIN is written below ENCIPHERED (made afresh) with each
// component of its relative path lower-cased and replaced by the
// hexadecimal form of its cipher 2 encryption, its contents enciphered with
// cipher 0; a file named with --plain (its path relative to PLAIN) is
// copied as it is.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "devicemodel/base/ADMSecureData.h"
#include "devicemodel/base/DMCategories.h"
#include "platform/foundation/NSString.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "orv-make-modeldb: %s\n", message.c_str());
  return 1;
}

bool Write(const fs::path& path, const NSData& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> plain;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plain" && i + 1 < argc) {
      plain.insert(argv[++i]);
    } else {
      folders.push_back(a);
    }
  }
  if (folders.empty() || folders.size() % 2 != 0) {
    return Fail("usage: orv-make-modeldb [--plain RELATIVE]... PLAIN ENCIPHERED...");
  }
  std::shared_ptr<ADMSecureData> secure = ADMSecureData::New();
  if (!secure) return Fail("no secure-data plug-in in $ORV_ROOT's Core");
  for (std::size_t f = 0; f < folders.size(); f += 2) {
    const fs::path from = folders[f];
    const fs::path to = folders[f + 1];
    std::error_code error;
    fs::remove_all(to, error);
    fs::create_directories(to, error);
    if (error) return Fail("cannot make " + to.string());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = entry.path().lexically_relative(from);
      fs::path target = to;
      for (const fs::path& component : relative) {
        const std::string lower = LowercaseString(component.string());
        const std::optional<NSData> name =
            secure->EncryptDataWithCipher(NSData(lower.begin(), lower.end()), 2);
        if (!name) return Fail("cannot encipher the name " + lower);
        target /= HexadecimalRepresentationString(*name);
      }
      std::ifstream in(entry.path(), std::ios::binary);
      const NSData contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::optional<NSData> written = contents;
      if (!plain.count(relative.string())) written = secure->EncryptDataWithCipher(contents, 0);
      fs::create_directories(target.parent_path(), error);
      if (!written || error || !Write(target, *written)) {
        return Fail("cannot write " + target.string() + " for " + relative.string());
      }
    }
  }
  return 0;
}
