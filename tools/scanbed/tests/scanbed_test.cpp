// orv-scanbed: the same seed writes the same bytes, the files it writes, its
// help and its refusals.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

namespace {

// Runs orv-scanbed with `args`; its exit status, its output in `out`.
int Scanbed(const orv_test::TempFolder& dir, const std::string& args, std::string* out = nullptr) {
  // The log lies in the caller's folder and takes both output streams, so a refusal's message is
  // read the same way as the help.
  const std::string log = dir.PathOf("log");
  const int status =
      std::system((std::string(ORV_SCANBED) + " " + args + " >" + log + " 2>&1").c_str());
  if (out != nullptr) *out = orv_test::ReadFile(log);
  // A run ended by a signal gives -1, which no expected status equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One row of the kinds' test: the command's first word, and the options added after the common
// ones. "LID" in the options stands for a path known only once the test has its folder.
struct Kind {
  const char* name;
  const char* options;
};

// googletest finds this through the type's namespace and prints the parameter with it, instead of
// its raw bytes.
void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }

class ScanbedKinds : public testing::TestWithParam<Kind> {};

// Twice with the same seed: the same bytes in every file; another seed:
// another picture.
TEST_P(ScanbedKinds, SameSeedWritesTheSameBytes) {
  orv_test::TempFolder dir;
  std::string common = std::string(" --resolution 40 ") + GetParam().options;
  // Done once before the runs, so all three name the same bitmap; 3 is the length of "LID".
  if (const auto lid = common.find("LID"); lid != std::string::npos)
    common.replace(lid, 3, dir.PathOf("lid.bmp"));
  for (const char* name : {"a", "b", "c"}) {
    const std::string seed = std::string(name) == "c" ? "4" : "3";
    ASSERT_EQ(Scanbed(dir, std::string(GetParam().name) + " " + dir.PathOf(name) + ".png --seed " +
                               seed + common),
              0);
  }
  const std::string a = orv_test::ReadFile(dir.PathOf("a.png"));
  // Two empty reads would also be equal, so the comparison below means something only once a has
  // bytes.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, orv_test::ReadFile(dir.PathOf("b.png")));
  // The wedge is noise-free: the same for every seed.
  if (std::string(GetParam().name) != "wedge") {
    EXPECT_NE(a, orv_test::ReadFile(dir.PathOf("c.png")));
  }
  EXPECT_EQ(orv_test::ReadFile(dir.PathOf("a.png.truth.plist")),
            orv_test::ReadFile(dir.PathOf("b.png.truth.plist")));
  const auto truth = orv_scan_images::ReadTruth(dir.PathOf("a.png.truth.plist"));
  // An assertion, not an expectation, because the lines below dereference truth.
  ASSERT_TRUE(truth.has_value());
  EXPECT_EQ((*truth)["kind"].text(), GetParam().name);
  EXPECT_EQ((*truth)["resolution"].number(), 40.0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScanbedKinds,
    testing::Values(Kind{"photos", "--specks 5 --lid-bmp LID"}, Kind{"page", "--skew 3"},
                    Kind{"target", "--field noise"}, Kind{"exposure", "--cast 1,0.9,0.8"},
                    Kind{"slide", "--level 40000"}, Kind{"slides", "--template slides12"},
                    Kind{"negatives", "--strips 2"}, Kind{"wedge", "--steps 5"}, Kind{"blank", ""},
                    Kind{"adapter-slides", "--specks 6 --scratches 1"},
                    Kind{"adapter-negatives", "--specks 6 --size 2,2"}),
    [](const auto& info) {
      // A test's name may hold only letters, digits and underscores, so "adapter-slides" becomes
      // "adapter_slides". The names must also stay distinct.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(Scanbed, SpecksWriteTheCleanPictureAndLidTheBitmap) {
  orv_test::TempFolder dir;
  ASSERT_EQ(Scanbed(dir, "photos " + dir.PathOf("bed.png") +
                             " --resolution 40 --specks 3 --lid-bmp " + dir.PathOf("lid.bmp")),
            0);
  // Checked as well as the difference below, because an empty clean picture would also differ from
  // bed.png.
  EXPECT_NE(orv_test::ReadFile(dir.PathOf("bed.clean.png")), "");
  EXPECT_NE(orv_test::ReadFile(dir.PathOf("bed.clean.png")),
            orv_test::ReadFile(dir.PathOf("bed.png")));
  EXPECT_EQ(orv_test::ReadFile(dir.PathOf("lid.bmp")).substr(0, 2), "BM");
}

// A kind's flag is taken without a value and changes the picture; the
// flag of another kind is no option of this one.
TEST(Scanbed, AKindsFlagsChangeThePicture) {
  orv_test::TempFolder dir;
  const std::string base = " --resolution 20 --seed 2";
  // Both runs share seed and resolution, so only the flag can make the pictures differ.
  ASSERT_EQ(Scanbed(dir, "page " + dir.PathOf("plain.png") + base), 0);
  ASSERT_EQ(Scanbed(dir, "page " + dir.PathOf("text.png") + " --text-only" + base), 0);
  EXPECT_NE(orv_test::ReadFile(dir.PathOf("plain.png")),
            orv_test::ReadFile(dir.PathOf("text.png")));
  std::string out;
  // The tool registers only the chosen kind's options, so parsing refuses this one with status 2
  // and names it.
  EXPECT_EQ(Scanbed(dir, "photos " + dir.PathOf("p.png") + " --text-only" + base, &out), 2);
  EXPECT_NE(out.find("--text-only"), std::string::npos) << out;
}

TEST(Scanbed, HelpListsEveryKindAndItsOptions) {
  orv_test::TempFolder dir;
  std::string out;
  ASSERT_EQ(Scanbed(dir, "--help", &out), 0);
  // The list comes from the same table the tool prints, so a new kind is covered without a change
  // here.
  for (const auto& kind : orv_scan_images::Kinds()) {
    EXPECT_NE(out.find(std::string("  ") + kind.name + ": "), std::string::npos) << kind.name;
    for (const auto& o : kind.options) {
      EXPECT_NE(out.find(std::string("--") + o.name), std::string::npos) << o.name;
    }
  }
}

TEST(Scanbed, RefusesWrongCommandLines) {
  orv_test::TempFolder dir;
  const std::string bed = dir.PathOf("bed.png");
  struct Row {
    std::string args;
    int status;
    const char* says;
  };
  // Status 2 is a command line refused before anything is made, 1 a failure while making or
  // writing. So photos, which has no --field, gives 2, but target gives 1 for "waves", as it has
  // the option but not that value.
  for (const Row& r :
       {Row{"lamp " + bed, 2, "unknown kind"}, Row{"photos", 2, "output"},
        Row{"photos " + bed + " --field edge", 2, "--field"},
        Row{"target " + bed + " --field waves", 1, "--field"},
        Row{"photos " + bed + " --resolution x", 2, "--resolution"},
        Row{"photos " + dir.PathOf("none/bed.png") + " --resolution 20", 1, "cannot write"},
        Row{"photos " + bed + " --resolution 20 --lid-bmp " + dir.PathOf("l.bmp") +
                " --lid-curve " + dir.PathOf("none"),
            1, "--lid-curve"}}) {
    SCOPED_TRACE(r.args);
    std::string out;
    EXPECT_EQ(Scanbed(dir, r.args, &out), r.status);
    // Several rows share a status, so the message shows that the expected cause was met.
    EXPECT_NE(out.find(r.says), std::string::npos) << out;
  }
}

}  // namespace
