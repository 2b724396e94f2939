/*
 * Plays back canned answers in place of a real engine: operations pass through Answer, which
 * journals the call and looks up its result. Getters first copy a table entry into the out value,
 * mostly through Get or Rect, and the puts generated from the vocabulary write through Store to
 * the table Get reads. The tables for the next engine, the last journal and the current pointer
 * are static, so they outlive any one engine. The next tables must be filled before an engine is
 * made, because its constructor copies them.
 */
#include "tests/support/scanui/RecordingKivra.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/carbon/MacMemory.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFURL.h"
#include "scanner/engine/KVInterface.h"

namespace orv_test {

namespace {

RecordingKivra* gCurrent = nullptr;

// %g keeps six significant digits and drops trailing zeros: 1 gives "1", 0.50 gives "0.5" and
// 1234567 gives "1.23457e+06". Expected journal entries have to be written in that form.
std::string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string RectText(const tagRECT& r) {
  return Num(r.left) + " " + Num(r.top) + " " + Num(r.right) + " " + Num(r.bottom);
}

}  // namespace

// Takes copies, so a later change to NextValues() or NextResults() does not reach this engine;
// change its own `values` and `results` instead.
RecordingKivra::RecordingKivra() {
  values = NextValues();
  results = NextResults();
  gCurrent = this;
}

RecordingKivra::~RecordingKivra() {
  // Copied out before the members go, so a test can still read the calls after the engine is
  // destroyed.
  LastJournal() = journal;
  // If a newer engine has already taken the pointer, it keeps it.
  if (gCurrent == this) gCurrent = nullptr;
}

std::vector<std::string>& RecordingKivra::LastJournal() {
  static std::vector<std::string> last;
  return last;
}

// SetMaker hands back the maker it replaces, which the destructor puts back.
RecordingKivra::Install::Install()
    : fPrevious(KVInterface::SetMaker(
          []() -> std::unique_ptr<CKivra> { return std::make_unique<RecordingKivra>(); })) {}

RecordingKivra::Install::~Install() {
  KVInterface::ReleaseKivra();
  KVInterface::SetMaker(fPrevious);
  // The tables are static, so without this the entries of one test would turn up in the next
  // engine made.
  NextValues().clear();
  NextResults().clear();
}

RecordingKivra* RecordingKivra::Current() { return gCurrent; }

std::map<std::string, double>& RecordingKivra::NextValues() {
  static std::map<std::string, double> next;
  return next;
}

std::map<std::string, HRESULT>& RecordingKivra::NextResults() {
  static std::map<std::string, HRESULT> next;
  return next;
}

std::vector<std::string> RecordingKivra::Calls(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& c : journal) {
    // Matches at position 0 only. The prefix "put_Mirror" would also find a longer name that
    // begins the same way; "put_Mirror " with the space pins it to one operation, and an empty
    // prefix returns the whole journal.
    if (c.rfind(prefix, 0) == 0) found.push_back(c);
  }
  return found;
}

// The result's key is the text before the first space: "put_Mirror 1" looks up "put_Mirror".
// Without a space, find gives npos and the whole call is the key. The entry is journaled before
// the lookup, so calls that answer a failure are recorded too.
HRESULT RecordingKivra::Answer(const std::string& call) {
  journal.push_back(call);
  const std::string name = call.substr(0, call.find(' '));
  auto it = results.find(name);
  return it == results.end() ? 0 : it->second;
}

// Reads `values` alone, as the photo tables can't be chosen before the index is known. No entry
// means photo 0.
std::int32_t RecordingKivra::CurrentPhotoIndex() const {
  const auto it = values.find("CurrentPhoto");
  return it == values.end() ? 0 : std::int32_t(it->second);
}

// The tables use the bare name and the result uses the "get_" form: "Mirror" in `values`,
// "get_Mirror" in `results`. The value is written even when the result is a failure. The cast from
// double truncates, so 2.7 read as an integer gives 2.
template <class T>
HRESULT RecordingKivra::Get(const std::string& name, T* value) {
  const auto photo = photoValues.find(CurrentPhotoIndex());
  if (photo != photoValues.end() && photo->second.count(name)) {
    *value = static_cast<T>(photo->second[name]);
  } else if (auto it = values.find(name); it != values.end()) {
    *value = static_cast<T>(it->second);
  }
  return Answer("get_" + name);
}

// Picks the table in the same order as Get, so a put is read back from where it went. With
// CurrentPhoto at 1, a name present in photoValues[1] changes for that photo only; one absent
// there goes to `values`, which serves every photo lacking its own entry.
void RecordingKivra::Store(const std::string& name, double value) {
  if (!storePuts) return;
  const auto photo = photoValues.find(CurrentPhotoIndex());
  if (photo != photoValues.end() && photo->second.count(name)) {
    photo->second[name] = value;
  } else {
    values[name] = value;
  }
}

// Rectangles have no per-photo entries, and the rectangle puts below only journal, so a getter
// keeps answering what the test placed in `rects`.
HRESULT RecordingKivra::Rect(const std::string& name, tagRECT* value) {
  auto it = rects.find(name);
  if (it != rects.end()) *value = it->second;
  return Answer("get_" + name);
}

