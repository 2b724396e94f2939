// The request's codes converted both ways, and the all-in-one record's
// application reference resolved by the launch table or the bundle's
// signature, or refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "scanner/ui/DocInfo.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

// Each pair is checked in both directions, so a row covers a conversion and its inverse. The two
// numberings run in different orders: request 2 and 3 keep their number, but 4 becomes window 1,
// so no fixed offset would pass.
TEST(DocInfoTest, SourcesAndTypesConvertBothWays) {
  const std::pair<std::uint16_t, std::int32_t> sources[] = {{1, 0}, {2, 2}, {3, 3}, {4, 1}};
  for (const auto& [request, window] : sources) {
    EXPECT_EQ(CurrentSourceFromScanSource(request), window) << request;
    EXPECT_EQ(ScanSourceFromCurrentSource(window), request) << window;
  }
  // Codes next to the table's ends must give no value rather than a default: requests run from 1
  // to 4, window sources from 0 to 3.
  EXPECT_EQ(CurrentSourceFromScanSource(0), std::nullopt);
  EXPECT_EQ(CurrentSourceFromScanSource(5), std::nullopt);
  EXPECT_EQ(ScanSourceFromCurrentSource(4), std::nullopt);
  const std::pair<std::uint16_t, std::int32_t> types[] = {{2000, 0}, {2001, 5}, {2002, 6}};
  for (const auto& [output, image] : types) {
    EXPECT_EQ(ImageTypeFromOutputType(output), image) << output;
    EXPECT_EQ(OutputTypeFromImageType(image), output) << image;
  }
  // Image types have gaps: 1 lies between the known 0 and 5 and still has no output type.
  EXPECT_EQ(ImageTypeFromOutputType(2003), std::nullopt);
  EXPECT_EQ(OutputTypeFromImageType(1), std::nullopt);
}

class ApplicationReferenceTest : public ::testing::Test {
 protected:
  ApplicationReferenceTest() {
    folder.MakeFolder("config");
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("ORV_ROOT", folder.PathOf("root"))
        .Unset("ORV_PREFS_ROOT");
    folder.MakeFolder("Viewer.app/Contents");
    folder.Write("Viewer.app/Contents/Info.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>CFBundleSignature</key><string>VIEW</string></dict></plist>\n");
    // A readable property list with an empty dictionary, so that the missing signature is all that
    // sets this bundle apart from the viewer.
    folder.MakeFolder("Plain.app/Contents");
    folder.Write("Plain.app/Contents/Info.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "</dict></plist>\n");
    folder.Write("config/com.orv.launchservices.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Applications</key><array><dict><key>creator</key><string>PROG</string>"
                 "<key>program</key><string>/bin/true</string></dict></array></dict></plist>\n");
  }
  // The parameter is a reference to the array, so sizeof gives 80 and not a pointer's size. Zeros
  // go in first, which ends any shorter text with a NUL; a text of 80 bytes or more is cut to 80
  // and has none.
  static void Fill(std::uint8_t (&reference)[80], const std::string& text) {
    std::memset(reference, 0, sizeof reference);
    std::memcpy(reference, text.data(), std::min(text.size(), sizeof reference));
  }
  orv_test::TempFolder folder{"orv-appref"};
  orv_test::EnvironmentScope env;
};

TEST_F(ApplicationReferenceTest, APathGivesItsCreatorOrNothing) {
  const std::string viewer = folder.PathOf("Viewer.app");
  // The viewer's path is the longest of the bundle paths below, so this one check covers them. At
  // 80 bytes Fill would leave no NUL, and the row would fail because of the machine's temporary
  // folder.
  ASSERT_LT(viewer.size(), 80u) << "the temporary folder's path is too long for the record";
  const struct {
    const char* name;
    std::string text;
    // The first character is the highest byte: P, R, O, G are 50, 52, 4F, 47.
    std::uint32_t creator;  // 0: unresolvable
  } rows[] = {
      {"a program of the launch table", "/bin/true", 0x50524F47},  // 'PROG'
      {"a bundle with its signature", viewer, 0x56494557},         // 'VIEW'
      {"a bundle without a signature", folder.PathOf("Plain.app"), 0},
      {"nothing there", folder.PathOf("Gone.app"), 0},
      {"a relative path", "Viewer.app", 0},
      {"all zero", "", 0},
      {"no NUL in 80 bytes", "/" + std::string(79, 'a'), 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::uint8_t reference[80];
    Fill(reference, r.text);
    const auto found = ResolveApplicationReference(reference);
    // A refused row ends here, since there is no result to read the creator and path from.
    if (r.creator == 0) {
      EXPECT_FALSE(found.has_value());
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->creator, r.creator);
    EXPECT_EQ(found->path, r.text);
  }
}

}  // namespace
