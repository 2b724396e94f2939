#include "tools/scan/ScanSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/appleevents/EventServer.h"
#include "platform/carbon/MacMemory.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/Files.h"
#include "platform/twain/TwainWire.h"
#include "scanner/bundles/converter/TargetFile.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/engine/CKivra.h"
#include "scanner/engine/CSettings.h"
#include "scanner/engine/EmailDestination.h"
#include "scanner/engine/IKivraEvents.h"
#include "scanner/engine/KVInterface.h"
#include "scanner/engine/ReadIris.h"
#include "scanner/engine/twain/KivraTwainEngine.h"
#include "scanner/engine/twain/TwainAppleEvent.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"

namespace orv::scantool {

namespace {

// The sink of the run: counts the events by kind, keeps the preview's
// size, and cancels once interrupted.
class Sink final : public CKivraEvents {
 public:
  explicit Sink(const std::atomic<bool>& interrupted)
      : CKivraEvents(false), fInterrupted(interrupted) {}

  HRESULT UpdateUIControls() override { return Count("UpdateUIControls"); }
  HRESULT ImageCallback(std::int32_t type, std::int32_t, std::int32_t, std::int32_t count,
                        std::uint8_t* data) override {
    Count("ImageCallback " + std::to_string(type));
    if (type == 1 && data != nullptr && count >= 12) {
      std::int32_t width = 0, height = 0;
      std::memcpy(&width, data + 4, 4);
      std::memcpy(&height, data + 8, 4);
      previewWidth = width;
      previewHeight = height < 0 ? -height : height;
    }
    // A picture, the first data and progress may cancel the pass.
    const bool asks = type == 1 || type == 6 || type == 10;
    return asks && fInterrupted.load() ? 1 : 0;
  }
  HRESULT SelectionRectChanged() override { return Count("SelectionRectChanged"); }
  HRESULT DimensionsChanged() override { return Count("DimensionsChanged"); }
  HRESULT DrawRectChanged() override { return Count("DrawRectChanged"); }
  HRESULT ErrorHandler() override { return Count("ErrorHandler"); }
  HRESULT HistogramChanged() override { return Count("HistogramChanged"); }
  HRESULT MessageCallback(std::int32_t code) override {
    Count("MessageCallback " + std::to_string(code));
    // Both a USB scanner and an all-in-one device: the scanner.
    return code == 6 ? 0x80000 : 0;
  }

  std::map<std::string, int> counts;
  std::int32_t previewWidth = 0, previewHeight = 0;

 private:
  HRESULT Count(const std::string& kind) {
    ++counts[kind];
    return 0;
  }
  const std::atomic<bool>& fInterrupted;
};

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(4096);
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  return std::string(cwd.data()) + "/" + path;
}

CFURLRef UrlOf(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false);
}

long long FileBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The application's initial JPEG quality: the photo studio's preference
// "JPEGQuality" (a fraction) times 100, truncated; 100 when it is not
// stored or is not a number.
std::int32_t InitialJpegQuality() {
  orv::cf::CFHolder<CFStringRef> domain(
      CFStringCreateWithCString(nullptr, kPhotoStudioDomain, kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFPropertyListRef> value(
      CFPreferencesCopyAppValue(CFSTR("JPEGQuality"), domain.get()));
  std::int32_t quality = 100;
  float fraction = 0;
  if (value.get() != nullptr && CFGetTypeID(value.get()) == CFNumberGetTypeID() &&
      CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberFloat32Type, &fraction)) {
    quality = static_cast<std::int32_t>(fraction * 100.0);
  }
  return quality;
}

// Moves `from` to `to`; across file systems, as the image converter
// writes its targets: a new private file beside the target, created
// exclusively, written whole, then renamed over it (a link there is
// replaced, never followed; on failure the target stays as it was). `from`
// is removed in every case.
bool MoveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  bool good = errno == EXDEV;
  const int in = good ? ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
  good = in >= 0;
  orv::converter::TargetFile target;
  good = good && target.Create(to.c_str()) == 0;
  char buffer[65536];
  for (ssize_t n = 0; good && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    good = n > 0 && target.Sink().Write(buffer, std::size_t(n));
  }
  good = good && target.Commit() == 0;
  if (in >= 0) ::close(in);
  std::remove(from.c_str());
  return good;
}

