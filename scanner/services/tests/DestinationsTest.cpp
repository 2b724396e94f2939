// Destinations: the codes of their dictionaries, which are installed and
// how they are named and ordered, the menu's list, the all-in-one plug-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cf/CFHolder.h"
#include "platform/launch/LaunchInternal.h"
#include "scanner/services/CAccessPrefs.h"
#include "scanner/services/Destinations.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/services/tests/ServicesFixture.h"

using orv::cf::CFHolder;

namespace {

using services_test::Dict;
using services_test::Plist;

// Packs four characters with the first in the top byte, so Code("emal") is 0x656D616C. The
// reference to an array of five accepts only literals of four characters and their terminator.
// Each character passes through uint8_t because a signed char above 0x7F would otherwise spread
// its sign bit over the higher bytes.
constexpr OSType Code(const char (&text)[5]) {
  return OSType(std::uint8_t(text[0])) << 24 | OSType(std::uint8_t(text[1])) << 16 |
         OSType(std::uint8_t(text[2])) << 8 | OSType(std::uint8_t(text[3]));
}

// The holder owns the new string. In S(text).get() the temporary lives until the end of the full
// expression, which is long enough for the call that reads it; a pointer kept beyond that
// statement would dangle.
CFHolder<CFStringRef> S(const std::string& text) {
  return CFHolder<CFStringRef>(orv::launch::CreateString(text));
}

TEST(AccessPrefsTest, EveryStringOfTheTablesGivesItsCode) {
  struct Row {
    std::int32_t (*code)(CFStringRef);
    const char* text;
    std::int32_t expected;
  };
  // The function pointer lets one loop check four tables. Their fallbacks differ: an unknown
  // string gives 0 for accepted types and transports, 1 for output types and 2000 for color
  // levels, the same code as "TrueColor".
  const Row rows[] = {
      {CAccessPrefs::AcceptedTypesCode, "Image", 1},
      {CAccessPrefs::AcceptedTypesCode, "Text", 2},
      {CAccessPrefs::AcceptedTypesCode, "TextAndImage", 4},
      {CAccessPrefs::AcceptedTypesCode, "Unknown", 0},
      {CAccessPrefs::OutputTypeCode, "Image", 1},
      {CAccessPrefs::OutputTypeCode, "Text", 2},
      {CAccessPrefs::OutputTypeCode, "TextAndImage", 4},
      {CAccessPrefs::OutputTypeCode, "Unknown", 1},
      {CAccessPrefs::TransportCode, "NoDest", 0},
      {CAccessPrefs::TransportCode, "LWFDest", 1},
      {CAccessPrefs::TransportCode, "PaperPortDest", 2},
      {CAccessPrefs::TransportCode, "ImageDest", 3},
      {CAccessPrefs::TransportCode, "TextDest", 4},
      {CAccessPrefs::TransportCode, "PrinterDest", 5},
      {CAccessPrefs::TransportCode, "EmailDestWithImage", 6},
      {CAccessPrefs::TransportCode, "EmailDestWithText", 7},
      {CAccessPrefs::TransportCode, "PDFDest", 8},
      {CAccessPrefs::TransportCode, "Unknown", 0},
      {CAccessPrefs::ColorLevelCode, "TrueColor", 2000},
      {CAccessPrefs::ColorLevelCode, "Grayscale", 2001},
      {CAccessPrefs::ColorLevelCode, "BlackAndWhite", 2002},
      {CAccessPrefs::ColorLevelCode, "Unknown", 2000},
  };
  for (const Row& row : rows) EXPECT_EQ(row.code(S(row.text).get()), row.expected) << row.text;
  // The position in this array is the expected code: "TIFF" is 0, "PDF" is 9 and "RAW" is 20.
  // Reordering the names or inserting one in the middle changes what the test demands.
  const char* formats[] = {"TIFF",      "TIFFLZW",  "PICT", "BMP",       "JPEG", "PCX",      "GIF",
                           "FPX",       "PNG",      "PDF",  "QuickTime", "SGI",  "MacPaint", "TGA",
                           "Photoshop", "JPEG2000", "HTML", "TXT",       "RTF",  "PDF_TEXT", "RAW"};
  // The bound is written out and has to grow with the array, or an added name goes unchecked.
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(CAccessPrefs::OutputFormatCode(S(formats[i]).get()), i) << formats[i];
  // An unknown format shares code 0 with "TIFF", so a caller can't tell the two apart from the
  // result.
  EXPECT_EQ(CAccessPrefs::OutputFormatCode(S("Unknown").get()), 0);
  EXPECT_EQ(DestinationManager::GetTransportID(nullptr), 0);
}

// Each test writes its master list and launch table into a fresh root first and builds the manager
// or preferences afterwards, so the object under test finds them in place.
class DestinationsTest : public ::testing::Test {
 protected:
  // A master list entry of an installed program (a stub) or of none.
  std::string Entry(const std::string& creator, const std::string& name,
                    const std::string& transport, bool installed = true) {
    // Stub puts a program in place and returns its path. The other path is only composed, so that
    // entry points at a file that isn't there.
    const std::string path = installed ? fRoot.Stub(name) : fRoot.Path("programs/absent " + name);
    // The resolution and the multi-page flag carry their own plist tags because they are an
    // integer and a boolean, not strings.
    return Dict({{"targetSignature", creator},
                 {"targetPath", path},
                 {"targetName", name},
                 {"transport", transport},
                 {"acceptedTypes", "Image"},
                 {"outputFormat", "JPEG"},
                 {"outputResolution", "<integer>150</integer>"},
                 {"acceptsMultiPage", "<true/>"}});
  }
  // Writes the master list in the order given, so a test can pass entries unsorted and see the
  // sorting. The strings file maps both e-mail name formats to themselves, which makes the
  // expected names readable, such as "Mail (as Image)".
  void Master(const std::vector<std::string>& entries) {
    std::string body = "<array>";
    for (const std::string& e : entries) body += e;
    fRoot.Resource("Destinations.plist", Plist(body + "</array>"));
    fRoot.Resource(
        "en.lproj/Localizable.strings",
        "\"%@ (as Image)\" = \"%@ (as Image)\";\n\"%@ (as Text)\" = \"%@ (as Text)\";\n");
  }
  // Keeps the order of the manager's indexes, so comparing the result checks sorting as well as
  // membership.
  std::vector<std::string> InstalledNames(DestinationManager& manager) {
    std::vector<std::string> names;
    for (CFIndex i = 0; i < manager.NumInstalledDestinations(); ++i)
      names.push_back(orv::launch::Utf8(manager.GetDestinationName(i)));
    return names;
  }
  services_test::ServicesRoot fRoot;
};

TEST_F(DestinationsTest, ExclusionPairsRemoveByCreatorAndTransport) {
  Master({Entry("ovSc", "Scanwise", "ImageDest"), Entry("OVcc", "Copier", "PrinterDest"),
          Entry("emal", "Mail", "EmailDestWithImage"), Entry("emal", "Mail", "EmailDestWithText"),
          Entry("GIMP", "Gimp", "LWFDest")});
  fRoot.LaunchTable({});
  {
    DestinationManager all(0, nullptr, nullptr);
    // The master count covers the list as read; exclusions and missing programs show up only in
    // the installed list.
    EXPECT_EQ(all.NumMasterDestinations(), 5);
    EXPECT_EQ(InstalledNames(all), (std::vector<std::string>{"Copier", "Gimp", "Mail (as Image)",
                                                             "Mail (as Text)", "Scanwise"}));
  }
  // The two arrays are read in parallel. Transport 0 matches whatever transport the creator has,
  // so "ovSc" goes although its entry is an ImageDest (3). The pair of "emal" and 6 removes only
  // EmailDestWithImage, and the text entry of the same creator, transport 7, stays.
  const OSType creators[] = {Code("ovSc"), Code("OVcc"), Code("emal")};
  const std::int32_t transports[] = {0, 0, 6};
  DestinationManager menu(3, creators, transports);
  EXPECT_EQ(InstalledNames(menu), (std::vector<std::string>{"Gimp", "Mail (as Text)"}));
  // One remaining entry is enough for a creator to count as supported: Mail is still there as
  // text, while Scanwise lost its only entry.
  EXPECT_TRUE(menu.IsSupported(Code("emal")));
  EXPECT_FALSE(menu.IsSupported(Code("ovSc")));
  // No transports at all: the creator alone removes.
  DestinationManager creatorsOnly(3, creators, nullptr);
  // Without transports the pair for "emal" loses its 6, so both Mail entries go and one name is
  // left instead of two.
  EXPECT_EQ(InstalledNames(creatorsOnly), (std::vector<std::string>{"Gimp"}));
  // Indexes refer to the filtered and sorted list, where Gimp is 0 and Mail is 1. Index 2 is
  // therefore one past the end and gives null or signature 0, as a negative index gives null.
  EXPECT_EQ(menu.GetDestinationSignature(0), Code("GIMP"));
  EXPECT_EQ(menu.GetDestinationInfo(-1), nullptr);
  EXPECT_EQ(menu.GetDestinationInfo(2), nullptr);
  EXPECT_EQ(menu.GetDestinationSignature(2), 0u);
}

TEST_F(DestinationsTest, InstalledByPathOrByTheTableAndSortedCaseBlind) {
  const std::string viewer = fRoot.Stub("viewer");
  // Only "VIEW" has a table row. The entries with other creators have to prove themselves by their
  // path.
  fRoot.LaunchTable({{"VIEW", viewer}});
  // Absent has neither a file nor a table row and drops out; the other four of these have a file,
  // which suffices without a row. Mixed case tells the two sort orders apart: comparing bytes
  // would put "Zeta" before "beta".
  Master({Entry("UNKN", "beta", "LWFDest"), Entry("ABSN", "Absent", "LWFDest", false),
          Entry("UNK2", "Alpha", "LWFDest"), Entry("UNK3", "gamma", "LWFDest"),
          Entry("UNK4", "Zeta", "LWFDest"),
          Dict({{"targetSignature", "VIEW"},
                {"targetPath", fRoot.Path("programs/moved viewer")},
                {"targetName", "Viewer"},
                {"transport", "LWFDest"}})});
  DestinationManager manager(0, nullptr, nullptr);
  // The viewer's path is gone, but the table knows its creator: its name is
  // the table's.
  EXPECT_EQ(InstalledNames(manager),
            (std::vector<std::string>{"Alpha", "beta", "gamma", "viewer", "Zeta"}));
}

TEST_F(DestinationsTest, TheMenuListSortsByBytesAndPutsScanwiseFirst) {
  fRoot.LaunchTable({});
  Master({Entry("AAAA", "A", "LWFDest"), Entry("ovSc", "C", "ImageDest"),
          Entry("BBBB", "B", "LWFDest"), Entry("DDDD", "D", "LWFDest"),
          Entry("GGGG", "Gamma", "LWFDest"), Entry("aaaa", "alpha", "LWFDest")});
  CAccessPrefs prefs;
  Destinations list(0, nullptr, nullptr, prefs);
  std::vector<std::string> names;
  for (int i = 0; i < list.GetAppCount(); ++i) {
    names.push_back(orv::launch::Utf8(list.GetAppDisplayNameCF(i)));
    // The same name is offered as a Pascal string and as a CFString, and both have to agree at
    // each index.
    EXPECT_EQ(UtilsQRN::P2Cstr(list.GetAppDisplayName(i)), names.back());
  }
  // The list is sorted by bytes and then rotated, not merely given a new head. Sorted it reads A,
  // B, C, D, Gamma, alpha, with capitals before small letters; Scanwise's entry is C, so A and B,
  // which stood before it, move to the end.
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "Gamma", "alpha", "A", "B"}));
  int index = -1;
  // Target 0 accepts any transport of the creator, and D is second after the rotation.
  EXPECT_TRUE(list.GetIndexFromCreatorAndTarget(Code("DDDD"), 0, &index));
  EXPECT_EQ(index, 1);
  // The entry for "DDDD" is an LWFDest (1), so asking for 3 fails. The failure also overwrites the
  // index with 0, which is a valid position too, so callers must go by the returned bool.
  EXPECT_FALSE(list.GetIndexFromCreatorAndTarget(Code("DDDD"), 3, &index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.GetDestinationAppRec(list.GetAppCount()), nullptr);
  FSSpec spec;
  IconRef icon = nullptr;
  ASSERT_TRUE(list.FindAppFSSpecAndIcon(Code("BBBB"), &spec, &icon));
  EXPECT_EQ(spec.path, fRoot.Path("programs/B"));
  EXPECT_STREQ(IconRefFilePath(icon), spec.path.c_str());
  const OSType creators[] = {Code("ovSc")};
  const std::int32_t transports[] = {0};
  // With "ovSc" excluded there is nothing to rotate to, and the plain byte order starts at A.
  Destinations menu(1, creators, transports, prefs);
  ASSERT_EQ(menu.GetAppCount(), 5);
  EXPECT_EQ(orv::launch::Utf8(menu.GetAppDisplayNameCF(0)), "A");
}

