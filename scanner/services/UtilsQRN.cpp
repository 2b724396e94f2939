/*
 * Finds and starts other programs, creates and names files, converts strings and pixels, and
 * writes the debug log. A launch fills a parameter block for LaunchApplication, and two of the
 * launch calls then poll the process list until the wanted creator appears. The file calls turn a
 * URL into a path, use POSIX calls on it and report errno as an OSErr. Two changing states outlast
 * a call: the table of work folders, which a mutex guards and an exit handler empties from disk,
 * and the single debug log. The log must be enabled before it is given a file name, and needs that
 * name before it can write to a file.
 */
#include "scanner/services/UtilsQRN.h"

#include "platform/carbon/Clock.h"
#include "platform/carbon/Events.h"
#include "platform/carbon/Timer.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/OrvRoot.h"
#include "platform/cf/PrivateFiles.h"
#include "platform/launch/AppleHelp.h"
#include "platform/launch/Files.h"
#include "platform/launch/LaunchInternal.h"
#include "platform/launch/LaunchServices.h"
#include "platform/launch/LaunchTable.h"
#include "platform/orvutils/FilePathUtil.h"
#include "platform/orvutils/RegionUtils.h"
#include "scanner/services/OrvPhotoLibrary.h"
#include "scanner/services/ServicesPaths.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using orv::cf::CFHolder;

namespace util = com_orv_cups_tessel1_util_1_0;

namespace {

constexpr OSType kApplicationType = 0x4150504C;  // 'APPL'
constexpr OSType kDefaultMail = 0x656D616C;      // 'emal'
constexpr UInt32 kEventSleepTicks = 90;
// A tick is about a sixtieth of a second, so this is about eight seconds, with a poll about every
// second and a half.
constexpr UInt32 kLaunchWaitTicks = 480;

// A creator that the launch table does not know gives false, so the launch calls wait for it like
// an ordinary application.
bool IsCommand(OSType creator) {
  std::optional<orv::launch::Application> app = orv::launch::ApplicationForCreator(creator);
  return app && app->command;
}

// Handles events for `ticks` (there are none to handle here but the
// queue's), as the launch waits do.
void WaitTicks(UInt32 ticks) {
  EventRecord event;
  WaitNextEvent(0xFFFF, &event, ticks, nullptr);
}

// Waits until a process of `creator` runs: noErr, or connectionInvalid
// after 480 ticks.
OSErr WaitForProcess(OSType creator) {
  // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps past zero.
  // The process is looked for before the clock is read, so one that already runs costs no wait.
  // The limit is tested only between sleeps: at 450 elapsed ticks another sleep of 90 begins, and
  // the wait can end near 540.
  const UInt32 start = TickCount();
  for (;;) {
    if (UtilsQRN::FindRunningApp(creator) == noErr) return noErr;
    if (TickCount() - start >= kLaunchWaitTicks) return connectionInvalid;
    WaitTicks(kEventSleepTicks);
  }
}

std::string Utf8OfURLName(CFURLRef url) {
  CFHolder<CFStringRef> name(url != nullptr ? CFURLCopyLastPathComponent(url) : nullptr);
  return orv::launch::Utf8(name.get());
}

}  // namespace

// Walks the process list and also brings the match to the front, so a mere test for a running
// program belongs in FindRunningApp. Only processes of type 'APPL' count here. `name` must have
// room for 256 bytes, the length byte and up to 255 characters.
OSErr UtilsQRN::FindRunningProcess(ProcessSerialNumber* psn, OSType creator, StringPtr name) {
  // kNoProcess makes GetNextProcess begin at the head of the list; each call then moves `current`
  // one process on, until an error ends the walk.
  ProcessSerialNumber current{0, kNoProcess};
  while (GetNextProcess(&current) == noErr) {
    Str255 processName;
    ProcessInfoRec info{};
    // The length and the name buffer are inputs that must be set before the call.
    info.processInfoLength = sizeof(info);
    info.processName = processName;
    if (GetProcessInformation(&current, &info) != noErr) continue;
    if (info.processType != kApplicationType || info.processSignature != creator) continue;
    SetFrontProcess(&current);
    if (psn != nullptr) *psn = current;
    if (name != nullptr) PStrCpy(name, processName);
    return noErr;
  }
  return procNotFound;
}

// Leaves the front process alone and does not look at the process type, which lets WaitForProcess
// call it again and again without disturbing the user.
OSErr UtilsQRN::FindRunningApp(OSType creator) {
  ProcessSerialNumber current{0, kNoProcess};
  while (GetNextProcess(&current) == noErr) {
    ProcessInfoRec info{};
    info.processInfoLength = sizeof(info);
    if (GetProcessInformation(&current, &info) == noErr && info.processSignature == creator)
      return noErr;
  }
  return procNotFound;
}

