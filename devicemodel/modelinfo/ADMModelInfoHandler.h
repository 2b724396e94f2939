#pragma once
// Handlers: one per model file, turning its deciphered bytes into an info
// tree once and merging it with the tree of the parent file it names
// ("Parent"), which comes from the same table through the shared manager.
//
// A tree is built without holding another handler's lock: the bytes are
// parsed under the handler's lock, the parent is read and merged outside
// it, and the result stored under it (the first stored wins), so two
// threads building files that name each other cannot deadlock.  A chain of
// parents that comes back to a file already on it is cut there with the
// "warnings" line "ModelInfo: parent cycle at file '%@' in '%@' table".

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "devicemodel/modelinfo/ADMInfo.h"
#include "devicemodel/modelinfo/DMModelInfoKeys.h"
#include "devicemodel/xml/ADMXMLElementImp.h"

class ADMModelInfoHandler : public NSObject {
 public:
  // The file's tree, built on first call; null when it cannot be.
  virtual std::shared_ptr<ADMInfo> Info() = 0;

 protected:
  ADMModelInfoHandler(NSData data, std::string table, std::string file)
      : fData(std::move(data)), fTable(std::move(table)), fFile(std::move(file)) {}

  // The parent's tree, or null (a cycle is logged and cut).
  std::shared_ptr<ADMInfo> ParentInfo(const std::string& parent) const;

  std::mutex fLock;
  NSData fData;
  const std::string fTable;
  const std::string fFile;
};

enum DMInfoFormat { kDMPlistFormat = 0, kDMXMLFormat = 1, kDMUnknownFormat = 2 };

class ADMModelInfoHandlerFactory {
 public:
  // "<plist" in the first 200 bytes (before a zero byte) is a property
  // list, else "<?xml" XML, else unknown.
  static DMInfoFormat InfoFormatForData(const NSData& data);
  // The handler of the format; null (and a "warnings" line) for an unknown
  // one.  `file` names the file in its table (for parent chains).
  static std::shared_ptr<ADMModelInfoHandler> HandlerForData(NSData data, const std::string& table,
                                                             const std::string& file = {});
};

class ADMPlistModelInfoHandler : public ADMModelInfoHandler {
 public:
  ADMPlistModelInfoHandler(NSData data, std::string table, std::string file = {})
      : ADMModelInfoHandler(std::move(data), std::move(table), std::move(file)) {}
  std::string ClassName() const override { return "ADMPlistModelInfoHandler"; }

  // An ADMPlistInfoElement; one wrapping nothing when the bytes are no
  // property list.
  std::shared_ptr<ADMInfo> Info() override;

  // The parent's entries the child lacks join it; a child dictionary is
  // merged with the parent's dictionary of its key (not with a value of
  // another kind); then the keys the child's "removedKeys" lists go, and
  // "removedKeys" itself.
  static PlistValue::Dictionary& MergeModelInfo(PlistValue::Dictionary& child,
                                                const PlistValue::Dictionary& parent);

 private:
  std::shared_ptr<ADMInfo> fInfo;
};

class ADMXMLModelInfoHandler : public ADMModelInfoHandler {
 public:
  ADMXMLModelInfoHandler(NSData data, std::string table, std::string file = {})
      : ADMModelInfoHandler(std::move(data), std::move(table), std::move(file)) {}
  std::string ClassName() const override { return "ADMXMLModelInfoHandler"; }

  // The root element; null when the bytes do not parse (or no parser).
  std::shared_ptr<ADMInfo> Info() override;

  // Unless the child says override="true": each node of the parent joins
  // the child when the child has no element of its name and attributes; a
  // leaf whose first node is no text replaces the matching element's
  // content; two matrices merge recursively, other elements gain the
  // parent's nodes.
  static std::shared_ptr<ADMXMLElementImp> MergeXMLElement(
      const std::shared_ptr<ADMXMLElementImp>& child,
      const std::shared_ptr<ADMXMLElementImp>& parent);
  // The nodes join the element unless it says override="true".
  static std::shared_ptr<ADMXMLElementImp> AddXMLElements(
      const ADMXMLNodeList& nodes, const std::shared_ptr<ADMXMLElementImp>& element);

 private:
  std::shared_ptr<ADMXMLElementImp> fInfo;
  bool fFailed = false;
};
