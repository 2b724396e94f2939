// Saving an accepted scan: the save loop that has the engine write one
// file per page or photo, the image, text and PDF panels, the PDF joined
// from pages, and the text and PDF outputs of the recogniser.
//
// The engine never writes over a file that is there: each page goes to a
// file of its own beside the target, renamed over it once complete, so a
// save that fails or is cancelled leaves the old file as it was; the PDF
// converter does the same for its target. A cancel removes only what that
// save wrote.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CFileTools.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/engine/ReadIris.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/TextWrapping.h"
#include "scanner/ui/Thermometer.h"

namespace {

using orv::cf::CFHolder;
namespace fs = std::filesystem;

// The preferences the window's flows ask, by their keys.
constexpr struct {
  // Matched by strcmp in Controller::Preference. The field is a pointer to member, read from the
  // window's own CChassisPrefs object; a key without an entry here is looked up in the stored
  // domain instead.
  const char* key;
  std::int32_t CChassisPrefs::*field;
} kPreferences[] = {
    {"AutoExpose", &CChassisPrefs::fAutoExpose},
    {"OpenFolder", &CChassisPrefs::fOpenFolder},
    {"PromptMultiPageADF", &CChassisPrefs::fPromptMultiPageADF},
    {"PromptMultiPageGlass", &CChassisPrefs::fPromptMultiPageGlass},
    {"Rotate90ForAPF", &CChassisPrefs::fRotate90ForAPF},
    {"ScanDuplexADF", &CChassisPrefs::fScanDuplexADF},
};

// The caller owns the returned URL, as with any Core Foundation Create function, which is why the
// callers put it in a CFHolder.
CFURLRef URLOfPath(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false);
}

// Gives an empty string for a null URL or a path that does not fit the buffer; callers take empty
// as failure.
std::string PathOfURL(CFURLRef url) {
  UInt8 buffer[4096];
  if (url == nullptr || !CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) {
    return {};
  }
  return reinterpret_cast<const char*>(buffer);
}

// Page `n` of a save to `path` (0 the path itself).
std::string PageName(const std::string& path, int n) {
  // GetCFURLRefFromBase names the pages here, in DeletePages and in the PDF join alike. All three
  // have to use it, or files would be written under names that the others do not find.
  CFHolder<CFURLRef> base(URLOfPath(path));
  CFHolder<CFURLRef> page(UtilsQRN::GetCFURLRefFromBase(base.get(), n));
  return PathOfURL(page.get());
}

// The image panel's file types, in the pop-up's order.
struct ImageType {
  std::int32_t format;
  const char* extension;
};
// The position in the table is the pop-up's item index in both directions, so a new type needs its
// row and its menu item at the same place.
constexpr ImageType kImageTypes[] = {{0, "tif"}, {4, "jpg"}, {8, "png"}};
constexpr ImageType kTextTypes[] = {{17, "txt"}, {18, "rtf"}, {16, "htm"}};
// Indexed by the quality menu's item. QualityIndex maps each of these values back to its own
// index, so its limits have to change along with the table.
constexpr std::int32_t kJPEGQualities[] = {99, 80, 60, 40, 20};
// The most idle ticks a save gives a busy engine before it asks for the
// file.
constexpr int kBusyTicks = 1000;

// Finds the menu item nearest in meaning to any engine quality: 80 gives 1, 60 gives 2, 40 gives 3
// and 20 gives 4. A value between the steps is rounded, so 70 shows item 1 and is put as 80 if the
// panel is accepted.
int QualityIndex(std::int32_t quality) {
  if (quality > 80) return 0;
  if (quality >= 64) return 1;
  if (quality >= 46) return 2;
  if (quality >= 29) return 3;
  return 4;
}

// Deletes page files 0 to count - 1 of a save to `first`.
void DeletePages(CFURLRef first, std::int32_t count) {
  // Page 0 counts as one of the files, and a count of 0 deletes nothing.
  for (std::int32_t i = 0; i < count; ++i) {
    CFHolder<CFURLRef> page(UtilsQRN::GetCFURLRefFromBase(first, i));
    UtilsQRN::DeleteFileFromCFURLRef(page.get());
  }
}

// The recogniser over `count` images from `image` into `path`, in the
// preferences' language and layout; whether it succeeded.
bool Recognise(CFURLRef image, std::int32_t count, const std::string& path, OCRSettings settings,
               CChassisPrefs* prefs) {
  // The settings are a copy, so the caller's object stays as it was. Language and layout are
  // overwritten whatever the caller put in them; without preferences they are those of index 1 and
  // layout 0.
  settings.language = OCRSupport::GetLangIDFromResStringIndex(prefs ? prefs->GetTextLanguage() : 1);
  settings.layout = prefs ? prefs->GetTextFormat() : 0;
  CFHolder<CFURLRef> target(URLOfPath(path));
  ReadIris recogniser;
  return recogniser.Run(image, count, target.get(), settings) == noErr;
}