void UtilsQRN::SetFrontProcessByCreator(OSType creator) {
  ProcessSerialNumber psn;
  if (FindRunningProcess(&psn, creator, nullptr) == noErr) SetFrontProcess(&psn);
}

OSErr UtilsQRN::LaunchWithFSSpec(OSType creator, const FSSpec& application,
                                 const AppParameters* parameters) {
  // The block holds pointers to these local copies, so they have to stay alive until the last
  // LaunchApplication call has returned.
  FSSpec spec = application;
  AppParameters copy = parameters != nullptr ? *parameters : AppParameters{nullptr, 0};
  LaunchParamBlockRec block{};
  block.launchBlockID = extendedBlock;
  block.launchEPBLength = extendedBlockLen;
  block.launchControlFlags = launchContinue | launchNoFileFlags;
  block.launchAppSpec = &spec;
  block.launchAppParameters = parameters != nullptr ? &copy : nullptr;
  OSErr err = LaunchApplication(&block);
  // When memory is short, a second attempt accepts the program's minimum partition; the other
  // flags stay set.
  if (err == memFullErr) {
    block.launchControlFlags |= launchUseMinimum;
    err = LaunchApplication(&block);
  }
  // opWrErr here means that the program already runs. It is brought to the front and the call
  // counts as a success, but no event carries `parameters` to it; LaunchWithDocument has a path
  // for that.
  if (err == opWrErr) {
    SetFrontProcessByCreator(creator);
    return noErr;
  }
  return err;
}

OSErr UtilsQRN::LaunchAnotherApplication(const FSSpec& application, LaunchParamBlockRec* block,
                                         OSType creator) {
  FSSpec spec = application;
  LaunchParamBlockRec own{};
  // With a caller's block, the five fields set below are overwritten and the others, such as
  // launchAppParameters, reach LaunchApplication as the caller left them. Without one, a zeroed
  // block is used.
  LaunchParamBlockRec& launch = block != nullptr ? *block : own;
  launch.launchBlockID = extendedBlock;
  launch.launchEPBLength = extendedBlockLen;
  launch.launchControlFlags = launchContinue;
  launch.launchAppSpec = &spec;
  OSErr err = LaunchApplication(&launch);
  // A program that already runs is as good as a started one, so opWrErr goes on to the wait, where
  // the first poll can find it.
  if (err != noErr && err != opWrErr) return err;
  if (IsCommand(creator)) return noErr;
  return WaitForProcess(creator);
}

OSErr UtilsQRN::CreateODEvent(const FSSpec* documents, OSType eventClass, OSType eventID,
                              const ProcessSerialNumber& psn, long count) {
  return SendOpenDocumentsEvent(&psn, eventClass, eventID, documents, count);
}

OSErr UtilsQRN::LaunchWithDocument(const FSSpec& application, OSType eventClass, OSType eventID,
                                   const FSSpec* documents, long count, OSType creator) {
  // The documents travel with the start; a program that runs already gets
  // them in the open-documents event.
  FSSpec spec = application;
  // A negative count is passed on as zero documents.
  AppParameters parameters{documents, count > 0 ? count : 0};
  LaunchParamBlockRec block{};
  block.launchBlockID = extendedBlock;
  block.launchEPBLength = extendedBlockLen;
  block.launchControlFlags = launchContinue;
  block.launchAppSpec = &spec;
  block.launchAppParameters = &parameters;
  OSErr err = LaunchApplication(&block);
  // The event goes to the serial number that the launch left in the block. With no documents there
  // is nothing to send, and a running program is simply accepted. A failed event is returned at
  // once, without the wait.
  if (err == opWrErr) {
    err = count > 0 ? CreateODEvent(documents, eventClass, eventID, block.launchProcessSN, count)
                    : OSErr(noErr);
  }
  if (err != noErr) return err;
  if (IsCommand(creator)) return noErr;
  return WaitForProcess(creator);
}

