/*
 * Checks CFURL in three areas: turning strings and file system paths into URLs and back, editing
 * path components and percent escapes, and reading, writing and deleting what file URLs name. Most
 * tests walk a table of inputs and expected texts. Url makes the objects from strings, and FsPath
 * turns them back into POSIX paths that can be compared. The resource tests work in a temporary
 * folder and check file contents, property dictionaries and error codes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

// The returned Ref is empty when the string is refused, so callers can test it like a null
// pointer.
Ref<CFURLRef> Url(const char* s, CFURLRef base = nullptr) {
  return Ref<CFURLRef>(CFURLCreateWithString(nullptr, Str(s).get(), base));
}

std::string FsPath(CFURLRef url) {
  Ref<CFStringRef> p(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
  return p ? Utf8(p.get()) : "<none>";
}

TEST(CFURLTest, FileSystemPathsBothWays) {
  struct Case {
    const char* path;
    bool is_directory;
    const char* url;
    const char* back;
  } cases[] = {
      {"/tmp/a b", false, "file:///tmp/a%20b", "/tmp/a b"},
      {"/tmp/dir", true, "file:///tmp/dir/", "/tmp/dir"},
      {"/tmp/dir/", false, "file:///tmp/dir", "/tmp/dir"},
      {"/x/\xC3\xA9#?%;", false, "file:///x/%C3%A9%23%3F%25;", "/x/\xC3\xA9#?%;"},
      {"/", true, "file:///", "/"},
  };
  for (const Case& c : cases) {
    Ref<CFURLRef> u(CFURLCreateWithFileSystemPath(nullptr, Str(c.path).get(), kCFURLPOSIXPathStyle,
                                                  c.is_directory));
    ASSERT_TRUE(u) << c.path;
    EXPECT_EQ(Utf8(CFURLGetString(u.get())), c.url);
    EXPECT_EQ(CFURLHasDirectoryPath(u.get()), c.is_directory);
    // The path comes back without the folder's trailing slash, except for the root, where the
    // slash is the whole path.
    EXPECT_EQ(FsPath(u.get()), c.back);
    UInt8 buf[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(u.get(), true, buf, sizeof buf));
    EXPECT_STREQ(reinterpret_cast<char*>(buf), c.back);
  }
}

TEST(CFURLTest, RelativeFileSystemPathIsBasedOnTheCurrentFolder) {
  Ref<CFURLRef> u(
      CFURLCreateWithFileSystemPath(nullptr, CFSTR("sub/x.plist"), kCFURLPOSIXPathStyle, false));
  ASSERT_TRUE(u);
  // A relative path is not joined at once: the URL keeps its own text and refers to the current
  // folder as its base.
  ASSERT_NE(CFURLGetBaseURL(u.get()), nullptr);
  EXPECT_EQ(FsPath(u.get()), "sub/x.plist");
  Ref<CFURLRef> abs(CFURLCopyAbsoluteURL(u.get()));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Only the absolute copy has the base joined in: with the current folder "/home/u" it gives
  // "/home/u/sub/x.plist".
  EXPECT_EQ(FsPath(abs.get()), std::string(cwd) + "/sub/x.plist");
}

// A colon in the first segment of a relative path must not turn it into a
// scheme ("l:" would read as the URL scheme "l").
TEST(CFURLTest, RelativePathWithColonKeepsItsPath) {
  // "x/y:z" has its colon after a slash, where it cannot end a scheme, and "::" has nothing before
  // the colon that could be one.
  for (const char* path : {"l:", "a:b/c", "x/y:z", "::"}) {
    Ref<CFURLRef> u(
        CFURLCreateWithFileSystemPath(nullptr, Str(path).get(), kCFURLPOSIXPathStyle, false));
    ASSERT_TRUE(u) << path;
    EXPECT_EQ(FsPath(u.get()), path);
  }
}

TEST(CFURLTest, StringsResolveAgainstTheirBase) {
  // The base path does not end in a slash, so its last segment "c" is replaced: "d" gives /a/b/d,
  // not /a/b/c/d. Surplus ".." segments stop at the root, so "../../../d" gives /d.
  Ref<CFURLRef> base = Url("file:///a/b/c");
  struct Case {
    const char* relative;
    const char* absolute;
  } cases[] = {
      {"d", "file:///a/b/d"},     {"../d", "file:///a/d"}, {"../../../d", "file:///d"},
      {"/x/./y", "file:///x/y"},  {"./", "file:///a/b/"},  {"d%20e/", "file:///a/b/d%20e/"},
      {"file:///z", "file:///z"}, {"", "file:///a/b/c"},
  };
  for (const Case& c : cases) {
    Ref<CFURLRef> rel = Url(c.relative, base.get());
    ASSERT_TRUE(rel) << c.relative;
    Ref<CFURLRef> abs(CFURLCopyAbsoluteURL(rel.get()));
    EXPECT_EQ(Utf8(CFURLGetString(abs.get())), c.absolute) << c.relative;
    // The base has been merged into the absolute URL, so none is left to ask for.
    EXPECT_EQ(CFURLGetBaseURL(abs.get()), nullptr);
  }
  Ref<CFURLRef> spaced = Url("d%20e", base.get());
  Ref<CFURLRef> abs(CFURLCopyAbsoluteURL(spaced.get()));
  // Escapes stay in the URL text while it is resolved and are decoded only when the path is asked
  // for.
  EXPECT_EQ(FsPath(abs.get()), "/a/b/d e");
  EXPECT_EQ(FsPath(spaced.get()), "d e");  // relative stays relative
}

TEST(CFURLTest, InvalidOrForeignUrls) {
  // A raw space, wrong hex digits, an escape cut short, a byte outside ASCII and a control
  // character are each refused with null, not repaired.
  for (const char* bad :
       {"file:///a b", "file:///%zz", "file:///%4", "\xC3\xA9", "file:///tab\there"}) {
    EXPECT_EQ(CFURLCreateWithString(nullptr, Str(bad).get(), nullptr), nullptr) << bad;
  }
  // These strings all make valid URLs, but only some have a path. The host must be empty or
  // "localhost", the scheme is matched without regard to case, and the decoded bytes must be UTF-8
  // to become a CFString.
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"http://host/x", "<none>"},  {"file://otherhost/x", "<none>"},
      {"file://localhost/x", "/x"}, {"file:///bad%FF", "<none>"},  // not UTF-8
      {"FILE:///upper", "/upper"},  {"file://", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(FsPath(Url(c.url).get()), c.path) << c.url;
  // A file name that is not UTF-8 still names its file as bytes.
  UInt8 buf[64];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(Url("file:///bad%FF").get(), true, buf, sizeof buf));
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "/bad\xFF");
  // "/bad\xFF" needs five bytes and a terminator, six in all, so a buffer of 4 must fail rather
  // than receive a shortened path.
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(Url("file:///bad%FF").get(), true, buf, 4));
}

// The check without objects answers as making the URL does.
TEST(CFURLTest, TheTextCheckAgreesWithMakingTheURL) {
  for (const char* text :
       {"usb://Orv/M%2F1?serial=2", "file:///a b", "file:///%zz", "file:///%4", "x%41", "x%4", "%",
        "\xC3\xA9", "tab\there", "del\x7F", "~!$&'()*+,;=:@[]", "", "a\"b"}) {
    Ref<CFURLRef> url = Url(text);
    // The table holds no expected results; it requires only that both ways agree. Url gets no base
    // here, so relative texts such as "x%41" count as URLs too.
    EXPECT_EQ(IsURLString(text), url.get() != nullptr) << text;
  }
  // The explicit length 3 keeps the null byte inside the view; built from a plain C string, the
  // text would end after "a" and be accepted.
  EXPECT_FALSE(IsURLString(std::string_view("a\0b", 3)));
}

TEST(CFURLTest, PathComponentsAndExtensions) {
  Ref<CFURLRef> file = Url("file:///Library/Printers/Tessel1.driver/Contents/Info.plist");
  // The trailing slash marks a folder and does not count as an empty last component, so the name
  // is still "Tessel1.driver".
  Ref<CFURLRef> dir = Url("file:///Library/Printers/Tessel1.driver/");
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFURLCopyLastPathComponent(file.get())).get()), "Info.plist");
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFURLCopyPathExtension(file.get())).get()), "plist");
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFURLCopyLastPathComponent(dir.get())).get()), "Tessel1.driver");
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFURLCopyPathExtension(dir.get())).get()), "driver");
  // A leading dot belongs to the name of a hidden file and starts no extension.
  EXPECT_EQ(CFURLCopyPathExtension(Url("file:///a/.hidden").get()), nullptr);
  // The root has no component to name, so it answers with "/".
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFURLCopyLastPathComponent(Url("file:///").get())).get()), "/");

  // `made` owns its URL, so the table releases the results. Appending with true adds a trailing
  // slash, and "a b/c" has its space escaped while its slash still separates. Deleting the last
  // component of the root leaves the root. Changing the extension of a folder keeps its trailing
  // slash.
  struct Case {
    Ref<CFURLRef> made;
    const char* expected;
  } cases[] = {
      {Ref<CFURLRef>(
           CFURLCreateCopyAppendingPathComponent(nullptr, dir.get(), CFSTR("Contents"), true)),
       "file:///Library/Printers/Tessel1.driver/Contents/"},
      {Ref<CFURLRef>(
           CFURLCreateCopyAppendingPathComponent(nullptr, file.get(), CFSTR("a b/c"), false)),
       "file:///Library/Printers/Tessel1.driver/Contents/Info.plist/a%20b/c"},
      {Ref<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, file.get())),
       "file:///Library/Printers/Tessel1.driver/Contents/"},
      {Ref<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, dir.get())),
       "file:///Library/Printers/"},
      {Ref<CFURLRef>(CFURLCreateCopyDeletingLastPathComponent(nullptr, Url("file:///").get())),
       "file:///"},
      {Ref<CFURLRef>(CFURLCreateCopyAppendingPathExtension(nullptr, dir.get(), CFSTR("old"))),
       "file:///Library/Printers/Tessel1.driver.old/"},
      {Ref<CFURLRef>(CFURLCreateCopyDeletingPathExtension(nullptr, file.get())),
       "file:///Library/Printers/Tessel1.driver/Contents/Info"},
      {Ref<CFURLRef>(CFURLCreateCopyDeletingPathExtension(nullptr, dir.get())),
       "file:///Library/Printers/Tessel1/"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.made);
    EXPECT_EQ(Utf8(CFURLGetString(c.made.get())), c.expected);
  }
}

TEST(CFURLTest, PercentEscapes) {
  // The fourth argument names further characters to escape, here '&'. "\xC3\xA9" is one character
  // but becomes two escapes, one for each UTF-8 byte, while '/' is left as it is.
  Ref<CFStringRef> added(CFURLCreateStringByAddingPercentEscapes(
      nullptr, Str("a b/\xC3\xA9?&%").get(), nullptr, CFSTR("&"), kCFStringEncodingUTF8));
  EXPECT_EQ(Utf8(added.get()), "a%20b/%C3%A9%3F%26%25");
  // The third argument names characters to leave alone, so the space stays.
  Ref<CFStringRef> kept(CFURLCreateStringByAddingPercentEscapes(nullptr, CFSTR("a b"), CFSTR(" "),
                                                                nullptr, kCFStringEncodingUTF8));
  EXPECT_EQ(Utf8(kept.get()), "a b");
  Ref<CFStringRef> back(
      CFURLCreateStringByReplacingPercentEscapes(nullptr, added.get(), CFSTR("")));
  EXPECT_EQ(Utf8(back.get()), "a b/\xC3\xA9?&%");
  // Characters named in the last argument keep their escapes: "%2F" stays because '/' is listed,
  // while "%20" becomes a space.
  Ref<CFStringRef> partly(
      CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%2F%20"), CFSTR("/")));
  EXPECT_EQ(Utf8(partly.get()), "%2F ");
  // Bytes that are not UTF-8 and an escape cut short give null for the whole string, not a partly
  // decoded one.
  EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%FF"), CFSTR("")), nullptr);
  EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, CFSTR("%2"), CFSTR("")), nullptr);
}

// GoogleTest builds a new fixture object for each test, so each starts with its own TempDir and
// sees no files of another.
class CFURLResourceTest : public ::testing::Test {
 protected:
  TempDir fDir;
};

TEST_F(CFURLResourceTest, WriteThenReadDataAndProperties) {
  Ref<CFURLRef> u = PathUrl(fDir.path() + "/defaults.plist");
  SInt32 mode = 0640;
  Ref<CFNumberRef> m(CFNumberCreate(nullptr, kCFNumberSInt32Type, &mode));
  const void* k[] = {kCFURLFilePOSIXMode};
  const void* v[] = {m.get()};
  Ref<CFDictionaryRef> props(CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks));
  // Starts at a value no check expects, so the 0 below shows that the call stored its result.
  SInt32 err = 99;
  ASSERT_TRUE(
      CFURLWriteDataAndPropertiesToResource(u.get(), Bytes("hello").get(), props.get(), &err));
  EXPECT_EQ(err, 0);
  struct stat st;
  ASSERT_EQ(stat((fDir.path() + "/defaults.plist").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  CFDataRef data = nullptr;
  CFDictionaryRef got = nullptr;
  ASSERT_TRUE(
      CFURLCreateDataAndPropertiesFromResource(nullptr, u.get(), &data, &got, nullptr, &err));
  // The call hands over new objects through plain pointers, so the Refs take them before any check
  // can leave the test.
  Ref<CFDataRef> d(data);
  Ref<CFDictionaryRef> p(got);
  EXPECT_EQ(BytesOf(d.get()), "hello");
  // Comparing pointers is enough, as the CF booleans are single shared objects.
  EXPECT_EQ(CFDictionaryGetValue(p.get(), kCFURLFileExists), kCFBooleanTrue);
  // "hello" has 5 bytes.
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(p.get(), kCFURLFileLength), Int(5).get()));
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(p.get(), kCFURLFilePOSIXMode), Int(0640).get()));
  EXPECT_FALSE(CFDictionaryContainsKey(p.get(), kCFURLFileDirectoryContents));

  // Writing again truncates.
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(u.get(), Bytes("x").get(), nullptr, &err));
  // A null properties pointer asks for the data alone. `data` can be reused because `d` already
  // owns the first object.
  ASSERT_TRUE(
      CFURLCreateDataAndPropertiesFromResource(nullptr, u.get(), &data, nullptr, nullptr, &err));
  // Without truncation the old tail would remain and this would read "xello".
  EXPECT_EQ(BytesOf(Ref<CFDataRef>(data).get()), "x");
  ASSERT_TRUE(CFURLDestroyResource(u.get(), &err));
  // The first call removed the file, so the second must fail with the not-found code.
  EXPECT_FALSE(CFURLDestroyResource(u.get(), &err));
  EXPECT_EQ(err, kCFURLResourceNotFoundError);
}

TEST_F(CFURLResourceTest, FolderListingIsSortedAndMarksFolders) {
  Ref<CFURLRef> folder = PathUrl(fDir.path() + "/models", true);
  SInt32 err = 0;
  // Null data with a folder URL creates the folder itself.
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(folder.get(), nullptr, nullptr, &err));
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(folder.get(), nullptr, nullptr, &err))
      << "an existing folder is kept";
  // "b.xml" is made before "a.xml", so a listing in order of creation would not pass as sorted.
  for (const char* name : {"b.xml", "a.xml"}) std::ofstream(fDir.path() + "/models/" + name) << "x";
  Ref<CFURLRef> sub = PathUrl(fDir.path() + "/models/c", true);
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(sub.get(), nullptr, nullptr, &err));

  // Naming the wanted properties limits the answer to them, which the last check confirms by the
  // missing length.
  const void* want[] = {kCFURLFileDirectoryContents};
  Ref<CFArrayRef> desired(CFArrayCreate(nullptr, want, 1, &kCFTypeArrayCallBacks));
  CFDictionaryRef got = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, folder.get(), nullptr, &got,
                                                       desired.get(), &err));
  Ref<CFDictionaryRef> p(got);
  // The list is borrowed from `p`, so it is not released here and is valid only while `p` lives.
  auto list = static_cast<CFArrayRef>(CFDictionaryGetValue(p.get(), kCFURLFileDirectoryContents));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(CFArrayGetCount(list), 3);
  const char* names[] = {"a.xml", "b.xml", "c"};
  for (CFIndex i = 0; i < 3; ++i) {
    auto entry = static_cast<CFURLRef>(CFArrayGetValueAtIndex(list, i));
    EXPECT_EQ(FsPath(entry), fDir.path() + "/models/" + names[i]);
    // Only index 2, "c", is a folder, and its URL must say so.
    EXPECT_EQ(CFURLHasDirectoryPath(entry), i == 2);
  }
  EXPECT_FALSE(CFDictionaryContainsKey(p.get(), kCFURLFileLength)) << "only what was asked";
}

TEST_F(CFURLResourceTest, FailuresReportCodes) {
  // With `want_data` false only properties are asked for. A missing file is then no failure: the
  // call succeeds with code 0 and reports that the file does not exist.
  struct Case {
    Ref<CFURLRef> url;
    bool want_data;
    bool ok;
    SInt32 code;
  } cases[] = {
      {PathUrl(fDir.path() + "/missing"), true, false, kCFURLResourceNotFoundError},
      {PathUrl(fDir.path() + "/missing/deeper"), true, false, kCFURLResourceNotFoundError},
      {PathUrl(fDir.path(), true), true, false, kCFURLResourceAccessViolationError},
      {Url("http://example.invalid/x"), true, false, kCFURLUnknownSchemeError},
      {PathUrl(fDir.path() + "/missing"), false, true, 0},  // properties only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(CFURLGetString(c.url.get())));
    // The outputs start as non-null markers that are never dereferenced, so a null afterwards
    // proves the failing call cleared them.
    CFDataRef data = reinterpret_cast<CFDataRef>(1);
    CFDictionaryRef props = reinterpret_cast<CFDictionaryRef>(1);
    SInt32 err = 1;
    EXPECT_EQ(CFURLCreateDataAndPropertiesFromResource(
                  nullptr, c.url.get(), c.want_data ? &data : nullptr, &props, nullptr, &err),
              c.ok);
    EXPECT_EQ(err, c.code);
    // In the properties-only case the call never gets `&data`, so the marker stays in place and
    // must not be checked.
    if (c.want_data) {
      EXPECT_EQ(data, nullptr);
    }
    if (!c.ok) {
      EXPECT_EQ(props, nullptr);
    } else {
      // Only a successful call leaves a dictionary to own, and the Ref must not be given the
      // marker value.
      Ref<CFDictionaryRef> p(props);
      EXPECT_EQ(CFDictionaryGetValue(p.get(), kCFURLFileExists), kCFBooleanFalse);
    }
  }
  SInt32 err = 0;
  // Writing does not create missing parent folders; it reports them as not found.
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(PathUrl(fDir.path() + "/no/such/folder").get(),
                                                     Bytes("x").get(), nullptr, &err));
  EXPECT_EQ(err, kCFURLResourceNotFoundError);
}

}  // namespace
}  // namespace orv::cf::test
