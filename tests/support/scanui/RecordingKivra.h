#pragma once
// An engine for the user interface's tests: a CKivra that answers every
// operation the interface calls from the test's tables and journals each
// call with its argument, in order ("put_Mirror 1", "get_ImageType",
// "Zoom", "put_SelectionRect 10 20 40 60"). A getter writes the value of
// its name from `values` when there is one (else leaves the out value as
// it is); every operation answers the result of its name from `results`
// (0 when none). The preferences and profile code reach it like any
// engine. The sink the interface connects is kept (`Sink()`) so that a
// test can raise the engine's events. Made by KVInterface through
// `Install()`; one at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scanner/engine/CKivra.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/engine/KivraVocabulary.h"

namespace orv_test {

class RecordingKivra : public CKivra {
 public:
  RecordingKivra();
  ~RecordingKivra() override;

  // Makes KVInterface make a RecordingKivra from now on (until the scope
  // goes); the one made is `Current()`.
  class Install {
   public:
    Install();
    ~Install();
    Install(const Install&) = delete;
    Install& operator=(const Install&) = delete;

   private:
    KVInterface::Maker fPrevious;
  };
  // The recording engine KVInterface holds now (null: none).
  static RecordingKivra* Current();
  // The tables the next engine made starts with (tests set them before the
  // interface makes its engine).
  static std::map<std::string, double>& NextValues();
  static std::map<std::string, HRESULT>& NextResults();
  // The journal of the last recording engine destroyed.
  static std::vector<std::string>& LastJournal();

  std::vector<std::string> journal;
  std::map<std::string, double> values;
  // Values of one photo (by the index "CurrentPhoto" holds), read before
  // `values`.
  std::map<std::int32_t, std::map<std::string, double>> photoValues;
  // A put of a flag, an integer or a real keeps its value for the getter
  // (the current photo's when `photoValues` has that name for it); off,
  // a put changes nothing that is read.
  bool storePuts = false;
  std::map<std::string, HRESULT> results;
  // Rectangles, points, strings and photos the getters answer.
  std::map<std::string, tagRECT> rects;
  std::wstring modelString;
  std::vector<tagRECT> photos;
  // The histograms HistogramData and HistogramDataBW give (up to 4096
  // counts each); an empty one gives 1, 2, 3 (red, green, blue) or 4 in bin
  // 0 alone.
  std::vector<std::int32_t> histogramRed, histogramGreen, histogramBlue, histogramBW;

  // The picture get_PictHandle hands over, a new CFData of these bytes the
  // caller releases (none: a null handle).
  std::optional<std::vector<std::uint8_t>> picture;

  // A save writes "page N type T" to its file when its result is 0; a
  // test's `saving` writes (or not) in its place and gives the result.
  std::function<HRESULT(std::int32_t type, const std::string& path)> saving;
  std::int32_t saves = 0;

  IKivraEvents* Sink() const { return fSink; }
  // The journal's entries that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const;

  HRESULT FinalConstruct() override;
  HRESULT Startup() override;
  HRESULT Shutdown() override;
  HRESULT Idle() override;
  HRESULT ConnectEvents(IKivraEvents* sink, std::int32_t* cookie) override;
  HRESULT DisconnectEvents(std::int32_t cookie) override;
  HRESULT get_LastError(std::int32_t* value) override;

#define ORV_RK_FLAG_GET(name) HRESULT get_##name(std::int8_t* value) override;
#define ORV_RK_FLAG_PUT(name) HRESULT put_##name(std::int8_t value) override;
#define ORV_RK_INT_GET(name) HRESULT get_##name(std::int32_t* value) override;
#define ORV_RK_INT_PUT(name) HRESULT put_##name(std::int32_t value) override;
#define ORV_RK_REAL_GET(name) HRESULT get_##name(double* value) override;
#define ORV_RK_REAL_PUT(name) HRESULT put_##name(double value) override;
#define ORV_RK_COMMAND(name) HRESULT name() override;
  KIVRA_VOCABULARY(ORV_RK_FLAG_GET, ORV_RK_FLAG_PUT, ORV_RK_INT_GET, ORV_RK_INT_PUT,
                   ORV_RK_REAL_GET, ORV_RK_REAL_PUT, ORV_RK_COMMAND)
#undef ORV_RK_FLAG_GET
#undef ORV_RK_FLAG_PUT
#undef ORV_RK_INT_GET
#undef ORV_RK_INT_PUT
#undef ORV_RK_REAL_GET
#undef ORV_RK_REAL_PUT
#undef ORV_RK_COMMAND

  HRESULT get_DustAndScratchLevel(std::int32_t* value) override;
  HRESULT put_DustAndScratchLevel(std::int32_t value) override;
  HRESULT put_PercentScaleDefault(double value) override;
  HRESULT get_SpfTmaScale(double* value) override;
  HRESULT get_OutputUnits(UNITS* units) override;
  HRESULT put_OutputUnits(UNITS units) override;
  HRESULT get_AnalysisMode(KV_ANALYSIS_MODE* mode) override;
  HRESULT put_AnalysisMode(KV_ANALYSIS_MODE mode) override;
  HRESULT get_AllowedRect(tagRECT* value) override;
  HRESULT put_AllowedRect(tagRECT value) override;
  HRESULT get_SelectionRect(tagRECT* value) override;
  HRESULT put_SelectionRect(tagRECT value) override;
  HRESULT get_DrawRect(tagRECT* value) override;
  HRESULT put_ScannerSelectionRect(tagRECT value) override;
  HRESULT put_HighlightPixel(tagPOINT point) override;
  HRESULT get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info) override;
  HRESULT get_HWModelString(CComBSTR* value) override;
  HRESULT get_CanUnZoom(std::int8_t* value) override;
  HRESULT Zoom() override;
  void ResetForNewPage() override;
  HRESULT Print(void* printJob) override;
  HRESULT AddPhoto(tagRECT rect) override;
  HRESULT GetAllPhotos(std::int32_t* count, tagRECT** rects) override;
  HRESULT getPixelColor(tagPOINT point, KV_COLOR_VAL* color) override;
  HRESULT HistogramData(std::int32_t* red, std::int32_t* green, std::int32_t* blue) override;
  HRESULT HistogramDataBW(std::int32_t* counts) override;
  HRESULT SaveToFileWithCFURLRef(std::int32_t fileType, const void* url) override;
  HRESULT get_PictHandle(const void** handle) override;

 private:
  HRESULT Answer(const std::string& call);
  template <class T>
  HRESULT Get(const std::string& name, T* value);
  void Store(const std::string& name, double value);
  std::int32_t CurrentPhotoIndex() const;
  HRESULT Rect(const std::string& name, tagRECT* value);

  IKivraEvents* fSink = nullptr;
};

}  // namespace orv_test