// Loads the plug-in's code, looks up its function, calls it and unloads the code again, in that
// order: the function pointer is good only while the code is loaded.
OSErr UtilsQRN::SendToIPhoto(const FSSpec* files, long count) {
  CFHolder<CFURLRef> url(
      orv::launch::CreateURLOfPath(orv::services::PhotoLibraryBundlePath(), true));
  CFHolder<CFBundleRef> bundle(url ? CFBundleCreate(nullptr, url.get()) : nullptr);
  if (!bundle) return -1;
  if (!CFBundleLoadExecutable(bundle.get())) return 0;
  auto submit = reinterpret_cast<OrvPhotoLibrarySubmitProc>(
      CFBundleGetFunctionPointerForName(bundle.get(), CFSTR(kOrvPhotoLibrarySubmitName)));
  OSErr result = 0;
  if (submit != nullptr) {
    std::vector<const char*> paths;
    // The list borrows the character pointers of the caller's specs, so `files` must stay
    // unchanged until submit returns. A count of zero or less hands over an empty list.
    for (long i = 0; i < count; ++i) paths.push_back(files[i].path.c_str());
    result = OSErr(submit(0, paths.data(), std::int32_t(paths.size())));
  }
  CFBundleUnloadExecutable(bundle.get());
  return result;
}

OSType UtilsQRN::GetSignatureForUsersDefaultEmail() {
  // A Pascal string: the first byte is the length, 0x0D or 13, for the 6 letters of "Helper", one
  // separator byte and the 6 letters of "mailto". Whoever changes the text must change that byte
  // too.
  static const unsigned char kKey[] = "\x0DHelper\xA5mailto";
  ICAppSpec spec{};
  // A preference that exists but holds a creator of 0 is treated as if there were none.
  if (GetICPref(kKey, &spec) && spec.fCreator != 0) return spec.fCreator;
  return kDefaultMail;
}

bool UtilsQRN::GetICPref(ConstStr255Param key, ICAppSpec* spec) {
  constexpr OSType kOwnSignature = 0x6F765363;  // 'ovSc'
  ICInstance instance = nullptr;
  if (ICStart(&instance, kOwnSignature) != noErr) return false;
  // Goes in as the room available at `spec`, so that ICGetPref knows how much it may write.
  long size = sizeof(ICAppSpec);
  ICAttr attr = 0;
  const OSStatus err = ICGetPref(instance, key, &attr, spec, &size);
  // Each successful ICStart is paired with this ICStop, whether or not the preference was found;
  // that is why the result is kept in `err` first.
  ICStop(instance);
  return err == noErr;
}

// `spec` may be null when the caller only wants to know whether an application of this creator
// exists.
bool UtilsQRN::FindOSXFSSpec(OSType creator, FSSpec* spec) {
  FSRef ref;
  if (LSFindApplicationForInfo(creator, nullptr, nullptr, &ref, nullptr) != noErr) return false;
  if (spec != nullptr) FSRefMakeFSSpec(&ref, spec);
  return true;
}

OSType UtilsQRN::GetSignature(const FSSpec& file) {
  FSRef ref;
  LSItemInfoRecord info{};
  if (FSpMakeFSRef(&file, &ref) != noErr ||
      LSCopyItemInfoForRef(&ref, kLSRequestTypeCreator, &info) != noErr)
    return kUnknownType;
  return info.creator;
}

CFStringRef UtilsQRN::GetDisplayNameCF(const FSSpec& file) {
  FSRef ref;
  CFStringRef name = nullptr;
  if (FSpMakeFSRef(&file, &ref) != noErr || LSCopyDisplayNameForRef(&ref, &name) != noErr)
    return nullptr;
  return name;
}

// `name` must have room for 256 bytes: the length byte and up to 255 bytes of text. The holder
// releases the string that GetDisplayNameCF hands over.
void UtilsQRN::GetDisplayName(const FSSpec& file, StringPtr name) {
  CFHolder<CFStringRef> display(GetDisplayNameCF(file));
  orv::launch::SetPascal(
      name, display ? orv::launch::Utf8(display.get()) : orv::launch::LastComponent(file.path),
      255);
}

namespace {

// The work folders of this process, one in each private folder it used
// (its TMPDIR may change), removed with what they hold when the process
// ends. A child made by fork makes its own and leaves its parent's alone.
class WorkFolders {
 public:
  static WorkFolders& Instance() {
    // The object is never deleted, so it still exists when the exit handler runs. The static's
    // initializer runs once, even with several threads, so the handler is registered once.
    static WorkFolders* folders = [] {
      auto* made = new WorkFolders;
      std::atexit([] { Instance().RemoveOwn(); });
      return made;
    }();
    return *folders;
  }

