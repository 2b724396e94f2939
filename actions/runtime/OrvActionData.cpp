/*
 * Keeps all that is known of one picture in a single dictionary, mActionDataInfo, which the typed
 * accessors and the free-form property calls share. Because SetProperty can put another kind of
 * value under a reserved name, the typed getters check the kind and answer nothing on a mismatch.
 * LoadImage goes from path to picture to type and metadata, and SaveImage reads those same entries
 * back. Ordinary failures come back as an NSError, with null meaning success, while missing
 * arguments to the property calls raise a caller error.
 */
#include "actions/runtime/OrvActionData.h"

#include "actions/runtime/OrvActionsError.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/imageio/ImageIO.h"

namespace orv::actions {

namespace {
constexpr char kFileKey[] = "File";
constexpr char kMetaDataKey[] = "MetaData";
constexpr char kFileTypeKey[] = "FileType";
constexpr char kImageKey[] = "Image";
constexpr char kTextURLSetToNil[] = "Picture URL set to nil!!";
constexpr char kTextImageSetToNil[] = "Image set to nil!!";
constexpr char kTextNoPathToLoad[] = "Path Information not available to load the Image";
constexpr char kTextNoFileURL[] = "Cannot create file URL from the given path information";
constexpr char kTextCannotRead[] = "Cannot create CIImage from the file at given path!!";
constexpr char kTextNoImage[] = "Image information not available";
constexpr char kTextNoPathToSave[] = "Path Information not available to save the image";
constexpr char kTextNoDestination[] = "Error initializing Image destination for getting Image data";
constexpr char kTextCannotWrite[] = "Error writing data to the file";
}  // namespace

PlistValue::Dictionary MetaDataOfImageSource(const orv::imageio::ImageSource& source) {
  const orv::imageio::ImageProperties& p = source.Properties();
  PlistValue::Dictionary metaData{{"PixelWidth", p.pixelWidth},
                                  {"PixelHeight", p.pixelHeight},
                                  {"Depth", p.depth},
                                  {"ColorModel", p.colorModel},
                                  {"HasAlpha", p.hasAlpha}};
  // An orientation of 0 means the source gave none, so the key is left out and SaveImage then
  // keeps the default of its destination properties.
  if (p.orientation != 0) metaData.Set("Orientation", p.orientation);
  return metaData;
}

OrvActionData::OrvActionData(const std::string& filePath) {
  mActionDataInfo.Set(kFileKey, filePath);
}

OrvActionData::OrvActionData(std::shared_ptr<NSBitmapImageRep> image,
                             const std::optional<std::string>& filePath) {
  if (filePath) mActionDataInfo.Set(kFileKey, *filePath);
  // A null picture makes no entry at all, so a stored "Image" is never a null object and GetImage
  // can tell absence by the missing key.
  if (image) mActionDataInfo.Set(kImageKey, PlistValue(std::move(image)));
}

std::shared_ptr<OrvActionData> OrvActionData::ActionDataWithFilepath(const std::string& filePath) {
  return std::make_shared<OrvActionData>(filePath);
}

std::shared_ptr<OrvActionData> OrvActionData::ActionDataWithImage(
    std::shared_ptr<NSBitmapImageRep> image) {
  return std::make_shared<OrvActionData>(std::move(image), std::nullopt);
}

std::shared_ptr<NSBitmapImageRep> OrvActionData::GetImage() const {
  const PlistValue* image = mActionDataInfo.Find(kImageKey);
  // The cast yields null when the stored object is of another class, so callers need to test only
  // for null.
  return image ? std::dynamic_pointer_cast<NSBitmapImageRep>(image->AsObject()) : nullptr;
}

std::shared_ptr<NSError> OrvActionData::SetImage(std::shared_ptr<NSBitmapImageRep> image) {
  // Null still changes the item: the old picture is dropped before the error is returned, so the
  // error does not mean that nothing happened.
  if (!image) {
    mActionDataInfo.Remove(kImageKey);
    return OrvActionsError(kOrvErrorSystem, kTextImageSetToNil);
  }
  mActionDataInfo.Set(kImageKey, PlistValue(std::move(image)));
  return nullptr;
}

std::shared_ptr<NSError> OrvActionData::SetImageWithMetaData(
    std::shared_ptr<NSBitmapImageRep> image,
    const std::optional<PlistValue::Dictionary>& metaData) {
  std::shared_ptr<NSError> error = SetImage(std::move(image));
  // The metadata is stored even when SetImage returned an error. Absent metadata becomes an empty
  // dictionary here, whereas SetMetaData given nothing would remove the entry.
  SetMetaData(metaData.value_or(PlistValue::Dictionary{}));
  return error;
}

std::shared_ptr<NSError> OrvActionData::LoadImage() {
  const std::optional<std::string> path = GetURL();
  // The failure checks all come before the first change to the item, so a load that fails leaves
  // the earlier picture, type and metadata in place.
  if (!path) return OrvActionsError(kOrvErrorSystem, kTextNoPathToLoad);
  if (path->empty()) return OrvActionsError(kOrvErrorSystem, kTextNoFileURL);
  std::shared_ptr<NSBitmapImageRep> image = NSBitmapImageRep::ImageRepWithContentsOfFile(*path);
  if (!image) return OrvActionsError(kOrvErrorSystem, kTextCannotRead);
  SetImage(std::move(image));
  // The file is opened a second time for its type and properties, which the bitmap does not supply
  // here. If that fails the load still succeeds, and "FileType" and "MetaData" stay as they were.
  if (const auto source = orv::imageio::ImageSource::CreateWithFile(*path)) {
    SetFileTypeAndMetaDataOf(*source);
  }
  return nullptr;
}

std::shared_ptr<NSError> OrvActionData::SaveImage() const {
  const std::shared_ptr<NSBitmapImageRep> image = GetImage();
  if (!image) return OrvActionsError(kOrvErrorSystem, kTextNoImage);
  const std::optional<std::string> path = GetURL();
  if (!path || path->empty()) return OrvActionsError(kOrvErrorSystem, kTextNoPathToSave);
  const std::optional<std::string> type = FileType();
  // A missing type, or one IsKnownType rejects, falls back to JPEG; the extension of the path
  // plays no part in the choice.
  auto destination = orv::imageio::ImageDestination::CreateWithFile(
      *path, type && orv::imageio::IsKnownType(*type) ? *type : orv::imageio::kTypeJPEG);
  if (!destination) return OrvActionsError(kOrvErrorSystem, kTextNoDestination);
  const NSBitmapImageRep::RGBRows rows = image->RGB();
  orv::imageio::DestinationProperties properties;
  const PlistValue::Dictionary* metaData = MetaData();
  const PlistValue* orientation = metaData ? metaData->Find("Orientation") : nullptr;
  // The pixels are written as they are held and the orientation travels beside them. LoadImage
  // does not rotate either, so a picture loaded with orientation 6 is saved with its rows unturned
  // and 6 as its orientation. A value that is not an integer is ignored.
  if (orientation && orientation->AsInteger())
    properties.orientation = int(*orientation->AsInteger());
  destination->AddImage({rows.pixels, image->PixelsWide(), image->PixelsHigh(), rows.bytesPerRow},
                        properties);
  // The result of the write is known only here, so success must not be reported before Finalize.
  if (!destination->Finalize()) return OrvActionsError(kOrvErrorSystem, kTextCannotWrite);
  return nullptr;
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
  // The pointer leads into the item's own dictionary and is not a copy; do not keep it across a
  // change to the item.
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
  // An empty type leaves the earlier "FileType" standing, while the metadata is replaced as a
  // whole, so no key of an earlier picture lingers.
  if (!source.Type().empty()) SetFileType(source.Type());
  SetMetaData(MetaDataOfImageSource(source));
}

std::shared_ptr<NSError> OrvActionData::SetProperty(const std::optional<std::string>& name,
                                                    const PlistValue& value) {
  // Both checks must precede the store: the first guards the dereference of the name, the second
  // keeps null out of the dictionary.
  OrvAssertParameter(name.has_value(), "inPropertyName");
  OrvAssertParameter(!value.IsNull(), "inValue");
  // Reserved names are not special here: setting "File" to a string changes what GetURL returns,
  // and setting it to a number makes GetURL return nothing.
  mActionDataInfo.Set(*name, value);
  return nullptr;
}

PlistValue OrvActionData::GetPropertyOfName(const std::optional<std::string>& name) const {
  OrvAssertParameter(name.has_value(), "inPropertyName");
  const PlistValue* value = mActionDataInfo.Find(*name);
  // Since null values are never stored, a null answer means that the name has no entry.
  return value ? *value : PlistValue();
}

}  // namespace orv::actions