template <class T>
std::shared_ptr<T> Control(const std::shared_ptr<NSView>& view, const char* name) {
  // Null for a missing view, an unknown name or a control of another class, so each caller tests
  // the result before using it.
  return view ? std::dynamic_pointer_cast<T>(view->FindView(name)) : nullptr;
}

}  // namespace

// True also when the parent is no existing folder. A bare file name has an empty parent and
// therefore counts as read-only. The error_code form keeps is_directory from throwing.
bool FolderReadOnly(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::error_code error;
  return !std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), W_OK) != 0;
}

bool Controller::Preference(const char* key) const {
  // The preferences as the window holds them (read at start-up, the
  // defaults where none is stored yet), not only what the domain stores.
  for (const auto& p : kPreferences) {
    // A listed key is answered here even when its value is 0; only without m_prefs does it go on
    // to the stored domain.
    if (m_prefs && std::strcmp(p.key, key) == 0) return (*m_prefs).*p.field != 0;
  }
  std::int32_t value = 0;
  // A key that cannot be read counts as off.
  return CChassisPrefs::GetIntValue(key, &value) && value != 0;
}

void Controller::KeepOpenFolder(bool on) {
  // Kept in the window as well, so the answer holds for the next save even when there is no
  // preferences object.
  mOpenFolder = on;
  if (m_prefs) m_prefs->SetOpenFolder(on);
}

bool Controller::OpenFolderWanted() const {
  // The test asks whether an answer was ever kept, not what it was: a kept "no" wins over a
  // preference that says yes.
  return mOpenFolder ? *mOpenFolder : Preference("OpenFolder");
}

void Controller::RevealInFinder(const std::string& path) {
  NSWorkspace::SharedWorkspace().SelectFile(path);
}

std::int32_t Controller::OCRResolution() const {
  const std::int32_t index = m_prefs ? m_prefs->GetTextLanguage() : 1;
  const int language = OCRSupport::GetLangIDFromResStringIndex(index);
  // Languages 65 to 67 are read at 400, every other one at 300.
  return language >= 65 && language <= 67 ? 400 : 300;
}

// Needs m_pScanControl, which is not tested here. When the resolution is right already it returns
// without refreshing the controls, even if updateControls is true.
void Controller::validateOCRResolution(bool updateControls) {
  ScanControl& c = *m_pScanControl;
  const std::int32_t wanted = OCRResolution();
  std::int32_t now = 0;
  c.get_FinalResolution(&now);
  if (now == wanted) return;
  // Each attempt puts the value, gives the engine one idle tick and reads it back. After nine
  // attempts the scan goes on with whatever the engine holds, and no error is reported.
  for (int attempt = 0; attempt < 9; ++attempt) {
    c.put_FinalResolution(wanted);
    c.IdleTick();
    c.get_FinalResolution(&now);
    if (now == wanted) break;
  }
  if (updateControls) UpdateUIControls(NSNotification{});
}

// Runs the "scan another" sheet modally and returns true only for the answer whose tag is 1. The
// glass texts depend on the source, the feeder has one pair. Without a sheet the answer is no,
// which ends the loops that ask.
bool Controller::MultiPageDialog(bool glass) {
  const char* title = "ScanMorePagesADF";
  const char* text = "AdditionalScanADF";
  if (glass) {
    title = m_currentSource == 1 ? "ScanAnotherPage" : "ScanMorePictures";
    text = m_currentSource == 1   ? "AdditionalScanGlassPages"
           : m_currentSource == 0 ? "AdditionalScanGlassPictures"
                                  : "AdditionalScanTMAPictures";
  }
  if (!mScanAnotherSheet) return false;
  std::shared_ptr<NSView> content = mScanAnotherSheet->ContentView();
  if (auto t = Control<NSTextField>(content, "mScanAnotherTitle")) {
    t->SetStringValue(Localized(title, "Display"));
  }
  if (auto t = Control<NSTextField>(content, "mScanAnotherInfo")) {
    t->SetStringValue(Localized(text, "Display"));
  }
  if (auto b = Control<NSButton>(content, "mScanAnotherAnswerYes")) {
    b->SetTitle(Localized("Yes", "Display"));
  }
  if (auto b = Control<NSButton>(content, "mScanAnotherAnswerNo")) {
    b->SetTitle(Localized("No", "Display"));
  }
  // Cleared first, so that a session ended by anything but stopModalSheet does not repeat the
  // previous answer.
  m_modalDialogReturnVal = 0;
  NSApp.RunModalForWindow(mScanAnotherSheet);
  mScanAnotherSheet->OrderOut();
  return m_modalDialogReturnVal == 1;
}

// The action of the sheet's buttons: the sender's tag becomes the answer that MultiPageDialog
// compares with 1. A sender that is no view gives 0, which is no.
void Controller::stopModalSheet(NSObject* sender) {
  auto view = dynamic_cast<NSView*>(sender);
  m_modalDialogReturnVal = view ? view->Tag() : 0;
  NSApp.StopModal();
}