// A private folder for the pages a PDF joins, removed with its files.
class PageFolder {
 public:
  PageFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/orv-scan-pages.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) fPath = pattern;
  }
  ~PageFolder() {
    for (const std::string& file : fFiles) std::remove(file.c_str());
    if (!fPath.empty()) ::rmdir(fPath.c_str());
  }
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  bool Made() const { return !fPath.empty(); }
  std::string Page(std::int32_t page) {
    fFiles.push_back(fPath + "/page-" + std::to_string(page) + ".jpg");
    return fFiles.back();
  }
  const std::vector<std::string>& Files() const { return fFiles; }

 private:
  std::string fPath;
  std::vector<std::string> fFiles;
};

// The recogniser's pages: its image file of the private per-user folder,
// then the engine's numbered names beside it, removed at the end.
class OcrPages {
 public:
  OcrPages() {
    CFURLRef base = nullptr;
    if (CFileTools::GetReadIrisFile(&base)) fBase.reset(base);
  }
  ~OcrPages() {
    for (const std::string& file : fFiles) std::remove(file.c_str());
    if (fBase) std::remove(orv::launch::PathOfURL(fBase.get()).c_str());
  }
  OcrPages(const OcrPages&) = delete;
  OcrPages& operator=(const OcrPages&) = delete;

  bool Made() const { return bool(fBase); }
  CFURLRef Base() const { return fBase.get(); }
  std::string Page(std::int32_t page) {
    orv::cf::CFHolder<CFURLRef> url(UtilsQRN::GetCFURLRefFromBase(fBase.get(), page - 1));
    const std::string path = url ? orv::launch::PathOfURL(url.get()) : std::string();
    fFiles.push_back(path);
    return path;
  }

 private:
  orv::cf::CFHolder<CFURLRef> fBase;
  std::vector<std::string> fFiles;
};

class Run {
 public:
  Run(const ScanOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
      std::FILE* err)
      : fOptions(options), fInterrupted(interrupted), fOut(out), fErr(err), fSink(interrupted) {}

  int Go() {
    const auto start = std::chrono::steady_clock::now();
    fEngine = KVInterface::GetKivra();
    int status = fEngine == nullptr ? Fail("no engine") : fOptions.twain ? ServeTwain() : Scan();
    if (fEngine != nullptr) {
      fEngine->Shutdown();
      fSink.Disconnect();
      KVInterface::ReleaseKivra();
    }
    Events();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(fOut, "orv-scan: %.3f s\n", seconds);
    return status;
  }

 private:
  // The engine's start-up, then the JPEG quality the application sets once
  // started (or the command line's).
  void Startup() {
    fSink.Connect();
    fEngine->Startup();
    fEngine->put_JPEGCompressionQuality(fOptions.jpegQuality.value_or(InitialJpegQuality()));
  }

