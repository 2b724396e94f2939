#pragma once
// The e-mail sheet: the attachment's name and format and, for an image,
// whether it is shrunk for viewing on screen; the mail application's name.
// Made by its class name "EmailPanel" (RegisterEmailPanelClass) from the
// nib EmailPanel.nib.plist of the application's resources, whose two menus
// (mImageFileMenu, mTextFileMenu) the format pop-up shows in turn. Main
// thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/carbon/MacTypes.h"
#include "scanner/ui/NibPanel.h"

// Attachment kinds (the destinations' kinds).
enum : std::uint32_t { kEmailImageAttachment = 6, kEmailTextAttachment = 7 };
// Answers of the sheet.
enum : std::int32_t { kEmailPanelOK = 1, kEmailPanelCancelled = 2 };

// The display name of the application the launch table has for `creator`
// ("" when it has none).
std::string EmailApplicationName(OSType creator);
// `key` of the main bundle's table `table` (the key itself without one).
std::string EmailLocalized(const char* key, const char* table);

class EmailPanel : public NSPanel {
 public:
  // The application's nib, texts and launch table.
  EmailPanel();
  // `nib` the nib's path; `localized` gives a text of table "Display";
  // `applicationName` the display name of a creator's application.
  EmailPanel(const std::string& nib, std::function<std::string(const char*)> localized,
             std::function<std::string(OSType)> applicationName);
  std::string ClassName() const override { return "EmailPanel"; }
  bool Loaded() const {
    return mAttachmentName && mDestinationName && mFileFormatMenu && mResizeForViewingCheck &&
           !mImageFileMenu.empty() && !mTextFileMenu.empty();
  }

  // The kind (6 image, 7 text); cancelled until OK; the kind's formats in
  // the pop-up, its first chosen; the resize box enabled for an image,
  // else off and disabled.
  void SetAttachmentType(std::uint32_t kind);
  // The mail application's display name; the localised "Untitled" as the
  // attachment's name.
  void SetDestinationInfo(OSType creator);
  // The format pop-up's action: for an image, PDF turns the resize box off
  // and disables it, JPEG enables it.
  void FileFormatMenu();
  // 1 or 2; ends the modal run.
  void OKButton();
  void CancelButton();
  std::int32_t result() const { return m_Result; }
  // The attachment's name (the localised "Untitled" for an empty field);
  // *format its file format (image: 4 JPEG, 9 PDF; text: 17 plain, 18
  // rich, 16 web page, 19 PDF with text); *resize the box.
  std::string GetAttachmentInfo(bool* resize, std::int32_t* format) const;

 private:
  std::function<std::string(const char*)> fLocalized;
  std::function<std::string(OSType)> fApplicationName;
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSTextField> mAttachmentName, mDestinationName;
  std::shared_ptr<NSPopUpButton> mFileFormatMenu;
  std::shared_ptr<NSButton> mResizeForViewingCheck;
  // The titles of the nib's two format menus.
  std::vector<std::string> mImageFileMenu, mTextFileMenu;
  std::uint32_t m_formatType = kEmailImageAttachment;
  std::int32_t m_Result = kEmailPanelCancelled;
};

// Registers "EmailPanel" (done at static initialisation; tests that forget
// the classes call it again).
void RegisterEmailPanelClass();
