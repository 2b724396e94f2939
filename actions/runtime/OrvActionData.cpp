#include "actions/runtime/OrvActionData.h"

#include "actions/runtime/OrvActionsError.h"
#include "platform/imageio/ImageIO.h"

namespace orv::actions {

namespace {
constexpr char kFileKey[] = "File";
constexpr char kMetaDataKey[] = "MetaData";
constexpr char kFileTypeKey[] = "FileType";
constexpr char kTextURLSetToNil[] = "Picture URL set to nil!!";
}  // namespace

PlistValue::Dictionary MetaDataOfImageSource(const orv::imageio::ImageSource& source) {
  const orv::imageio::ImageProperties& p = source.Properties();
  PlistValue::Dictionary metaData{{"PixelWidth", p.pixelWidth},
                                  {"PixelHeight", p.pixelHeight},
                                  {"Depth", p.depth},
                                  {"ColorModel", p.colorModel},
                                  {"HasAlpha", p.hasAlpha}};
  if (p.orientation != 0) metaData.Set("Orientation", p.orientation);
  return metaData;
}

OrvActionData::OrvActionData(const std::string& filePath) {
  mActionDataInfo.Set(kFileKey, filePath);
}

std::shared_ptr<OrvActionData> OrvActionData::ActionDataWithFilepath(const std::string& filePath) {
  return std::make_shared<OrvActionData>(filePath);
}

std::optional<std::string> OrvActionData::GetURL() const {
  const PlistValue* file = mActionDataInfo.Find(kFileKey);
  const std::string* path = file ? file->AsString() : nullptr;
  return path ? std::optional<std::string>(*path) : std::nullopt;
}

std::shared_ptr<NSError> OrvActionData::SetURL(const std::optional<std::string>& filePath) {
  if (!filePath) {
    mActionDataInfo.Remove(kFileKey);
    return OrvActionsError(kOrvErrorSystem, kTextURLSetToNil);
  }
  mActionDataInfo.Set(kFileKey, *filePath);
  return nullptr;
}

const PlistValue::Dictionary* OrvActionData::MetaData() const {
  const PlistValue* metaData = mActionDataInfo.Find(kMetaDataKey);
  return metaData ? metaData->AsDictionary() : nullptr;
}

void OrvActionData::SetMetaData(const std::optional<PlistValue::Dictionary>& metaData) {
  if (metaData) {
    mActionDataInfo.Set(kMetaDataKey, *metaData);
  } else {
    mActionDataInfo.Remove(kMetaDataKey);
  }
}

std::optional<std::string> OrvActionData::FileType() const {
  const PlistValue* type = mActionDataInfo.Find(kFileTypeKey);
  const std::string* text = type ? type->AsString() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

void OrvActionData::SetFileType(const std::optional<std::string>& type) {
  if (type) {
    mActionDataInfo.Set(kFileTypeKey, *type);
  } else {
    mActionDataInfo.Remove(kFileTypeKey);
  }
}

void OrvActionData::SetFileTypeAndMetaDataOf(const orv::imageio::ImageSource& source) {
  if (!source.Type().empty()) SetFileType(source.Type());
  SetMetaData(MetaDataOfImageSource(source));
}

std::shared_ptr<NSError> OrvActionData::SetProperty(const std::optional<std::string>& name,
                                                    const PlistValue& value) {
  OrvAssertParameter(name.has_value(), "inPropertyName");
  OrvAssertParameter(!value.IsNull(), "inValue");
  mActionDataInfo.Set(*name, value);
  return nullptr;
}

PlistValue OrvActionData::GetPropertyOfName(const std::optional<std::string>& name) const {
  OrvAssertParameter(name.has_value(), "inPropertyName");
  const PlistValue* value = mActionDataInfo.Find(*name);
  return value ? *value : PlistValue();
}

}  // namespace orv::actions
