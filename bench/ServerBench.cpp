// The command server over a generated repository of several hundred models
// (the samples under new code names): a LIST reply against the start-up
// that loads the tree, and a second GETJS for one model (the cached job
// settings) against the first (the settings built).  Payloads go to
// /dev/null, status lines too ("-nostatus").

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/model/APrinterInformation.h"
#include "driver/server/AProcessIOContext.h"
#include "driver/server/ARepositoryServer.h"

namespace {

namespace fs = std::filesystem;

// The printer-information classes the sample models name, standing in for
// the command layer's own.
ACRPrinterInformation::AClassFactory<APrinterInformation> sSample("ATVXPrinterInformation");
ACRPrinterInformation::AClassFactory<APrinterInformation> sSampleTarnwick(
    "ATVXTarnwickPrinterInformation");

constexpr int kCopiesPerSample = 150;  // 300 models

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A repository of kCopiesPerSample copies of each sample model, made once.
const std::string& Repository() {
  static const std::string root = [] {
    const fs::path samples = fs::path(ORV_DRIVER_BUNDLE) / "Contents/Resources/XMLData/Printers";
    std::string dir = (fs::temp_directory_path() / "orv-server-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    fs::create_directories(fs::path(dir) / "Printers");
    for (const char* sample : {"Tessel_C620", "Tessel_H840"}) {
      const std::string text = ReadFile(samples / (std::string(sample) + ".xml"));
      for (int i = 0; i < kCopiesPerSample; ++i) {
        const std::string name = std::string(sample) + "_G" + std::to_string(i);
        std::string copy = text;
        Replace(copy, std::string("<") + sample + ">", "<" + name + ">");
        Replace(copy, std::string("</") + sample + ">", "</" + name + ">");
        std::ofstream(fs::path(dir) / "Printers" / (name + ".xml")) << copy;
      }
    }
    std::atexit([] { fs::remove_all(Repository()); });
    return dir;
  }();
  return root;
}

std::unique_ptr<ARepositoryServer> StartServer() {
  const std::string& root = Repository();
  const char* argv[] = {ORV_DRIVER_EXECUTABLE, "server", "-nostatus", root.c_str()};
  return std::make_unique<ARepositoryServer>(4, argv);
}

// One command line (after its word), its payload to /dev/null, the reply
// pipe back after.
template <class Handler>
void Command(ARepositoryServer& server, Handler handler, const std::string& args) {
  std::istringstream in(args + " -o /dev/null");
  const int status = (server.*handler)(in);
  AProcessIOContext::Instance().RedirectOutput(nullptr);
  if (status != 0) std::abort();
}

void BM_ServerStartup(benchmark::State& state) {
  for (auto _ : state) {
    auto server = StartServer();
    benchmark::DoNotOptimize(server.get());
  }
}

void BM_ServerList(benchmark::State& state, const char* line) {
  auto server = StartServer();
  for (auto _ : state) Command(*server, &ARepositoryServer::HandleList, line);
}

// Each iteration names a new version, so the settings are built again.
void BM_ServerGetJSSecond_reference(benchmark::State& state) {
  auto server = StartServer();
  int version = 0;
  for (auto _ : state)
    Command(*server, &ARepositoryServer::HandleGetJS,
            "Tessel_H840_G7 -f ppd -v 1." + std::to_string(version++ % 10));
}

void BM_ServerGetJSSecond(benchmark::State& state) {
  auto server = StartServer();
  Command(*server, &ARepositoryServer::HandleGetJS, "Tessel_H840_G7 -f ppd");
  for (auto _ : state) Command(*server, &ARepositoryServer::HandleGetJS, "Tessel_H840_G7 -f ppd");
}

}  // namespace

// The reference of each LIST figure is the start-up of the same server.
BENCHMARK_CAPTURE(BM_ServerList, models, "models");
BENCHMARK(BM_ServerStartup)->Name("BM_ServerList/models_reference");
BENCHMARK_CAPTURE(BM_ServerList, marketing, "models -m");
BENCHMARK(BM_ServerStartup)->Name("BM_ServerList/marketing_reference");
BENCHMARK_CAPTURE(BM_ServerList, discovery, "models -n");
BENCHMARK(BM_ServerStartup)->Name("BM_ServerList/discovery_reference");
BENCHMARK(BM_ServerGetJSSecond);
BENCHMARK(BM_ServerGetJSSecond_reference);

BENCHMARK_MAIN();
