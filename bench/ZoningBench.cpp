// The zoning engine's document analysis, one thread: GridanePerformAnalysis
// (intake included) on the generated Letter page at 75 and 150 dpi beside
// Tesseract's layout analysis of the same image (AnalyseLayout in page
// segmentation mode 1, as `tesseract IMG OUT --psm 1 hocr` uses, with
// OMP_THREAD_LIMIT=1). Each side reports its accuracy against the page's
// truth as counters: the mean over the truth's text, photo, table and
// drawing zones of the best IoU of any zone, how many of those the best
// zone types right, and the page skew found (degrees, the truth's sign;
// Leptonica's pixFindSkew on Tesseract's side). The page is turned 2°.

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <stdlib.h>
#include <tesseract/baseapi.h>

#include <cmath>
#include <memory>
#include <vector>

#include "scanner/zoning/GridaneAnalysis.h"
#include "tests/support/scan/ScanBeds.h"
#include "tools/gridane/GridaneScore.h"

namespace {

namespace si = orv_scan_images;
namespace gs = orv::gridane;

constexpr double kSkew = 2.0;

struct Page {
  si::Bed bed;
  std::vector<std::uint8_t> rgb;
};

const Page& PageAt(int dpi) {
  static std::unique_ptr<Page> pages[2];
  std::unique_ptr<Page>& page = pages[dpi == 75 ? 0 : 1];
  if (!page) {
    si::BedOptions o;
    o.resolution = dpi;
    o.skew = kSkew;
    page = std::make_unique<Page>(Page{si::MakeBed("page", o), {}});
    page->rgb.assign(page->bed.picture.samples.begin(), page->bed.picture.samples.end());
  }
  return *page;
}

// Mean best IoU and the zones typed right, over the scored kinds.
void Accuracy(benchmark::State& state, const std::vector<gs::Zone>& zones, const Page& page,
              double dpi, double skew) {
  const std::vector<gs::ZoneScore> scores = gs::Score(zones, gs::TruthZones(page.bed.truth, dpi));
  double sum = 0;
  int n = 0, right = 0;
  for (const gs::ZoneScore& s : scores) {
    if (s.kind == "rule" || s.kind == "speck") continue;
    sum += s.any_iou;
    right += s.type_right;
    ++n;
  }
  state.counters["mean_IoU"] = n > 0 ? sum / n : 0.0;
  state.counters["typed_right"] = right;
  state.counters["zones_scored"] = n;
  state.counters["skew_deg"] = skew;
}

void Zoning(benchmark::State& state, int dpi) {
  const Page& page = PageAt(dpi);
  const si::Picture& p = page.bed.picture;
  std::vector<gs::Zone> zones;
  double skew = 0;
  for (auto _ : state) {
    orv::zoning::engine::GridaneAnalysis engine;
    engine.GridaneInternalizeScannerData(24, p.width, p.height, dpi, dpi, page.rgb.data());
    benchmark::DoNotOptimize(engine.GridanePerformAnalysis());
    state.PauseTiming();
    zones.clear();
    for (std::int32_t i = 0; i < engine.m_number_of_full_regions; ++i) {
      const auto& f = *engine.m_full_regions[i];
      gs::Zone z;
      z.type = f.Regiontype;
      z.hidden = f.Hiddenflag;
      for (std::int32_t k = 0; k < f.Nvertices; ++k) {
        z.outline.push_back({double(f.Xvertices[k]), double(f.Yvertices[k])});
      }
      zones.push_back(std::move(z));
    }
    skew = -engine.m_Skew * 180.0 / M_PI;
    state.ResumeTiming();
  }
  Accuracy(state, zones, page, dpi, skew);
}

int TypeOfBlock(tesseract::PolyBlockType type) {
  using namespace tesseract;
  switch (type) {
    case PT_FLOWING_TEXT:
    case PT_HEADING_TEXT:
    case PT_PULLOUT_TEXT:
    case PT_CAPTION_TEXT:
    case PT_VERTICAL_TEXT:
      return 1;
    case PT_FLOWING_IMAGE:
    case PT_HEADING_IMAGE:
    case PT_PULLOUT_IMAGE:
      return 2;
    case PT_TABLE:
      return 4;
    case PT_NOISE:
      return 0;
    default:
      return -1;
  }
}

void ZoningReference(benchmark::State& state, int dpi) {
  const Page& page = PageAt(dpi);
  const si::Picture& p = page.bed.picture;
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  Pix* pix = pixCreate(p.width, p.height, 32);
  pixSetResolution(pix, dpi, dpi);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      composeRGBPixel(p.at(x, y, 0), p.at(x, y, 1), p.at(x, y, 2),
                      pixGetData(pix) + y * pixGetWpl(pix) + x);
    }
  }
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, "eng") != 0) {
    state.SkipWithError("tesseract: no eng data");
    pixDestroy(&pix);
    return;
  }
  api.SetPageSegMode(tesseract::PSM_AUTO_OSD);
  std::vector<gs::Zone> zones;
  for (auto _ : state) {
    api.SetImage(pix);
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    state.PauseTiming();
    zones.clear();
    if (it) {
      do {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!it->BoundingBox(tesseract::RIL_BLOCK, &x0, &y0, &x1, &y1)) continue;
        gs::Zone z;
        z.type = TypeOfBlock(it->BlockType());
        z.outline = {{double(x0), double(y0)},
                     {double(x1), double(y0)},
                     {double(x1), double(y1)},
                     {double(x0), double(y1)}};
        zones.push_back(std::move(z));
      } while (it->Next(tesseract::RIL_BLOCK));
    }
    state.ResumeTiming();
  }
  Pix* grey = pixConvertRGBToLuminance(pix);
  Pix* binary = pixThresholdToBinary(grey, 128);
  l_float32 angle = 0, confidence = 0;
  pixFindSkew(binary, &angle, &confidence);
  pixDestroy(&binary);
  pixDestroy(&grey);
  pixDestroy(&pix);
  // Leptonica's angle has the truth's sign (rows rising to the right).
  Accuracy(state, zones, page, dpi, angle);
}

void zoning_page_75(benchmark::State& state) { Zoning(state, 75); }
void zoning_page_75_reference(benchmark::State& state) { ZoningReference(state, 75); }
void zoning_page_150(benchmark::State& state) { Zoning(state, 150); }
void zoning_page_150_reference(benchmark::State& state) { ZoningReference(state, 150); }

BENCHMARK(zoning_page_75)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_75_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_150)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_150_reference)->Unit(benchmark::kMillisecond);

}  // namespace