// Writes pages until the feeder, the photos and the user have no more, and returns whether at
// least one was written, so true can also follow a save that stopped halfway. Afterwards m_suffix
// is one past the last page written; the PDF and text saves use it as their page count. Needs
// m_pScanControl.
bool Controller::DoAESaveWithTypeOcr(const std::string& path, std::int32_t type, bool ocr) {
  ScanControl& c = *m_pScanControl;
  // After the first scan from the APF the numbering runs on over calls: if one call wrote pages 0
  // to 2, the next begins at 3. Any other save begins at 0.
  if (!m_bScanFromAPF || m_bFirstScan) {
    m_suffix = 0;
    m_bFirstScan = false;
  }
  m_bThermometerShown = false;
  if (m_bButtonPushed && !m_DocInfo.bPreview) {
    KV_ANALYSIS_MODE mode{};
    c.get_AnalysisMode(&mode);
    if (std::int32_t(mode) != 2 && std::int32_t(mode) != 3) {
      DisplayThermometerIgnoreDispose(Localized("Scanning", "Display"), true);
      KV_TWAIN_IMAGE_INFO info{};
      c.get_TwainImageInfo(&info);
      m_bThermometerShown = true;
    }
  }
  // Nothing in the engine has been changed for the save yet, so this return has nothing to
  // restore. Later exits must leave through the end of the loop.
  if (m_bUserCancel) return false;
  std::int32_t photos = 0, current = 0, imageType = 0;
  c.get_NumberOfPhotos(&photos);
  // The loop walks the photos from index 0, so the one the user had selected is remembered and put
  // back at the end.
  if (photos > 1) {
    c.get_CurrentPhoto(&current);
    c.put_CurrentPhoto(0);
  }
  c.get_ImageType(&imageType);
  const bool autoExpose = Preference("AutoExpose");
  const bool blackWhite = imageType == 6;
  // Both automatics stay off for the whole save and are put on again after the loop. That holds
  // for failed and cancelled saves too, because the loop is left only by break.
  if (blackWhite && autoExpose) {
    c.put_AutoThresholdEnabled(0);
    c.put_AutoExposureEnabled(0);
  }
  m_nPages = 1;
  std::int32_t photo = 0;
  bool wrote = false;
  for (;;) {
    std::int8_t loaded = 0, apf = 0;
    c.get_ADFReady(&loaded);
    c.get_isAPF(&apf);
    if (loaded && apf && !Preference("Rotate90ForAPF")) c.RotateClockwise();
    const std::string target = PageName(path, m_suffix);
    // The number is taken before the page exists and given back below if the page is not written,
    // so the files are numbered without gaps.
    ++m_suffix;
    // A special save keeps the name its caller set, since the target here is then only a temporary
    // page file and not the document the user asked for.
    if (!m_bSpecialSave) m_specialSaveNameCF = fs::path(target).filename().string();
    std::string shown = m_specialSaveNameCF;
    for (char& ch : shown) {
      // The Finder shows a colon in a file name as a slash; the progress text does the same.
      if (ch == ':') ch = '/';
    }
    const std::string text = Localized("ScanningTo", "Display") + shown;
    if (m_bThermometerShown) {
      ThermometerPanel()->SetDescription(text);
    } else {
      DisplayThermometerIgnoreDispose(text, false);
    }
    // The page goes to a folder of its own beside the target first (made
    // anew, so the engine creates its file there whatever the type: it
    // refuses to write a raw page over a file), renamed over the target
    // once complete.
    std::string own = fs::path(target).parent_path().string() + "/.orv-save-XXXXXX";
    // mkdtemp replaces the X's inside own itself, so partial can only be built after this call.
    // The folder lies beside the target and so on the same volume, which rename needs.
    const bool made = ::mkdtemp(own.data()) != nullptr;
    const std::string partial = own + "/" + fs::path(target).filename().string();
    // The engine first ends what a change just made set going (the pass a
    // new analysis mode asks for): its idle ticks, which the main loop's
    // timer gives it between the user's steps, do not run while a panel
    // runs modally, and a busy engine saves nothing.
    std::int8_t busy = 0;
    // Ends as soon as the engine is idle, when the busy state cannot be read, or after 1000 ticks.
    // In each case the save is still tried.
    for (int tick = 0; tick < kBusyTicks && c.get_IsBusy(&busy) == S_OK && busy; ++tick) {
      c.IdleTick();
    }
    // Stays a failure when the folder could not be made, so that case takes the same way out as a
    // failed save.
    HRESULT result = E_FAIL;
    m_bSaveToFile = true;
    if (made) {
      CFHolder<CFURLRef> url(URLOfPath(partial));
      result = c.SaveToFileWithCFURLRefWithType(url.get(), type);
    }
    m_bSaveToFile = false;
    std::error_code error;
    // A cancel during the engine's call or an empty file also counts as incomplete. The error test
    // is needed because a failed file_size returns the largest unsigned value, which would pass
    // the comparison with 0.
    const bool complete =
        made && result == S_OK && !m_bUserCancel && fs::file_size(partial, error) > 0 && !error;
    // rename replaces an existing target in one step, so there is never a half-written file under
    // that name.
    const bool renamed = complete && ::rename(partial.c_str(), target.c_str()) == 0;
    // Runs after success too, when only the emptied folder is left; after a failure it takes the
    // partial page along.
    if (made) fs::remove_all(own, error);
    if (renamed) wrote = true;
    if (!renamed) {
      // Pages written earlier in this call stay on disk and keep wrote true. The break still
      // passes the restoring steps after the loop.
      --m_suffix;
      if (!m_bUserCancel) ATLTRACE("DoAESave: %s was not written\n", target.c_str());
      break;
    }
    // Asked again because scanning the page may have emptied the feeder since the loop began.
    c.get_ADFReady(&loaded);
    const bool feeder = !m_bFlatbedScan;
    // Paper in the feeder comes before further photos. With three photos the index goes from 0 to
    // 1 and 2, and then 2 + 1 < 3 fails and the loop goes on to the question of more pages.
    if ((feeder && loaded) || photo + 1 < photos) {
      if (feeder && loaded) {
        c.ResetForNewPage();
      } else {
        c.put_CurrentPhoto(++photo);
      }
      // The next round then puts up the progress display itself instead of only changing its
      // description.
      m_bThermometerShown = false;
      if (ocr) validateOCRResolution(true);
      continue;
    }
    bool more = false;
    if (feeder && Preference("PromptMultiPageADF")) {
      // A yes with the feeder still empty asks again; only loaded paper or a no ends this.
      while (MultiPageDialog(false)) {
        c.get_ADFReady(&loaded);
        if (loaded) {
          more = true;
          break;
        }
      }
    } else if (!feeder && m_currentSource == 1 &&
               (type == 9 || (type >= 16 && type <= 19) || m_DocInfo.xfileFormat == 2) &&
               Preference("PromptMultiPageGlass")) {
      // Reached on the glass for source 1 only, and only for types 9 and 16 to 19 or xfileFormat
      // 2; for other outputs the save ends without asking.
      more = MultiPageDialog(true);
    }
    if (more) {
      c.ResetControls();
      c.ResetForNewPage();
      if (ocr) validateOCRResolution(false);
      if (!feeder) {
        std::int32_t width = 0, height = 0;
        c.get_HWFlatbedXExtentPixel(&width);
        c.get_HWFlatbedYExtentPixel(&height);
        // Selects the whole bed, because the selection left over belongs to the page before.
        c.put_SelectionRect(NSRect{{0, 0}, {double(width), double(height)}});
        c.put_MultiPhotoEnabled(1);
        c.put_AutoCropScanType(1);
        ++m_nPages;
        if (mNumSelectionsText) {
          char count[256];
          std::snprintf(count, sizeof count, Localized("MultiPagesFormat", "Display").c_str(),
                        int(m_nPages));
          mNumSelectionsText->SetStringValue(count);
        }
        c.ClearViewArea();
        DisplayThermometerIgnoreDispose(Localized("Scanning", "Display"), false);
        c.put_MultiPhotoEnabled(0);
        c.put_DocumentModeEnabled(1);
        c.put_CurrentPhoto(0);
        m_bThermometerShown = true;
      }
      if (ocr) validateOCRResolution(true);
      continue;
    }
    // After several glass pages the engine's photos are dropped and the window goes back to its
    // state without a preview. Clearing m_bValidData keeps a settings refresh from enabling the
    // faded colour button. After a single page the preview stays, so it can be saved again.
    if (m_nPages >= 2) {
      c.DeleteAllPhotos();
      c.ResetControls();
      c.ResetForNewPage();
      c.ClearViewArea();
      if (mAcceptButton) {
        mAcceptButton->SetKeyEquivalent("");
        mAcceptButton->SetEnabled(false);
      }
      if (mRotateLeftButton) mRotateLeftButton->SetEnabled(false);
      if (mRotateRightButton) mRotateRightButton->SetEnabled(false);
      m_bValidData = false;
      if (ocr) validateOCRResolution(false);
    } else if (ocr) {
      validateOCRResolution(true);
    }
    break;
  }
  if (autoExpose && blackWhite) {
    c.put_AutoThresholdEnabled(1);
    c.put_AutoExposureEnabled(1);
  }
  if (photos > 1) c.put_CurrentPhoto(current);
  return wrote;
}