  int Scan() {
    Startup();
    if (Failed()) return 1;
    const bool feeder = fOptions.pages > 1 && Flag(&IKivra::get_ADFAvailable);
    if (feeder) fEngine->put_ADFEnabled(1);
    if (!Profiles()) return 1;
    Media();
    Tone();
    PageFolder pages;
    if (fOptions.format.pdf && !pages.Made()) return Fail("no folder for the pages");
    OcrPages ocr;
    if (!fOptions.ocr.empty() && !ocr.Made()) return Fail("no file for the recogniser's pages");
    std::vector<std::string> saved;
    // A feeder that cannot scan a sheet twice previews the whole stack at
    // once, the engine previewing each next sheet by itself; the pages are
    // then saved one by one from what the preview scanned, turned as the
    // user interface turns them.
    std::int32_t stack = 0;
    if (feeder && fOptions.preview) {
      Finding();
      fEngine->Preview();
      Tone();  // the preview took up the photo's defaults; its pass runs at the next tick
      WhilePassesFollow();
      if (Failed()) return 1;
      fEngine->get_TotalPagesADFMultiPagePreview(&stack);
    }
    for (std::int32_t page = 1; page <= fOptions.pages; ++page) {
      if (fInterrupted.load()) return Interrupted();
      if (stack > 0) {
        if (page > stack) {
          return Fail(std::to_string(fOptions.pages) + " pages asked, the feeder held " +
                      std::to_string(stack));
        }
        if (page > 1) {
          fEngine->NextPageADFMultiPagePreview();
          WhileBusy();
          if (Failed()) return 1;
        }
        std::fprintf(fOut, "orv-scan: page %d preview %d x %d pixels\n", page, fSink.previewWidth,
                     fSink.previewHeight);
      } else if (fOptions.preview) {
        Finding();
        fEngine->Preview();
        Tone();  // the preview took up the photo's defaults; its pass runs at the next tick
        WhileBusy();
        if (Failed()) return 1;
        const std::int32_t width = fSink.previewWidth, height = fSink.previewHeight;
        // The adapter's preview leaves the adapter's own selection: the
        // command line's goes back before the analysis pass reads it.
        if (fOptions.xpa && fOptions.select) {
          const BedRect& r = *fOptions.select;
          fEngine->put_ScannerSelectionRect(tagRECT{r.left, r.top, r.right, r.bottom});
        }
        // An automatic's analysis pass follows the preview by itself.
        WhilePassesFollow();
        if (Failed()) return 1;
        std::fprintf(fOut, "orv-scan: page %d preview %d x %d pixels\n", page, width, height);
        Histograms(page);
        Posted(page);
        Probe();
        if (fOptions.AsksFinding() && !Photos()) return 1;
      }
      FinalSettings();
      if (Failed()) return 1;
      if (fOptions.save.empty() && fOptions.ocr.empty()) continue;
      if (fInterrupted.load()) return Interrupted();
      if (!fOptions.ocr.empty()) {
        const std::string target = ocr.Page(page);
        if (!Save(target, 4)) return 1;
        Report(page, target);
        continue;
      }
      const std::string target = fOptions.format.pdf
                                     ? pages.Page(page)
                                     : Absolute(PagePath(fOptions.save, page, fOptions.pages));
      if (!Save(target, fOptions.format.fileType)) return 1;
      if (!fOptions.format.pdf) Report(page, target);
      saved.push_back(target);
    }
    if (fOptions.format.pdf && !Join(pages.Files())) return 1;
    if (!fOptions.ocr.empty() && !Recognise(ocr)) return 1;
    if (fOptions.mail) Mail(fOptions.format.pdf ? Absolute(fOptions.save) : saved.front());
    return 0;
  }

  // The TWAIN bridge served with the engine of the process: the event
  // server polled between idle ticks, as the application's loop does, until
  // a session that began has ended, its data source's connection has
  // closed, or SIGINT.
  int ServeTwain() {
    Startup();
    if (Failed()) return 1;
    Media();
    Tone();
    // The scan folder, as the application's start-up makes it: the
    // transfers' temporary files and relative destinations are there.
    orv::cf::CFHolder<CFStringRef> output(
        CFCopyLocalizedStringFromTable(CFSTR("ScannerOutput"), CFSTR("Display"), nullptr));
    const bool folder =
        output.get() != nullptr && StateValues::Instance().InitializeScannerOutput(output.get());
    if (!folder) return Fail("no scan folder");
    KivraTwainEngine engine(*fEngine);
    TwainEventHandler handler([&engine]() -> TwainEngine& { return engine; },
                              ApplicationTwainFolders(), SendToDataSourcePort);
    const orv::ae::EventHandler triplet = TwainAppleEventHandler(handler);
    bool began = false, ended = false;
    UserAction next = UserAction::kNone;
    orv::ae::EventServer server;
    server.InstallHandler(orv::twain::kTripletEventClass, orv::twain::kTripletEventID,
                          [&](const AppleEvent& event, AppleEvent& reply) {
                            const OSErr result = triplet(event, reply);
                            if (handler.Session() != nullptr) {
                              began = true;
                              next = ActionAfter(handler.LastTriplet());
                            } else if (began) {
                              ended = true;
                            }
                            return result;
                          });
    if (server.Open(orv::twain::kApplicationSignature) != 0) {
      return Fail("the TWAIN bridge cannot be served");
    }
    std::fprintf(fOut, "orv-scan: serving the TWAIN bridge\n");
    std::fflush(fOut);
    // The interface's timer ticks the engine about 50 times a second.
    constexpr int kTickMs = 20;
    bool gone = false;
    while (!ended && !gone && !fInterrupted.load()) {
      server.Poll(kTickMs);
      // The data source keeps its connection from triplet to triplet: once
      // a session began, none left means its application went away.
      gone = began && server.Connections() == 0;
      // The next strip is read while the data source takes the last.
      if (handler.Session() != nullptr) handler.Session()->ReadAhead();
      // The user acts once the triplet is answered, as at the window.
      if (next == UserAction::kTransfer) {
        StateValues::Instance().PutTwainTransfer(-1);
      } else if (next == UserAction::kClose && handler.Session() != nullptr) {
        handler.Session()->RequestClose(true);
      }
      next = UserAction::kNone;
      fEngine->Idle();
    }
    server.Close();
    if (gone && !ended) {
      handler.EndSession();
      return Fail("the TWAIN application went away before its session ended");
    }
    if (!ended) return Interrupted();
    std::fprintf(fOut, "orv-scan: the TWAIN session ended\n");
    return 0;
  }

