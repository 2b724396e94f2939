#pragma once
// Handing scanned pages to the user's mail program (docs/hand-offs.md):
// the script each of four mail applications is sent (Mail 'emal',
// Entourage 'OPIM', AOL 'AOp3', Eudora 'CSOm'), kept byte for byte, and
// its Linux form: xdg-email started with an argument vector, never a
// shell, with the page files attached. Main thread only.

#include "platform/carbon/MacTypes.h"
#include "platform/cf/CFURL.h"

#include <cstddef>
#include <string>
#include <vector>

class EmailDestination {
 public:
  static constexpr OSType kMail = 0x656D616C;       // 'emal'
  static constexpr OSType kEntourage = 0x4F50494D;  // 'OPIM'
  static constexpr OSType kAOL = 0x414F7033;        // 'AOp3'
  static constexpr OSType kEudora = 0x43534F6D;     // 'CSOm'

  // Starts the mail program of `creator` with `count` pages (the file,
  // then its numbered names) attached to a new message left open.
  static void LaunchEMail(OSType creator, CFURLRef file, int count);

  // Each leaves its script in the script text and its length in *length;
  // 0. The paths of the pages, the subject, recipient and body are put in
  // as script strings.
  static OSErr BuildOSXMailScriptJaguar(std::size_t* length, CFURLRef file, int count,
                                        const std::string& subject, const std::string& recipient,
                                        const std::string& body, bool send);
  static OSErr BuildEntourageScript(std::size_t* length, CFURLRef file, int count,
                                    const std::string& subject, const std::string& recipient,
                                    const std::string& body, bool send);
  static OSErr BuildAOLScript(std::size_t* length, CFURLRef file, int count,
                              const std::string& subject, const std::string& recipient,
                              const std::string& body, bool send);
  static OSErr BuildEudoraScript(std::size_t* length, CFURLRef file, int count,
                                 const std::string& subject, const std::string& recipient,
                                 const std::string& body, bool send);

  // Runs the script built last: xdg-email (the launch table's program of
  // the builder's creator) with the builder's pages, subject, body and
  // recipient. 0 once xdg-email ended well or still runs after the mail
  // wait (it is then left to run); its exit status; -43 when it cannot be
  // started; -1753 without a script. The script text is freed.
  static OSErr ExecuteEmailScript(std::size_t length);
  // Appends `text` to `destination`; its length.
  static std::size_t AddString(std::string& destination, const std::string& text);

  // The script built last ("" once it ran).
  static const std::string& ScriptText();
  // How long ExecuteEmailScript waits for xdg-email's status.
  static void SetMailWaitMs(int milliseconds);
  static int MailWaitMs();
};
