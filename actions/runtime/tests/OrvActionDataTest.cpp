// Data items without their picture: the file, the metadata and type of a
// picture file, further properties and the caller errors.
#include <gtest/gtest.h>

#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/tests/WorkflowFixture.h"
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
  actions_test::ExpectActionsError(error, 3, "Picture URL set to nil!!");
  EXPECT_FALSE(item->GetURL());
  EXPECT_TRUE(item->GetPropertyOfName("File").IsNull());

  item->SetFileType("public.png");
  item->SetMetaData(PlistValue::Dictionary{{"PixelWidth", 3}});
  EXPECT_EQ(item->FileType(), "public.png");
  EXPECT_EQ(*item->MetaData(), (PlistValue::Dictionary{{"PixelWidth", 3}}));
  item->SetFileType(std::nullopt);
  item->SetMetaData(std::nullopt);
  EXPECT_FALSE(item->FileType());
  EXPECT_EQ(item->MetaData(), nullptr);

  EXPECT_EQ(item->SetProperty("Rating", 4), nullptr);
  EXPECT_EQ(item->GetPropertyOfName("Rating"), PlistValue(4));
  EXPECT_EQ(item->Properties().Keys(), std::vector<std::string>{"Rating"});

  EXPECT_EQ(CallerError([&] { item->SetProperty(std::nullopt, 1); }),
            "Invalid parameter not satisfying: inPropertyName");
  EXPECT_EQ(CallerError([&] { item->SetProperty("Rating", PlistValue()); }),
            "Invalid parameter not satisfying: inValue");
  EXPECT_EQ(CallerError([&] { item->GetPropertyOfName(std::nullopt); }),
            "Invalid parameter not satisfying: inPropertyName");
  EXPECT_EQ(item->GetPropertyOfName("Rating"), PlistValue(4));
  EXPECT_FALSE(OrvActionData().GetURL());
}

TEST(OrvActionDataTest, TypeAndMetaDataOfPictureFiles) {
  orv_test::TempFolder folder("actions-data");
  orv::imageio::RGBImage picture{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 200)};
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
    ASSERT_TRUE(destination->Finalize());
    auto source = orv::imageio::ImageSource::CreateWithFile(path);
    ASSERT_NE(source, nullptr);

    OrvActionData item(path);
    item.SetFileTypeAndMetaDataOf(*source);
    EXPECT_EQ(item.FileType(), row.type);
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

}  // namespace
