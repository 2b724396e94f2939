// The controller's e-mail destinations.
#include "scanner/ui/email/EmailProcessing.h"

#include <algorithm>
#include <filesystem>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/engine/HandOffFiles.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/EmailHook.h"
#include "scanner/ui/email/EmailAttachments.h"
#include "scanner/ui/email/EmailPanel.h"

namespace {

constexpr std::int32_t kJPEG = 4;

// The attachment `name` of `format` in the scan folder, free for `pages`
// files (null: none to be had, with one trace line).
orv::cf::CFHolder<CFURLRef> Attachment(const std::string& name, std::int32_t format,
                                       int pages = 1) {
  orv::cf::CFHolder<CFStringRef> text(
      CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8));
  orv::cf::CFHolder<CFURLRef> file(EmailAttachmentFile(text.get(), format, pages));
  if (!file) ATLTRACE("e-mail: no attachment file for \"%s\" in the scan folder\n", name.c_str());
  return file;
}

// One attachment when the save left its file, else none.
int Written(CFURLRef file) {
  std::error_code error;
  return std::filesystem::exists(handoff::PathOf(file), error) ? 1 : 0;
}

// Hands `count` files to the mail application unless the save was
// cancelled; a cancel is taken.
bool Send(Controller& c, CFURLRef file, int count) {
  const bool cancelled = c.m_bUserCancel;
  c.m_bUserCancel = false;
  return SendEmailAttachments(c.m_DocInfo.currentCreator, file, count, cancelled);
}

const bool gRegistered = (RegisterEmailProcessing(), true);

}  // namespace

bool ProcessEmailImageFileformatFilename(Controller& c, bool resize, std::int32_t format,
                                         const std::string& name) {
  if (!c.Facade()) return false;
  // A JPEG is one file a photo: none of them may take a file's place.
  std::int32_t photos = 1;
  if (format == kJPEG) c.Facade()->get_NumberOfPhotos(&photos);
  const orv::cf::CFHolder<CFURLRef> file = Attachment(name, format, std::max(photos, 1));
  if (!file) return false;
  const std::string path = handoff::PathOf(file.get());
  if (format != kJPEG) {
    c.ScanToPDFUseSpecialSave(path, false);
    return Send(c, file.get(), Written(file.get()));
  }
  if (resize) {
    const HRESULT hr = ResizeForViewing(*c.Facade());
    if (hr < 0) ATLTRACE("e-mail: the scale for viewing was not set: 0x%08x\n", unsigned(hr));
  }
  c.DoAESaveWithTypeOcr(path, kJPEG, false);
  return Send(c, file.get(), c.m_suffix);
}

bool ProcessEmailTextFilename(Controller& c, std::int32_t format, const std::string& name) {
  const orv::cf::CFHolder<CFURLRef> file = Attachment(name, format);
  if (!file) return false;
  c.ScanToReadIrisWithFormatAlterName(handoff::PathOf(file.get()), format, false);
  return Send(c, file.get(), Written(file.get()));
}

bool RunEmailDestination(Controller& c, std::int32_t kind) {
  const OSType creator = c.m_DocInfo.currentCreator;
  auto panel = std::make_shared<EmailPanel>();
  panel->SetAttachmentType(std::uint32_t(kind));
  panel->SetDestinationInfo(creator);
  c.RunSheetOnMainWindow(panel);
  if (panel->result() != kEmailPanelOK) return true;
  bool resize = false;
  std::int32_t format = 0;
  const std::string name = panel->GetAttachmentInfo(&resize, &format);
  c.m_bSpecialSave = true;
  c.m_specialSaveNameCF = EmailApplicationName(creator);
  // The mail program comes to the front with its new message.
  if (kind == kEmailImageAttachment) {
    ProcessEmailImageFileformatFilename(c, resize, format, name);
  } else {
    ProcessEmailTextFilename(c, format, name);
  }
  c.m_bSpecialSave = false;
  return true;
}

void RegisterEmailProcessing() {
  (void)gRegistered;
  RegisterEmailDestination(&RunEmailDestination);
}