  // What the user of the TWAIN window would do after a triplet: there is
  // no window, so the scan is accepted as soon as the source is enabled,
  // and the window is closed once the last image has been transferred.
  enum class UserAction { kNone, kTransfer, kClose };

  static UserAction ActionAfter(const orv::twain::TwainEventRec& t) {
    if (t.DG != DG_CONTROL || t.Result != TWRC_SUCCESS) return UserAction::kNone;
    if (t.Dat == DAT_USERINTERFACE && t.Msg == MSG_ENABLEDS) return UserAction::kTransfer;
    if (t.Dat == DAT_PENDINGXFERS && t.Msg == MSG_ENDXFER && Twain().TransferReady == 0) {
      return UserAction::kClose;
    }
    return UserAction::kNone;
  }

  // The stored profile applied, then the settings of the command line
  // stored as a profile (one of the same name replaced).
  bool Profiles() {
    if (fOptions.profile.empty() && fOptions.saveProfile.empty()) return true;
    CSettings& settings = CSettings::Instance();
    if (!fOptions.profile.empty()) {
      const std::int32_t index = ProfileIndex(settings, fOptions.profile);
      if (index < 0) return Fail("no profile \"" + fOptions.profile + "\"") == 0;
      settings.Working() = settings.Stored(index);
      settings.AdjustValuesDown();
      settings.SetIHSettings();
      if (Failed()) return false;
      std::fprintf(fOut, "orv-scan: profile \"%s\" applied\n", fOptions.profile.c_str());
    }
    if (!fOptions.saveProfile.empty()) {
      Settings();
      settings.LoadIHSettings();
      const std::int32_t index = ProfileIndex(settings, fOptions.saveProfile);
      if (index >= 0) settings.DeleteSettings(index);
      settings.SaveSettings(fOptions.saveProfile);
      if (ProfileIndex(settings, fOptions.saveProfile) < 0) {
        return Fail("the profile \"" + fOptions.saveProfile + "\" was not stored") == 0;
      }
      std::fprintf(fOut, "orv-scan: profile \"%s\" saved in %s\n", fOptions.saveProfile.c_str(),
                   CSettings::FilePath().c_str());
    }
    return true;
  }

  static std::int32_t ProfileIndex(const CSettings& settings, const std::string& name) {
    for (std::int32_t i = 0; i < settings.Count(); ++i) {
      if (settings.Stored(i).name == name) return i;
    }
    return -1;
  }

