// The halftoning TVX renderer on the H840 sample model: a CUPS raster page
// read through the raster reader and data source, halftoned and sent as
// raster planes, decoded back and compared with the page; the same renderer
// with Tarnwick off; the white chunks; the closing of an aborted page; and
// the H840's data the halftoning road relies on.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "driver/raster/render/tarnwick/tests/TarnwickJob.h"

namespace {

using namespace tarnwicktest;
using namespace com_orv_cups_tessel1_util_1_0;

// The dye planes of a page read back from the commands: per row the
// unpacked planes (K, C, M, Y), rows of vertical moves empty.
struct DecodedPage {
  std::vector<std::vector<std::vector<std::uint8_t>>> rows;
  std::vector<unsigned long> moves;
  bool Dot(std::size_t row, std::size_t plane, std::size_t x) const {
    if (row >= rows.size() || rows[row].size() <= plane) return false;
    const std::vector<std::uint8_t>& p = rows[row][plane];
    return x / 8 < p.size() && (p[x / 8] & (0x80 >> (x % 8))) != 0;
  }
};

std::vector<std::uint8_t> UnpackMethod2(const std::string& data) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < data.size();) {
    const auto control = static_cast<std::int8_t>(data[i++]);
    if (control >= 0) {
      for (int n = 0; n <= control && i < data.size(); ++n) out.push_back(std::uint8_t(data[i++]));
    } else if (control != -128 && i < data.size()) {
      out.insert(out.end(), std::size_t(1 - control), std::uint8_t(data[i++]));
    }
  }
  return out;
}