  // The work folder inside `privateFolder`, made (0700) on first use;
  // empty when it cannot be made.
  std::string In(const std::string& privateFolder) {
    // Held over both lookup and creation; otherwise two threads could each make a folder for the
    // same parent and one of them would drop out of the table and stay on disk.
    std::lock_guard<std::mutex> lock(fMutex);
    Folder& folder = fFolders[privateFolder];
    struct stat info;
    // A new entry has owner 0 and so never matches a process. After a fork the owner is still the
    // parent's pid, which sends the child on to make its own folder. lstat makes sure that the
    // folder is still there and has not become a link or a file; if it has, a new one is made.
    if (folder.owner == ::getpid() && ::lstat(folder.path.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode))
      return folder.path;
    std::string pattern = privateFolder + "/work-" + std::to_string(::getpid()) + ".XXXXXX";
    folder.owner = ::getpid();
    // mkdtemp replaces the six X's inside `pattern` itself, so process 412 may get
    // "work-412.a1B2c3". After a failure the empty path is stored, and the next call fails the
    // lstat test and tries again.
    folder.path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    return folder.path;
  }

 private:
  struct Folder {
    std::string path;
    pid_t owner = 0;
  };

  void RemoveOwn() {
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& [parent, folder] : fFolders) {
      std::error_code ignored;
      // Entries copied from a parent process carry the parent's pid and are passed over. The
      // error_code form of remove_all reports a file system error through `ignored` instead of
      // throwing during exit.
      if (folder.owner == ::getpid() && !folder.path.empty())
        std::filesystem::remove_all(folder.path, ignored);
    }
  }

  std::mutex fMutex;
  std::map<std::string, Folder> fFolders;
};

}  // namespace

std::string UtilsQRN::GetWorkFolderPath() {
  CFHolder<CFURLRef> folder(util::FilePathUtil::SearchURLInDomainForType(
      util::FilePathUtil::kUserFolderDomain, util::FilePathUtil::kTemporaryItemsFolderType, true));
  if (!folder) return {};
  return WorkFolders::Instance().In(util::FilePathUtil::GetUTF8FileSystemPathForURL(folder.get()));
}

// Only builds the URL; the file itself is not created here, though the work folder may be.
CFURLRef UtilsQRN::GetRawFileURL() {
  const std::string work = GetWorkFolderPath();
  if (work.empty()) return nullptr;
  const std::string path = work + "/RawFile.raw";
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false);
}

OSErr UtilsQRN::CreateFileUsingCFURL(FSRef* ref, CFURLRef url, OSType, OSType) {
  const std::string path = orv::launch::PathOfURL(url);
  const std::string parent = orv::launch::ParentFolder(path);
  struct stat info;
  // The parent is tested first so that a missing folder gives its own error code instead of the
  // one for a failed open. stat follows links, so a link to a folder is accepted as the parent.
  if (path.empty() || parent.empty() || ::stat(parent.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode))
    return kNoParentFolderErr;
  const int fd = orv::cf::OpenPrivateFile(path);
  if (fd < 0) return orv::launch::ErrnoToOSErr(errno);
  ::close(fd);
  if (ref != nullptr) ref->path = path;
  return noErr;
}