  bool Recognise(const OcrPages& pages) {
    OCRSettings settings;
    settings.format = fOptions.ocrFormat;
    settings.language = fOptions.ocrLanguage;
    const std::string target = Absolute(fOptions.ocr);
    orv::cf::CFHolder<CFURLRef> output(UrlOf(target));
    if (!output) return Fail("cannot name " + target) == 0;
    ReadIris recogniser;
    const OSErr result = recogniser.Run(pages.Base(), fPagesDone, output.get(), settings);
    if (result != 0) {
      return Fail("the text was not recognised (" + std::to_string(result) + ")") == 0;
    }
    std::fprintf(fOut, "orv-scan: text %s, %lld bytes\n", target.c_str(), FileBytes(target));
    return true;
  }

  void Mail(const std::string& file) {
    orv::cf::CFHolder<CFURLRef> url(UrlOf(file));
    if (!url) return;
    const std::int32_t count = fOptions.format.pdf ? 1 : fOptions.pages;
    EmailDestination::LaunchEMail(EmailDestination::kMail, url.get(), count);
    std::fprintf(fOut, "orv-scan: %s handed to the mail program\n", file.c_str());
  }

  // Ticks until no pass runs and none has followed by itself at the next
  // tick (the preview of the feeder's next sheet, the analysis pass that
  // follows a preview with an automatic on).
  void WhilePassesFollow() {
    std::int8_t busy = 0;
    do {
      WhileBusy();
      fEngine->Idle();
      fEngine->get_IsBusy(&busy);
    } while (busy != 0 && !fInterrupted.load());
  }

  // The engine's idle ticks, as the interface's timer gives them, until no
  // pass runs: a pass asked for starts at the next tick.
  void WhileBusy() {
    std::int8_t busy = 0;
    do {
      fEngine->Idle();
      fEngine->get_IsBusy(&busy);
    } while (busy != 0);
  }

  // The image finding the preview runs, as the command line asks; with no
  // finding flag none: the engine's own settings (its automatic selection
  // of the photo found) would run the page analysis and its zoning for a
  // list nobody asked for.
  void Finding() {
    if (!fOptions.AsksFinding()) {
      fEngine->put_AutoCropEnabled(0);
      fEngine->put_AutoStraightenEnabled(0);
      fEngine->put_MultiPhotoEnabled(0);
      fEngine->CoPutValue(kIMautoSelectEnabled, 0);
      return;
    }
    if (fOptions.autoCrop) fEngine->put_AutoCropEnabled(std::int8_t(*fOptions.autoCrop));
    if (fOptions.straighten) fEngine->put_AutoStraightenEnabled(std::int8_t(*fOptions.straighten));
    if (fOptions.multiPhoto) fEngine->put_MultiPhotoEnabled(std::int8_t(*fOptions.multiPhoto));
    if (fOptions.analysisMode) fEngine->put_AnalysisMode(*fOptions.analysisMode);
    if (fOptions.document) fEngine->put_AutoCropScanType(1);
    if (fOptions.autoType) fEngine->put_AutoTypeEnabled(std::int8_t(*fOptions.autoType));
  }

  // The photos the preview found, and the one to save. The engine's list
  // answers each photo in preview-window pixels; its scanner rectangle
  // (1/300 inch on the bed) is read with the photo made current, the last
  // first, so that the first is current again at the end, as the preview
  // left it.
  bool Photos() {
    std::int32_t count = 0;
    tagRECT* rects = nullptr;
    fEngine->GetAllPhotos(&count, &rects);
    DisposePtr(reinterpret_cast<Ptr>(rects));
    std::vector<tagRECT> bed(std::size_t(std::max(count, 0)));
    for (std::int32_t i = count - 1; i >= 0; --i) {
      fEngine->put_CurrentPhoto(i);
      WhileBusy();
      fEngine->get_ScannerSelectionRect(&bed[std::size_t(i)]);
    }
    std::fprintf(fOut, "orv-scan: %d photos\n", count);
    for (std::int32_t i = 0; i < count; ++i) {
      const tagRECT& r = bed[std::size_t(i)];
      std::fprintf(fOut, "orv-scan: photo %d: %d,%d,%d,%d\n", i + 1, r.left, r.top, r.right,
                   r.bottom);
    }
    if (Failed()) return false;
    if (!fOptions.photo) return true;
    if (*fOptions.photo > count) {
      return Fail("photo " + std::to_string(*fOptions.photo) + " asked, the preview found " +
                  std::to_string(count)) == 0;
    }
    fEngine->put_CurrentPhoto(*fOptions.photo - 1);
    WhileBusy();
    return !Failed();
  }

