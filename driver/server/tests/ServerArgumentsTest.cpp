/*
 * Checks how the server's command line and the argument text of single commands become option
 * structures. Parse puts a program path and the word "server" before each list, and
 * ParseServerOptions then reads the result like a real argv; the command readers take their text
 * from a stream. The cases cover defaults, repeated options, values that look like options and
 * exact error messages.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "driver/server/ServerArguments.h"

namespace {

AServerOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), {"/b/Tessel1", "server"});
  return ParseServerOptions(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptions, EachOptionSetsItsField) {
  const AServerOptions defaults = Parse({"/root"});
  EXPECT_EQ("/b/Tessel1", defaults.modulePath);
  // The root gets a closing slash if it has none; "/root/" is left as it is.
  EXPECT_EQ("/root/", defaults.root);
  EXPECT_EQ("Generic Printer", defaults.kind);
  // 272 is the value that "1.1" gives in the override check below, and 288 the one for "1.2", so
  // the default equals 1.1.
  EXPECT_EQ(272, defaults.cupsVersion);
  EXPECT_FALSE(defaults.debug);
  EXPECT_FALSE(defaults.noStatus);
  EXPECT_EQ("/root/", Parse({"/root/"}).root);

  const AServerOptions all =
      Parse({"-kind", "Photo", "-d", "-nostatus", "-cups-version", "1.2", "-icc-root", "/icc",
             "-localization-root", "/l1", "-localization-root", "/l2", "-non-localizable-strings",
             "/n", "r"});
  EXPECT_EQ("Photo", all.kind);
  EXPECT_TRUE(all.debug);
  EXPECT_TRUE(all.noStatus);
  EXPECT_EQ(288, all.cupsVersion);
  EXPECT_EQ("/icc", all.iccRoot);
  // This option adds to a list in the order given, unlike single-valued options such as
  // -cups-version, where the last one wins.
  EXPECT_EQ((std::vector<std::string>{"/l1", "/l2"}), all.localizationRoots);
  EXPECT_EQ(std::vector<std::string>{"/n"}, all.nonLocalizableStrings);
  EXPECT_EQ("r/", all.root);
  // A later value overrides.
  EXPECT_EQ(272, Parse({"-cups-version", "1.2", "-cups-version", "1.1", "r"}).cupsVersion);
  // A value that looks like an option is a value.
  EXPECT_EQ("-d", Parse({"-kind", "-d", "r"}).kind);
}

TEST(ServerOptions, Failures) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // An option takes the next word whatever it is. In the first case "r" becomes the kind and no
  // root is left; in the third "r" is taken as the version, and that error is the one reported.
  const Case cases[] = {
      {{"-kind", "r"}, "Invalid command line arguments."},
      {{"-cups-version", "1.0", "r"}, "Invalid CUPS version."},
      {{"-cups-version", "r"}, "Invalid CUPS version."},
      {{"r", "r"}, "Invalid command line arguments."},
      {{"-nostatus", "-x", "r"}, "Invalid command line arguments."},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      ADD_FAILURE() << c.message;
    } catch (const std::exception& e) {
      EXPECT_STREQ(c.message, e.what());
    }
  }
  const char* two[] = {"/b/Tessel1", "server"};
  EXPECT_THROW(ParseServerOptions(2, two), std::exception);
}

TEST(CommandArguments, LaterOptionsOverride) {
  // Quotes group words: "My Model" is one argument. Of the repeated options the later value stays,
  // so Japan gives way to US and a to "b c".
  std::istringstream js("\"My Model\" -r Japan -o a -v 1.1 -o \"b c\" -f ppd -c gz -r US");
  const AGetJSArguments a = ReadGetJSArguments(js);
  EXPECT_EQ("My Model", a.model);
  EXPECT_EQ("US", a.region);
  EXPECT_EQ("b c", a.output);
  EXPECT_EQ("1.1", a.version);
  EXPECT_EQ("ppd", a.format);
  EXPECT_EQ("gz", a.compression);

  // The flag words may come in any order and more than once; those not named stay false.
  std::istringstream debug("list-settings \"A B\" check values check");
  const ADebugArguments d = ReadDebugArguments(debug);
  EXPECT_EQ("A B", d.model);
  EXPECT_TRUE(d.check);
  EXPECT_TRUE(d.values);
  EXPECT_FALSE(d.enabledState);
  EXPECT_FALSE(d.dependences);

  // This reader splits at white space and gives quotes no meaning, so the path ends after the
  // first word and the keyword is the second. What follows is not used.
  std::istringstream attr("\"/a b\" ModelName extra");
  const AGetAttributeArguments g = ReadGetAttributeArguments(attr);
  EXPECT_EQ("\"/a", g.ppdPath);
  EXPECT_EQ("b\"", g.keyword);
}

}  // namespace
