/*
 * Turns the bytes of a model information file into a tree of ADMInfo nodes, completed from the
 * parent file it names. The factory picks a property-list or an XML handler from the head of the
 * data; the handler parses on the first call of Info, merges in its parent and keeps the result.
 * Parents come from the shared manager, and their own Info may fetch a further parent, so the
 * merge recurses up the line of files. A per-thread chain of the files being built ends that
 * recursion when one comes round again. Each handler's lock covers parsing and storing, but not
 * the parent lookup.
 */
#include "devicemodel/modelinfo/ADMModelInfoHandler.h"

#include <cstring>
#include <utility>
#include <vector>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "devicemodel/modelinfo/ADMPlistInfoElement.h"
#include "devicemodel/xml/ADMXMLParserFactory.h"
#include "platform/foundation/NSString.h"

namespace {

// The files whose trees this thread is building, outermost first: table
// and lower-cased file name.
thread_local std::vector<std::pair<std::string, std::string>> tChain;

// While it lives, the file is on this thread's chain.
class OnChain {
 public:
  OnChain(const std::string& table, const std::string& file) {
    tChain.emplace_back(table, LowercaseString(file));
  }
  // These objects are scoped and nest, so the last entry is the one this object pushed. A copy
  // would pop an entry it never added, hence the deleted copy operations.
  ~OnChain() { tChain.pop_back(); }
  OnChain(const OnChain&) = delete;
  OnChain& operator=(const OnChain&) = delete;
};

// Table names must match exactly, file names regardless of case; the same file name in another
// table is no cycle.
bool IsOnChain(const std::string& table, const std::string& file) {
  const std::string lower = LowercaseString(file);
  for (const auto& [t, f] : tChain) {
    if (t == table && f == lower) return true;
  }
  return false;
}

// Just the string "true" counts: a missing attribute, a value that is not a string or "TRUE" all
// mean no.
bool SaysOverride(const ADMXMLElementImp& element) {
  const PlistValue::Dictionary* attributes = element.Attributes();
  const PlistValue* v = attributes ? attributes->Find("override") : nullptr;
  return v && v->AsString() && *v->AsString() == "true";
}

}  // namespace

std::shared_ptr<ADMInfo> ADMModelInfoHandler::ParentInfo(const std::string& parent) const {
  // The file goes on the chain before the check, so a file naming itself as parent is caught too.
  // If A names B and B names A, building A puts A and then B on the chain, and B's request for A
  // gets null.
  OnChain self(fTable, fFile);
  if (IsOnChain(fTable, parent)) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "ModelInfo: parent cycle at file '%@' in '%@' table", parent, fTable);
    }
    return nullptr;
  }
  auto handler =
      ADMPrivateModelInfoManager::SharedManager()->ModelInfoHandlerForFile(parent, fTable);
  // Info may come back into ParentInfo for the next file up, so `self` has to stay alive until it
  // returns.
  return handler ? handler->Info() : nullptr;
}

// --- the factory ---

DMInfoFormat ADMModelInfoHandlerFactory::InfoFormatForData(const NSData& data) {
  // At most 200 bytes are copied into 201 zeroed ones, so strstr always finds an end. A zero byte
  // within the data ends the search early.
  char head[201] = {};
  if (!data.empty()) std::memcpy(head, data.data(), std::min<std::size_t>(data.size(), 200));
  // The order matters: data with both tags in its head counts as a property list.
  if (std::strstr(head, kDMPlistTag)) return kDMPlistFormat;
  if (std::strstr(head, kDMXMLTag)) return kDMXMLFormat;
  return kDMUnknownFormat;
}

std::shared_ptr<ADMModelInfoHandler> ADMModelInfoHandlerFactory::HandlerForData(
    NSData data, const std::string& table, const std::string& file) {
  switch (InfoFormatForData(data)) {
    case kDMPlistFormat:
      return std::make_shared<ADMPlistModelInfoHandler>(std::move(data), table, file);
    case kDMXMLFormat:
      return std::make_shared<ADMXMLModelInfoHandler>(std::move(data), table, file);
    default:
      if (DMIsLoggingEnabled()) {
        ZMFLog("warnings", "ModelInfo: unknown format of the model info file in '%@' table", table);
      }
      return nullptr;
  }
}

// --- property lists ---

std::shared_ptr<ADMInfo> ADMPlistModelInfoHandler::Info() {
  std::optional<PlistValue> parsed;
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fInfo) return fInfo;
    // Parsing stays under the lock because another thread may empty fData once it has stored a
    // tree.
    parsed = PlistValue::FromPropertyListData(fData);
  }
  // Data that does not parse is carried on as a null value, whereas the XML handler answers null
  // and remembers the failure.
  PlistValue tree = parsed ? std::move(*parsed) : PlistValue();
  if (PlistValue::Dictionary* own = tree.AsDictionary()) {
    const PlistValue* parent = own->Find(kDMParentNameKey);
    if (parent && parent->AsString()) {
      // The lock is free here: if it were held, two threads building files that name each other
      // could each wait for the other's lock. A parent in the XML format fails the cast and adds
      // nothing.
      if (auto parentInfo =
              std::dynamic_pointer_cast<ADMPlistInfoElement>(ParentInfo(*parent->AsString()))) {
        if (const PlistValue::Dictionary* values = parentInfo->Info().AsDictionary()) {
          MergeModelInfo(*own, *values);
        }
      }
    }
  }
  auto element = ADMPlistInfoElement::PlistInfoWithName(std::nullopt, std::move(tree));
  std::lock_guard<std::mutex> guard(fLock);
  // Two threads may both have built a tree. The first to store wins and the other's is dropped, so
  // all callers share one root; the raw bytes are no longer needed after that.
  if (!fInfo) {
    fInfo = std::move(element);
    NSData().swap(fData);
  }
  return fInfo;
}

