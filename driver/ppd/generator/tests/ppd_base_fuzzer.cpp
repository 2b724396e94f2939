// Base PPD bytes (first byte even: plain, odd: gzip-compressed) through the
// auto-setup constructor and a run; first byte 2 or 3: the rest as a GETPPD
// command line through the switches, against a server whose model cache
// knows no model.  Nothing may crash; every failure is an exception of the
// documented kinds, and a run that succeeds writes a PPD.
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "driver/ppd/generator/APPDGenerator.h"
#include "driver/server/AProcessIOContext.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace {

std::string gFolder;

class NoModelServer : public IRepositoryServer {
 public:
  NoModelServer() : fMgr(com_orv_cups_tessel1_util_1_0::AAttributeMgrFactory::Create()) {
    fSink.SetQuiet(true);
    fSink.SetWriteStream(fOut);
  }
  ~NoModelServer() override { fMgr->Release(); }
  AOrvString GetModulePath() const override { return AOrvString("/x/Tessel1"); }
  int GetCUPSVersion() const override { return kCUPS12; }
  const IAttributeMgr& GetAttributeMgr() const override { return *fMgr; }
  const AOrvString& GetPrinterKind() const override { return fEmpty; }
  const AOrvString& GetICCRoot() const override { return fEmpty; }
  AStreamWarningsProxy& GetStreamProxy() override { return fSink; }
  const AStringTable& GetStringTable() const override { return fTable; }
  void GetModelInfo(const AOrvString&, const AOrvString&, const AOrvString&, IPrinterInformation**,
                    AJobSettings**) override {
    throw AOrvException(-1, "Unknow printer model.");
  }
  const AAttribute* GetPrinterRootTag(const AOrvString&) const override { return nullptr; }
  long GetRegionCode(const AOrvString&) const override { return 0; }

 private:
  IAttributeMgr* fMgr;
  AOrvString fEmpty;
  AStringTable fTable;
  std::ostringstream fOut;
  AStreamWarningsProxy fSink{true};
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size, bool gzip) {
  if (gzip) {
    gzFile gz = gzopen(path.c_str(), "wb");
    if (size > 0) gzwrite(gz, data, static_cast<unsigned>(size));
    gzclose(gz);
  } else {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/ppd-base-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  gFolder = pattern;
  // Relative names of "-o" and "-k" land here.
  if (::chdir(pattern) != 0) std::abort();
  ::setenv("ORV_ROOT", ORV_BUILD_ROOT, 1);
  // The executable named beside the model files: the generator finds them
  // without the driver being built in this tree.
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] & 3;
  ++data;
  --size;
  if (mode >= 2) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Only names inside the private folder.
    if (text.find('/') != std::string::npos || text.find("..") != std::string::npos) return 0;
    NoModelServer server;
    std::istringstream args(text);
    try {
      APPDGenerator generator(args, server);
      std::abort();  // no model is known: construction must fail
    } catch (const std::exception&) {
    }
    AProcessIOContext::Instance().RedirectOutput("");
    return 0;
  }
  const std::string path = gFolder + "/base.ppd";
  WriteFile(path, data, size, mode == 1);
  AStringTable table;
  AStreamWarningsProxy sink(true);
  sink.SetQuiet(true);
  std::ostringstream out;
  sink.SetWriteStream(out);
  try {
    APPDGenerator generator(AOrvString(ORV_DRIVER_EXECUTABLE), AOrvString(),
                            AOrvString(path.c_str()), table, sink);
    std::ostringstream ppd;
    if (generator.Run(ppd) == 0 && ppd.str().rfind("*PPD-Adobe: \"4.3\"\n", 0) != 0) std::abort();
  } catch (const std::exception&) {
  }
  ::unlink(path.c_str());
  return 0;
}
