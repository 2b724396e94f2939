// Data items: the file, the metadata and type of a picture file, further
// properties and the caller errors; the picture loaded and saved.
#include <gtest/gtest.h>

#include <functional>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/tests/WorkflowFixture.h"
#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/imageio/ImageIO.h"
#include "tests/support/PrintPlistValue.h"
#include "tests/support/TempFolder.h"

namespace {

using actions_test::CallerError;
using orv::actions::OrvActionData;

TEST(OrvActionDataTest, FileMetaDataTypeAndProperties) {
  auto item = OrvActionData::ActionDataWithFilepath("/pictures/a.jpg");
  EXPECT_EQ(item->GetURL(), "/pictures/a.jpg");
  EXPECT_EQ(item->GetVersion(), PlistValue(1));
  EXPECT_EQ(item->ClassName(), "OrvActionData");

  // "File" set as a property is the item's path, and back.
  EXPECT_EQ(item->SetProperty("File", "/pictures/b.jpg"), nullptr);
  EXPECT_EQ(item->GetURL(), "/pictures/b.jpg");
  EXPECT_EQ(item->SetURL("/pictures/c.jpg"), nullptr);
  EXPECT_EQ(item->GetPropertyOfName("File"), PlistValue("/pictures/c.jpg"));

  // Nothing given removes the entry; the path's setter says so.
  std::shared_ptr<NSError> error = item->SetURL(std::nullopt);
  // The error comes back although the path has been removed: a returned error does not mean the
  // item is unchanged.
  actions_test::ExpectActionsError(error, 3, "Picture URL set to nil!!");
  EXPECT_FALSE(item->GetURL());
  EXPECT_TRUE(item->GetPropertyOfName("File").IsNull());

  item->SetFileType("public.png");
  item->SetMetaData(PlistValue::Dictionary{{"PixelWidth", 3}});
  EXPECT_EQ(item->FileType(), "public.png");
  EXPECT_EQ(*item->MetaData(), (PlistValue::Dictionary{{"PixelWidth", 3}}));
  // Nothing given clears these two without an error, unlike the path: the type becomes an empty
  // optional and the metadata a null pointer.
  item->SetFileType(std::nullopt);
  item->SetMetaData(std::nullopt);
  EXPECT_FALSE(item->FileType());
  EXPECT_EQ(item->MetaData(), nullptr);

  EXPECT_EQ(item->SetProperty("Rating", 4), nullptr);
  EXPECT_EQ(item->GetPropertyOfName("Rating"), PlistValue(4));
  // Only "Rating" is listed, so the cleared path, type and metadata left no null entries behind,
  // and the version is not among the properties.
  EXPECT_EQ(item->Properties().Keys(), std::vector<std::string>{"Rating"});

  EXPECT_EQ(CallerError([&] { item->SetProperty(std::nullopt, 1); }),
            "Invalid parameter not satisfying: inPropertyName");
  // A null value is no way to remove a property: it raises, and the 4 stored before must still be
  // there afterwards.
  EXPECT_EQ(CallerError([&] { item->SetProperty("Rating", PlistValue()); }),
            "Invalid parameter not satisfying: inValue");
  EXPECT_EQ(CallerError([&] { item->GetPropertyOfName(std::nullopt); }),
            "Invalid parameter not satisfying: inPropertyName");
  EXPECT_EQ(item->GetPropertyOfName("Rating"), PlistValue(4));
  EXPECT_FALSE(OrvActionData().GetURL());
}

TEST(OrvActionDataTest, TypeAndMetaDataOfPictureFiles) {
  orv_test::TempFolder folder("actions-data");
  // 4 x 3 pixels of three bytes each, 36 bytes in all, every one 200; only size and format matter
  // here, not the content.
  orv::imageio::RGBImage picture{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 200)};
  // An orientation of 0 stands for a file from which no "Orientation" entry is expected. The last
  // row writes PNG data under a .jpg name, so the type has to come from the content and not from
  // the extension.
  const struct {
    const char* name;
    const char* type;
    int orientation;
  } rows[] = {{"turned.jpg", "public.jpeg", 6},
              {"plain.png", "public.png", 0},
              {"page.tiff", "public.tiff", 3},
              {"named-as-png.jpg", "public.png", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.PathOf(row.name);
    auto destination = orv::imageio::ImageDestination::CreateWithFile(path, row.type);
    ASSERT_NE(destination, nullptr);
    destination->AddImage(orv::imageio::ViewOf(picture), {row.orientation, 0.9});
    // The file has to be finished before a source is opened on it below.
    ASSERT_TRUE(destination->Finalize());
    auto source = orv::imageio::ImageSource::CreateWithFile(path);
    ASSERT_NE(source, nullptr);

    OrvActionData item(path);
    item.SetFileTypeAndMetaDataOf(*source);
    EXPECT_EQ(item.FileType(), row.type);
    // Width and height are those of the stored pixels: the row with orientation 6 expects 4 by 3
    // as well, not 3 by 4.
    PlistValue::Dictionary expected{{"PixelWidth", 4},
                                    {"PixelHeight", 3},
                                    {"Depth", 8},
                                    {"ColorModel", "RGB"},
                                    {"HasAlpha", false}};
    if (row.orientation != 0) expected.Set("Orientation", row.orientation);
    ASSERT_NE(item.MetaData(), nullptr);
    EXPECT_EQ(*item.MetaData(), expected);
    EXPECT_EQ(item.GetURL(), path);
  }
}

// A picture of 4 x 3 pixels, each different, written as `type` with `orientation`.
std::string WritePicture(const orv_test::TempFolder& folder, const std::string& name,
                         const char* type, int orientation) {
  orv::imageio::RGBImage picture{4, 3, {}};
  // The last byte is 35 * 7 = 245, so no value wraps and all 36 differ; a swapped pixel or channel
  // shows. From the 38th byte on (37 * 7 = 259) values would wrap.
  for (int i = 0; i < 4 * 3 * 3; ++i) picture.pixels.push_back(std::uint8_t(i * 7));
  const std::string path = folder.PathOf(name);
  auto destination = orv::imageio::ImageDestination::CreateWithFile(path, type);
  EXPECT_NE(destination, nullptr);
  destination->AddImage(orv::imageio::ViewOf(picture), {orientation, 1.0});
  EXPECT_TRUE(destination->Finalize());
  return path;
}

TEST(OrvActionDataTest, APictureLoadsAsStoredWithItsTypeAndSavesBackInThatType) {
  orv_test::TempFolder folder("actions-image");
  // The first three rows save in the type that was loaded. The last puts a type the writer does
  // not know in its place and expects a JPEG file.
  const struct {
    const char* type;
    int orientation;
    const char* savedAs;  // the item's "FileType" when saved: null keeps the loaded one
    const char* written;
  } rows[] = {
      {"public.png", 0, nullptr, "public.png"},
      {"public.tiff", 3, nullptr, "public.tiff"},
      {"public.jpeg", 6, nullptr, "public.jpeg"},
      {"public.png", 0, "com.example.unknown", "public.jpeg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + (row.savedAs ? " as unknown" : ""));
    OrvActionData item(WritePicture(folder, "in", row.type, row.orientation));
    // One load fills in the image, the type and the metadata together; the item starts with
    // nothing but its path.
    EXPECT_EQ(item.LoadImage(), nullptr);
    const std::shared_ptr<NSBitmapImageRep> image = item.GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelsWide(), 4);  // as stored, never turned
    EXPECT_EQ(image->PixelsHigh(), 3);
    EXPECT_EQ(item.FileType(), row.type);
    ASSERT_NE(item.MetaData(), nullptr);
    // Both sides are truth values: the entry is there exactly when the file was written with an
    // orientation other than 0.
    EXPECT_EQ(item.MetaData()->Find("Orientation") != nullptr, row.orientation != 0);

    // Done after the load, which has just recorded the file's own type, so that the save meets
    // this one.
    if (row.savedAs) item.SetFileType(row.savedAs);
    // Neither "in" nor "out" has an extension, so the format can only come from the content on
    // loading and from the item's type on saving.
    const std::string out = folder.PathOf("out");
    // Changing the path keeps the loaded image, which is how a picture is saved under another
    // name.
    EXPECT_EQ(item.SetURL(out), nullptr);
    EXPECT_EQ(item.SaveImage(), nullptr);
    const auto saved = orv::imageio::ImageSource::CreateWithFile(out);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Type(), row.written);
    // The orientation travels through the item's metadata into the new file, while the pixels stay
    // unturned.
    EXPECT_EQ(saved->Properties().orientation, row.orientation);
    orv::imageio::RGBImage pixels;
    ASSERT_TRUE(saved->CreateImage(pixels));
    EXPECT_EQ(pixels.width, 4);
    // JPEG is lossy, so its pixels cannot be compared byte for byte; PNG and TIFF must give back
    // all 36 bytes. The inner `rows` hides the table of the same name.
    if (std::string(row.written) != "public.jpeg") {
      const NSBitmapImageRep::RGBRows rows = image->RGB();
      EXPECT_EQ(pixels.pixels, std::vector<std::uint8_t>(rows.pixels, rows.pixels + 4 * 3 * 3));
    }
  }
}