DecodedPage Decode(const std::vector<std::string>& commands, TarnwickJob& job) {
  std::string const begin = job.Bytes("pdl-raster-begin"), end = job.Bytes("pdl-raster-end"),
                    level0 = job.Bytes("pdl-raster-compression-level-0"),
                    level2 = job.Bytes("pdl-raster-compression-level-2"),
                    sizeBegin = job.Bytes("pdl-raster-plane-size-begin"),
                    planeEnd = job.Bytes("pdl-raster-plane-size-end"),
                    rowEnd = job.Bytes("pdl-raster-plane-size-end-final"),
                    moveBegin = job.Bytes("pdl-move-cap-vertical-begin"),
                    moveEnd = job.Bytes("pdl-move-cap-vertical-end");
  DecodedPage page;
  bool inRaster = false, compressed = false;
  std::vector<std::vector<std::uint8_t>> row;
  for (const std::string& c : commands) {
    if (c == begin) {
      inRaster = true;
    } else if (c == end) {
      inRaster = false;
    } else if (c == level2) {
      compressed = true;
    } else if (c.rfind(moveBegin, 0) == 0) {
      const unsigned long n = std::stoul(c.substr(moveBegin.size()));
      EXPECT_EQ(c.substr(c.size() - moveEnd.size()), moveEnd);
      page.moves.push_back(n);
      page.rows.resize(page.rows.size() + n);
    } else if (inRaster) {
      std::size_t at = 0;
      if (c.rfind(level0 + sizeBegin, 0) == 0 || c.rfind(level2 + sizeBegin, 0) == 0) {
        compressed = c.rfind(level2, 0) == 0;
        at = level0.size() + sizeBegin.size();
      }
      std::size_t digits = at;
      while (digits < c.size() && c[digits] >= '0' && c[digits] <= '9') ++digits;
      if (digits == at) {
        ADD_FAILURE() << "not a plane command: " << c.substr(0, 16);
        continue;
      }
      std::size_t const length = std::stoul(c.substr(at, digits - at));
      const bool last = c.compare(digits, rowEnd.size(), rowEnd) == 0;
      std::size_t const data = digits + (last ? rowEnd.size() : planeEnd.size());
      EXPECT_TRUE(last || c.compare(digits, planeEnd.size(), planeEnd) == 0);
      EXPECT_EQ(c.size() - data, length);
      std::string const bytes = c.substr(data);
      row.push_back(compressed ? UnpackMethod2(bytes)
                               : std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      if (last) {
        page.rows.push_back(row);
        row.clear();
      }
    }
  }
  EXPECT_TRUE(row.empty());
  return page;
}

// A page of patches 64 pixels square, 4 across and 3 down, at 600 dpi; then
// a white gap, the first row of patches again and a white foot.
struct Patch {
  std::uint8_t r, g, b;
};
const Patch kPatches[3][4] = {
    {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {0, 128, 255}},
    {{255, 64, 192}, {64, 255, 128}, {200, 200, 100}, {100, 150, 200}},
    {{240, 240, 240}, {30, 60, 90}, {180, 120, 60}, {0, 255, 255}},
};
constexpr unsigned kSide = 64, kAcross = 4, kDown = 3, kGap = 2500, kFoot = 100;
constexpr unsigned kWidth = kSide * kAcross, kHeight = kSide * (kDown + 1) + kGap + kFoot;

// The patch at page row `y`, column `x` (null in the gap).
const Patch* PatchAt(unsigned y, unsigned x) {
  if (y < kSide * kDown) return &kPatches[y / kSide][x / kSide];
  if (y < kSide * kDown + kGap || y >= kHeight - kFoot) return nullptr;
  return &kPatches[0][x / kSide];
}

std::vector<unsigned char> PatchPage() {
  orv_test::PageSpec spec = WhiteRGBPage(kWidth, kHeight);
  for (unsigned y = 0; y < spec.height; ++y) {
    for (unsigned x = 0; x < spec.width; ++x) {
      if (const Patch* p = PatchAt(y, x)) {
        unsigned char* px = &spec.pixels[(std::size_t{y} * spec.width + x) * 3];
        px[0] = p->r;
        px[1] = p->g;
        px[2] = p->b;
      }
    }
  }
  return orv_test::WriteRaster({spec}, false);
}

// The coverage a patch asks of K, C, M, Y: full grey-component replacement,
// under plain paper's ink limit of 180 %.
std::vector<double> Expected(const Patch& p) {
  int c = 255 - p.r, m = 255 - p.g, y = 255 - p.b;
  const int k = std::min({c, m, y});
  c -= k;
  m -= k;
  y -= k;
  double scale = 1;
  if (c + m + y + k > 459) scale = double(459 - k) / (c + m + y);
  return {k / 255.0, c * scale / 255.0, m * scale / 255.0, y * scale / 255.0};
}

TEST_F(TarnwickJob, APageOfPatchesComesBackAsItsInks) {
  Make(true);
  ASSERT_TRUE(tarnwick->IsHalftoning());
  // The link going away during the job does not change the road.
  IRasterFormat* format = info->GetOrvDataFormatForJob();
  info->SetBiDirectionalConnectionEnabled(false);
  renderer->OpenJob();
  std::size_t const jobBegun = sender.Commands().size();
  PrintPage(PatchPage(), *renderer, kWidth, kHeight, format);
  renderer->CloseJob();
  const std::vector<std::string> all = sender.Commands();
  const DecodedPage page = Decode({all.begin() + long(jobBegun), all.end()}, *this);

  // Where the patches landed: the box of every dot.
  std::size_t top = page.rows.size(), left = ~std::size_t{0}, bottom = 0, right = 0;
  for (std::size_t r = 0; r < page.rows.size(); ++r) {
    for (std::size_t p = 0; p < page.rows[r].size(); ++p) {
      for (std::size_t x = 0; x < page.rows[r][p].size() * 8; ++x) {
        if (!page.Dot(r, p, x)) continue;
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_EQ(bottom - top + 1, kHeight - kFoot);
  ASSERT_EQ(right - left + 1, kWidth);
  for (const auto& row : page.rows) EXPECT_TRUE(row.empty() || row.size() == 4);

  // Each patch, blurred to its mean over its inner 48 x 48 pixels.
  for (unsigned py = 0; py < kHeight; py += kSide) {
    if (py == kSide * kDown) py += kGap;
    if (py >= kHeight - kFoot) break;
    for (unsigned px = 0; px < kWidth; px += kSide) {
      const std::vector<double> expected = Expected(*PatchAt(py, px));
      for (std::size_t plane = 0; plane < 4; ++plane) {
        unsigned dots = 0, pixels = 0;
        for (unsigned y = 8; y < kSide - 8; ++y) {
          for (unsigned x = 8; x < kSide - 8; ++x, ++pixels) {
            dots += page.Dot(top + py + y, plane, left + px + x);
          }
        }
        if (expected[plane] == 0) {
          EXPECT_EQ(dots, 0u) << "patch at " << py << "," << px << " plane " << plane;
        } else {
          EXPECT_NEAR(double(dots) / pixels, expected[plane], 0.015)
              << "patch at " << py << "," << px << " plane " << plane;
        }
      }
    }
  }
  // The gap reached the printer as moves of at most 1000 rows, nothing
  // inked in it; the foot as one more move at the page's end.
  EXPECT_EQ(page.moves, (std::vector<unsigned long>{1000, 1000, 500, kFoot}));
  for (unsigned y = kSide * kDown; y < kSide * kDown + kGap; ++y) {
    for (std::size_t plane = 0; plane < 4; ++plane) {
      for (unsigned x = 0; x < kWidth; ++x) ASSERT_FALSE(page.Dot(top + y, plane, left + x)) << y;
    }
  }
}

TEST_F(TarnwickJob, WithoutTheLinkItIsTheRowRendererWithTheCommonHeader) {
  Make(false);
  EXPECT_FALSE(tarnwick->IsHalftoning());
  EXPECT_EQ(tarnwick->GetHalftoneEngine(), nullptr);

  // The TVX row renderer on the same model and job.
  ARecordingSender rowSender;
  ACRRendererEnvir::AConstructParam param{
      settings.get(), rowSender.sender.get(), info.get(), &status, nullptr, &bundle};
  AutoResource<IRenderer> rows(
      static_cast<ACRRenderer*>(ACRRenderer::CRFindFactory("ATVXRenderer")->Create(&param)));
  for (IRenderer* r : {renderer.get(), rows.get()}) {
    r->OpenJob();
    PrintPage(PatchPage(), *r, kWidth, kHeight);
    r->CloseJob();
  }

  // Its stream with the common header's commands after the PJL header, and
  // its white runs cut into skips of at most 1000 rows.
  std::string const skipBegin = Bytes("pdl-raster-plane-size-begin"),
                    skipEnd = Bytes("pdl-raster-cmd-skip-last");
  std::vector<std::string> expected;
  for (const std::string& c : rowSender.Commands()) {
    if (c.rfind(skipBegin, 0) == 0 && c.size() > skipBegin.size() + skipEnd.size() &&
        c.compare(c.size() - skipEnd.size(), skipEnd.size(), skipEnd) == 0) {
      unsigned long rows = std::stoul(c.substr(skipBegin.size()));
      for (; rows > 1000; rows -= 1000) expected.push_back(skipBegin + "1000" + skipEnd);
      expected.push_back(skipBegin + std::to_string(rows) + skipEnd);
    } else {
      expected.push_back(c);
    }
  }
  AArray before, common;
  for (const char* sequence : {"begin-job initial-reset", "begin-job pjl-job-header"}) {
    info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString(sequence), before);
  }
  info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString("begin-job common-header"), common);
  ASSERT_GT(common.GetCount(), 0);
  std::vector<std::string> header;
  for (CFIndex i = 0; i < common.GetCount(); ++i) {
    header.push_back(Bytes(AOrvString(static_cast<CFStringRef>(common.GetValue(i))).GetCString()));
  }
  expected.insert(expected.begin() + before.GetCount(), header.begin(), header.end());
  EXPECT_EQ(sender.Commands(), expected);
  EXPECT_GT(expected.size(), rowSender.Commands().size() + 2);  // the white run was cut
}

// White rows in chunks of at most 1000, the bucket left holding the last:
// with Tarnwick each chunk is a skip of the engine and a vertical move, without
// it a skip of the row renderer.
TEST_F(TarnwickJob, WhiteRowsGoInChunksOfAThousand) {
  for (const bool twoWay : {true, false}) {
    sender.Reset();
    Make(twoWay);
    renderer->OpenJob();
    renderer->OpenPage();
    std::string const begin =
        twoWay ? Bytes("pdl-move-cap-vertical-begin") : Bytes("pdl-raster-plane-size-begin");
    std::string const end =
        twoWay ? Bytes("pdl-move-cap-vertical-end") : Bytes("pdl-raster-cmd-skip-last");
    struct Case {
      unsigned long rows;
      std::vector<std::string> chunks;
      unsigned long left;
    } const cases[] = {
        {2500, {"1000", "1000", "500"}, 500},
        {1000, {"1000"}, 1000},
        {1001, {"1000", "1"}, 1},
        {0, {}, 0},
    };
    for (const Case& c : cases) {
      std::size_t const before = sender.Commands().size();
      ABucket bucket;
      bucket.Set("band height", c.rows);
      tarnwick->PrintWhiteSpaceBuffer(bucket);
      const std::vector<std::string> all = sender.Commands();
      std::vector<std::string> expected;
      for (const std::string& n : c.chunks) expected.push_back(begin + n + end);
      EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), expected)
          << c.rows << (twoWay ? " halftoning" : " rows");
      EXPECT_EQ(bucket.Find<unsigned long>("band height"), c.left) << c.rows;
    }
    ABucket none;
    try {
      tarnwick->PrintWhiteSpaceBuffer(none);
      ADD_FAILURE() << "no error without a band height";
    } catch (const AOrvNotFoundException& e) {
      EXPECT_STREQ(e.what(), "ABucket::Find<T>: specified key \"band height\" not found");
    }
  }
}