TEST_F(DestinationsTest, PreferenceRecordsCopyTheDictionaryAndTheBuiltInRows) {
  fRoot.LaunchTable({});
  // This entry has no targetName, so its name comes from the program, "Own Help", with the suffix
  // of its text e-mail transport. Its unknown type strings exercise the fallbacks inside a whole
  // record.
  Master({Dict({{"targetSignature", "hbwr"},
                {"targetPath", fRoot.Stub("Own Help")},
                {"transport", "EmailDestWithText"},
                {"outputType", "Unknown"},
                {"acceptedTypes", "Unknown"},
                {"outputColorLevel", "Grayscale"},
                {"outputResolution", "<integer>600</integer>"}}),
          Dict({{"targetSignature", "UTF8"},
                {"targetPath", fRoot.Stub("Scanner")},
                {"targetName", "Scanner"},
                {"transport", "LWFDest"}})});
  CAccessPrefs prefs;
  ASSERT_EQ(prefs.GetDestinationCount(), 2);
  destinationPrefs record{};
  ASSERT_EQ(prefs.GetDestinationByIndex(0, &record), 0);
  EXPECT_EQ(record.creator, Code("hbwr"));
  EXPECT_EQ(record.transport, 7);
  EXPECT_EQ(record.outputType, 1);
  EXPECT_EQ(record.acceptedTypes, 0);
  EXPECT_EQ(record.outputColorLevel, 2001);
  EXPECT_EQ(record.outputResolution, 600);
  EXPECT_STREQ(record.name, "Own Help (as Text)");
  // The result is a status, 0 for success and 1 for an index outside the list; with two
  // destinations, 2 is the first one too high.
  EXPECT_EQ(prefs.GetDestinationByIndex(2, &record), 1);
  EXPECT_EQ(prefs.GetDestinationByIndex(-1, &record), 1);
  // A destination beats the built-in row of its creator.
  ASSERT_TRUE(prefs.FindDefaultsByCreator(Code("hbwr"), &record));
  EXPECT_EQ(std::string(record.targetPath), fRoot.Path("programs/Own Help"));
  // No destination has this creator, so the answer is the built-in row, with its path placed under
  // the test's root.
  ASSERT_TRUE(prefs.FindDefaultsByCreator(Code("OVGC"), &record));
  EXPECT_EQ(std::string(record.targetPath),
            fRoot.Path("root/Library/PreferencePanes/Orv Scanners.prefPane"));
  EXPECT_EQ(record.outputFormat, 1);
  EXPECT_EQ(record.outputColorLevel, 2000);
  char support[256];
  ASSERT_TRUE(prefs.GetScannerSupportFolderPath(support, sizeof support));
  EXPECT_EQ(std::string(support), fRoot.Path("root/Library/Application Support/Orvane/Scanwise"));
  // This row's color level stays 0. Built-in rows hold codes already and don't get the 2000 that
  // an unknown string would produce.
  ASSERT_TRUE(prefs.FindDefaultsByCreator(Code("supp"), &record));
  EXPECT_EQ(record.outputFormat, 0);
  EXPECT_EQ(record.outputColorLevel, 0);
  EXPECT_FALSE(prefs.FindDefaultsByCreator(Code("none"), &record));
  FSSpec spec;
  // Having defaults doesn't mean that the program can be found: the same creator gave a record
  // above, yet yields no file here.
  EXPECT_FALSE(prefs.GetFSSpecFromCreator(Code("OVGC"), &spec, true));
}