  void Settings() {
    if (fOptions.type) fEngine->put_ImageType(*fOptions.type);
    if (fOptions.resolution) fEngine->put_FinalResolution(*fOptions.resolution);
    if (fOptions.select) {
      const BedRect& r = *fOptions.select;
      fEngine->put_ScannerSelectionRect(tagRECT{r.left, r.top, r.right, r.bottom});
    }
    Tone();
  }

  // The scan media, once before the first scan (switching them restarts the
  // image model).
  void Media() {
    if (fOptions.deepPixel) fEngine->put_DeepPixelEnabled(1);
    if (fOptions.xpa) fEngine->put_XPAScanEnabled(1);
    if (fOptions.negative) fEngine->put_PhotoNegativeEnabled(1);
  }

  // The tone and colour settings: the photo's own, so again after every
  // selection.
  void Tone() {
    if (fOptions.macGamma) fEngine->put_defaultGammaMac(1);
    if (fOptions.gamma) fEngine->put_Gamma(*fOptions.gamma);
    if (fOptions.saturation) fEngine->put_Saturation(*fOptions.saturation);
    if (fOptions.invert) fEngine->put_InvertColors(1);
    if (fOptions.highlightClip) fEngine->put_HighlightClipAlarm(1);
    if (fOptions.shadowClip) fEngine->put_ShadowClipAlarm(1);
    if (fOptions.enhancedColor)
      fEngine->put_EnhancedColorEnabled(std::int8_t(*fOptions.enhancedColor));
    Exposure();
    Enhancement();
    LineArt();
  }

  // The automatics first (the faded-colour switch and the crude exposure
  // reset the exposure), then the controls, which replace what an analysis
  // found.
  void Exposure() {
    if (fOptions.autoExposure) {
      fEngine->put_AutoExposureEnabled(std::int8_t(*fOptions.autoExposure));
    }
    if (fOptions.autoColor) fEngine->put_AutoColorEnabled(std::int8_t(*fOptions.autoColor));
    if (fOptions.fadedColor) {
      fEngine->put_AutoFadedColorEnabled(std::int8_t(*fOptions.fadedColor));
    }
    if (fOptions.crudeExposure) fEngine->put_CrudeExposure(*fOptions.crudeExposure);
    if (fOptions.highlight) fEngine->put_Highlight(*fOptions.highlight);
    if (fOptions.shadow) fEngine->put_Shadow(*fOptions.shadow);
    if (fOptions.midtone) fEngine->put_MidtoneGamma(*fOptions.midtone);
    if (fOptions.hue) {
      fEngine->put_MidtoneHueX(fOptions.hue->first);
      fEngine->put_MidtoneHueY(fOptions.hue->second);
    }
    if (fOptions.brightness) fEngine->put_Brightness(*fOptions.brightness);
    if (fOptions.contrast) fEngine->put_Contrast(*fOptions.contrast);
  }

  // What the photo's analysis posted after the preview.
  void Posted(std::int32_t page) {
    std::int32_t highlight = 0, shadow = 0, brightness = 0, contrast = 0;
    double midtone = 0, x = 0, y = 0;
    fEngine->get_Highlight(&highlight);
    fEngine->get_Shadow(&shadow);
    fEngine->get_MidtoneGamma(&midtone);
    fEngine->get_MidtoneHueX(&x);
    fEngine->get_MidtoneHueY(&y);
    fEngine->get_Brightness(&brightness);
    fEngine->get_Contrast(&contrast);
    std::fprintf(fOut,
                 "orv-scan: page %d tone highlight %d shadow %d midtone %g hue %g,%g brightness %d "
                 "contrast %d\n",
                 page, highlight, shadow, midtone, x, y, brightness, contrast);
  }

