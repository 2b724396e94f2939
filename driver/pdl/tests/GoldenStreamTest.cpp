// Golden device streams of the sample models under their default settings
// and a fixed clock, compared as the decoder's listing: C620's small job in
// the row renderer's order, and each of H840's sequences and job-end lists.
// ORV_UPDATE_GOLDEN=1 writes the listings instead of comparing them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/model/APDEManager.h"
#include "driver/pdl/Compression/TamselCompress.h"
#include "driver/pdl/IPDLServer.h"
#include "driver/pdl/PDLServer/APCLClock.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/pdl/TVX/ABufferPool.h"
#include "driver/pdl/TVX/ATVXPrinterInformation.h"
#include "driver/pdl/TVX/ATVXRowLayer.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tests/support/EnvironmentScope.h"
#include "tools/pcldecode/PCLStreamListing.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using Bytes = std::vector<std::uint8_t>;

// File names are appended directly, so the trailing slash has to stay.
std::string const kGolden = ORV_SOURCE_DIR "/driver/pdl/tests/golden/";

// One sample model under its default settings, with its command provider.
class SampleJob {
 public:
  // Each step needs the one before it: the information object is looked up in the loaded
  // attributes, the default settings are computed from both, and the settings are attached to the
  // information object before the server is created from the pair.
  explicit SampleJob(const char* model) {
    mgr.reset(AAttributeMgrFactory::Create());
    mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
              false, nullptr, kPrintersDirectoryKey);
    info.reset(ACRPrinterInformation::Create(AOrvString(model), *mgr, nullptr));
    settings.reset(APDEManager().CreateJobSettings(info.get(), *mgr));
    info->SetJSServer(AJobSettingsServer(*settings));
    server.reset(ACRPDLServer::Create(info.get(), settings.get()));
  }

  // The bytes of the keys of the sequence `key`.
  std::string Sequence(const char* key) {
    AArray keys;
    info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString(key), keys);
    std::vector<AOrvString> names;
    for (CFIndex i = 0; i < keys.GetCount(); ++i)
      names.emplace_back(static_cast<CFStringRef>(keys.GetValue(i)));
    return Keys(names);
  }
  // Concatenates the commands in list order. The order is part of what the golden files check, so
  // the names must not be sorted or merged.
  std::string Keys(const std::vector<AOrvString>& names) {
    std::string out;
    for (const AOrvString& name : names) out += Text(server->GetPDL(name));
    return out;
  }
  std::string Key(const char* name) { return Text(server->GetPDL(AOrvString(name))); }
  // "dynamic-counter" with the request the printer status proposes.
  std::string DynamicCounter(unsigned char request) {
    // The request reaches the server as a job parameter, so it has to be set before the sequence
    // is asked for. It stays set on the server for later calls.
    ADictionary parameters;
    parameters.SetData(AOrvString("DynamicCounterValue"), request);
    server->SetPDLParameters(parameters);
    return Sequence("dynamic-counter");
  }
  static std::string Text(const ABuffer& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // Members are destroyed in reverse order, so the server goes first and the attribute manager
  // last. Keep the declarations in this order, because the later objects were built from pointers
  // or references to the earlier ones.
  AutoResource<IAttributeMgr> mgr;
  AutoResource<IPrinterInformation> info;
  std::unique_ptr<AJobSettings> settings;
  AutoResource<IPDLServer> server;
};

// A file that can't be opened reads as an empty string, so a missing golden file shows up as a
// failed comparison and not as an exception.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares the listing of `stream` with the golden file (or writes it).
void ExpectGolden(const std::string& name, const std::string& stream,
                  pcldecode::ListingOptions options = {}) {
  std::string const listing = pcldecode::ListStream(
      reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), options);
  // Encoding the listing again must give the exact stream, otherwise two different streams could
  // share one listing. The check also runs when the golden files are being written.
  const std::vector<std::uint8_t> back = pcldecode::EncodeListing(listing);
  EXPECT_EQ(std::string(back.begin(), back.end()), stream) << name << ": the listing is lossless";
  std::string const path = kGolden + name;
  // Being set is enough: the value is not looked at, so even 0 makes the test write the file.
  if (std::getenv("ORV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << listing;
    return;
  }
  EXPECT_EQ(listing, Read(path)) << name;
}

