/*
 * Builds one attribute tree out of several model files and answers path, keyword and file-name
 * lookups on it. Every load ends in LoadOne, which parses a file into detached nodes and then
 * hangs them under the shared root. A node stores only an index into the list of accepted files,
 * so that list may grow but not be reordered. Keywords and special locations live beside the tree
 * behind a mutex and can be set on a const manager; the tree and the file list take no lock here,
 * so a load must not overlap other use.
 */
#include "platform/orvutils/attributes/AAttributeMgr.h"

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/AAttributeLoader.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

std::string Text(const AOrvString& string) { return string.GetCString(); }

// The separator goes in only once something has been joined: "a" and "b" give "a; b", and an empty
// list gives an empty text.
std::string JoinFailures(const std::vector<std::string>& failures) {
  std::string joined;
  for (const std::string& failure : failures) joined += (joined.empty() ? "" : "; ") + failure;
  return joined;
}

}  // namespace

// The base is initialised before the member, so the message is joined while the list is still
// whole; only then is it moved away.
AModelFolderLoadException::AModelFolderLoadException(std::vector<std::string> failures)
    : AOrvBadParameterException(JoinFailures(failures), 0, nullptr),
      fFailures(std::move(failures)) {}

AAttributeMgr::AAttributeMgr() : fRoot(new AAttribute()) { fRoot->fManager = this; }

AAttributeMgr::~AAttributeMgr() = default;

void AAttributeMgr::LoadOne(const std::string& name, const char* data, std::size_t size,
                            const ASundraAttribLoadPolicy* policy, bool debug) {
  // This is the slot the name takes in fFiles further down. The loader needs it before the slot
  // exists; if parsing throws, nothing was added and the next file gets the same index.
  const std::uint32_t index = static_cast<std::uint32_t>(fFiles.size());
  AAttributeLoader loader(this, index, name, policy, debug, fNodeLimit);
  std::vector<std::unique_ptr<AAttribute>> nodes =
      loader.Parse(data, size);  // throws before any change
  fFiles.emplace_back(name.c_str());
  // The root comes from no file, so it is credited to the first one accepted, whatever later files
  // add below it.
  if (index == 0) fRoot->fFile = 0;
  // If one file brings <printer-info> with child A and the next brings it with child B, the tree
  // ends up with one <printer-info> holding A, then B. Nodes already hung under the root by this
  // loop are candidates too, so same-named containers within one file merge as well.
  for (std::unique_ptr<AAttribute>& node : nodes) {
    // A node of the same name takes the children when it has children
    // itself or is an empty element (an empty <printer-info/> of one file
    // must not hide the models of the next).
    AAttribute* existing = nullptr;
    // A node without children is not merged; it is appended even when its name is already there.
    if (!node->fChildren.empty())
      for (const auto& child : fRoot->fChildren)
        if (child->fNameUTF8 == node->fNameUTF8 &&
            (!child->fChildren.empty() ||
             (child->fRawText.empty() && child->fValue.GetType() == kAttribValString))) {
          existing = child.get();
          break;
        }
    if (existing) {
      if (existing->fChildren.empty()) existing->fValue = AAttribVal();  // a container now
      // Merging is one level deep: the moved children are not compared with those already present,
      // so equal names stay side by side in load order.
      for (std::unique_ptr<AAttribute>& grandChild : node->fChildren) {
        // The old parent dies with `nodes` when this function returns, so the link must move to
        // the surviving node.
        grandChild->fParent = existing;
        existing->fChildren.push_back(std::move(grandChild));
      }
    } else {
      node->fParent = fRoot.get();
      fRoot->fChildren.push_back(std::move(node));
    }
  }
}