  // Picture enhancement: noise reduction first; a fixed sharpening level
  // switches the automatic sharpening off before it is put; the adaptive
  // lighting's switch before its mask.
  void Enhancement() {
    if (fOptions.noiseReduction)
      fEngine->put_NoiseReductionEnabled(std::int8_t(*fOptions.noiseReduction));
    if (fOptions.autoSharpen) fEngine->put_AutoSharpenEnabled(1);
    if (fOptions.qualitySharpen) fEngine->put_qualitySharpening(1);
    if (fOptions.sharpen) {
      fEngine->put_AutoSharpenEnabled(0);
      fEngine->put_SharpenLevel(*fOptions.sharpen);
    }
    if (fOptions.adaptiveLighting) {
      fEngine->put_RetinexEnabled(1);
      fEngine->put_RetinexMask(*fOptions.adaptiveLighting);
    }
    if (fOptions.descreen) fEngine->put_DemoireEnabled(1);
    if (fOptions.dust) {
      fEngine->put_DustAndScratchEnabled(*fOptions.dust != 0 ? 1 : 0);
      if (*fOptions.dust != 0) fEngine->put_DustAndScratchLevel(*fOptions.dust);
    }
    if (fOptions.irDust) fEngine->put_HWDustAndScratchEnabled(std::int8_t(*fOptions.irDust));
    if (fOptions.kodachrome) fEngine->put_KodachromeEnabled(1);
    if (fOptions.xpaTemplate) fEngine->put_XPATemplateNumber(*fOptions.xpaTemplate);
  }

  // The line-art threshold and channel. A new image type asks for an
  // analysis pass whose automatic threshold would replace the user's: the
  // final puts them again after that pass (FinalSettings).
  void LineArt() {
    if (fOptions.thresholdPreset) {
      fEngine->put_BlackWhiteThreshold(PresetThreshold(*fOptions.thresholdPreset));
    }
    if (fOptions.threshold) fEngine->put_BlackWhiteThreshold(*fOptions.threshold);
    if (fOptions.bwChannel) fEngine->put_BlackWhiteScanChannel(*fOptions.bwChannel);
  }

  void FinalSettings() {
    Settings();
    if (fOptions.threshold || fOptions.thresholdPreset || fOptions.bwChannel) {
      WhileBusy();
      LineArt();
    }
  }

