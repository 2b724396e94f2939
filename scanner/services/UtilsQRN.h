#pragma once
// The scanning application's common services: finding and launching other
// programs and handing them documents (platform/launch), files and folders
// by URL, Pascal and C strings, decimals by locale, the system version, the
// photo library's plug-in (OrvPhotoLibrary.h); the debug log (IntentDebug)
// and help pages (AppleHelpUtil). Main thread only.

#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/InternetConfig.h"
#include "platform/launch/Processes.h"

#include <cstdint>
#include <string>

// The result of a file or folder whose parent folder cannot be had.
enum : OSErr { kNoParentFolderErr = -4960 };

class UtilsQRN {
 public:
  // Processes of the launch table's applications (platform/launch).
  // The first running application of `creator`: noErr with its serial
  // number and Pascal name (either may be null); procNotFound otherwise.
  static OSErr FindRunningProcess(ProcessSerialNumber* psn, OSType creator, StringPtr name);
  // noErr when an application of `creator` runs, else procNotFound.
  static OSErr FindRunningApp(OSType creator);
  static void SetFrontProcessByCreator(OSType creator);
  // Starts the application with the documents of `parameters` (may be
  // null); one that already runs answers noErr.
  static OSErr LaunchWithFSSpec(OSType creator, const FSSpec& application,
                                const AppParameters* parameters);
  // Starts the application (one that runs is taken as it is), then waits,
  // handling events every 90 ticks, until a process of `creator` runs:
  // connectionInvalid after 480 ticks. A command of the table is not
  // waited for.
  static OSErr LaunchAnotherApplication(const FSSpec& application, LaunchParamBlockRec* block,
                                        OSType creator);
  // The open-documents event to the process: its program starts again with
  // the documents.
  static OSErr CreateODEvent(const FSSpec* documents, OSType eventClass, OSType eventID,
                             const ProcessSerialNumber& psn, long count);
  // Starts the application with the documents, or, when it runs already,
  // sends it the open-documents event; then waits for its process as
  // LaunchAnotherApplication does.
  static OSErr LaunchWithDocument(const FSSpec& application, OSType eventClass, OSType eventID,
                                  const FSSpec* documents, long count, OSType creator);
  // Hands the files to the photo library's plug-in ("submit2"): its
  // answer; -1 when the bundle cannot be made, 0 when its code or the
  // function cannot be had.
  static OSErr SendToIPhoto(const FSSpec* files, long count);
  // The creator of the helper of mailto: URLs; 'emal' when there is none.
  static OSType GetSignatureForUsersDefaultEmail();
  static bool GetICPref(ConstStr255Param key, ICAppSpec* spec);
  // The application of `creator` from the launch table.
  static bool FindOSXFSSpec(OSType creator, FSSpec* spec);
  // The file's creator ('????' on failure).
  static OSType GetSignature(const FSSpec& file);
  // The display name (caller owns); null when the file does not exist.
  static CFStringRef GetDisplayNameCF(const FSSpec& file);
  // As a Pascal string of at most 255 bytes; the file's own name when
  // there is no display name.
  static void GetDisplayName(const FSSpec& file, StringPtr name);

  // Files and folders.
  // The raw scan file of a final save: "RawFile.raw" in this process's
  // own work folder ("work-<pid>.XXXXXX", 0700) inside the private
  // temporary folder, so that scans of one user at once never share it;
  // the folder is made on first use and removed, with what it holds, when
  // the process ends (caller owns; null when no folder can be had).
  static CFURLRef GetRawFileURL();
  // The path of this process's work folder (above), made on first use;
  // empty when no folder can be had. The no-rescan cache keeps its page
  // files there, for the same reason.
  static std::string GetWorkFolderPath();
  // Creates the file the URL names, with the permissions 0600 (less the
  // file-creation mask), never through a link in its place: dupFNErr when
  // an object of that name exists, kNoParentFolderErr when the parent
  // folder cannot be had. The type and creator are not kept.
  static OSErr CreateFileUsingCFURL(FSRef* ref, CFURLRef url, OSType creator, OSType fileType);
  // Creates the folder `name` in `parent` with 0700 (less the mask); an
  // existing folder (not a link) is used as it stands.
  static OSErr CreateFolderUsingCFURL(FSRef* ref, CFURLRef parent, CFStringRef name);
  static bool ValidFile(const FSSpec& spec);
  // Whether the owner may not write the object; false when nothing is there.
  static bool IsFolderReadOnly(const FSRef& ref);
  static bool IsFolderReadOnly(CFURLRef url);
  static OSErr UpdateFolderFromFileURLRef(CFURLRef url);
  static OSErr DeleteFileFromCFURLRef(CFURLRef url);
  static bool GetFSSpecFromFSRef(const FSRef& ref, FSSpec* spec);
  // Page names: page 0 the URL itself, page n the name's stem, n as two
  // digits and its suffix; null for a negative page (caller owns).
  static CFURLRef GetCFURLRefFromBase(CFURLRef url, int page);
  static bool GetFSSpecFromBase(FSSpec* out, const FSSpec& base, int page);
  // The text from the last dot; false without a dot.
  static bool GetSuffixFromCFString(CFStringRef name, std::string* suffix);
  // Cut at the last dot when it is not the first character and at least
  // two characters follow it (caller owns).
  static CFStringRef RemoveExtension(CFStringRef name);
  static std::string RemoveExtensionCString(const std::string& name);

  // Codes and strings.
  static OSType FourCharCodeToOSType(CFStringRef code);
  static CFStringRef OsTypeToFourCharCode(OSType code);
  static void PStrCpy(StringPtr destination, ConstStr255Param source);
  // Appends as many bytes of `source` as fit in `size` - 1 (size at most
  // 256).
  static void PStrCat(StringPtr destination, ConstStr255Param source, std::size_t size);
  // A C string as a Pascal string (its first 255 bytes) and back.
  static void C2Pstr(const std::string& text, StringPtr pascal);
  static std::string P2Cstr(ConstStr255Param pascal);
  // Inserts `inserted` before every `character`.
  static void FindAndInsertChar(std::string& text, char character, char inserted);
  // Exchanges the first and third samples of every whole pixel at 24 and
  // 48 bits; other depths unchanged.
  static void SwapRGB(void* buffer, std::size_t bytes, int bitsPerPixel);
  // The first '.' becomes the locale's decimal separator.
  static void ReplaceDecimal(std::string& text);
  static std::string FixDecimalToCString(double value, int decimals);
  // The decimal separator of this process's locale.
  static char DecimalSeparator();

  // The system.
  static bool IsOSX();
  static bool TigerOrGreater();
  static bool NotPanther();
  static bool IsRunningNatively();
};

// The application's debug log: a text file on the desktop, or the console.
class IntentDebug {
 public:
  static IntentDebug& GetMethod();
  void DebugState(bool on);
  void SetDebugToConsole(bool on);
  // Only when enabled and not to the console: the file `name` on the
  // desktop, created (0600) when missing, starts anew with the header.
  void SetFileName(const std::string& name);
  void DebugWrite(const std::string& message, bool timeStamp);
  void DebugValue(const std::string& name, std::int32_t value, bool timeStamp);
  // The line DebugValue writes.
  static std::string ValueLine(const std::string& name, std::int32_t value);

 private:
  IntentDebug() = default;
  std::string fPath;
  bool fFirstWrite = true;
  bool fEnabled = false;
  bool fConsole = false;
};

class AppleHelpUtil {
 public:
  // Opens the page of "Orvane/Context_Help/Scan/" in the Help folder;
  // nothing when the page does not exist.
  static void LaunchHelp(const std::string& page);
};