namespace {

[[noreturn]] void NotRegular(const std::string& path) {
  throw AOrvBadParameterException("Model file " + path + " is not a regular file", 0, nullptr);
}

// Closes the descriptor on every way out.
struct AFileDescriptor {
  // Owns the descriptor; a copy would close it twice.
  int fd;
  ~AFileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void AAttributeMgr::ReadAndLoad(const std::string& path, const ASundraAttribLoadPolicy* policy,
                                bool debug) {
  // What is not a regular file is refused before it is opened (opening a
  // device may act on it) and again after (the entry may change in
  // between); the open never blocks, so a FIFO without a writer cannot hang
  // the load. Links are followed: a link to a model file is that file.
  struct stat info;
  // When stat and lstat both fail there is no entry to judge, and the open below reports the
  // error.
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) NotRegular(path);
  } else if (::lstat(path.c_str(), &info) == 0) {
    NotRegular(path);  // a dangling link or a loop of links
  }
  AFileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    // errno is tested before lstat runs, because lstat may overwrite it.
    if ((errno == ENOENT || errno == ELOOP) && ::lstat(path.c_str(), &info) == 0) NotRegular(path);
    throw AOrvNotFoundException("Model file " + path + " cannot be opened", 0, nullptr);
  }
  // fstat asks about the opened descriptor, so the thing checked is the thing read.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) NotRegular(path);

  std::string data;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came; trying again loses nothing.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw AOrvNotFoundException("Model file " + path + " cannot be read", 0, nullptr);
    if (got == 0) break;
    data.append(chunk, static_cast<std::size_t>(got));
    // Tested after the append, so the buffer passes the limit by at most one chunk of 65536 bytes.
    // A file of exactly the limit is read to its end.
    if (data.size() > AAttributeLoader::kMaxFileSize)
      break;  // the loader refuses it with its size message
  }
  LoadOne(path, data.data(), data.size(), policy, debug);
}

// Lists the folder first and loads afterwards, so a folder that cannot be read through to its end
// adds nothing to the tree.
void AAttributeMgr::Load(const AOrvString& root, bool debug, const ASundraAttribLoadPolicy* policy,
                         CFStringRef folderKey) {
  std::filesystem::path folder(Text(root));
  // Path joining lets an absolute key replace the root instead of extending it.
  if (folderKey) folder /= Text(AOrvString(folderKey));

  // Every visible "*.xml" entry is a model file, whatever it is: one that is
  // not a regular file fails as that file instead of vanishing.
  std::error_code error;
  std::vector<std::string> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string fileName = it->path().filename().string();
    // The extension is compared exactly, so "a.XML" is passed over.
    if (fileName.empty() || fileName[0] == '.' || it->path().extension() != ".xml") continue;
    files.push_back(it->path().string());
  }
  if (error)
    throw AOrvNotFoundException(
        "Model folder " + folder.string() + " cannot be read: " + error.message(), 0, nullptr);
  // Directory order is unspecified. Sorting fixes both the file indexes and the order in which
  // same-named nodes merge; it goes by characters, so "a10.xml" comes before "a2.xml".
  std::sort(files.begin(), files.end());

  std::vector<std::string> failures;
  for (const std::string& file : files) {
    // A bad file does not stop the others. What loaded stays in the tree even when the collected
    // failures are thrown at the end.
    try {
      ReadAndLoad(file, policy, debug);
    } catch (const AOrvException& exception) {
      failures.push_back(exception.what());
    }
  }
  if (!failures.empty()) throw AModelFolderLoadException(std::move(failures));
}

void AAttributeMgr::LoadFile(const AOrvString& path, const ASundraAttribLoadPolicy* policy) {
  ReadAndLoad(Text(path), policy, false);
}

void AAttributeMgr::LoadBuffer(const AOrvString& name, const void* data, std::size_t size,
                               const ASundraAttribLoadPolicy* policy) {
  LoadOne(Text(name), static_cast<const char*>(data), size, policy, false);
}

const AAttribute* AAttributeMgr::GetAttribute(const AAttributePath& path) const {
  return fRoot->GetRelativeChild(path, true);
}

const AAttribute* AAttributeMgr::GetAttributeNoThrow(const AAttributePath& path) const noexcept {
  return fRoot->GetRelativeChildNoThrow(path, true);
}

void AAttributeMgr::SetKeyword(const AOrvString& keyword, const AOrvString& value) const {
  std::lock_guard<std::mutex> lock(fKeywordLock);
  // The key is stored as given, and ResolveString looks it up with its delimiters, so a keyword
  // must be set as "$(M)", not "M", to be replaced.
  fKeywords[Text(keyword)] = Text(value);
}

bool AAttributeMgr::GetKeyword(const AOrvString& keyword, AOrvString& value) const {
  std::lock_guard<std::mutex> lock(fKeywordLock);
  const auto it = fKeywords.find(Text(keyword));
  // `value` is left untouched when the keyword is unknown.
  if (it == fKeywords.end()) return false;
  value = AOrvString(it->second.c_str());
  return true;
}