// An aborted page ends with the flush block and the page-end commands of
// the halftoning road; the next page prints again.
TEST_F(TarnwickJob, AnAbortedPageEndsWithTheFlushBlockAndTheTarnwickPageEnd) {
  Make(true);
  renderer->OpenJob();
  renderer->OpenPage();
  renderer->AbortPrinting(false);
  std::size_t const aborted = sender.Commands().size();
  renderer->ClosePage();
  const std::vector<std::string> all = sender.Commands();
  std::vector<std::string> expected{std::string(9600, '\0')};
  const AArray& keys = tarnwick->GetPageEndCommandKeys();
  for (CFIndex i = 0; i < keys.GetCount(); ++i) {
    expected.push_back(Bytes(AOrvString(static_cast<CFStringRef>(keys.GetValue(i))).GetCString()));
  }
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(aborted), all.end()), expected);
}

// Two-sided with the automatic duplex feed: after an odd number of pages the
// job's end sends a blank back side (the commands that feed a sheet without
// printing) before the job-end commands; after an even number, none.  One
// sided, never.
TEST_F(TarnwickJob, TheBlankBackSideFollowsAnOddPageCountOfATwoSidedJob) {
  const auto join = [&](std::initializer_list<const char*> keys) {
    std::string bytes;
    for (const char* key : keys) bytes += Bytes(key);
    return bytes;
  };
  for (bool twoSided : {true, false}) {
    for (int pages : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(pages) + (twoSided ? " pages, two-sided" : " pages, one-sided"));
      renderer.reset();
      sender.Reset();
      if (twoSided) {
        Make(false, {{"OrvDuplex", "OrvDuplexOnSide"}, {"OrvDuplexFeed", "automatic"}});
      } else {
        Make(false, {{"OrvDuplexFeed", "automatic"}});
      }
      if (HasFatalFailure()) return;
      renderer->OpenJob();
      for (int page = 0; page < pages; ++page) {
        renderer->OpenPage();
        renderer->ClosePage();
      }
      std::size_t const closing = sender.Commands().size();
      renderer->CloseJob();
      const std::vector<std::string> all = sender.Commands();
      std::string end;
      for (std::size_t i = closing; i < all.size(); ++i) end += all[i];
      std::string const jobEnd = join({"pdl-form-feed-banner", "pdl-reset", "pdl-end-job"});
      std::string const blank =
          join({"pdl-media-source-preload", "pdl-color-on-page", "pdl-form-feed"});
      ASSERT_FALSE(blank.empty());
      ASSERT_TRUE(end.ends_with(jobEnd));
      EXPECT_EQ(end.ends_with(blank + jobEnd), twoSided && pages % 2 == 1);
    }
  }
}

