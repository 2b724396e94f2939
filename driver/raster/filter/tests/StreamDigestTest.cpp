// The printer stream the built Tessel1 writes, as cupsd runs it, for both
// sample models on the sample and on the benchmark's dense text page and
// noisy photo page (bench/make-pages.sh), is byte for byte the one recorded
// in tests/streams.txt (its size and a digest; the PJL time stamp masked).
// Each on both roads a queue takes: a file: device (rows "<model>/<page>"),
// and the two-way link of the simulated printer's stand-in back end
// (tests/printer-sim; rows ending "/link"), where the H840 reads its
// printer's status and halftones.  Every row holds for a job on 1, 2 and 4
// threads (ORV_THREADS).  A change
// to the driver's work that must not change what the printer gets (speed,
// memory, threads) keeps these rows; a change that should change the
// stream writes them again with ORV_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/raster/filter/tests/TestPrograms.h"

namespace {

using orv_filter_test::FilterEnvironment;
using orv_filter_test::ReadFile;

constexpr char kDriver[] =
    ORV_BUILD_ROOT "/Library/Printers/orv/cups/Tessel1.driver/Contents/MacOS/Tessel1";
constexpr char kRecorded[] = ORV_SOURCE_DIR "/driver/raster/filter/tests/streams.txt";

// The job's clock in the stream: the digits of the PJL time stamp, and the
// seven bytes of the PCL born-on date (ESC *o7W), become 0.
std::string MaskTimeStamps(std::string stream) {
  std::string const stamp = "@PJL SET TIMESTAMP=";
  for (std::size_t at = stream.find(stamp); at != std::string::npos;
       at = stream.find(stamp, at + stamp.size())) {
    for (std::size_t i = at + stamp.size();
         i < stream.size() && stream[i] >= '0' && stream[i] <= '9'; ++i) {
      stream[i] = '0';
    }
  }
  std::string const bornOn = "\x1b*o7W";
  for (std::size_t at = stream.find(bornOn); at != std::string::npos;
       at = stream.find(bornOn, at + bornOn.size())) {
    for (std::size_t i = at + bornOn.size(); i < stream.size() && i < at + bornOn.size() + 7; ++i) {
      stream[i] = '\0';
    }
  }
  return stream;
}

// 64-bit FNV-1a, in hex.
std::string Digest(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "<row> <size> <digest>" per line.
std::map<std::string, std::string> Recorded() {
  std::map<std::string, std::string> rows;
  std::istringstream in(ReadFile(kRecorded));
  for (std::string line; std::getline(in, line);) {
    std::size_t const blank = line.find(' ');
    if (blank != std::string::npos) rows[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return rows;
}

class StreamDigest : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/lib/cups/filter/gstoraster", X_OK) != 0)
      GTEST_SKIP() << "no rasteriser (cups-filters)";
    char folder[] = "/tmp/orv-stream-digest.XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    fDir = folder;
  }
  void TearDown() override {
    if (!fDir.empty()) std::system(("rm -rf " + fDir).c_str());
  }

  // The stream of `document` on a queue of `model`, the driver on
  // `threads` threads, on a file: device or behind the simulated printer
  // (`link`), masked; "" on failure.
  std::string Print(const std::string& model, const std::string& document, unsigned threads,
                    bool link) {
    std::string const ppd = fDir + "/" + model + ".ppd";
    std::vector<std::string> env =
        FilterEnvironment(ORV_BUILD_ROOT, ppd,
                          link ? "socket://127.0.0.1:9100/?snmp=false" : "file:///dev/null", fDir);
    env.push_back("ORV_THREADS=" + std::to_string(threads));
    orv_filter_test::ProgramIO io;
    io.env = &env;
    io.in = "/dev/null";
    io.out = ppd;
    io.err = fDir + "/ppd-log";
    if (orv_filter_test::RunProgram(
            {kDriver, "", ORV_SOURCE_DIR "/resources/ppd/base/" + model + ".ppd"}, io) != 0) {
      ADD_FAILURE() << ReadFile(io.err);
      return "";
    }
    io.in = document;
    io.err = fDir + "/log";
    std::string const stream = fDir + "/stream";
    std::vector<std::string> args = {kDriver, "1", "alice", "title", "1", ""};
    if (link) {
      // The printer records what it receives (appended: a fresh file).
      std::remove(stream.c_str());
      std::ofstream(fDir + "/printer.plist") << "<plist version=\"1.0\"><array/></plist>\n";
      args.insert(args.begin(), {PRINTER_SIM, "backend", "--script", fDir + "/printer.plist",
                                 "--record", stream, "--"});
      io.out = fDir + "/stdout";
    } else {
      io.out = stream;
    }
    if (orv_filter_test::RunProgram(args, io) != 0) {
      ADD_FAILURE() << ReadFile(io.err);
      return "";
    }
    return MaskTimeStamps(ReadFile(stream));
  }

  std::string fDir;
};

TEST_F(StreamDigest, ThePrinterGetsTheRecordedStreamOfEachModelAndPageOnAnyThreadCount) {
  const struct {
    const char* name;
    const char* document;
  } kPages[] = {
      {"sample", ORV_SOURCE_DIR "/resources/samples/sample.pdf"},
      {"dense-text", ORV_BENCH_PAGES "/dense-text.pdf"},
      {"noisy-photo", ORV_BENCH_PAGES "/noisy-photo.pdf"},
  };
  const bool update = std::getenv("ORV_UPDATE_GOLDEN") != nullptr;
  const std::map<std::string, std::string> recorded = Recorded();
  std::string written;
  for (const bool link : {false, true}) {
    for (const char* model : {"Tessel_C620", "Tessel_H840"}) {
      for (const auto& page : kPages) {
        std::string const row = std::string(model) + "/" + page.name + (link ? "/link" : "");
        std::string onOne;
        for (unsigned threads : {1u, 2u, 4u}) {
          std::string const stream = Print(model, page.document, threads, link);
          ASSERT_FALSE(stream.empty()) << row << " on " << threads << " threads";
          std::string const seen = std::to_string(stream.size()) + " " + Digest(stream);
          if (threads == 1) {
            onOne = seen;
            written += row + " " + seen + "\n";
          }
          EXPECT_EQ(onOne, seen) << row << " on " << threads << " threads";
          if (update) continue;
          const auto it = recorded.find(row);
          ASSERT_NE(it, recorded.end()) << row << " is not recorded";
          EXPECT_EQ(it->second, seen) << row << " on " << threads << " threads";
        }
      }
    }
  }
  if (update) std::ofstream(kRecorded, std::ios::binary) << written;
}

}  // namespace
