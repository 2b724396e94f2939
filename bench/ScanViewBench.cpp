// The preview as the engine sends it, drawn offscreen on the Qt backend: a
// picture of the allowed rectangle of a 1280 x 1024 scroll view (and a
// close-up of that size) in the engine's batches of 20 lines through
// ScanView, the facade and the preview view, each band repainted at once
// (the window's own repaint of what the band made dirty); beside the same
// bands copied and drawn with QPainter::drawImage into an offscreen image
// of the window's format, in the same run (goal ratio 0.5 or more). And
// the whole view repainted with the marching ants beside drawImage of the
// whole picture (goal ratio 0.5 or more).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/ScanPreview.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

constexpr int kWindowWidth = 1280, kWindowHeight = 1024;
// The allowed rectangle of the scroll view (its size less the scroll bars'
// room, as the preview asks the engine for it).
constexpr int kWidth = kWindowWidth - 17, kHeight = kWindowHeight - 17;
constexpr int kBatch = 20;                           // the engine's lines a band
constexpr int kRowBytes = (kWidth * 3 + 3) / 4 * 4;  // the engine's DIB rows

void UseOffscreenQt() {
  static const bool once = [] {
#ifdef ORV_APPKIT_OFFSCREEN_CONFIG
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORV_APPKIT_OFFSCREEN_CONFIG, 0);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
    return true;
  }();
  (void)once;
}

// The engine's picture: BGR rows (the sink turns them to RGB in place).
std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> rows(std::size_t(kRowBytes) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = rows.data() + std::size_t(y) * kRowBytes + std::size_t(x) * 3;
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t(x + y);
    }
  }
  return rows;
}

std::vector<std::uint8_t> Header() {
  std::vector<std::uint8_t> h(40, 0);
  const std::int32_t width = kWidth, height = kHeight;
  const std::uint16_t depth = 24;
  const std::uint32_t size = std::uint32_t(kRowBytes) * kHeight;
  std::memcpy(h.data() + 4, &width, 4);
  std::memcpy(h.data() + 8, &height, 4);
  std::memcpy(h.data() + 14, &depth, 2);
  std::memcpy(h.data() + 20, &size, 4);
  return h;
}

// The window of the preview, shown offscreen, its facade on the recording
// engine (zoomed for the close-up).
class Scene {
 public:
  explicit Scene(bool closeUp) {
    UseOffscreenQt();
    RecordingKivra::NextValues() = {{"CanUnZoom", closeUp ? 1 : 0}};
    control->Startup();
    RecordingKivra::Current()->rects["DrawRect"] = tagRECT{0, 0, kWidth, kHeight};
    window = std::make_shared<NSWindow>(NSMakeRect(0, 0, kWindowWidth, kWindowHeight));
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, kWindowWidth, kWindowHeight));
    window->SetContentView(content);
    scroll = std::make_shared<NSScrollView>(NSMakeRect(0, 0, kWindowWidth, kWindowHeight));
    content->AddSubview(scroll);
    preview = std::make_shared<ScanPreview>(NSMakeRect(0, 0, kWidth, kHeight));
    preview->Init();
    scroll->SetDocumentView(preview);
    NSApp.Register(window);
    preview->InitView(control);
    window->MakeKeyAndOrderFront();
    // Drawn on once the platform has exposed it (from Qt's loop).
    while (!orv::appkit::IsOnScreen(*window)) orv::appkit::RunModalSessionStep(*window);
    orv::appkit::DisplayIfNeeded(*window);
    header = Header();
    picture = Picture();
  }
  ~Scene() {
    window->OrderOut();
    preview.reset();
    if (gsKivraPtr) control->Shutdown();
    NSNotificationCenter::ResetForTesting();
  }

  // One picture: the header, then its bands, each repainted at once.
  void SendPicture() {
    mSA->ImageCallback(1, 0, 0, std::int32_t(header.size()), header.data());
    for (int y = 0; y < kHeight; y += kBatch) {
      const int lines = std::min(kBatch, kHeight - y);
      mSA->ImageCallback(2, 0, 0, lines * kRowBytes, picture.data() + std::size_t(y) * kRowBytes);
      orv::appkit::DisplayIfNeeded(*window);
    }
    mSA->ImageCallback(3, 0, 0, 0, nullptr);
  }

  RecordingKivra::Install install;
  std::shared_ptr<ScanControl> control = std::make_shared<ScanControl>();
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSScrollView> scroll;
  std::shared_ptr<ScanPreview> preview;
  std::vector<std::uint8_t> header, picture;
};

void Rates(benchmark::State& state) {
  const double pixels = double(kWidth) * kHeight * double(state.iterations());
  state.SetBytesProcessed(std::int64_t(pixels * 3));
  state.counters["input_MPx_per_s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void Bands(benchmark::State& state, bool closeUp) {
  Scene scene(closeUp);
  for (auto _ : state) scene.SendPicture();
  Rates(state);
  state.SetLabel("goal ratio 0.5 or more");
}

void scanview_preview_bands(benchmark::State& state) { Bands(state, false); }
BENCHMARK(scanview_preview_bands)->Unit(benchmark::kMillisecond)->UseRealTime();
void scanview_closeup_bands(benchmark::State& state) { Bands(state, true); }
BENCHMARK(scanview_closeup_bands)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each band copied into a picture's buffer and drawn into an image of the
// window's format.
void BandsReference(benchmark::State& state) {
  UseOffscreenQt();
  const std::vector<std::uint8_t> picture = Picture();
  std::vector<std::uint8_t> buffer(picture.size());
  orv::appkit::OffscreenImage canvas(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; y += kBatch) {
      const int lines = std::min(kBatch, kHeight - y);
      const std::size_t at = std::size_t(y) * kRowBytes;
      std::memcpy(buffer.data() + at, picture.data() + at, std::size_t(lines) * kRowBytes);
      canvas.DrawRGBRows(buffer.data() + at, kWidth, lines, kRowBytes, 1, 1 + y);
    }
    benchmark::ClobberMemory();
  }
  Rates(state);
}
void scanview_preview_bands_reference(benchmark::State& state) { BandsReference(state); }
BENCHMARK(scanview_preview_bands_reference)->Unit(benchmark::kMillisecond)->UseRealTime();
void scanview_closeup_bands_reference(benchmark::State& state) { BandsReference(state); }
BENCHMARK(scanview_closeup_bands_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole preview repainted, the selection's marching ants over it.
void scanview_full_repaint_ants(benchmark::State& state) {
  Scene scene(false);
  scene.SendPicture();
  scene.preview->SetSelection(NSMakeRect(100, 80, kWidth - 300, kHeight - 200));
  for (auto _ : state) {
    scene.preview->SetNeedsDisplay(true);
    orv::appkit::DisplayIfNeeded(*scene.window);
  }
  Rates(state);
  state.SetLabel("goal ratio 0.5 or more");
}
BENCHMARK(scanview_full_repaint_ants)->Unit(benchmark::kMillisecond)->UseRealTime();

void scanview_full_repaint_ants_reference(benchmark::State& state) {
  UseOffscreenQt();
  const std::vector<std::uint8_t> picture = Picture();
  orv::appkit::OffscreenImage canvas(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    canvas.DrawRGBRows(picture.data(), kWidth, kHeight, kRowBytes, 1, 1);
    benchmark::ClobberMemory();
  }
  Rates(state);
}
BENCHMARK(scanview_full_repaint_ants_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
