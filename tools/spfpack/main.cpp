// orv-spfpack: packs a scanner profile text into its compressed file and
// unpacks one (README.md).
//
//   orv-spfpack pack TEXT SPF    the text's ".spf" file
//   orv-spfpack unpack SPF       the decoded text on standard output; the
//                                exit status is the decoder's code
//   orv-spfpack check FILE       a ".spf" file or a text loaded as a model's
//                                scan attributes: each section, whether the
//                                profile or the defaults gave it, its dump

#include "scanner/device/profile/Huff.h"
#include "scanner/device/profile/ScanAttrib.h"
#include "tools/common/Arguments.h"
#include "tools/spfpack/SpfEncoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr orv::tools::Usage kUsage{"orv-spfpack",
                                   "usage: orv-spfpack pack TEXT SPF\n"
                                   "       orv-spfpack unpack SPF\n"
                                   "       orv-spfpack check FILE\n"};

// The file's bytes, or false after naming the file and why (a FIFO, a
// device or a folder is refused, never read).
bool Read(const char* path, std::string* bytes) {
  std::string error;
  if (orv::scandevice::ReadProfileFile(path, bytes, &error)) return true;
  std::cerr << "orv-spfpack: " << error << "\n";
  return false;
}

int Pack(const char* textPath, const char* spfPath) {
  std::string text;
  if (!Read(textPath, &text)) return 66;
  const auto packed = orv::spfpack::EncodeProfile(text);
  if (!packed) {
    std::cerr << "orv-spfpack: " << textPath << " is longer than a profile may be ("
              << orv::scandevice::kMaxProfileText << " bytes)\n";
    return 65;
  }
  std::ofstream out(spfPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(packed->data()), std::streamsize(packed->size()));
  out.close();
  if (!out) {
    std::cerr << "orv-spfpack: cannot write " << spfPath << "\n";
    return 73;
  }
  return 0;
}

int Unpack(const char* spfPath) {
  std::string bytes;
  if (!Read(spfPath, &bytes)) return 66;
  orv::scandevice::MemoryByteSource source(bytes.data(), bytes.size());
  CHuff huff;
  const int result = huff.HuffDecode(source);
  if (huff.GetSize() != 0) std::fwrite(huff.Text(), 1, huff.GetSize(), stdout);
  std::fflush(stdout);
  return result;
}

// A driver log whose dumps all go to standard output, whatever the log's
// settings.
class PrintingLog final : public CKembraLog {
 public:
  std::ostringstream* GetOutputStream(DWORD) override { return &fStream; }
  void ReleaseOutputStream(std::ostringstream* stream, int) override {
    std::cout << stream->str();
    stream->str("");
  }

 private:
  std::ostringstream fStream;
};

int Check(const char* path) {
  std::string text;
  if (!Read(path, &text)) return 66;
  static const char kMagic[] = "!@#$%";
  if (text.compare(0, sizeof kMagic - 1, kMagic) == 0) {
    orv::scandevice::MemoryByteSource source(text.data(), text.size());
    CHuff huff;
    const int result = huff.HuffDecode(source);
    if (result != CHuff::kDone) {
      std::cerr << "orv-spfpack: " << path << " does not decode (code " << result << ")\n";
      return result;
    }
    text.assign(huff.Text(), huff.GetSize());
  }
  const unsigned char model[] = "";
  const CScanAttrib attributes(model, "", reinterpret_cast<const unsigned char*>(text.c_str()),
                               static_cast<unsigned long>(text.size()), std::string());
  PrintingLog out;
  for (const CScanAttrib::SectionLoad& section : attributes.Sections()) {
    std::cout << section.section << ": " << (section.fromProfile ? "profile" : "defaults") << "\n";
    if (section.dump) section.dump(out, kLogMessage);
  }
  std::cout.flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pack" || command == "unpack" || command == "check") {
    return kUsage.Refuse(std::cerr,
                         command + (command == "pack" ? " takes two files" : " takes one file"));
  }
  return kUsage.Refuse(std::cerr, argc > 1 ? "unknown command " + command : "a command is needed");
}