void Controller::MyImageFileSave() {
  ScanControl& c = *m_pScanControl;
  // A name given beforehand skips the panel along with its format, quality and folder checks, and
  // is saved in the current m_ImageFileFormat.
  std::string path = m_inFileName;
  if (path.empty()) {
    std::int32_t imageType = 0;
    std::int8_t deep = 0;
    c.get_ImageType(&imageType);
    c.get_DeepPixelEnabled(&deep);
    // Black and white has no JPEG; deep pixels only TIFF.
    if ((imageType == 6 && (m_ImageFileFormat == 4 || m_ImageFileFormat == 15)) || deep) {
      m_ImageFileFormat = 0;
    }
    auto panel = NSSavePanel::SavePanel();
    panel->SetAccessoryView(mSaveAsView);
    int item = 0;
    panel->SetRequiredFileType("");
    for (int i = 0; i < int(std::size(kImageTypes)); ++i) {
      // A format without a row here, such as 15, leaves the first item selected and the required
      // type empty.
      if (kImageTypes[i].format != m_ImageFileFormat) continue;
      item = i;
      panel->SetRequiredFileType(kImageTypes[i].extension);
    }
    auto typeMenu = Control<NSPopUpButton>(mSaveAsView, "mImageFileTypeMenu");
    auto qualityMenu = Control<NSPopUpButton>(mSaveAsView, "mJPEGQualityMenu");
    auto qualityText = Control<NSTextField>(mSaveAsView, "mJPEGQualityText");
    auto openFolder = Control<NSButton>(mSaveAsView, "mOpenFolderImage");
    if (typeMenu) typeMenu->SelectItemAtIndex(item);
    std::int32_t quality = 0;
    c.get_JPEGCompressionQuality(&quality);
    const bool jpeg = kImageTypes[item].format == 4;
    if (qualityMenu) {
      qualityMenu->SelectItemAtIndex(QualityIndex(quality));
      qualityMenu->SetEnabled(jpeg);
    }
    if (qualityText) qualityText->SetEnabled(jpeg);
    if (openFolder) openFolder->SetState(OpenFolderWanted() ? NSOnState : NSOffState);
    if (!mWindow || !mWindow->IsVisible()) panel->Center();
    // Held only while the panel runs, so that ImageFileTypeMenu can change the required type on
    // it; outside that time the menu finds null.
    m_spImage = panel;
    const int answer = panel->RunModalForDirectory("", "");
    m_spImage.reset();
    if (answer != NSOKButton) {
      m_bDontQuit = true;
      return;
    }
    if (openFolder) KeepOpenFolder(openFolder->State() == NSOnState);
    const int chosen = typeMenu ? typeMenu->IndexOfSelectedItem() : item;
    // No selection gives -1 and keeps the format as it was.
    if (chosen >= 0 && chosen < int(std::size(kImageTypes))) {
      m_ImageFileFormat = kImageTypes[chosen].format;
    }
    m_DocInfo.imageFileType = m_ImageFileFormat;
    if (m_ImageFileFormat == 4 && qualityMenu) {
      const int q = qualityMenu->IndexOfSelectedItem();
      if (q >= 0 && q < int(std::size(kJPEGQualities))) {
        // This quality stays in the engine after the save, unlike the one the PDF save puts for
        // its page images.
        c.put_JPEGCompressionQuality(kJPEGQualities[q]);
      }
    }
    // The name takes the extension of the type chosen in the pop-up in
    // place of the one the panel required.
    path = panel->Filename();
    // RequiredFileType has no dot while Extension is compared with one, so the dot is added here.
    // An empty required type leaves just ".", whose length of 1 skips the exchange.
    const std::string required = std::string(".").append(panel->RequiredFileType());
    const std::string wanted = CFileTools::Extension(m_ImageFileFormat);
    if (required.size() > 1 && !wanted.empty() && required != wanted &&
        path.size() > required.size() &&
        path.compare(path.size() - required.size(), required.size(), required) == 0) {
      path.resize(path.size() - required.size());
      // Avoids a doubled ending. With "tif" required and PNG chosen, "scan.tif" becomes
      // "scan.png", and "scan.png.tif" is cut to "scan.png" and gets nothing more.
      if (path.size() < wanted.size() ||
          path.compare(path.size() - wanted.size(), wanted.size(), wanted) != 0) {
        path += wanted;
      }
    }
    if (FolderReadOnly(path)) {
      char text[2048];
      std::snprintf(text, sizeof text, Localized("ReadOnlyFolder", "Error").c_str(),
                    fs::path(path).parent_path().c_str());
      DisplayErrorWithString(text);
      m_bDontQuit = true;
      return;
    }
  }
  // An existing file stays until the new one is complete.
  if (DoAESaveWithTypeOcr(path, m_ImageFileFormat, false) && OpenFolderWanted()) {
    RevealInFinder(path);
  }
}