TEST(AccessPrefsNameTest, NamesAreStoredAsUtf8AndCutWhole) {
  CFHolder<CFStringRef> name(orv::launch::CreateString("Bildbearbeitung \xC3\xA4\xE6\x97\xA5"));
  // With no dictionary the name can come only from the second argument. It mixes a two-byte and a
  // three-byte character, so a conversion to a one-byte encoding would show.
  destinationPrefs record = CAccessPrefs::RecordForDictionary(nullptr, name.get());
  EXPECT_STREQ(record.name, "Bildbearbeitung \xC3\xA4\xE6\x97\xA5");
  // Cutting at 127 bytes would leave a lone \xC3, which is not valid UTF-8. The whole two-byte
  // character has to go, leaving the 126 letters.
  std::string longName(126, 'x');
  longName += "\xC3\xA4";  // 128 bytes: the last character does not fit
  CFHolder<CFStringRef> cut(orv::launch::CreateString(longName));
  record = CAccessPrefs::RecordForDictionary(nullptr, cut.get());
  EXPECT_EQ(std::string(record.name), std::string(126, 'x'));
}

class AiODestinationsTest : public ::testing::Test {
 protected:
  // The plug-in with that version, its code from `executable`.
  void Install(const std::string& version, const std::string& executable) {
    const std::string bundle =
        fRoot.Path(fRoot.Support() + "Plugins/Orv AiO ScanDestinations.shlb/Contents");
    // One test installs several versions in turn, and copy_file without options throws when its
    // target exists, so the previous bundle has to go first.
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle + "/MacOS");
    fRoot.Folder().Write(
        fRoot.Support() + "Plugins/Orv AiO ScanDestinations.shlb/Contents/Info.plist",
        Plist(Dict({{"CFBundleExecutable", "Destinations"}, {"CFBundleVersion", version}})));
    // The copy takes the name that CFBundleExecutable states, whatever the source file is called,
    // which lets a test put a different library behind the same bundle.
    std::filesystem::copy_file(executable, bundle + "/MacOS/Destinations");
  }
  services_test::ServicesRoot fRoot;
};