OSErr UtilsQRN::CreateFolderUsingCFURL(FSRef* ref, CFURLRef parent, CFStringRef name) {
  const std::string folder = orv::launch::PathOfURL(parent);
  const std::string leaf = orv::launch::Utf8(name);
  if (folder.empty()) return kNoParentFolderErr;
  // These names are refused because they would lead out of `parent` or name the parent itself.
  if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..")
    return bdNamErr;
  const std::string path = (folder.back() == '/' ? folder : folder + "/") + leaf;
  if (::mkdir(path.c_str(), 0700) != 0) {
    // Saved at once, because the lstat below can overwrite errno and the caller should get the
    // reason mkdir gave.
    const int error = errno;
    struct stat info;
    // An existing folder is used; a link or a file in its place is not.
    if (error != EEXIST || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return orv::launch::ErrnoToOSErr(error);
  }
  if (ref != nullptr) ref->path = path;
  return noErr;
}

// True for whatever exists at the path, folders included. lstat does not follow a link, so a link
// whose target is gone counts as well.
bool UtilsQRN::ValidFile(const FSSpec& spec) {
  struct stat info;
  return !spec.path.empty() && ::lstat(spec.path.c_str(), &info) == 0;
}

// Looks only at the owner's write bit, not at whether this process could write: mode 0555 gives
// true, 0755 gives false. A link is followed to its target.
bool UtilsQRN::IsFolderReadOnly(const FSRef& ref) {
  struct stat info;
  return ::stat(ref.path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool UtilsQRN::IsFolderReadOnly(CFURLRef url) {
  FSRef ref;
  return CFURLGetFSRef(url, &ref) && IsFolderReadOnly(ref);
}

// Checks only that the URL yields a path and that the path has a parent; it makes no file system
// call of its own.
OSErr UtilsQRN::UpdateFolderFromFileURLRef(CFURLRef url) {
  const std::string path = orv::launch::PathOfURL(url);
  if (path.empty() || orv::launch::ParentFolder(path).empty()) return kNoParentFolderErr;
  return noErr;
}

OSErr UtilsQRN::DeleteFileFromCFURLRef(CFURLRef url) {
  const std::string path = orv::launch::PathOfURL(url);
  if (path.empty()) return fnfErr;
  if (::unlink(path.c_str()) == 0) return noErr;
  // unlink refuses a folder with EISDIR or EPERM, depending on the system, and rmdir then removes
  // it if it is empty. If rmdir fails too, the errno returned below is that of rmdir, for instance
  // ENOTEMPTY.
  if (errno == EISDIR || errno == EPERM) {
    if (::rmdir(path.c_str()) == 0) return noErr;
  }
  return orv::launch::ErrnoToOSErr(errno);
}

bool UtilsQRN::GetFSSpecFromFSRef(const FSRef& ref, FSSpec* spec) {
  if (FSRefMakeFSSpec(&ref, spec) != noErr) return false;
  return ValidFile(*spec);
}

CFURLRef UtilsQRN::GetCFURLRefFromBase(CFURLRef url, int page) {
  if (url == nullptr || page < 0) return nullptr;
  // The retain gives the caller a reference to release, just as with the new URL made for other
  // pages.
  if (page == 0) {
    CFRetain(url);
    return url;
  }
  const std::string name = Utf8OfURLName(url);
  std::string suffix;
  CFHolder<CFStringRef> cfName(orv::launch::CreateString(name));
  const bool hasSuffix = GetSuffixFromCFString(cfName.get(), &suffix);
  CFHolder<CFStringRef> stem(RemoveExtension(cfName.get()));
  const std::string stemText = orv::launch::Utf8(stem.get());
  // RemoveExtension keeps a suffix it does not count as one.
  const bool cut = stemText.size() < name.size();
  char number[16];
  std::snprintf(number, sizeof number, "%02d", page);
  // Page 3 of "Scan.tiff" is "Scan03.tiff". In "Scan.1" too few characters follow the dot for
  // RemoveExtension to cut, so the suffix must not be added a second time and the result is
  // "Scan.103". From page 100 on the number simply grows to three digits.
  const std::string pageName = stemText + number + (hasSuffix && cut ? suffix : "");
  CFHolder<CFURLRef> folder(CFURLCreateCopyDeletingLastPathComponent(nullptr, url));
  CFHolder<CFStringRef> cfPage(orv::launch::CreateString(pageName));
  if (!folder || !cfPage) return nullptr;
  return CFURLCreateCopyAppendingPathComponent(nullptr, folder.get(), cfPage.get(), false);
}

// Uses a looser idea of a suffix than GetCFURLRefFromBase: page 3 of "Scan.1" is "Scan03.1" here
// and "Scan.103" there. Names made by the two are therefore not interchangeable for short
// suffixes.
bool UtilsQRN::GetFSSpecFromBase(FSSpec* out, const FSSpec& base, int page) {
  if (out == nullptr || page < 0) return false;
  if (page == 0) {
    *out = base;
    return true;
  }
  const std::string folder = orv::launch::ParentFolder(base.path);
  const std::string name = orv::launch::LastComponent(base.path);
  // The stem ends at the last dot, whatever follows it.
  const std::size_t dot = name.rfind('.');
  char number[16];
  std::snprintf(number, sizeof number, "%02d", page);
  const std::string pageName =
      dot == std::string::npos ? name + number : name.substr(0, dot) + number + name.substr(dot);
  // The limit is on the bytes of the name alone, not the whole path; `out` is left as it was.
  if (pageName.size() > 255) return false;
  out->path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + pageName;
  return true;
}

// The suffix includes its dot, and a name that ends in a dot has the suffix ".". RemoveExtension
// is stricter, so a true result here does not mean that it will cut.
bool UtilsQRN::GetSuffixFromCFString(CFStringRef name, std::string* suffix) {
  const std::string text = orv::launch::Utf8(name);
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return false;
  if (suffix != nullptr) *suffix = text.substr(dot);
  return true;
}

CFStringRef UtilsQRN::RemoveExtension(CFStringRef name) {
  if (name == nullptr) return nullptr;
  return orv::launch::CreateString(RemoveExtensionCString(orv::launch::Utf8(name)));
}

std::string UtilsQRN::RemoveExtensionCString(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // "a.ps" has two characters after the dot and becomes "a"; "a.c" has one and stays. ".profile"
  // stays because its only dot comes first, and "a.tar.gz" loses just ".gz".
  if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 < 2) return name;
  return name.substr(0, dot);
}

OSType UtilsQRN::FourCharCodeToOSType(CFStringRef code) {
  return code == nullptr ? 0 : UTGetOSTypeFromString(code);
}

CFStringRef UtilsQRN::OsTypeToFourCharCode(OSType code) { return UTCreateStringForOSType(code); }

void UtilsQRN::PStrCpy(StringPtr destination, ConstStr255Param source) {
  // Copies the length byte and the text, 1 to 256 bytes, so the destination needs room for them;
  // memmove allows the two strings to overlap.
  std::memmove(destination, source, std::size_t(source[0]) + 1);
}

// `size` is the whole capacity of the destination, length byte included. With size 10, 7
// characters present and 5 to add, 10 - 1 - 7 = 2 are appended and the length becomes 9.
void UtilsQRN::PStrCat(StringPtr destination, ConstStr255Param source, std::size_t size) {
  if (size == 0) return;
  if (size > 256) size = 256;
  const std::size_t have = destination[0];
  // Also keeps the unsigned subtraction below from wrapping when the destination is already full.
  if (have + 1 >= size) return;
  std::size_t add = source[0];
  if (have + add > size - 1) add = size - 1 - have;
  std::memmove(destination + 1 + have, source + 1, add);
  destination[0] = static_cast<unsigned char>(have + add);
}

void UtilsQRN::C2Pstr(const std::string& text, StringPtr pascal) {
  const std::size_t length = text.size() < 255 ? text.size() : 255;
  pascal[0] = static_cast<unsigned char>(length);
  std::memcpy(pascal + 1, text.data(), length);
}

std::string UtilsQRN::P2Cstr(ConstStr255Param pascal) {
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Builds a new string rather than inserting in place, so inserted characters are not examined
// again. `inserted` may equal `character`: doubling the quotes of a'b gives a''b and stops there.
void UtilsQRN::FindAndInsertChar(std::string& text, char character, char inserted) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == character) out += inserted;
    out += c;
  }
  text.swap(out);
}

