#pragma once
// A view of a property-list value as a node of the info protocol: a
// dictionary's entries and an array's elements are its infos.  Views share
// the tree they look into and never copy it; properties play no part.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "devicemodel/modelinfo/ADMInfo.h"

class ADMPlistInfoElement : public ADMInfo {
 public:
  // A view of the whole value.
  static std::shared_ptr<ADMPlistInfoElement> PlistInfoWithName(std::optional<std::string> name,
                                                                PlistValue info);
  // A view of `info`, which `owner` keeps alive.
  ADMPlistInfoElement(std::optional<std::string> name, std::shared_ptr<const PlistValue> info);

  std::string ClassName() const override { return "ADMPlistInfoElement"; }
  // "<ADMPlistInfoElement 0x... name = "...", properties = "(null)",
  // contents = "0x...">"
  std::string Description() const override;

  std::uint32_t Count() const override;
  // Built once.  Nothing for a scalar or an empty container.
  std::optional<ADMInfoList> AllInfos() const override;
  std::optional<ADMInfoList> InfoForPath(const std::string& path) const override;
  // A dictionary's entry `name` (the index is ignored), an array's element
  // `index` (kDMInfoNotFound: none); null otherwise.
  std::shared_ptr<ADMInfo> InfoNamedAtIndex(const std::string& name,
                                            std::size_t index) const override;
  std::shared_ptr<ADMInfo> InfoNamed(const std::string& name) const override;
  std::shared_ptr<ADMInfo> InfoNamedWithProperties(
      const std::string& name, const PlistValue::Dictionary* properties) const override;
  std::shared_ptr<ADMInfo> InfoNamedWithPropertyValue(const std::string& name,
                                                      const std::string& value,
                                                      const std::string& property) const override;
  const std::string& Name() const override { return fName; }
  const PlistValue::Dictionary* Properties() const override { return nullptr; }
  PlistValue Value() const override { return *fInfo; }
  // The wrapped value itself.
  const PlistValue& Info() const { return *fInfo; }

  std::optional<std::string> StringValue() const override;
  std::optional<double> NumberValue() const override;
  std::optional<NSData> DataValue() const override;
  std::optional<NSDate> DateValue() const override;

 private:
  enum Flag : unsigned {
    kIsDictionary = 1,
    kIsArray = 2,
    kIsString = 4,
    kIsNumber = 8,
    kIsData = 16,
    kIsDate = 32
  };

  std::shared_ptr<ADMInfo> Wrap(std::optional<std::string> name, const PlistValue& value) const;

  unsigned fFlags = 0;
  std::string fName;
  std::optional<std::string> fGivenName;
  mutable std::once_flag fInfoListOnce;
  mutable std::optional<ADMInfoList> fInfoList;
  std::shared_ptr<const PlistValue> fInfo;
};