void AAttributeMgr::SetSpecialLocation(const AOrvString& prefix, const AOrvString& folder) const {
  std::lock_guard<std::mutex> lock(fKeywordLock);
  const std::string key = Text(prefix);
  // Replacing in place keeps the prefixes unique, so the longest match in ResolveString cannot
  // tie.
  for (auto& location : fLocations)
    if (location.first == key) {
      location.second = Text(folder);
      return;
    }
  fLocations.emplace_back(key, Text(folder));
}

// Replaces the longest matching location prefix, then the keywords in the rest. With "/lib" set to
// "/opt" and "$(M)" to "x1", "/lib/$(M)/a" becomes "/opt/x1/a".
void AAttributeMgr::ResolveString(AOrvString& text) const {
  const std::string source = Text(text);
  std::string result;
  std::string::size_type scanFrom = 0;
  {
    std::lock_guard<std::mutex> lock(fKeywordLock);
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& location : fLocations) {
      const std::string& prefix = location.first;
      if (prefix.empty() || source.compare(0, prefix.size(), prefix) != 0) continue;
      // A prefix must end at a path boundary: "/lib" matches "/lib" and "/lib/a" but not
      // "/library".
      if (source.size() != prefix.size() && source[prefix.size()] != '/') continue;
      if (!best || prefix.size() > best->first.size()) best = &location;
    }
    if (best) {
      result = best->second;
      // Scanning starts behind the prefix, so a "$(" inside the inserted folder is not expanded.
      scanFrom = best->first.size();
    }

    while (scanFrom < source.size()) {
      const std::string::size_type open = source.find("$(", scanFrom);
      const std::string::size_type close =
          open == std::string::npos ? open : source.find(')', open + 2);
      // True when there is no "$(" or when it is never closed; either way the rest is copied as it
      // stands.
      if (close == std::string::npos) {
        result.append(source, scanFrom, std::string::npos);
        break;
      }
      result.append(source, scanFrom, open - scanFrom);
      // In "a$(M)b" open is 1 and close is 4, so four characters are taken: "$(M)".
      const std::string keyword = source.substr(open, close + 1 - open);
      const auto it = fKeywords.find(keyword);
      if (it == fKeywords.end())
        throw AOrvNotFoundException("Unresolved keyword " + keyword + " in \"" + source + "\"", 0,
                                    nullptr);
      // The scan goes on in the source, not in the inserted value, so values are not expanded
      // again and cannot loop.
      result += it->second;
      scanFrom = close + 1;
    }
  }
  AOrvString resolved(result.c_str());
  // The caller's text changes only here, so an unresolved keyword leaves it as it was.
  text.Swap(resolved);
}

AOrvString AAttributeMgr::FileName(std::uint32_t index) const {
  // An index without a file gives the empty string.
  return index < fFiles.size() ? fFiles[index] : AOrvString();
}

AOrvString AAttributeMgr::GetFirstFileForThisAttribute(const AAttribute& node) const {
  // A merged node names the file that created it, not the ones that later added children.
  return FileName(node.fFile);
}

std::vector<AOrvString> AAttributeMgr::GetLoadedFiles() const { return fFiles; }

IAttributeMgr* AAttributeMgrFactory::Create() { return new AAttributeMgr(); }

IAttributeMgr* AttributeMgrHelper::CreateAttributeMgr(const AOrvString& bundlePath, int loadType,
                                                      const ASundraAttribLoadPolicy* policy,
                                                      const AOrvString& productFile) {
  if (loadType != 0)
    throw AOrvBadParameterException(
        "Unknown load type passed to AttributeMgrHelper::CreateAttributeMgr", 0, nullptr);
  std::filesystem::path file(Text(productFile));
  // Only a relative product file is looked up inside the bundle; an absolute one is used as it is.
  if (file.is_relative())
    file = std::filesystem::path(Text(bundlePath)) / "Contents" / "Resources" /
           Text(AOrvString(kXMLDataFolderName)) / file;
  IAttributeMgr* manager = AAttributeMgrFactory::Create();
  try {
    manager->LoadFile(AOrvString(file.string().c_str()), policy);
  } catch (...) {
    // The caller never receives the pointer when loading fails, so the reference is dropped here.
    manager->Release();
    throw;
  }
  return manager;
}

}  // namespace com_orv_cups_tessel1_util_1_0