namespace {

// The text, PDF and photo-software panels' delegate: a name with nothing
// left in the system's encoding (at most 255 bytes) is refused with the
// message "InvalidFileName".
class FileNameDelegate final : public NSSavePanelDelegate {
 public:
  explicit FileNameDelegate(std::string invalid) : fInvalid(std::move(invalid)) {}
  std::optional<std::string> PanelUserEnteredFilename(NSSavePanel& panel,
                                                      const std::string& filename, bool) override {
    // The accepted name is the cut one: a longer name is shortened to at most 255 bytes and not
    // refused. Returning no value refuses the name.
    const std::string name = Utf8Prefix(filename, 255);
    if (name.empty()) {
      panel.SetMessage(fInvalid);
      return std::nullopt;
    }
    // Removes the message that an earlier refused name left in the panel.
    panel.SetMessage("");
    return name;
  }

 private:
  std::string fInvalid;
};

}  // namespace

// Returns true only for a usable choice. Both outputs are already set when a read-only folder
// makes it return false, so callers have to go by the result and not by the path.
bool Controller::SaveTextDialogAndFormat(std::string* path, std::int32_t* format) {
  auto panel = NSSavePanel::SavePanel();
  FileNameDelegate names(Localized("InvalidFileName", "Error"));
  panel->SetDelegate(&names);
  panel->SetAccessoryView(mSaveTextAsView);
  int item = 0;
  // A format without a row falls back to the first item, "txt".
  for (int i = 0; i < 3; ++i) {
    if (kTextTypes[i].format == m_textFileFormat) item = i;
  }
  panel->SetRequiredFileType(kTextTypes[item].extension);
  auto typeMenu = Control<NSPopUpButton>(mSaveTextAsView, "mTextFileTypeMenu");
  auto openFolder = Control<NSButton>(mSaveTextAsView, "mOpenFolderText");
  if (typeMenu) typeMenu->SelectItemAtIndex(item);
  if (openFolder) openFolder->SetState(OpenFolderWanted() ? NSOnState : NSOffState);
  m_spText = panel;
  const int answer = panel->RunModalForDirectory("", "");
  m_spText.reset();
  // names is a local object, so the panel must let go of it before this method returns.
  panel->SetDelegate(nullptr);
  if (answer != NSOKButton) {
    m_bDontQuit = true;
    return false;
  }
  if (openFolder) KeepOpenFolder(openFolder->State() == NSOnState);
  const int chosen = typeMenu ? typeMenu->IndexOfSelectedItem() : item;
  if (chosen >= 0 && chosen < 3) m_textFileFormat = kTextTypes[chosen].format;
  m_DocInfo.imageFileType = m_textFileFormat;
  *format = m_textFileFormat;
  *path = panel->Filename();
  if (FolderReadOnly(*path)) {
    char text[2048];
    std::snprintf(text, sizeof text, Localized("ReadOnlyFolder", "Error").c_str(),
                  fs::path(*path).parent_path().c_str());
    DisplayErrorWithString(text);
    m_bDontQuit = true;
    return false;
  }
  return true;
}