TEST_F(AiODestinationsTest, OldPlugInsGetTheDefaultsOfTheNewFields) {
  struct Row {
    const char* version;
    bool isNew;
  };
  // "10.0" shows that versions compare as numbers; as text it would sort before "2.0.0" and count
  // as old.
  const Row rows[] = {{"1.9.3", false}, {"2.0.0", true}, {"2.1", true}, {"10.0", true}};
  for (const Row& row : rows) {
    Install(row.version, ORV_AIO_DESTINATIONS_PLUGIN);
    // Capturing starts before the constructor runs, because the constructor prints the first of
    // the expected lines.
    testing::internal::CaptureStdout();
    CAiOScandestinations plugIn;
    EXPECT_EQ(plugIn.UsesNewDestinationInfoStructure(), row.isNew) << row.version;
    DestinationInfo info;
    // The 0xEE pattern marks fields that nobody wrote, so an untouched field can be told from one
    // set to 0.
    std::memset(&info, 0xEE, sizeof info);
    plugIn.GetDestinationInfo(101, &info);
    EXPECT_EQ(info.resolution, 101) << row.version;
    // The display name is a Pascal string: a length byte of 5, then the characters, which is why
    // they are compared by count and not as a C string.
    EXPECT_EQ(info.displayName[0], 5);
    EXPECT_EQ(std::memcmp(info.displayName + 1, "Front", 5), 0);
    // For a new plug-in the loader leaves the later fields to the plug-in, and this one doesn't
    // fill them, so the pattern survives. For an old one the loader supplies the defaults itself.
    if (row.isNew) {
      EXPECT_EQ(info.transport, std::int32_t(0xEEEEEEEE)) << row.version;
      EXPECT_EQ(info.fileNameReference, 0xEEEEEEEEu);
    } else {
      EXPECT_EQ(info.transport, 3);
      EXPECT_EQ(info.scale, 100);
      EXPECT_EQ(info.copies, 0);
      EXPECT_EQ(info.cropSelection, 3);
      EXPECT_EQ(info.suppressAdvice, 0);
      EXPECT_EQ(info.pdfFileFormat, -1);
      // The combined value is 0 only when all four flags are 0.
      EXPECT_EQ(info.pdfCreateBookmarks | info.pdfRetainColors | info.pdfEmbedFonts |
                    info.pdfIncludeGraphics,
                0);
      EXPECT_EQ(info.fileNameReference, 0u);
    }
    std::int32_t count = -1;
    plugIn.GetDestinationCount(&count);
    EXPECT_EQ(count, 2);
    unsigned char name[256] = {};
    plugIn.GetDestinationDisplayName(1, name);
    EXPECT_EQ(UtilsQRN::P2Cstr(name), "Menu 1");
    DestinationInfo rec{};
    plugIn.GetDestinationRec(2, &rec);
    EXPECT_EQ(rec.resolution, 2);
    // One line for loading and one for each call, in call order. The version query prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "........ AiO Destination bundle loaded successfully\n"
              "........ Getting Display name using GetDestinationInfo\n"
              "........ GetDestinationCount\n"
              "........ Getting Display name using GetDestinationDisplayNameFP\n"
              "........ Getting Display name using GetDestinationRec\n");
  }
}