// The H840's data the halftoning road relies on: its default four inks are
// pens-in-use 2 (K, C, M, Y), its job header asks for the resource packets
// without a frame of its own, its page sequences are the "-tw" ones, the
// built bundle ships its halftoning resources, and without the device-model
// plug-in halftoning runs without curves.
TEST_F(TarnwickJob, TheH840sHalftoningData) {
  Make(true);
  EXPECT_EQ(info->GetPensInUseForJob(), kInstalledPens2);
  const std::vector<TOrvDyeFormat>& dyes = tarnwick->GetHalftoneEngine()->GetImpl().GetDyeFormats();
  std::vector<int> codes;
  for (const TOrvDyeFormat& d : dyes) codes.push_back(d.dyeCode);
  EXPECT_EQ(codes, (std::vector<int>{0, 2, 4, 6}));

  auto names = [](const AArray& keys) {
    std::vector<std::string> out;
    for (CFIndex i = 0; i < keys.GetCount(); ++i) {
      out.push_back(AOrvString(static_cast<CFStringRef>(keys.GetValue(i))).GetCString());
    }
    return out;
  };
  AArray header;
  info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString("begin-job pcl-job-header-tw"),
                                                   header);
  const std::vector<std::string> headerKeys = names(header);
  EXPECT_EQ(std::count(headerKeys.begin(), headerKeys.end(), "pdl-sliders-brindware"), 1);
  EXPECT_EQ(std::count(headerKeys.begin(), headerKeys.end(), "pdl-brindware-begin"), 0);
  EXPECT_EQ(std::count(headerKeys.begin(), headerKeys.end(), "pdl-brindware-end"), 0);
  AArray jobKeys;
  tarnwick->GetJobBeginCommandKeys(jobKeys);
  const std::vector<std::string> job = names(jobKeys);
  EXPECT_EQ(std::vector<std::string>(job.end() - long(headerKeys.size()), job.end()), headerKeys);

  AArray beginPage, endPage;
  info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString("begin-page-tw"), beginPage);
  info->GetPDLProvider()->GetCommandSequenceForKey(AOrvString("end-page-tw"), endPage);
  const AArray& first = tarnwick->GetPageBeginCommandKeys();
  EXPECT_EQ(&tarnwick->GetPageBeginCommandKeys(), &first);
  EXPECT_EQ(names(first), names(beginPage));
  EXPECT_EQ(names(tarnwick->GetPageEndCommandKeys()), names(endPage));

  struct stat entry {};
  for (const char* file : {"Calvane.plist", "Provisor-2.plist"}) {
    std::string const path = std::string(ORV_BUILD_ROOT) +
                             "/Library/Printers/orv/cups/Tessel1.driver/Contents/Resources/"
                             "Halftoning/Tessel_H840/" +
                             file;
    EXPECT_EQ(stat(path.c_str(), &entry), 0) << path;
  }

  EXPECT_EQ(tarnwick->GetLinTablesDataProvider(), nullptr);
  EXPECT_EQ(tarnwick->GetLinTablesDataProvider(), nullptr);
  EXPECT_EQ(tarnwick->GetHalftoningConsumer(), tarnwick->GetHalftoningConsumer());
}

}  // namespace