HRESULT RecordingKivra::FinalConstruct() { return Answer("FinalConstruct"); }
HRESULT RecordingKivra::Startup() { return Answer("Startup"); }
HRESULT RecordingKivra::Shutdown() { return Answer("Shutdown"); }
HRESULT RecordingKivra::Idle() { return Answer("Idle"); }

HRESULT RecordingKivra::ConnectEvents(IKivraEvents* sink, std::int32_t* cookie) {
  // A borrowed pointer: nothing here frees it, and a second connect replaces it. It is kept even
  // when the answered result is a failure.
  fSink = sink;
  *cookie = 1;
  return Answer("ConnectEvents");
}

// Drops the sink whatever the cookie is; the cookie shows only in the journal.
HRESULT RecordingKivra::DisconnectEvents(std::int32_t cookie) {
  fSink = nullptr;
  return Answer("DisconnectEvents " + Num(cookie));
}

HRESULT RecordingKivra::get_LastError(std::int32_t* value) { return Get("LastError", value); }

#define ORV_RK_FLAG_GET(name) \
  HRESULT RecordingKivra::get_##name(std::int8_t* value) { return Get(#name, value); }
// Stores before answering, so a put whose result is a failure still changes the value when
// storePuts is on. Num takes a double, so an int8_t flag of 1 is journaled as "1" and not as a
// character.
#define ORV_RK_FLAG_PUT(name)                             \
  HRESULT RecordingKivra::put_##name(std::int8_t value) { \
    Store(#name, value);                                  \
    return Answer("put_" #name " " + Num(value));         \
  }
#define ORV_RK_INT_GET(name) \
  HRESULT RecordingKivra::get_##name(std::int32_t* value) { return Get(#name, value); }
#define ORV_RK_INT_PUT(name)                               \
  HRESULT RecordingKivra::put_##name(std::int32_t value) { \
    Store(#name, value);                                   \
    return Answer("put_" #name " " + Num(value));          \
  }
#define ORV_RK_REAL_GET(name) \
  HRESULT RecordingKivra::get_##name(double* value) { return Get(#name, value); }
#define ORV_RK_REAL_PUT(name)                        \
  HRESULT RecordingKivra::put_##name(double value) { \
    Store(#name, value);                             \
    return Answer("put_" #name " " + Num(value));    \
  }
#define ORV_RK_COMMAND(name) \
  HRESULT RecordingKivra::name() { return Answer(#name); }
// The header expands the same list into the declarations, so the macros must be passed in the same
// order in both places.
KIVRA_VOCABULARY(ORV_RK_FLAG_GET, ORV_RK_FLAG_PUT, ORV_RK_INT_GET, ORV_RK_INT_PUT, ORV_RK_REAL_GET,
                 ORV_RK_REAL_PUT, ORV_RK_COMMAND)

HRESULT RecordingKivra::get_DustAndScratchLevel(std::int32_t* value) {
  return Get("DustAndScratchLevel", value);
}
// Does not go through Store: the getter's answer stays the same even with storePuts on. The same
// holds for the output units and analysis mode puts below.
HRESULT RecordingKivra::put_DustAndScratchLevel(std::int32_t value) {
  return Answer("put_DustAndScratchLevel " + Num(value));
}
HRESULT RecordingKivra::put_PercentScaleDefault(double value) {
  return Answer("put_PercentScaleDefault " + Num(value));
}
HRESULT RecordingKivra::get_SpfTmaScale(double* value) { return Get("SpfTmaScale", value); }
HRESULT RecordingKivra::get_OutputUnits(UNITS* units) { return Get("OutputUnits", units); }
HRESULT RecordingKivra::put_OutputUnits(UNITS units) {
  return Answer("put_OutputUnits " + Num(units));
}
HRESULT RecordingKivra::get_AnalysisMode(KV_ANALYSIS_MODE* mode) {
  return Get("AnalysisMode", mode);
}
HRESULT RecordingKivra::put_AnalysisMode(KV_ANALYSIS_MODE mode) {
  return Answer("put_AnalysisMode " + Num(mode));
}
HRESULT RecordingKivra::get_AllowedRect(tagRECT* value) { return Rect("AllowedRect", value); }
HRESULT RecordingKivra::put_AllowedRect(tagRECT value) {
  return Answer("put_AllowedRect " + RectText(value));
}
HRESULT RecordingKivra::get_SelectionRect(tagRECT* value) { return Rect("SelectionRect", value); }
HRESULT RecordingKivra::put_SelectionRect(tagRECT value) {
  return Answer("put_SelectionRect " + RectText(value));
}
HRESULT RecordingKivra::get_DrawRect(tagRECT* value) { return Rect("DrawRect", value); }
HRESULT RecordingKivra::put_ScannerSelectionRect(tagRECT value) {
  return Answer("put_ScannerSelectionRect " + RectText(value));
}
HRESULT RecordingKivra::put_HighlightPixel(tagPOINT point) {
  return Answer("put_HighlightPixel " + Num(point.x) + " " + Num(point.y));
}
// Fills in the resolution alone, from `values` and never from a photo's table; the other fields
// stay as the caller left them.
HRESULT RecordingKivra::get_TwainImageInfo(KV_TWAIN_IMAGE_INFO* info) {
  auto it = values.find("TwainImageInfo");
  if (it != values.end()) info->resolution = std::int32_t(it->second);
  return Answer("get_TwainImageInfo");
}
HRESULT RecordingKivra::get_HWModelString(CComBSTR* value) {
  if (!modelString.empty()) value->Assign(modelString.c_str());
  return Answer("get_HWModelString");
}
HRESULT RecordingKivra::get_CanUnZoom(std::int8_t* value) { return Get("CanUnZoom", value); }
HRESULT RecordingKivra::Zoom() { return Answer("Zoom"); }
// Returns nothing, so an entry for it in `results` has no effect.
void RecordingKivra::ResetForNewPage() { Answer("ResetForNewPage"); }
// Journals whether there was a job instead of its address, which would differ from run to run.
HRESULT RecordingKivra::Print(void* printJob) {
  return Answer(std::string("Print ") + (printJob ? "job" : "none"));
}
// Journals only; `photos` does not grow, so GetAllPhotos won't report the new rectangle.
HRESULT RecordingKivra::AddPhoto(tagRECT rect) { return Answer("AddPhoto " + RectText(rect)); }
HRESULT RecordingKivra::GetAllPhotos(std::int32_t* count, tagRECT** rects) {
  *count = std::int32_t(photos.size());
  *rects = nullptr;
  // The block is allocated for the caller, and nothing here frees it. With no photos the count is
  // 0 and the pointer stays null.
  if (!photos.empty()) {
    *rects = reinterpret_cast<tagRECT*>(NewPtr(Size(photos.size() * sizeof(tagRECT))));
    std::memcpy(*rects, photos.data(), photos.size() * sizeof(tagRECT));
  }
  return Answer("GetAllPhotos");
}
HRESULT RecordingKivra::getPixelColor(tagPOINT point, KV_COLOR_VAL* color) {
  auto it = values.find("PixelColor");
  // One number serves all three channels at any point: 128 gives the grey 128, 128, 128.
  if (it != values.end()) color->red = color->green = color->blue = std::int32_t(it->second);
  return Answer("getPixelColor " + Num(point.x) + " " + Num(point.y));
}
namespace {
// The 4096 bins of `counts`, or `first` in bin 0 alone when it is empty.
void CopyHistogram(const std::vector<std::int32_t>& counts, std::int32_t first, std::int32_t* to) {
  // Bins 1 to 4095 are not written here, so they hold whatever the caller's buffer had.
  if (counts.empty()) {
    to[0] = first;
    return;
  }
  // Longer input is cut at 4096 so the caller's buffer is not overrun; 256 counts fill bins 0 to
  // 255 and leave the rest alone.
  std::copy_n(counts.begin(), std::min<std::size_t>(counts.size(), 4096), to);
}
}  // namespace
HRESULT RecordingKivra::HistogramData(std::int32_t* red, std::int32_t* green, std::int32_t* blue) {
  CopyHistogram(histogramRed, 1, red);
  CopyHistogram(histogramGreen, 2, green);
  CopyHistogram(histogramBlue, 3, blue);
  return Answer("HistogramData");
}
HRESULT RecordingKivra::HistogramDataBW(std::int32_t* counts) {
  CopyHistogram(histogramBW, 4, counts);
  return Answer("HistogramDataBW");
}
HRESULT RecordingKivra::SaveToFileWithCFURLRef(std::int32_t fileType, const void* url) {
  // Answered first, so the save is journaled even when there is no URL or its path doesn't fit the
  // buffer.
  const HRESULT result =
      Answer("SaveToFileWithCFURLRef " + Num(fileType) + (url ? " url" : " none"));
  if (url == nullptr) return result;
  UInt8 buffer[4096];
  if (!CFURLGetFileSystemRepresentation(static_cast<CFURLRef>(url), true, buffer, sizeof buffer)) {
    return result;
  }
  const std::string path(reinterpret_cast<const char*>(buffer));
  // Comes before the result check, so `saving` runs, and its result wins, even when `results`
  // holds a failure.
  if (saving) return saving(fileType, path);
  if (result != S_OK) return result;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return E_FAIL;
  // The count rises only once the file is open, so failed saves and those handled by `saving` use
  // up no page number.
  std::fprintf(file, "page %d type %d\n", int(++saves), int(fileType));
  std::fclose(file);
  return result;
}
// An empty but present picture gives a valid CFData of length 0, unlike no picture at all.
HRESULT RecordingKivra::get_PictHandle(const void** handle) {
  *handle = picture ? CFDataCreate(nullptr, picture->data(), CFIndex(picture->size())) : nullptr;
  return Answer("get_PictHandle");
}

}  // namespace orv_test