TEST(OrvActionDataTest, LoadingAndSavingSayWhatIsMissing) {
  orv_test::TempFolder folder("actions-image-errors");
  const std::string picture = WritePicture(folder, "p.png", "public.png", 0);
  auto image = NSBitmapImageRep::ImageRepWithContentsOfFile(picture);
  ASSERT_NE(image, nullptr);
  // The calls capture the folder, image and path by reference and run only in the loop below, so
  // those must outlive the table. A text file named .png gives the same error as a file that is
  // not there, and saving does not create a missing folder.
  const struct {
    const char* what;
    std::function<std::shared_ptr<NSError>()> call;
    const char* text;
  } rows[] = {
      {"load without path", [] { return OrvActionData().LoadImage(); },
       "Path Information not available to load the Image"},
      {"load of a file not there",
       [&] { return OrvActionData(folder.PathOf("gone.png")).LoadImage(); },
       "Cannot create CIImage from the file at given path!!"},
      {"load of no picture",
       [&] { return OrvActionData(folder.Write("notes.png", "text")).LoadImage(); },
       "Cannot create CIImage from the file at given path!!"},
      {"save without image", [&] { return OrvActionData(folder.PathOf("x.png")).SaveImage(); },
       "Image information not available"},
      {"save without path", [&] { return OrvActionData::ActionDataWithImage(image)->SaveImage(); },
       "Path Information not available to save the image"},
      {"save into no folder",
       [&] { return OrvActionData(image, folder.PathOf("gone/x.png")).SaveImage(); },
       "Error writing data to the file"},
      {"image set to nothing", [&] { return OrvActionData(image, picture).SetImage(nullptr); },
       "Image set to nil!!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The code is 3 in every case; only the text tells the causes apart.
    actions_test::ExpectActionsError(row.call(), 3, row.text);
  }
  OrvActionData item(image, picture);
  // Here missing metadata is accepted and becomes an empty dictionary, whereas SetMetaData with
  // nothing leaves a null pointer.
  EXPECT_EQ(item.SetImageWithMetaData(image, std::nullopt), nullptr);
  ASSERT_NE(item.MetaData(), nullptr);
  EXPECT_TRUE(item.MetaData()->empty());
  // Compares pointers: the item hands back the very image it was given, not a copy.
  EXPECT_EQ(item.GetImage(), image);
}

}  // namespace
