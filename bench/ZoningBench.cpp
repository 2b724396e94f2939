// The zoning engine's document analysis, one thread: GridanePerformAnalysis
// (intake included) on the generated Letter page at 75 and 150 dpi beside
// Tesseract's layout analysis of the same image (AnalyseLayout in page
// segmentation mode 1, as `tesseract IMG OUT --psm 1 hocr` uses, with
// OMP_THREAD_LIMIT=1). Each side reports its accuracy against the page's
// truth as counters: the mean over the truth's text, photo, table and
// drawing zones of the best IoU of any zone, how many of those the best
// zone types right, and the page skew found (degrees, the truth's sign;
// Leptonica's pixFindSkew on Tesseract's side). The page is turned 2°.
//
// And the photo finding with the cropper, one thread: the whole finding
// run (ImageStrip16 in 37-line strips through DoAnalysis, multi-photo,
// analysis mode 1) on each generated bed's 16-bit 150 dpi prescan, beside
// OpenCV's job on the same prescan (convertTo 8 bits, a nearest resize to
// 75 dpi, grey; foreground where the grey differs by more than 12 from the
// mode of a 0.25 inch border band; a 3 x 3 closing; external contours over
// a square inch; minAreaRect). The finder's mean time (finder_ms),
// OpenCV's (opencv_ms, one run) and their ratio are counters, and per bed the mean IoU
// of each truth photo's best box and the worst angle error of both. There
// is no time goal; OpenCV's job is a fraction of the cropper's work.

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <stdlib.h>
#include <tesseract/baseapi.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "scanner/finding/VardeenImpl.h"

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

// A photos bed as a 16-bit 150 dpi prescan, and its samples.
struct PhotoBed {
  si::Bed bed;
  std::vector<std::uint16_t> samples;
};

const PhotoBed& BedOf(const std::string& name, const std::vector<std::string>& photos) {
  static std::vector<std::pair<std::string, std::unique_ptr<PhotoBed>>> beds;
  for (const auto& [n, b] : beds) {
    if (n == name) return *b;
  }
  si::BedOptions o;
  o.resolution = 150;
  o.depth = 16;
  for (const std::string& p : photos) o.values.emplace("photo", p);
  auto bed = std::make_unique<PhotoBed>(PhotoBed{si::MakeBed("photos", o), {}});
  const si::Picture& p = bed->bed.picture;
  bed->samples.reserve(std::size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < 3; ++c) bed->samples.push_back(p.at(x, y, c));
    }
  }
  beds.emplace_back(name, std::move(bed));
  return *beds.back().second;
}

std::vector<gs::FoundPhoto> FinderPhotos(const PhotoBed& b) {
  const si::Picture& p = b.bed.picture;
  orv::finding::VardeenImpl engine;
  const std::string model = "Unknown";
  engine.SetParameter(2, p.width);
  engine.SetParameter(3, p.height);
  engine.SetParameter(4, 24);
  engine.SetParameter(5, 150);
  engine.SetParameter(8, 1);
  engine.SetParameter(66, 240);
  engine.SetParameter(67, 1);
  engine.SetParameter(68, reinterpret_cast<std::intptr_t>(model.c_str()));
  engine.SetParameter(69, reinterpret_cast<std::intptr_t>(model.c_str()));
  engine.Init();
  const std::size_t line = std::size_t(p.width) * 3;
  for (int y = 0; y < p.height; y += 37) {
    engine.ImageStrip16(const_cast<std::uint16_t*>(b.samples.data()) + std::size_t(y) * line,
                        std::min(37, p.height - y));
  }
  engine.DoAnalysis();
  std::vector<gs::FoundPhoto> found;
  for (std::intptr_t i = 0; i < engine.GetParameter(9); ++i) {
    orv::finding::RegionTypedef r;
    engine.GetRegion(std::int32_t(i), &r);
    found.push_back({double(r.left), double(r.top), double(r.right), double(r.bottom), r.skew});
  }
  return found;
}