TEST_F(AiODestinationsTest, MissingPlugInsAndFunctionsOnlySaySo) {
  {
    testing::internal::CaptureStdout();
    CAiOScandestinations none;
    // The 7 is a marker: a call that can't reach the plug-in must leave the caller's variable as
    // it was.
    std::int32_t count = 7;
    none.GetDestinationCount(&count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "........ failed to load the AiO Destination bundle\n"
              "........ Unable to get GetDestinationCount\n");
  }
  // A bundle whose code has none of the four functions.
  Install("2.0.0", ORV_PHOTO_LIBRARY_BUNDLE "/Contents/MacOS/OrvTestPhotoLibrary");
  // This library loads, so the first message reports success; the failure appears only when each
  // function is looked up.
  testing::internal::CaptureStdout();
  CAiOScandestinations plugIn;
  std::int32_t count = 7;
  // A Pascal string of length 3, so P2Cstr gives "old" if the call leaves it alone.
  unsigned char name[256] = {3, 'o', 'l', 'd'};
  DestinationInfo info{};
  info.resolution = 9;
  plugIn.GetDestinationCount(&count);
  plugIn.GetDestinationDisplayName(1, name);
  plugIn.GetDestinationInfo(101, &info);
  plugIn.GetDestinationRec(1, &info);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(UtilsQRN::P2Cstr(name), "old");
  EXPECT_EQ(info.resolution, 9);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "........ AiO Destination bundle loaded successfully\n"
            "........ Unable to get GetDestinationCount\n"
            "........ Unable to get GetDestinationDisplayNameFP\n"
            "........ Unable to get GetDestinationInfo\n"
            "........ Unable to get GetDestinationRec\n");
}

}  // namespace
