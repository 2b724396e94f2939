#pragma once
// OrvActionData: one data item of a workflow job, standing for one
// picture (docs/photo-actions.md, "Data items").
//
// An item is a dictionary of properties: "File" (the picture file's
// absolute path), "Image" (the picture, an NSBitmapImageRep of the AppKit
// layer), "MetaData" (the properties of the file's first image),
// "FileType" (its type identifier) and any other names the actions use.
//
// LoadImage reads the picture of "File" as stored (its orientation kept in
// "MetaData") with its type and metadata; SaveImage writes "Image" to
// "File" in "FileType" when that is a type the image layer writes, else as
// JPEG, with the metadata's orientation, replacing the file atomically and
// without any graphics context. Both answer null or an error 3.
//
// The setters given nothing remove the entry; SetURL's and SetImage's then
// return the error 3 "Picture URL set to nil!!" / "Image set to nil!!".
// Caller errors (OrvActionsError.h):
// no name or a null value given to SetProperty, no name to
// GetPropertyOfName. One thread at a time uses an item.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class NSBitmapImageRep;

namespace orv::imageio {
class ImageSource;
}

namespace orv::actions {

class OrvActionData : public NSObject {
 public:
  OrvActionData() = default;
  // "File" set to the path.
  explicit OrvActionData(const std::string& filePath);
  // "Image" set to the picture (when given), "File" to the path (when given).
  OrvActionData(std::shared_ptr<NSBitmapImageRep> image,
                const std::optional<std::string>& filePath);
  static std::shared_ptr<OrvActionData> ActionDataWithFilepath(const std::string& filePath);
  static std::shared_ptr<OrvActionData> ActionDataWithImage(
      std::shared_ptr<NSBitmapImageRep> image);

  std::string ClassName() const override { return "OrvActionData"; }

  // The "File" path; nothing without one.
  std::optional<std::string> GetURL() const;
  // Sets "File"; nothing removes it and gives the error 3.
  std::shared_ptr<NSError> SetURL(const std::optional<std::string>& filePath);

  // "Image", or null.
  std::shared_ptr<NSBitmapImageRep> GetImage() const;
  // Sets "Image"; null removes it and gives the error 3.
  std::shared_ptr<NSError> SetImage(std::shared_ptr<NSBitmapImageRep> image);
  // SetImage, then "MetaData" a copy of the entries given (empty for none).
  std::shared_ptr<NSError> SetImageWithMetaData(
      std::shared_ptr<NSBitmapImageRep> image,
      const std::optional<PlistValue::Dictionary>& metaData);
  // See above.
  std::shared_ptr<NSError> LoadImage();
  std::shared_ptr<NSError> SaveImage() const;

  // "MetaData", or null.
  const PlistValue::Dictionary* MetaData() const;
  // Sets "MetaData" to a copy; nothing removes it.
  void SetMetaData(const std::optional<PlistValue::Dictionary>& metaData);
  // "FileType", or nothing.
  std::optional<std::string> FileType() const;
  // Sets "FileType"; nothing removes it.
  void SetFileType(const std::optional<std::string>& type);
  // Sets "FileType" and "MetaData" from an image source: its type and the
  // properties of its first image (docs/photo-actions.md names the keys).
  void SetFileTypeAndMetaDataOf(const orv::imageio::ImageSource& source);

  // Stores `value` under `name` (caller error for no name or a null
  // value); the result is null.
  std::shared_ptr<NSError> SetProperty(const std::optional<std::string>& name,
                                       const PlistValue& value);
  // The value under `name`, or null (caller error for no name).
  PlistValue GetPropertyOfName(const std::optional<std::string>& name) const;

  // The item's version: 1.
  PlistValue GetVersion() const { return PlistValue(1); }

  const PlistValue::Dictionary& Properties() const { return mActionDataInfo; }

 private:
  PlistValue::Dictionary mActionDataInfo;
};

// The metadata dictionary of an image source's first image.
PlistValue::Dictionary MetaDataOfImageSource(const orv::imageio::ImageSource& source);

}  // namespace orv::actions