  // The preview's histograms: their pixel count and 1, 50 and 99 % levels
  // (of 4096) per channel.
  void Histograms(std::int32_t page) {
    std::vector<std::int32_t> red(4096), green(4096), blue(4096);
    if (fEngine->HistogramData(red.data(), green.data(), blue.data()) != S_OK) return;
    std::int64_t pixels = 0;
    for (std::int32_t n : red) pixels += n;
    std::fprintf(fOut, "orv-scan: page %d histogram %lld pixels", page, (long long)pixels);
    const char* names[] = {"red", "green", "blue"};
    const std::vector<std::int32_t>* channels[] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c) {
      const std::int32_t* bins = channels[c]->data();
      std::fprintf(fOut, " %s %d %d %d", names[c], HistogramLevel(bins, 1),
                   HistogramLevel(bins, 50), HistogramLevel(bins, 99));
    }
    std::fprintf(fOut, "\n");
  }

  // The pixel of the preview at the probe's draw coordinates.
  void Probe() {
    if (!fOptions.probe) return;
    KV_COLOR_VAL color{};
    const tagPOINT at{fOptions.probe->first, fOptions.probe->second};
    fEngine->get_PixelColor(at, &color);
    std::fprintf(fOut, "orv-scan: pixel %d,%d %u %u %u\n", at.x, at.y, unsigned(color.red),
                 unsigned(color.green), unsigned(color.blue));
  }

  bool Save(const std::string& target, std::int32_t type) {
    orv::cf::CFHolder<CFURLRef> url(UrlOf(target));
    if (!url) return Fail("cannot name " + target) == 0;
    const HRESULT result = fEngine->SaveToFileWithCFURLRef(type, url.get());
    WhileBusy();
    if (Failed()) return false;
    if (result != S_OK) return Fail("the save was refused (" + std::to_string(result) + ")") == 0;
    if (fOptions.format.raw) {
      // The engine leaves the raw file in the private temporary folder.
      orv::cf::CFHolder<CFURLRef> raw(UtilsQRN::GetRawFileURL());
      const std::string from =
          raw.get() != nullptr ? orv::launch::PathOfURL(raw.get()) : std::string();
      if (from.empty()) return Fail("no raw file") == 0;
      if (!MoveFile(from, target)) return Fail("the raw file was not written to " + target) == 0;
    }
    if (FileBytes(target) < 0) return Fail("nothing was written to " + target) == 0;
    ++fPagesDone;
    return true;
  }

  bool Join(const std::vector<std::string>& files) {
    const std::string target = Absolute(fOptions.save);
    std::vector<orv::cf::CFHolder<CFURLRef>> held;
    std::vector<CFTypeRef> urls;
    for (const std::string& file : files) {
      held.emplace_back(UrlOf(file));
      urls.push_back(held.back().get());
    }
    orv::cf::CFHolder<CFArrayRef> array(
        CFArrayCreate(nullptr, urls.data(), CFIndex(urls.size()), &kCFTypeArrayCallBacks));
    orv::cf::CFHolder<CFURLRef> url(UrlOf(target));
    COrvImageConversion converter(0);
    const std::int32_t result = converter.ConvertFileToSinglePDF(array.get(), url.get());
    if (result != 0) return Fail("the pages were not joined (" + std::to_string(result) + ")") == 0;
    std::fprintf(fOut, "orv-scan: saved %s, %zu pages, %lld bytes\n", target.c_str(), files.size(),
                 FileBytes(target));
    return true;
  }

  void Report(std::int32_t page, const std::string& target) {
    std::int32_t dpi = 0;
    fEngine->get_FinalResolution(&dpi);
    tagRECT rect{};
    fEngine->get_ScannerSelectionRect(&rect);
    UNITS units = UNITS_INCHES;
    fEngine->get_OutputUnits(&units);
    fEngine->put_OutputUnits(UNITS_PIXELS);
    double width = 0, height = 0;
    fEngine->get_OutputWidth(&width);
    fEngine->get_OutputHeight(&height);
    fEngine->put_OutputUnits(units);
    // The engine's output size (the selection at the resolution, not rounded).
    std::fprintf(fOut, "orv-scan: page %d final %.1f x %.1f pixels at %d dpi", page, width, height,
                 dpi);
    if (rect.right > rect.left && rect.bottom > rect.top) {
      std::fprintf(fOut, ", selection %d,%d,%d,%d (1/300 in)", rect.left, rect.top, rect.right,
                   rect.bottom);
    }
    std::fprintf(fOut, "\n");
    std::fprintf(fOut, "orv-scan: saved %s, %lld bytes\n", target.c_str(), FileBytes(target));
  }

  void Events() {
    std::string line;
    for (const auto& [kind, count] : fSink.counts) {
      line += (line.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    std::fprintf(fOut, "orv-scan: events: %s\n", line.empty() ? "none" : line.c_str());
  }

  bool Flag(HRESULT (IKivra::*get)(std::int8_t*)) {
    std::int8_t value = 0;
    return (fEngine->*get)(&value) == S_OK && value != 0;
  }

  // True, after naming it, when the engine has an error.
  bool Failed() {
    std::int32_t error = 0;
    fEngine->get_LastError(&error);
    if (error == 0) return false;
    std::fprintf(fErr, "orv-scan: error %d (%s)\n", error, EngineErrorName(error));
    return true;
  }

  int Interrupted() {
    std::fprintf(fErr, "orv-scan: interrupted\n");
    return 1;
  }

  int Fail(const std::string& why) {
    std::fprintf(fErr, "orv-scan: %s\n", why.c_str());
    return 1;
  }

  const ScanOptions& fOptions;
  const std::atomic<bool>& fInterrupted;
  std::FILE* fOut;
  std::FILE* fErr;
  Sink fSink;
  CKivra* fEngine = nullptr;
  int fPagesDone = 0;
};

}  // namespace

int RunScan(const ScanOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
            std::FILE* err) {
  return Run(options, interrupted, out, err).Go();
}

}  // namespace orv::scantool
