#pragma once
// The attribute manager: loads the model files into one attribute tree,
// hands out its nodes, and resolves the keywords in strings of the tree.
//
// Files: every model file is an XML document whose root element is
// <orv-attributes>; the children of that element are merged into the tree's
// root: a top-level node whose name already exists there and that has
// children adds its children to the existing node when that one has children
// or is an empty element (so every file adds its models below
// "printer-info"); any other node is added as it is. Files of a folder load
// in the order of their names.
//
// Errors: a file that is not well-formed, is truncated, holds more than
// 1,000,000 nodes (elements, and text runs beside elements) or holds a value
// that does not read as its declared kind makes the load throw
// AOrvBadParameterException
// "Malformed model file <path>: <reason> (line <n>) at element "<path in the
// file>"" (line and element when known). A model file that is not a regular
// file (a folder, a FIFO, a device, a dangling link or a loop of links)
// throws AOrvBadParameterException "Model file <path> is not a regular file"
// without being read; files are opened without blocking and links to regular
// files are followed. A load of a folder takes every "*.xml" entry whose name
// does not start with "." (whatever kind of entry it is) and reads every
// other file first, so the tree then holds all models of the good files; it
// then throws AModelFolderLoadException, whose message names each bad file
// and whose GetFailures() lists them one per file.
//
// Keywords (ResolveString): a string may hold keywords "$(Name)". Special
// locations are tried first: when the text starts with a registered prefix
// (the longest one that matches, followed by the end or "/"), the prefix is
// replaced by its folder. Then every keyword that is set is replaced by its
// value. A keyword left without a value throws AOrvNotFoundException
// "Unresolved keyword $(Name) in "<text>"". Values are not scanned again.
//
// Threads: load before sharing the manager; lookups and resolution may then
// run on any thread. Keyword and location changes are taken under the
// manager's lock (their values are per manager, not per thread).
//
// Reference counting: the manager is a creatable component (count 1 for its
// creator). Nodes live as long as the manager.

#include "platform/orvutils/ABundle.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/CreatableProtocol.h"
#include "platform/orvutils/attributes/AAttribute.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/attributes/ASundraAttribLoadPolicy.h"

#include <string>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class IAttributeMgr : public CreatableProtocol {
 public:
  // Loads every "*.xml" file of the folder `root`/`folderKey` (for example
  // the bundle's XMLData folder and kPrintersDirectoryKey); a null key loads
  // the files of `root` itself. `debug` asks for the debug lines, which
  // the policy's flag allows (see ASundraAttribLoadPolicy.h); a null policy
  // loads every element.
  virtual void Load(const AOrvString& root, bool debug, const ASundraAttribLoadPolicy* policy,
                    CFStringRef folderKey) = 0;
  // Loads one model file.
  virtual void LoadFile(const AOrvString& path, const ASundraAttribLoadPolicy* policy) = 0;
  // Loads a model file held in memory; `name` stands for its path in
  // messages and in GetFirstFileForThisAttribute.
  virtual void LoadBuffer(const AOrvString& name, const void* data, std::size_t size,
                          const ASundraAttribLoadPolicy* policy) = 0;

  // The root of the tree (no name; its children are the top-level nodes).
  virtual const AAttribute* GetRootAttribute() const noexcept = 0;
  // The node at `path` from the root; missing throws AOrvNotFoundException.
  virtual const AAttribute* GetAttribute(const AAttributePath& path) const = 0;
  virtual const AAttribute* GetAttributeNoThrow(const AAttributePath& path) const noexcept = 0;

  // Sets the keyword's value (the full text, e.g. kRegionKeyword).
  virtual void SetKeyword(const AOrvString& keyword, const AOrvString& value) const = 0;
  // The keyword's value; false when it is not set.
  virtual bool GetKeyword(const AOrvString& keyword, AOrvString& value) const = 0;
  // Registers a special location: strings starting with `prefix` (such as
  // kPMResourcesSpecialLocationKeyword + "/ICCProfiles") resolve into
  // `folder`.
  virtual void SetSpecialLocation(const AOrvString& prefix, const AOrvString& folder) const = 0;
  // Resolves the special locations and keywords in `text`, in place.
  virtual void ResolveString(AOrvString& text) const = 0;

  // The first file `node` was loaded from (empty for the root of an empty
  // tree).
  virtual AOrvString GetFirstFileForThisAttribute(const AAttribute& node) const = 0;
  // Every file loaded, in load order.
  virtual std::vector<AOrvString> GetLoadedFiles() const = 0;
};

// The failures of a folder load, one message per file that failed; what()
// joins them with "; ".
class AModelFolderLoadException : public AOrvBadParameterException {
 public:
  explicit AModelFolderLoadException(std::vector<std::string> failures);
  const std::vector<std::string>& GetFailures() const noexcept { return fFailures; }

 private:
  std::vector<std::string> fFailures;
};

// Creates empty managers.
class AAttributeMgrFactory {
 public:
  // A new empty manager with a retain count of 1.
  static IAttributeMgr* Create();
};

class AttributeMgrHelper {
 public:
  // A new manager (count 1) loaded for one driver job. Load type 0 reads the
  // one model file `productFile`; a relative path is taken below the
  // bundle's Contents/Resources/XMLData folder. Other load types throw
  // AOrvBadParameterException "Unknown load type passed to
  // AttributeMgrHelper::CreateAttributeMgr".
  static IAttributeMgr* CreateAttributeMgr(const ABundle& bundle, int loadType,
                                           const ASundraAttribLoadPolicy* policy,
                                           const AOrvString& productFile);
  // The same with the bundle given by its folder.
  static IAttributeMgr* CreateAttributeMgr(const AOrvString& bundlePath, int loadType,
                                           const ASundraAttribLoadPolicy* policy,
                                           const AOrvString& productFile);
};

}  // namespace com_orv_cups_tessel1_util_1_0
