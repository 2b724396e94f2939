// orv-vardeen on generated beds, and its refusals.

#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// A status of -1 means that the tool could not be started or did not exit by itself, which no row
// below expects.
struct Result {
  int status = -1;
  std::string out;
};

// Runs orv-vardeen with `arguments` (words quoted by the caller), its
// standard output and error together.
Result Vardeen(const std::string& arguments) {
  // The redirection puts refusals, which go to standard error, into the same text as the results,
  // so one search serves both kinds of row.
  const std::string command = std::string(ORV_VARDEEN) + " " + arguments + " 2>&1";
  Result r;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // Reads to the end before pclose, so the tool cannot block on a full pipe while this side waits
  // for it to finish.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    r.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // The exit code is meaningful only after a normal exit; a tool ended by a signal gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Draws the pictures once into a temporary folder, then runs the tool once per row and compares
// the exit status and a piece of the output.
TEST(VardeenToolTest, ABedsRunAndTheRefusals) {
  orv_test::TempFolder folder("vardeen-tool");
  orv_scan_images::BedOptions o;
  o.resolution = 150;
  // At 150 dpi these give 4 * 150 = 600 and 3 * 150 = 450; the rows for this bed expect a region
  // ending two short of each, at 598 and 448.
  o.width = 4;
  o.height = 3;
  const std::string bed = folder.PathOf("bed.png");
  orv_scan_images::WriteBed(orv_scan_images::MakeBed("blank", o), bed, o);
  // The three default photos as a 16-bit prescan, and its truth.
  orv_scan_images::BedOptions p;
  p.resolution = 150;
  p.depth = 16;
  const std::string photos = folder.PathOf("photos.png");
  orv_scan_images::WriteBed(orv_scan_images::MakeBed("photos", p), photos, p);
  // Nothing here writes this file directly: WriteBed has to leave it beside the picture under this
  // name.
  const std::string truth = photos + ".truth.plist";
  // The slide template on the adapter, and the test models' configuration
  // records that describe it.
  orv_scan_images::BedOptions x;
  x.resolution = 150;
  x.values.emplace("template", "1");
  const std::string slides = folder.PathOf("slides.png");
  orv_scan_images::WriteBed(orv_scan_images::MakeBed("xpa", x), slides, x);
  // Leaves out --xpa, so that the rows can run the same slides with and without it. ORV_LEGACY_RCF
  // must be a string literal, as it is joined to its neighbours by the compiler.
  const std::string adapter = slides + " --rcf " ORV_LEGACY_RCF " --model Z907 --xpa-model K4";
  // Positive strips in the strip template: three strips of four frames,
  // one split by a dark band.
  x.values.clear();
  x.values.emplace("template", "2");
  x.values.emplace("positive", "");
  const std::string strips = folder.PathOf("strips.png");
  orv_scan_images::WriteBed(orv_scan_images::MakeBed("xpa", x), strips, x);
  struct Row {
    const char* name;
    std::string arguments;
    int status;
    std::string text;
  };
  // Each text need only occur somewhere in the output. The blank after "regions 4 " keeps 40 from
  // matching, and "iou 0.99" takes 0.990 to 0.999. Three strips of four frames make the 12
  // regions. Status 1 is a failed run, 2 a wrong command line.
  const Row rows[] = {
      {"the whole bed at 150 dpi", bed + " --model Z950", 0,
       "regions 1 (150 dpi pixels)\nregion 0: left 0 top 0 right 598 bottom 448 skew 0.000 "
       "type 0 image type 0\ntemplate 0\ngaps 0\n"},
      {"mode 3 in strips of one line", bed + " --analysis-mode 3 --strip-lines 1", 0,
       "region 0: left 0 top 0 right 598 bottom 448 skew 0.000 type 0 image type 3\n"},
      {"an exclusion and a configuration", bed + " --exclusion 1,0,0,60,3000 --rcf " + bed, 0,
       "regions 1"},
      {"the photos against their truth", photos + " --truth " + truth, 0,
       "truth photo 0: region 0 iou 0.99"},
      {"the third photo", photos + " --truth " + truth, 0, "truth photo 2: region 2 iou 0.99"},
      {"the slide template through the adapter", adapter + " --xpa", 0, "regions 4 "},
      {"its template", adapter + " --xpa --negative", 0, "template 1"},
      {"the same picture as a flatbed prescan", adapter, 0, "template 0"},
      {"positive strips' frames",
       strips + " --xpa --rcf " ORV_LEGACY_RCF " --model Z907 --xpa-model K4", 0, "regions 12 "},
      {"a truth that is none", photos + " --truth " + photos, 1, "not a truth file"},
      {"a picture that is none", folder.PathOf("none.png"), 1, "cannot be opened"},
      {"a wrong mode", bed + " --analysis-mode 4", 2, "usage: orv-vardeen"},
      {"a wrong exclusion", bed + " --exclusion 1,2,3", 2, "is no USAGE,L,T,R,B"},
      {"no picture", "--document", 2, "a picture is needed"},
      {"a support folder elsewhere", bed + " --support " + folder.Path(), 1, "--support must end"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name and
  // the tool's output are shown with it.
  for (const Row& row : rows) {
    const Result r = Vardeen(row.arguments);
    EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out;
    EXPECT_NE(r.out.find(row.text), std::string::npos) << row.name << "\n" << r.out;
  }
}

}  // namespace