namespace {

#if defined(__x86_64__)
// The swap of 48 bytes (sixteen 24-bit or eight 48-bit pixels) as three
// sixteen-byte registers: each output register is the OR of a shuffle of
// each input register (0x80 where the byte comes from another one).
struct SwapShuffles {
  // Indexed by output register, input register and byte. The alignment is required by
  // _mm_load_si128, and since each row is 16 bytes long, it holds for all nine rows.
  alignas(16) signed char mask[3][3][16];
};

// Works out for each output byte which input byte belongs there. At 24 bits, output byte 15 starts
// a pixel and takes input byte 15 + 2 = 17, which is byte 1 of register 1. At 48 bits, output
// bytes 0 and 1 take input bytes 4 and 5, so the two bytes of a sample keep their order.
SwapShuffles MakeSwapShuffles(bool deep) {
  SwapShuffles shuffles{};
  for (int out = 0; out < 48; ++out) {
    int in = 0;
    if (deep) {
      const int pixel = out / 6, word = (out % 6) / 2;
      in = pixel * 6 + (2 - word) * 2 + out % 2;
    } else {
      in = (out / 3) * 3 + (2 - out % 3);
    }
    for (int source = 0; source < 3; ++source) {
      // A shuffle writes zero where the mask byte has its high bit set, so in the later OR just
      // the one register that holds the byte contributes.
      shuffles.mask[out / 16][source][out % 16] =
          static_cast<signed char>(in / 16 == source ? in % 16 : 0x80);
    }
  }
  return shuffles;
}

// The target attribute allows SSSE3 instructions in this function alone, so the caller must have
// checked the processor first. Returns the number of bytes done, a multiple of 48, from which the
// plain loop goes on.
__attribute__((target("ssse3"))) std::size_t SwapRGBShuffled(unsigned char* p, std::size_t bytes,
                                                             int bitsPerPixel) {
  static const SwapShuffles shallow = MakeSwapShuffles(false), deep = MakeSwapShuffles(true);
  const SwapShuffles& shuffles = bitsPerPixel == 48 ? deep : shallow;
  __m128i mask[3][3];
  for (int out = 0; out < 3; ++out) {
    for (int source = 0; source < 3; ++source) {
      mask[out][source] =
          _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.mask[out][source]));
    }
  }
  std::size_t i = 0;
  // 48 is a multiple of the register size and of both pixel sizes, so each block and the remainder
  // begin on a whole pixel.
  for (; i + 48 <= bytes; i += 48) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    // All three registers are read before the first store, because the swap is in place and pixels
    // cross register borders: byte 15 comes from byte 17, and byte 17 from byte 15.
    const __m128i in[3] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1), _mm_loadu_si128(at + 2)};
    for (int out = 0; out < 3; ++out) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask[out][0]),
                                                  _mm_shuffle_epi8(in[1], mask[out][1])),
                                     _mm_shuffle_epi8(in[2], mask[out][2]));
      _mm_storeu_si128(at + out, v);
    }
  }
  return i;
}
#endif

}  // namespace