void Controller::MyPDFFileSave() {
  // The recogniser offers the PDF kinds and their switches; without it the pages are joined as
  // plain images.
  if (CFileTools::ReadIrisAvail()) {
    ReadirisPDFFileSave();
  } else {
    ImageConvertPDFFileSave();
  }
}

// The PDF panel (required type "pdf", the delegate's names); the chosen
// path, or empty after a cancel or for a read-only folder.
static std::string RunPDFPanel(Controller& controller, const std::shared_ptr<NSView>& accessory,
                               std::shared_ptr<NSSavePanel>* kept) {
  auto panel = NSSavePanel::SavePanel();
  FileNameDelegate names(controller.Localized("InvalidFileName", "Error"));
  panel->SetDelegate(&names);
  if (accessory) panel->SetAccessoryView(accessory);
  panel->SetRequiredFileType("pdf");
  const int answer = panel->RunModalForDirectory("", "");
  panel->SetDelegate(nullptr);
  if (kept) *kept = panel;
  // Set before the checks, so that a cancel and a read-only folder both leave it true; only a
  // usable path clears it at the end.
  controller.m_bDontQuit = true;
  if (answer != NSOKButton) return {};
  const std::string path = panel->Filename();
  if (FolderReadOnly(path)) {
    char text[2048];
    std::snprintf(text, sizeof text, controller.Localized("ReadOnlyFolder", "Error").c_str(),
                  fs::path(path).parent_path().c_str());
    controller.DisplayErrorWithString(text);
    return {};
  }
  controller.m_bDontQuit = false;
  return path;
}

void Controller::ImageConvertPDFFileSave() {
  std::string path = m_inFileName;
  if (path.empty()) path = RunPDFPanel(*this, nullptr, nullptr);
  if (path.empty()) return;
  ScanToPDFUseSpecialSave(path, true);
}