// The child's values win and dictionaries merge key by key. A child {a:1, d:{x:1}} with a parent
// {a:2, b:3, d:{x:9, y:2}} becomes {a:1, b:3, d:{x:1, y:2}}. Arrays are not joined: the child's
// stands.
PlistValue::Dictionary& ADMPlistModelInfoHandler::MergeModelInfo(
    PlistValue::Dictionary& child, const PlistValue::Dictionary& parent) {
  for (const auto& [key, value] : parent) {
    PlistValue* own = child.Find(key);
    if (!own) {
      child.Set(key, value);
    } else if (PlistValue::Dictionary* ownDictionary = own->AsDictionary()) {
      if (const PlistValue::Dictionary* parentDictionary = value.AsDictionary()) {
        MergeModelInfo(*ownDictionary, *parentDictionary);
      }
    }
  }
  // Removal comes after the merge, so that it also takes out keys just inherited from the parent.
  if (const PlistValue* removed = child.Find(kDMRemoveKey)) {
    if (const PlistValue::Array* keys = removed->AsArray()) {
      // Copied because `keys` points into `child`, which the loop changes.
      const PlistValue::Array copy = *keys;
      for (const PlistValue& k : copy) {
        if (const std::string* s = k.AsString()) child.Remove(*s);
      }
    }
    child.Remove(kDMRemoveKey);
  }
  return child;
}

// --- XML ---

std::shared_ptr<ADMInfo> ADMXMLModelInfoHandler::Info() {
  std::shared_ptr<ADMXMLElementImp> root;
  {
    std::lock_guard<std::mutex> guard(fLock);
    if (fInfo) return fInfo;
    // The data is gone after a failed parse, so the flag is what keeps later calls from parsing an
    // empty buffer.
    if (fFailed) return nullptr;
    auto parser = ADMXMLParserFactory::DefaultFactory()->DefaultParser();
    std::optional<std::string> error;
    root = parser ? parser->ParseData(fData, &error) : nullptr;
    if (!root) {
      fFailed = true;
      NSData().swap(fData);
      return nullptr;
    }
  }
  if (auto parentElement = root->ElementNamed(kDMParentNameKey)) {
    const std::optional<std::string> name =
        std::dynamic_pointer_cast<ADMInfo>(parentElement)
            ? std::dynamic_pointer_cast<ADMInfo>(parentElement)->StringValue()
            : std::nullopt;
    if (name) {
      if (auto parent = std::dynamic_pointer_cast<ADMXMLElementImp>(ParentInfo(*name))) {
        // Two matrix roots are matched element by element; in any other pairing the parent's
        // children are simply added.
        if (parent->IsMatrix() && root->IsMatrix()) {
          MergeXMLElement(root, parent);
        } else if (const auto nodes = parent->Children()) {
          AddXMLElements(*nodes, root);
        }
      }
    }
  }
  std::lock_guard<std::mutex> guard(fLock);
  if (!fInfo) {
    fInfo = std::move(root);
    NSData().swap(fData);
  }
  return fInfo;
}

std::shared_ptr<ADMXMLElementImp> ADMXMLModelInfoHandler::MergeXMLElement(
    const std::shared_ptr<ADMXMLElementImp>& child,
    const std::shared_ptr<ADMXMLElementImp>& parent) {
  // Checked at each level of the recursion, so an override deep in the tree shields just its own
  // subtree from the parent.
  if (SaysOverride(*child)) return child;
  const ADMXMLNodeList parentNodes = parent->ChildList();
  for (const auto& node : parentNodes) {
    auto p = std::dynamic_pointer_cast<ADMXMLElementImp>(node);
    if (!p) continue;
    // Elements correspond when name and attributes agree; a parent element without a counterpart
    // is added whole.
    auto m = std::dynamic_pointer_cast<ADMXMLElementImp>(
        child->ElementNamedWithAttributes(p->Name(), p->Attributes()));
    if (!m) {
      child->AddElement(p);
    } else if (p->IsLeaf()) {
      const ADMXMLNodeList& pNodes = p->ChildList();
      // When the parent's leaf is empty or starts with text, the child's own content stands.
      if (!pNodes.empty() && pNodes[0]->Kind() != kDMXMLTextKind) {
        m->RemoveAllElements();
        m->AddElement(pNodes[0]);
      }
    } else if (m->IsMatrix() && p->IsMatrix()) {
      MergeXMLElement(m, p);
    } else {
      AddXMLElements(p->ChildList(), m);
    }
  }
  return child;
}

std::shared_ptr<ADMXMLElementImp> ADMXMLModelInfoHandler::AddXMLElements(
    const ADMXMLNodeList& nodes, const std::shared_ptr<ADMXMLElementImp>& element) {
  // An override keeps out all the nodes. Otherwise they are added without a search for
  // counterparts, even where the element already has one of that name.
  if (SaysOverride(*element)) return element;
  for (const auto& node : nodes) element->AddElement(node);
  return element;
}