// Treats the buffer as one unbroken run of pixels, so rows whose padding is not a whole number of
// pixels must be passed one at a time. For 100 bytes at 24 bits, the shuffles, where available, do
// 96, the loop does one more pixel, and byte 99 stays as it is.
void UtilsQRN::SwapRGB(void* buffer, std::size_t bytes, int bitsPerPixel) {
  auto* p = static_cast<unsigned char*>(buffer);
  if (bitsPerPixel != 24 && bitsPerPixel != 48) return;
  std::size_t i = 0;
#if defined(__x86_64__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) i = SwapRGBShuffled(p, bytes, bitsPerPixel);
#endif
  if (bitsPerPixel == 24) {
    for (; i + 3 <= bytes; i += 3) std::swap(p[i], p[i + 2]);
  } else {
    for (; i + 6 <= bytes; i += 6) {
      std::swap(p[i], p[i + 4]);
      std::swap(p[i + 1], p[i + 5]);
    }
  }
}

char UtilsQRN::DecimalSeparator() {
  // The locale's own separator, then the rules of the Script Manager's
  // language and region codes.
  char separator = '.';
  const std::string name = util::RegionUtils::GetCurrentLocaleName();
  if (!name.empty()) {
    // A separate locale object is used so that the locale of the process stays unchanged.
    locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t(0));
    if (locale != locale_t(0)) {
      const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
      // The result is a single char, so a separator of more than one byte cannot be returned and
      // '.' stays in force.
      if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') separator = radix[0];
      ::freelocale(locale);
    }
  }
  short language = 0;
  util::RegionUtils::GetCurrentLangAndRegionCodes(&language, nullptr);
  // The system's region, as the Script Manager keeps it (its override, or
  // the locale's territory).
  const long region = util::RegionUtils::GetCurrentRegionCode();
  // These rules come after the locale lookup and override it; the locale's separator is returned
  // only when none of them applies.
  if (language == 2) return ',';
  if (language == 11) return '.';
  if (language == 0 && (region == 71 || region == 10)) return ',';
  return separator;
}

void UtilsQRN::ReplaceDecimal(std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = DecimalSeparator();
}

std::string UtilsQRN::FixDecimalToCString(double value, int decimals) {
  char buffer[512];
  // Any count other than 0 or 1 gives two decimals. The formats pad to ten characters, which is
  // why leading blanks are removed below: 3.14159 with 2 decimals goes from "      3.14" to
  // "3.14", and to "3,14" where the separator is a comma.
  const char* format = decimals == 0 ? "%10.0f" : decimals == 1 ? "%10.1f" : "%10.2f";
  std::snprintf(buffer, sizeof buffer, format, value);
  std::string text(buffer);
  text.erase(0, text.find_first_not_of(' '));
  ReplaceDecimal(text);
  return text;
}

bool UtilsQRN::IsOSX() { return util::RegionUtils::kSystemVersion > 0x999; }
bool UtilsQRN::TigerOrGreater() { return util::RegionUtils::kSystemVersion > 0x103F; }
bool UtilsQRN::NotPanther() {
  // The excluded range takes in both ends, 0x1030 and 0x103F; 0x1040 is the first value that
  // TigerOrGreater accepts.
  return util::RegionUtils::kSystemVersion < 0x1030 || util::RegionUtils::kSystemVersion > 0x103F;
}
bool UtilsQRN::IsRunningNatively() { return true; }

// The debug log.

IntentDebug& IntentDebug::GetMethod() {
  static IntentDebug log;
  return log;
}

// Has to be switched on before SetFileName, which otherwise returns without recording a path and
// leaves DebugWrite with no file.
void IntentDebug::DebugState(bool on) { fEnabled = on; }
void IntentDebug::SetDebugToConsole(bool on) { fConsole = on; }