// Scans the pages into temporary files, joins them into the target and deletes them. With special
// set the progress display names the PDF and not the temporary page.
void Controller::ScanToPDFUseSpecialSave(const std::string& path, bool special) {
  CFHolder<CFURLRef> pages(CFileTools::GetTempFile(20));
  const std::string first = PathOfURL(pages.get());
  if (first.empty()) return;
  if (special) {
    m_bSpecialSave = true;
    m_specialSaveNameCF = fs::path(path).filename().string();
  }
  m_bUserCancel = false;
  // The result is not needed, since the page count tells enough: if the third page fails, the two
  // before it are still joined.
  DoAESaveWithTypeOcr(first, 9, false);
  m_bSpecialSave = false;
  const std::int32_t count = m_suffix;
  // The target is written only by the join below, so a cancel leaves it
  // as it was: only the pages this save wrote go.
  if (!m_bUserCancel && count > 0) {
    CFHolder<CFMutableArrayRef> sources(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (std::int32_t i = 0; i < count; ++i) {
      CFHolder<CFURLRef> page(UtilsQRN::GetCFURLRefFromBase(pages.get(), i));
      // The array's callbacks retain the URL, so the holder may release its own reference at the
      // end of each turn.
      if (page) CFArrayAppendValue(sources.get(), page.get());
    }
    CFHolder<CFURLRef> target(URLOfPath(path));
    COrvImageConversion converter(FourCC("PDF "));
    const std::int32_t error = converter.ConvertFileToSinglePDF(sources.get(), target.get());
    if (error != 0) ATLTRACE("ScanToPDF: the pages were not joined: %d\n", int(error));
    UtilsQRN::UpdateFolderFromFileURLRef(target.get());
  }
  // Runs after a finished join, a failed one and a cancel alike, so the temporary pages do not
  // stay behind.
  DeletePages(pages.get(), count);
}

void Controller::ReadirisPDFFileSave() {
  ScanControl& c = *m_pScanControl;
  std::int32_t kind = m_PDFFileFormat;
  // -1 means that no kind has been chosen yet: source 1 starts with kind 0, the others with kind
  // 3. A choice in the panel replaces the -1 and holds for later saves.
  if (kind == -1) kind = m_currentSource == 1 ? 0 : 3;
  auto kindMenu = Control<NSPopUpButton>(mSavePDFAsView, "mPDFFileTypeMenu");
  // Pairs each check box with the member it sets, so all four are read back in one loop after the
  // panel.
  const struct {
    const char* name;
    bool* value;
  } switches[] = {{"mPDFCreateBookmarksSwitch", &m_PDFCreateBookmarks},
                  {"mPDFRetainColorsSwitch", &m_PDFRetainColors},
                  {"mPDFEmbedFontsSwitch", &m_PDFEmbedFonts},
                  {"mPDFIncludeGraphicsSwitch", &m_PDFIncludeGraphics}};
  if (kindMenu) kindMenu->SelectItemAtIndex(kind);
  setPDFFileStates(kind, m_PDFCreateBookmarks, m_PDFRetainColors, m_PDFEmbedFonts,
                   m_PDFIncludeGraphics);
  auto openFolder = Control<NSButton>(mSavePDFAsView, "mOpenFolderPDF");
  if (openFolder) openFolder->SetState(OpenFolderWanted() ? NSOnState : NSOffState);
  std::string path = m_inFileName;
  if (path.empty()) {
    path = RunPDFPanel(*this, mSavePDFAsView, nullptr);
    if (path.empty()) return;
    if (openFolder) KeepOpenFolder(openFolder->State() == NSOnState);
    if (kindMenu) kind = m_PDFFileFormat = kindMenu->IndexOfSelectedItem();
    for (const auto& s : switches) {
      if (auto b = Control<NSButton>(mSavePDFAsView, s.name)) *s.value = b->State() == NSOnState;
    }
  }
  if (!CFileTools::ReadIrisAvail()) {
    DisplayErrorWithIdentifier("NoOCRSupport");
    return;
  }
  m_bSpecialSave = true;
  m_specialSaveNameCF = fs::path(path).filename().string();
  std::int32_t quality = 0;
  c.get_JPEGCompressionQuality(&quality);
  // The page images for the recogniser are written at 90. The user's quality has to be put back on
  // every way out from here, as both the failed GetReadIrisFile and the finished scan do.
  c.put_JPEGCompressionQuality(90);
  CFURLRef made = nullptr;
  if (!CFileTools::GetReadIrisFile(&made)) {
    c.put_JPEGCompressionQuality(quality);
    m_bSpecialSave = false;
    return;
  }
  CFHolder<CFURLRef> image(made);
  // Kinds 0 to 2 are scanned at the recogniser's resolution; from kind 3 on the user's resolution
  // stays.
  const bool ocr = kind < 3;
  if (ocr) validateOCRResolution(true);
  m_bUserCancel = false;
  DoAESaveWithTypeOcr(PathOfURL(image.get()), 4, ocr);
  c.put_JPEGCompressionQuality(quality);
  m_bSpecialSave = false;
  if (m_bUserCancel) {
    // The page being written when the cancel came is removed too.
    DeletePages(image.get(), m_suffix + 1);
    return;
  }
  OCRSettings settings;
  settings.format = 19;
  settings.pdfKind = kind;
  settings.bookmarks = m_PDFCreateBookmarks;
  settings.textInColor = m_PDFRetainColors;
  settings.embedFonts = m_PDFEmbedFonts;
  settings.graphics = m_PDFIncludeGraphics;
  if (!Recognise(image.get(), m_suffix, path, settings, m_prefs.get())) {
    DisplayErrorWithIdentifier("OCRError");
  } else if (OpenFolderWanted()) {
    RevealInFinder(path);
  }
}

// Saves through the recogniser without a panel: path and format come from the caller. Page images
// are scanned first, then recognised into path.
void Controller::ScanToReadIrisWithFormatAlterName(const std::string& path, std::int32_t format,
                                                   bool alterName) {
  ScanControl& c = *m_pScanControl;
  if (!CFileTools::ReadIrisAvail()) {
    DisplayErrorWithIdentifier("NoOCRSupport");
    return;
  }
  m_bSpecialSave = true;
  // Without alterName the progress display shows the name that m_specialSaveNameCF already holds.
  if (alterName) m_specialSaveNameCF = fs::path(path).filename().string();
  validateOCRResolution(true);
  CFURLRef made = nullptr;
  if (!CFileTools::GetReadIrisFile(&made)) {
    m_bSpecialSave = false;
    return;
  }
  CFHolder<CFURLRef> image(made);
  // Asked before the scan, because later it could not be told whether the file was there before or
  // was made by this save.
  const bool existed = fs::exists(path);
  m_bUserCancel = false;
  DoAESaveWithTypeOcr(PathOfURL(image.get()), 4, true);
  m_bSpecialSave = false;
  if (m_bUserCancel) {
    // Only what this save made goes: the recogniser's images, and the
    // target when it was not there before.
    DeletePages(image.get(), m_suffix + 1);
    if (!existed) ::unlink(path.c_str());
    return;
  }
  std::int32_t imageType = 0;
  c.get_ImageType(&imageType);
  OCRSettings settings;
  settings.format = format;
  settings.pdfKind = 0;
  settings.bookmarks = true;
  // Text keeps its colour only for image type 0.
  settings.textInColor = imageType == 0;
  settings.embedFonts = false;
  settings.graphics = true;
  if (!Recognise(image.get(), m_suffix, path, settings, m_prefs.get())) {
    DisplayErrorWithIdentifier("OCRError");
  }
}

void Controller::ImageFileTypeMenu(NSObject* sender) {
  auto menu = dynamic_cast<NSPopUpButton*>(sender);
  const int index = menu ? menu->IndexOfSelectedItem() : -1;
  // m_spImage is null while no panel runs; then only the quality controls below follow the menu.
  if (index >= 0 && index < int(std::size(kImageTypes)) && m_spImage) {
    m_spImage->SetRequiredFileType(kImageTypes[index].extension);
  }
  // No selection counts as not JPEG, so the quality controls are disabled.
  const bool jpeg =
      index >= 0 && index < int(std::size(kImageTypes)) && kImageTypes[index].format == 4;
  if (auto quality = Control<NSPopUpButton>(mSaveAsView, "mJPEGQualityMenu")) {
    quality->SetEnabled(jpeg);
  }
  if (auto text = Control<NSTextField>(mSaveAsView, "mJPEGQualityText")) text->SetEnabled(jpeg);
}

void Controller::TextFileTypeMenu(NSObject* sender) {
  auto menu = dynamic_cast<NSPopUpButton*>(sender);
  const int index = menu ? menu->IndexOfSelectedItem() : -1;
  // As for the image types, this has an effect only while the text panel runs and m_spText is set.
  if (index >= 0 && index < int(std::size(kTextTypes)) && m_spText) {
    m_spText->SetRequiredFileType(kTextTypes[index].extension);
  }
}

void Controller::PDFFileTypeMenu(NSObject* sender) {
  auto menu = dynamic_cast<NSPopUpButton*>(sender);
  const int index = menu ? menu->IndexOfSelectedItem() : 0;
  // Choosing a kind puts all four switches to its defaults and drops what the user had set:
  // bookmarks and graphics on, embedded fonts off, and colours on for kind 1 only.
  setPDFFileStates(index, true, index == 1, false, true);
}

void Controller::setPDFFileStates(int type, bool createBookmarks, bool retainColors,
                                  bool embedFonts, bool includeGraphics) {
  const struct {
    const char* name;
    bool state;
    // Enabled for the types 1, 2, 3 (every other type enables all four).
    bool enabled[3];
  } switches[] = {{"mPDFCreateBookmarksSwitch", createBookmarks, {true, true, false}},
                  {"mPDFRetainColorsSwitch", retainColors, {false, false, false}},
                  {"mPDFEmbedFontsSwitch", embedFonts, {true, false, false}},
                  {"mPDFIncludeGraphicsSwitch", includeGraphics, {false, false, false}}};
  for (const auto& s : switches) {
    auto button = Control<NSButton>(mSavePDFAsView, s.name);
    if (!button) continue;
    // State and enabling are independent: a disabled switch still shows its state, and the PDF
    // save reads it back like the others.
    button->SetState(s.state ? NSOnState : NSOffState);
    // Type 2 reads enabled[1], which leaves only the bookmarks open to change, and type 3 locks
    // all four. The range test also keeps type 0 or -1 from indexing before the array.
    button->SetEnabled(type >= 1 && type <= 3 ? s.enabled[type - 1] : true);
  }
}
