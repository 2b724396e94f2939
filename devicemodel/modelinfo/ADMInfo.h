#pragma once
// The one protocol through which model information is read, whatever the
// file's format: ADMInfo is a node of the tree, ADMInfoValue its typed
// values.  ADMPlistInfoElement (a view over a property-list value) and the
// framework's XML element class (devicemodel/xml) implement it.
//
// Lookups answer nothing (null or std::nullopt) for "not found", never an
// empty list.  Trees are read-only once built; any thread may read them,
// and what a node computes on first use it computes once.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class ADMInfo;
using ADMInfoList = std::vector<std::shared_ptr<ADMInfo>>;

// NSNotFound: the index of no element.
inline constexpr std::size_t kDMInfoNotFound = std::numeric_limits<std::size_t>::max();

class ADMInfoValue : public virtual NSObject {
 public:
  virtual std::optional<std::string> StringValue() const = 0;
  virtual std::optional<double> NumberValue() const = 0;
  virtual std::optional<NSData> DataValue() const = 0;
  virtual std::optional<NSDate> DateValue() const = 0;
  // Null for nil.
  virtual PlistValue Value() const = 0;
};

class ADMInfo;

namespace orv::dm {
// The walk of ADMInfo::InfoForPath: InfoNamed of each "/"-separated name
// in turn from `start`; a list of the last node reached, or nothing.
std::optional<ADMInfoList> InfoForPathByNames(const ADMInfo& start, const std::string& path);
}  // namespace orv::dm

class ADMInfo : public virtual ADMInfoValue {
 public:
  virtual std::uint32_t Count() const = 0;
  virtual std::optional<ADMInfoList> AllInfos() const = 0;
  // "/"-separated names, each taken with InfoNamed: a list holding the
  // last node reached.
  virtual std::optional<ADMInfoList> InfoForPath(const std::string& path) const = 0;
  virtual std::shared_ptr<ADMInfo> InfoNamed(const std::string& name) const = 0;
  virtual std::shared_ptr<ADMInfo> InfoNamedAtIndex(const std::string& name,
                                                    std::size_t index) const = 0;
  virtual std::shared_ptr<ADMInfo> InfoNamedWithProperties(
      const std::string& name, const PlistValue::Dictionary* properties) const = 0;
  virtual std::shared_ptr<ADMInfo> InfoNamedWithPropertyValue(
      const std::string& name, const std::string& value, const std::string& property) const = 0;
  // "" for a node without a name.
  virtual const std::string& Name() const = 0;
  // Null when the node has none.
  virtual const PlistValue::Dictionary* Properties() const = 0;
};

inline std::optional<ADMInfoList> orv::dm::InfoForPathByNames(const ADMInfo& start,
                                                              const std::string& path) {
  const ADMInfo* at = &start;
  std::shared_ptr<ADMInfo> last;  // keeps `at` alive
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = path.find('/', begin);
    last = at->InfoNamed(path.substr(begin, end == std::string::npos ? end : end - begin));
    if (!last) return std::nullopt;
    at = last.get();
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return ADMInfoList{last};
}
