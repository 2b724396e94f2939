#pragma once
// The engine as the user interface drives it, on a real installation: the
// simulated scanner's (or the build root's, for SANE), private preferences
// and temporary folders, a recording sink; previews run by idle ticks and
// saves to files. One engine at a time: made by the fixture, released when
// it goes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scanner/engine/CKivra.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace scan_e2e {

// The sink of the tests: records every call as RecordingKivraEvents does
// ("ImageCallback 2 0 5000 15280"), keeps the preview's packed header and
// the bytes of its bands (`bands`), and answers ImageCallback by type from a table;
// `onImage` runs after each picture callback is recorded.
class PictureSink final : public IKivraEvents {
 public:
  std::vector<std::string> calls;
  std::vector<std::uint8_t> header;  // the last type 1's packed header
  std::int64_t bandBytes = 0;        // type 2's counts since the last type 1
  std::vector<std::uint8_t> bands;   // type 2's bytes since the last type 1
  std::map<std::int32_t, HRESULT> imageAnswers;
  std::function<void(std::int32_t type)> onImage;

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  HRESULT UpdateUIControls() override { return Record("UpdateUIControls"); }
  HRESULT ImageCallback(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t count,
                        std::uint8_t* data) override {
    Record("ImageCallback " + std::to_string(type) + " " + std::to_string(a) + " " +
           std::to_string(b) + " " + std::to_string(count));
    if (type == 1) {
      header.assign(data, data + (data != nullptr ? count : 0));
      bandBytes = 0;
      bands.clear();
    } else if (type == 2) {
      bandBytes += count;
      if (data != nullptr && count > 0) bands.insert(bands.end(), data, data + count);
    }
    if (onImage) onImage(type);
    const auto it = imageAnswers.find(type);
    return it != imageAnswers.end() ? it->second : 0;
  }
  HRESULT SelectionRectChanged() override { return Record("SelectionRectChanged"); }
  HRESULT DimensionsChanged() override { return Record("DimensionsChanged"); }
  HRESULT DrawRectChanged() override { return Record("DrawRectChanged"); }
  HRESULT ErrorHandler() override { return Record("ErrorHandler"); }
  HRESULT HistogramChanged() override { return Record("HistogramChanged"); }
  HRESULT MessageCallback(std::int32_t code) override {
    Record("MessageCallback " + std::to_string(code));
    return 0;
  }
  HRESULT AddRef() override { return 0; }
  HRESULT Release() override { return 0; }

 private:
  HRESULT Record(const std::string& call) {
    calls.push_back(call);
    return 0;
  }
};

// Interface image types.
inline constexpr std::int32_t kColour = 0, kGrey = 5, kLineArt = 6;

class EngineScan {
 public:
  // `root` the installation (ORV_ROOT).
  explicit EngineScan(const std::string& root);
  ~EngineScan() { Release(); }
  EngineScan(const EngineScan&) = delete;
  EngineScan& operator=(const EngineScan&) = delete;

  // The product the scripts connect (0x0401 unless set; 0x0404 is the root's
  // "Z907"); takes effect at the next Script.
  void Product(std::int32_t productId) { fProduct = productId; }
  // The simulator's script: the product connected, its device with the
  // convolution and dither entries its model class sends before each scan,
  // its gamma off, `product` more of its keys and `more` top-level keys.
  void Script(const std::string& product, const std::string& more = "",
              const std::string& entries = "");

  // Makes the engine, connects the sink and starts it.
  CKivra* Start();
  // Idle ticks, as the interface's timer gives them, until no pass runs:
  // a pass asked for starts at the next tick.
  void WhileBusy();
  void Preview();
  // A preview, then ticks until no pass follows by itself (a feeder's next
  // sheets); the pages previewed, their total after it.
  std::int32_t PreviewStack();
  std::int32_t CurrentPage();
  // SaveToFileWithCFURLRef to `path`, run to its end.
  HRESULT Save(std::int32_t type, const std::string& path);
  std::int32_t LastError();
  // Shuts the engine down and releases it (once).
  void Release();

  // The journal's lines that start with `prefix`.
  std::vector<std::string> Journal(const std::string& prefix = "") const;
  // The raw scan file the engine leaves for its caller (file type 20).
  static std::string RawFilePath();

  std::string PathOf(const std::string& name) const { return fFolder.PathOf(name); }
  const orv_test::TempFolder& Folder() const { return fFolder; }

  PictureSink sink;
  CKivra* engine = nullptr;

 private:
  orv_test::TempFolder fFolder{"orv-scan-e2e"};
  orv_test::EnvironmentScope fEnv;
  std::int32_t fCookie = 0;
  std::int32_t fProduct = 0x0401;
};

// The neutral tone road, on which finals carry the scanner's samples: the
// simulated product's profile (the device's model "ScanSim" names
// orvsvScanSimt, resources/scanner/profiles: identity flatbed matrix,
// linear colour coefficients, no dark values, sharpening strengths 0),
// noise reduction and automatic sharpening off, the sharpening level 0,
// the automatic exposure and colour off with highlight, shadow, midtone
// and hue 0 (the photo stage's identity curves), the output gamma 1.0
// and, for grey and line art, the output channel 5 (the identity matrix;
// grey is then the luminance of the scanner's colour, rounded) put through
// the engine; the
// default-gamma form puts the default gamma (2.2, the sRGB curve) instead
// of 1.0. A photo's restore (a new selection) brings the defaults back:
// take the road after the last selection.
enum class RoadGamma { kLinear, kDefault };
void NeutralRoad(CKivra* engine, RoadGamma gamma = RoadGamma::kLinear);

inline std::int32_t Le32(const std::uint8_t* p) {
  std::int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace scan_e2e