namespace {

// `format` must take four integers (day, month, hour, minute) and then one double. The seconds
// carry the fraction: 7 s and 250000 microseconds are passed as 7.25.
std::string Stamp(const char* format) {
  const orv::carbon::LocalDateTime now = orv::carbon::LocalNow();
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, now.day, now.month, now.hour, now.minute,
                double(now.second) + now.microsecond / 1e6);
  return buffer;
}

// Opens the log file for one line, never through a link; -1 when it cannot.
int OpenLog(const std::string& path, bool fromStart) {
  // There is no O_CREAT, so a log that has been deleted is not made again by a later line;
  // creating it is left to SetFileName.
  return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (fromStart ? O_TRUNC : O_APPEND));
}

// Goes on after a partial write and repeats one that a signal interrupted. On any other error the
// rest of the text is dropped without a report, so a failing log does not stop the program.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

}  // namespace

void IntentDebug::SetFileName(const std::string& name) {
  if (!fEnabled || fConsole) return;
  if (name.empty() || name.find('/') != std::string::npos) return;
  CFHolder<CFURLRef> desktop(util::FilePathUtil::SearchURLInDomainForType(
      util::FilePathUtil::kUserFolderDomain, util::FilePathUtil::kDesktopFolderType, true));
  const std::string folder = orv::launch::PathOfURL(desktop.get());
  if (folder.empty()) return;
  fPath = folder + (folder.back() == '/' ? "" : "/") + name;
  CFHolder<CFURLRef> url(orv::launch::CreateURLOfPath(fPath, false));
  constexpr OSType kText = 0x54455854;    // 'TEXT'
  constexpr OSType kEditor = 0x74747874;  // 'ttxt'
  // The result is not needed: for an existing file it is dupFNErr, and the open below then empties
  // that file.
  UtilsQRN::CreateFileUsingCFURL(nullptr, url.get(), kEditor, kText);
  const int fd = OpenLog(fPath, true);
  if (fd < 0) return;
  WriteAll(fd, Stamp("%02d/%02d %02d:%02d:%02f\r\r"));
  ::close(fd);
  // Cleared once the header has been sent, so that DebugWrite appends after it. If the first file
  // cannot be opened, the flag stays true and the first line that can be written empties the file.
  fFirstWrite = false;
}

void IntentDebug::DebugWrite(const std::string& message, bool timeStamp) {
  if (!fEnabled) return;
  // The console gets the message without a time stamp, ended by a newline, and is flushed at once.
  if (fConsole) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  if (fPath.empty()) return;
  // The file is opened and closed for each line, so no descriptor stays open between calls. Lines
  // end in a carriage return, like the header.
  const int fd = OpenLog(fPath, fFirstWrite);
  if (fd < 0) return;
  fFirstWrite = false;
  WriteAll(fd, (timeStamp ? Stamp("%02d/%02d %02d:%02d:%02f ") : std::string()) + message + "\r");
  ::close(fd);
}

// Shows the number in decimal, in hex and as four characters, highest byte first: 0x54455854 gives
// " = 1413830740 (0x54455854) 'TEXT'", and 65 gives " = 65 (0x41) '   A'".
std::string IntentDebug::ValueLine(const std::string& name, std::int32_t value) {
  const std::uint32_t bits = std::uint32_t(value);
  char shown[4];
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(bits >> (24 - 8 * i));
    // The signed comparison for the first byte is true just for top bytes 0x20 to 0x7F, the range
    // tested for the others; a negative value shows a blank there.
    const bool show = i == 0 ? value > 0x1FFFFFFF : c >= 0x20 && c <= 0x7F;
    shown[i] = show ? char(c) : ' ';
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " = %d (0x%x) '%c%c%c%c'", value, bits, shown[0], shown[1],
                shown[2], shown[3]);
  return name + buffer;
}

void IntentDebug::DebugValue(const std::string& name, std::int32_t value, bool timeStamp) {
  DebugWrite(ValueLine(name, value), timeStamp);
}

void AppleHelpUtil::LaunchHelp(const std::string& page) {
  // Without a slash the page cannot name another folder; ".." passes this test but is stopped
  // below, as it is not a regular file.
  if (page.empty() || page.find('/') != std::string::npos) return;
  const std::string path = orv::services::HelpFolderPath() + "/Orvane/Context_Help/Scan/" + page;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  CFHolder<CFURLRef> url(orv::launch::CreateURLOfPath(path, false));
  // The string is borrowed from `url`, so it must not be released, and the holder has to outlive
  // the call.
  AHGotoPage(nullptr, CFURLGetString(url.get()), nullptr);
}