constexpr std::time_t kClock = 1770109507;  // 2026-02-03 09:05:07 UTC

TEST(GoldenStreamTest, C620Job) {
  orv_test::EnvironmentScope environment;
  // The environment and the clock are fixed before the job is built, so that the settings and the
  // dates in the stream don't depend on the machine.
  environment.Set("TZ", "UTC0").Set("LC_ALL", "en_US.UTF-8");  // the US region: Letter
  APCLClock::Scope clock(kClock);
  SampleJob job("Tessel_C620");
  std::string stream;
  auto key = [&](const char* name) {
    return ATVXRowLayer::ABuffer(job.server->GetPDL(AOrvString(name)));
  };
  // The layer's output callback appends to the same string as the server's sequences below, so the
  // stream holds both in the order of the calls.
  ATVXRowLayer layer({key("pdl-raster-cmd-transfer-row"), key("pdl-raster-plane-size-begin"),
                      key("pdl-raster-plane-size-end"), key("pdl-raster-cmd-skip-last")},
                     [&](const ABuffer& bytes, CmdState) { stream += SampleJob::Text(bytes); });
  // 24 pixels a row: 3 bytes of K, 72 bytes of RGB.
  std::size_t const pixels = 24;
  std::size_t const kBytes = 3;
  std::vector<Bytes> k;
  std::vector<Bytes> rgb;
  for (int row = 0; row < 5; ++row) {
    Bytes kRow(kBytes);
    // Row 1 repeats the byte 3, while the other rows shift a bit pattern to the right: row 0 is 81
    // 40 20 and row 4 is 08 04 02. This gives the compression both a uniform row and changing
    // ones.
    for (std::size_t i = 0; i < kBytes; ++i)
      kRow[i] = static_cast<std::uint8_t>(row == 1 ? kRow.size() : 0x81 >> (row + i));
    Bytes rgbRow(3 * pixels, 0xFF);
    for (std::size_t x = 0; x < pixels; ++x) {
      // One pixel in five is coloured and the rest stay white. The pattern moves left by one pixel
      // a row: x = 0, 5, 10, 15, 20 in row 0 and 4, 9, 14, 19 in row 1. The largest values are 80,
      // 184 and 123, so none overflows a byte.
      if ((x + static_cast<std::size_t>(row)) % 5 == 0) {
        rgbRow[3 * x] = static_cast<std::uint8_t>(20 * row);
        rgbRow[3 * x + 1] = static_cast<std::uint8_t>(8 * x);
        rgbRow[3 * x + 2] = static_cast<std::uint8_t>(100 + x);
      }
    }
    k.push_back(kRow);
    rgb.push_back(rgbRow);
  }
  // Job begin, page begin.
  layer.OpenJob();
  stream += job.Sequence("begin-job initial-reset");
  stream += job.Sequence("begin-job pjl-job-header");
  stream += job.Sequence("begin-job pcl-job-header");
  layer.ResetKSeed();
  layer.ResetRGBSeed();
  stream += job.Sequence("begin-page");
  // A band of three rows, a white run of 4, a band of two rows.
  auto band = [&](std::size_t first, std::size_t rows) {
    stream += job.DynamicCounter(0);
    Bytes kPlane;
    Bytes rgbPlane;
    for (std::size_t r = first; r < first + rows; ++r) {
      kPlane.insert(kPlane.end(), k[r].begin(), k[r].end());
      rgbPlane.insert(rgbPlane.end(), rgb[r].begin(), rgb[r].end());
    }
    layer.PrintBandRows(kPlane.data(), kBytes, kBytes, rgbPlane.data(), 3 * pixels, 3 * pixels,
                        rows, [] { return false; });
  };
  // The bands and the white run fill rows 0 to 2, 3 to 6 and 7 to 8 of the page.
  band(0, 3);
  layer.PrintWhiteRun(4);
  band(3, 2);
  // Page end, then the job's end: the final counter request and the job-end
  // keys the row renderer sends.
  stream += job.Sequence("end-page");
  // The layer is closed before the final counter request, so anything it still emits comes ahead
  // of the job-end commands.
  layer.CloseJob();
  stream += job.DynamicCounter(0xC8);
  stream += job.Keys(
      {AOrvString("pdl-form-feed-banner"), AOrvString("pdl-reset"), AOrvString("pdl-end-job")});
  ExpectGolden("C620_job.txt", stream, {kBytes, pixels});

  // The decoded planes are the input rows (RGB under the Tamsel mask).
  std::string const listing = pcldecode::ListStream(
      reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(), {kBytes, pixels});
  auto hex = [](const Bytes& bytes) {
    std::string out;
    // Room for a space, two digits and the terminating null.
    char text[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::snprintf(text, sizeof text, "%s%02x", i ? " " : "", bytes[i]);
      out += text;
    }
    return out;
  };
  // Page row numbers of the five input rows. Rows 3 to 6 are missing because the white run covers
  // them.
  std::size_t const rowNumbers[] = {0, 1, 2, 7, 8};
  for (std::size_t r = 0; r < 5; ++r) {
    EXPECT_NE(listing.find("  K row " + std::to_string(rowNumbers[r]) + ": " + hex(k[r]) + "\n"),
              std::string::npos)
        << r;
    std::string const prefix = "  RGB row " + std::to_string(rowNumbers[r]) + ": ";
    std::size_t const at = listing.find(prefix);
    // Stops here if the row is absent, since adding the prefix length to npos would wrap round and
    // read unrelated text.
    ASSERT_NE(at, std::string::npos) << r;
    // The expected row has 72 bytes, which is 215 characters: two digits each and 71 spaces
    // between them. The loop below therefore steps by three.
    std::string const decoded = listing.substr(at + prefix.size(), hex(rgb[r]).size());
    Bytes masked = rgb[r];
    for (std::size_t x = 0; x < pixels; ++x) masked[3 * x + 2] &= 0xFE;
    Bytes got;
    for (std::size_t i = 0; i < decoded.size(); i += 3)
      got.push_back(static_cast<std::uint8_t>(std::stoul(decoded.substr(i, 2), nullptr, 16)));
    // The lowest bit of blue is cleared on both sides, so 0x65 and 0x64 count as equal. Red and
    // green must match exactly.
    for (std::size_t x = 0; x < pixels; ++x) got[3 * x + 2] &= 0xFE;
    EXPECT_EQ(got, masked) << r;
  }
}

