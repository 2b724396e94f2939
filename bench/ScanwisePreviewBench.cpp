// Scanwise's preview view drawing what the engine sends, offscreen: the
// preview of the allowed rectangle of a 1280 x 1024 scroll view (1263 x
// 1007) and a close-up of that size arrive in the engine's 20-line batches
// through the facade's sink (ScanView), each band repainted at once into
// an image; the reference copies each band and draws it with
// QPainter::drawImage. A full repaint with the marching ants beside
// drawImage of the whole image. Goal: at least half the reference's
// pixels per second (ratio of CPU times at most 2).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "platform/appkit/QtGraphics.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/ScanPreview.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

constexpr int kWidth = 1280 - 17;
constexpr int kHeight = 1024 - 17;
constexpr int kBatch = 20;
constexpr int kRowBytes = (kWidth * 24 + 31) / 32 * 4;

// The window: a 1280 x 1024 scroll view holding the preview, the facade
// over the recording engine, the image the bands are painted into.
struct Window {
  Window(bool zoomed) {
    folder.MakeFolder("config");
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Unset("ORV_PREFS_ROOT");
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    control->Startup();
    Engine()->rects["DrawRect"] = tagRECT{0, 0, kWidth, kHeight};
    Engine()->values["CanUnZoom"] = zoomed ? 1 : 0;
    Engine()->photos = {tagRECT{100, 100, 600, 500}, tagRECT{700, 120, 1100, 600}};
    window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 1300, 1100));
    scroll = std::make_shared<NSScrollView>(NSMakeRect(0, 0, 1280, 1024));
    window->ContentView()->AddSubview(scroll);
    preview = std::make_shared<ScanPreview>(NSMakeRect(0, 0, kWidth, kHeight));
    preview->Init();
    scroll->SetDocumentView(preview);
    NSApp.Register(window);
    preview->InitView(control);
    preview->SizeAllowedRectToClient();
    header.assign(40, 0);
    const std::int32_t w = kWidth, h = kHeight;
    const std::uint16_t depth = 24;
    const std::uint32_t size = std::uint32_t(kRowBytes) * kHeight;
    std::memcpy(header.data() + 4, &w, 4);
    std::memcpy(header.data() + 8, &h, 4);
    std::memcpy(header.data() + 14, &depth, 2);
    std::memcpy(header.data() + 20, &size, 4);
    lines.resize(std::size_t(kRowBytes) * kBatch);
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = std::uint8_t(i * 7);
  }
  ~Window() {
    preview.reset();
    if (gsKivraPtr) control->Shutdown();
    NSNotificationCenter::ResetForTesting();
  }
  RecordingKivra* Engine() const { return RecordingKivra::Current(); }

  orv_test::TempFolder folder{"orv-preview-bench"};
  orv_test::EnvironmentScope env;
  RecordingKivra::Install install;
  orv::appkit::RecordingBackend* recording = nullptr;
  std::shared_ptr<ScanControl> control = std::make_shared<ScanControl>();
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSScrollView> scroll;
  std::shared_ptr<ScanPreview> preview;
  std::vector<std::uint8_t> header, lines;
  QImage shown{kWidth, kHeight, QImage::Format_RGB32};
};

void Label(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
  state.counters["MPx_per_s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("goal: MPx/s at least 0.5 of the reference's (time ratio at most 2)");
}

// One pass of the engine: the header, the bands of 20 lines, each band
// painted as soon as it is in the facade's buffer, the end of the pass.
void Bands(benchmark::State& state, bool zoomed) {
  Window w(zoomed);
  for (auto _ : state) {
    mSA->ImageCallback(1, 0, 0, std::int32_t(w.header.size()), w.header.data());
    QPainter painter(&w.shown);
    for (int top = 0; top < kHeight; top += kBatch) {
      const int count = std::min(kBatch, kHeight - top);
      mSA->ImageCallback(2, 0, 0, count * kRowBytes, w.lines.data());
      orv::appkit::PaintView(*w.preview, painter, NSMakeRect(0, top, kWidth, count));
    }
    painter.end();
    mSA->ImageCallback(3, 0, 0, 0, nullptr);
    w.recording->ClearJournal();
    benchmark::DoNotOptimize(w.shown.constBits());
  }
  Label(state);
}

// The same bands copied into an image and drawn with drawImage.
void BandsReference(benchmark::State& state) {
  std::vector<std::uint8_t> lines(std::size_t(kRowBytes) * kBatch);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = std::uint8_t(i * 7);
  std::vector<std::uint8_t> buffer(std::size_t(kRowBytes) * kHeight);
  QImage shown(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QImage image(buffer.data(), kWidth, kHeight, kRowBytes, QImage::Format_RGB888);
    QPainter painter(&shown);
    for (int top = 0; top < kHeight; top += kBatch) {
      const int count = std::min(kBatch, kHeight - top);
      std::memcpy(buffer.data() + std::size_t(top) * kRowBytes, lines.data(),
                  std::size_t(count) * kRowBytes);
      const QRect band(0, top, kWidth, count);
      painter.drawImage(band, image, band);
    }
    painter.end();
    benchmark::DoNotOptimize(shown.constBits());
  }
  Label(state);
}

void ScanwisePreviewBands(benchmark::State& state) { Bands(state, false); }
void ScanwisePreviewBands_reference(benchmark::State& state) { BandsReference(state); }
void ScanwiseCloseUpBands(benchmark::State& state) { Bands(state, true); }
void ScanwiseCloseUpBands_reference(benchmark::State& state) { BandsReference(state); }

// The whole view repainted with the selection's ants and the other photo.
void ScanwiseRepaintWithAnts(benchmark::State& state) {
  Window w(false);
  mSA->ImageCallback(1, 0, 0, std::int32_t(w.header.size()), w.header.data());
  for (int top = 0; top < kHeight; top += kBatch) {
    mSA->ImageCallback(2, 0, 0, std::min(kBatch, kHeight - top) * kRowBytes, w.lines.data());
  }
  mSA->ImageCallback(3, 0, 0, 0, nullptr);
  w.control->put_SelectionRect(NSMakeRect(100, 100, 500, 400));
  for (auto _ : state) {
    QPainter painter(&w.shown);
    orv::appkit::PaintView(*w.preview, painter, NSMakeRect(0, 0, kWidth, kHeight));
    painter.end();
    benchmark::DoNotOptimize(w.shown.constBits());
  }
  Label(state);
}

void ScanwiseRepaintWithAnts_reference(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(std::size_t(kRowBytes) * kHeight, 0x80);
  const QImage image(buffer.data(), kWidth, kHeight, kRowBytes, QImage::Format_RGB888);
  QImage shown(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&shown);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), image);
    painter.end();
    benchmark::DoNotOptimize(shown.constBits());
  }
  Label(state);
}

BENCHMARK(ScanwisePreviewBands)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanwisePreviewBands_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanwiseCloseUpBands)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanwiseCloseUpBands_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanwiseRepaintWithAnts)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanwiseRepaintWithAnts_reference)->Unit(benchmark::kMillisecond);

}  // namespace