// OpenCV's job; boxes in 150 dpi pixels, skews in the truth's sign.
std::vector<gs::FoundPhoto> OpenCvPhotos(const PhotoBed& b) {
  const si::Picture& p = b.bed.picture;
  const cv::Mat prescan(p.height, p.width, CV_16UC3, const_cast<std::uint16_t*>(b.samples.data()));
  cv::Mat bytes, small, grey;
  prescan.convertTo(bytes, CV_8UC3, 1.0 / 257);
  cv::resize(bytes, small, cv::Size(), 0.5, 0.5, cv::INTER_NEAREST);
  cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
  const int band = 75 / 4;
  int histogram[256] = {};
  for (int y = 0; y < grey.rows; ++y) {
    for (int x = 0; x < grey.cols; ++x) {
      if (x < band || y < band || x >= grey.cols - band || y >= grey.rows - band) {
        ++histogram[grey.at<std::uint8_t>(y, x)];
      }
    }
  }
  const int mode = int(std::max_element(histogram, histogram + 256) - histogram);
  cv::Mat difference, foreground;
  cv::absdiff(grey, cv::Scalar(mode), difference);
  cv::threshold(difference, foreground, 12, 255, cv::THRESH_BINARY);
  cv::morphologyEx(foreground, foreground, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(foreground, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<gs::FoundPhoto> found;
  for (const auto& c : contours) {
    if (cv::contourArea(c) <= 75.0 * 75.0) continue;
    const cv::RotatedRect r = cv::minAreaRect(c);
    const cv::Rect box = r.boundingRect();
    double angle = r.angle;  // clockwise in image coordinates
    while (angle > 45) angle -= 90;
    while (angle <= -45) angle += 90;
    found.push_back({2.0 * box.x, 2.0 * box.y, 2.0 * (box.x + box.width) - 1,
                     2.0 * (box.y + box.height) - 1, -angle});
  }
  return found;
}

void PhotoAccuracy(benchmark::State& state, const char* prefix,
                   const std::vector<gs::FoundPhoto>& found, const PhotoBed& b) {
  const std::vector<gs::PhotoScore> scores = gs::ScorePhotos(found, b.bed.truth, 150);
  double sum = 0, worst = 0;
  for (const gs::PhotoScore& s : scores) {
    sum += s.iou;
    worst = std::max(worst, s.region < 0 ? 180.0 : s.angle_error);
  }
  state.counters[std::string(prefix) + "mean_IoU"] = scores.empty() ? 0 : sum / scores.size();
  state.counters[std::string(prefix) + "worst_angle"] = worst;
}

void Cropping(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& photos) {
  const PhotoBed& b = BedOf(name, photos);
  std::vector<gs::FoundPhoto> found;
  double finder = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    found = FinderPhotos(b);
    finder +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }
  finder /= double(std::max<std::int64_t>(state.iterations(), 1));
  const auto start = std::chrono::steady_clock::now();
  const std::vector<gs::FoundPhoto> reference = OpenCvPhotos(b);
  const double opencv =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  PhotoAccuracy(state, "", found, b);
  PhotoAccuracy(state, "opencv_", reference, b);
  state.counters["opencv_ms"] = opencv;
  state.counters["finder_ms"] = finder;
  state.counters["ratio"] = opencv > 0 ? finder / opencv : 0.0;
}

void crop_three_photos(benchmark::State& state) { Cropping(state, "three", {}); }
void crop_small_photos(benchmark::State& state) {
  Cropping(state, "small", {"2.5,3,2,2,0", "2.5,3,5,6,0"});
}
void crop_straight_photo(benchmark::State& state) { Cropping(state, "straight", {"6,4,4,4,0.5"}); }

BENCHMARK(crop_three_photos)->Unit(benchmark::kMillisecond);
BENCHMARK(crop_small_photos)->Unit(benchmark::kMillisecond);
BENCHMARK(crop_straight_photo)->Unit(benchmark::kMillisecond);

void zoning_page_75(benchmark::State& state) { Zoning(state, 75); }
void zoning_page_75_reference(benchmark::State& state) { ZoningReference(state, 75); }
void zoning_page_150(benchmark::State& state) { Zoning(state, 150); }
void zoning_page_150_reference(benchmark::State& state) { ZoningReference(state, 150); }

BENCHMARK(zoning_page_75)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_75_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_150)->Unit(benchmark::kMillisecond);
BENCHMARK(zoning_page_150_reference)->Unit(benchmark::kMillisecond);

}  // namespace