TEST(GoldenStreamTest, H840Sequences) {
  orv_test::EnvironmentScope environment;
  environment.Set("TZ", "UTC0").Set("LC_ALL", "en_US.UTF-8");  // the US region: Letter
  APCLClock::Scope clock(kClock);
  // One job serves all the listings below, so parameters set by one call are still there for the
  // next.
  SampleJob job("Tessel_H840");
  struct Sequence {
    const char* key;
    const char* file;
  } const sequences[] = {
      {"begin-job initial-reset", "H840_begin-job_initial-reset.txt"},
      {"begin-job pjl-job-header", "H840_begin-job_pjl-job-header.txt"},
      {"begin-job pcl-job-header", "H840_begin-job_pcl-job-header.txt"},
      {"begin-page", "H840_begin-page.txt"},
      {"end-page", "H840_end-page.txt"},
      {"end-job", "H840_end-job.txt"},
  };
  // These streams are listed with the default options, as no raster rows are sent.
  for (const Sequence& s : sequences) ExpectGolden(s.file, job.Sequence(s.key));
  // Comes after the sequences above, so they are listed before any counter request has been set.
  // The two key lists below run with the request in place.
  ExpectGolden("H840_dynamic-counter.txt", job.DynamicCounter(0xC9));
  ExpectGolden("H840_blank-back-side.txt",
               job.Keys({AOrvString("pdl-media-source-preload"), AOrvString("pdl-color-on-page"),
                         AOrvString("pdl-form-feed")}));
  ExpectGolden("H840_job-end.txt", job.Keys({AOrvString("pdl-form-feed-banner"),
                                             AOrvString("pdl-reset"), AOrvString("pdl-end-job")}));
}

}  // namespace
