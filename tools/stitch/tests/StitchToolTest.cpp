// orv-stitch on tiles written by orv-stitchtiles: the panorama against the
// engine's in-memory panorama of the same tiles and against the scene, its
// report, its exit statuses, and SIGINT answered at the next callback.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imageio/ImageIO.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/stitchfront/PanoramaReference.h"
#include "tests/support/studio/RecordingStudio.h"

// Each test runs the built tools as child processes and judges them from outside, by exit status,
// printed text and the files left behind. Child does the piping: a test starts one, may read up to
// a line or send a signal, then calls Wait(), after which output() holds everything printed. The
// StitchTool fixture supplies a row of tiles and a private folder, and the grid test at the end
// makes its own tiles with orv-stitchtiles. Panoramas are compared by PSNR and not byte by byte.
// Environment changes must come before a Child is made, since its constructor copies environ.
extern char** environ;

namespace {

namespace io = orv::imageio;
namespace test = orv::stitch::test;

// A child with its standard input and output on pipes.
class Child {
 public:
  // Standard error joins standard output on one pipe, so output() also holds refusals, in the
  // order they were written. With `step` the child waits for a byte after each progress line.
  explicit Child(const std::vector<std::string>& argv, bool step = false) {
    int in[2], out[2];
    // Close-on-exec keeps this process's pipe ends out of the child; holding in[1] itself, the
    // child would never see its input end. The copies made by adddup2 lose the flag, so
    // descriptors 0 to 2 survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    if (step) env.emplace_back("ORV_STITCH_STEP=1");
    // Pointers are taken only once env is complete: a vector that grows moves its strings, and
    // pointers taken earlier would dangle. Both arrays need the closing null.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // posix_spawn() does not search PATH, so argv[0] has to be a path. On failure pid_ is set back
    // to -1, which the destructor tests.
    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    // The child has its copies now, so its ends are closed here. If out[1] stayed open in this
    // process, reading out_ would never come to an end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  // Cleans up when a failed ASSERT leaves a test before Wait(): the child is killed, then reaped
  // so that no zombie stays. The test for pid_ > 0 matters, since kill() with -1 signals every
  // process it may reach.
  ~Child() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Reads until `text` has been printed (true) or the output ends.
  bool ReadUntil(const std::string& text) {
    char buffer[4096];
    // The search covers all output so far, so a text split between two reads is found, and one
    // read earlier returns true without reading again.
    while (output_.find(text) == std::string::npos) {
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      // Zero is the end of the output and a negative count an error; both mean the text will not
      // come.
      if (n <= 0) return false;
      output_.append(buffer, std::size_t(n));
    }
    return true;
  }
  // A write to a child that has already ended fails (EPIPE) and does not end this process.
  void Write(char byte) {
    ::signal(SIGPIPE, SIG_IGN);
    (void)!::write(in_, &byte, 1);
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // Reads the rest, closing its input first; the exit status (-1: a signal).
  int Wait() {
    ::close(in_);
    // Marks the descriptor as closed, or the destructor would close the number again when it may
    // already belong to another file.
    in_ = -1;
    // A text the tool does not print, so this reads to the end of the output. It must come before
    // waitpid(): a child blocked on a full pipe would never exit, and both processes would wait
    // for each other.
    ReadUntil("\x01never");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// For a file that cannot be opened the image comes back as constructed, so it is the caller's
// checks on size or PSNR that fail.
io::RGBImage Decode(const std::string& path) {
  io::RGBImage img;
  if (auto s = io::ImageSource::CreateWithFile(path)) s->CreateImage(img);
  return img;
}

class StitchTool : public ::testing::Test {
 protected:
  StitchTool() {
    // The tool's own cache folder lies below this test's folder.
    ::setenv("TMPDIR", dir_.Path().c_str(), 1);
    // Five tiles of 320 x 240 in one row. files_ keeps their paths for the command line, and the
    // decoded tiles and the scene for comparison.
    files_ = test::WriteRow(dir_.Path(), 5, 320, 240, io::kTypeJPEG);
  }
  ~StitchTool() override { ::unsetenv("TMPDIR"); }

  std::vector<std::string> Command(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {ORV_STITCH};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  // Options first, then the tiles in order from left to right, which is the order the tool takes
  // them in.
  std::vector<std::string> WithTiles(std::vector<std::string> head) const {
    head.insert(head.end(), files_.paths.begin(), files_.paths.end());
    return Command(head);
  }

  // The build's root and private preferences, data and home, offscreen.
  void AsAutomationHost(orv_test::EnvironmentScope& env) const {
    env.Set("ORV_ROOT", ORV_BUILD_ROOT)
        .Set("ORV_PREFS_ROOT", dir_.PathOf("prefs"))
        .Set("XDG_DATA_HOME", dir_.PathOf("data"))
        .Set("HOME", dir_.Path())
        .Set("QT_QPA_PLATFORM", "offscreen");
  }

  orv_test::TempFolder dir_;
  test::TileFiles files_;
};

TEST_F(StitchTool, StitchesARowOfJpegTilesUpright) {
  const std::string pano = dir_.PathOf("pano.jpg");
  Child child(WithTiles({"--out", pano}));
  ASSERT_EQ(child.Wait(), 0) << child.output();
  for (const char* line : {"orv-stitch: progress ", "orv-stitch: frames 5 (1 x 5)",
                           "orv-stitch: mosaic ", "orv-stitch: crop ", " bytes", " s, peak RSS "})
    EXPECT_NE(child.output().find(line), std::string::npos) << line << "\n" << child.output();
  const io::RGBImage written = Decode(pano);
  const io::RGBImage reference = test::InMemoryPanorama(files_.decoded);
  // Wider than one tile, so a result made of a single tile cannot pass the comparison that
  // follows.
  ASSERT_GT(reference.width, 320);
  // The tool writes at factor 0.95, which costs textured tiles about 39.6 dB; 38 leaves a little
  // room below that. At a peak of 255 it allows a mean squared error near 10, some 3 levels a
  // sample.
  EXPECT_GE(test::Psnr(written, reference), 38.0);
  // Upright and red stays red: the scene matches it, and matches it less
  // with red and blue exchanged.
  const double psnr = test::BestShiftPsnr(written, files_.scene);
  EXPECT_GE(psnr, 30.0);
  io::RGBImage swapped = written;
  // Three bytes a pixel without padding; the bound i + 2 keeps a whole pixel in reach, so 6 bytes
  // give i = 0 and 3.
  for (std::size_t i = 0; i + 2 < swapped.pixels.size(); i += 3)
    std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
  // 3 dB less is about twice the mean squared error. Measuring against psnr and not a fixed number
  // shows that the channel order makes the difference.
  EXPECT_LT(test::BestShiftPsnr(swapped, files_.scene), psnr - 3.0);
}

TEST_F(StitchTool, ExitStatuses) {
  const std::string pano = dir_.PathOf("pano.jpg");
  const std::string broken = dir_.Write("broken.jpg", "no picture");
  std::vector<std::string> withBroken = files_.paths;
  // The fourth of five, so good tiles stand on both sides of the broken one.
  withBroken[3] = broken;
  // Each row is a full command line, the status it must end with and a text its output must
  // contain. Five tiles do not fill 2 rows; "--rows 0" is already refused while parsing, before
  // the tool divides by it.
  const struct {
    const char* name;
    std::vector<std::string> argv;
    int status;
    const char* says;
  } rows[] = {
      {"no --out", Command(files_.paths), 2, "usage: orv-stitch"},
      {"no files", Command({"--out", pano}), 2, "no files to stitch"},
      {"rows not filled", WithTiles({"--rows", "2", "--out", pano}), 2, "do not fill"},
      {"zero rows", WithTiles({"--rows", "0", "--out", pano}), 2, "usage: orv-stitch"},
      {"unknown option", WithTiles({"--out", pano, "--fast"}), 2, "unknown option --fast"},
      {"a broken file",
       [&] {
         std::vector<std::string> a = {ORV_STITCH, "--out", pano};
         a.insert(a.end(), withBroken.begin(), withBroken.end());
         return a;
       }(),
       1, "failed (StitchFailed)"},
      {"a missing folder for the output", WithTiles({"--out", dir_.PathOf("none/pano.jpg")}), 1,
       "failed (StitchFailed)"},
  };
  for (const auto& r : rows) {
    Child child(r.argv);
    EXPECT_EQ(child.Wait(), r.status) << r.name << "\n" << child.output();
    EXPECT_NE(child.output().find(r.says), std::string::npos) << r.name << "\n" << child.output();
    // Every row must leave this path empty. As the rows share it, a file left by one would show up
    // in the rows after it as well.
    EXPECT_FALSE(std::filesystem::exists(pano)) << r.name;
  }
}

// As the automation host: the delegate's messages in order, why a run stopped, and the
// notices the sample's last step sent.
TEST_F(StitchTool, AWorkflowRunsOnTheFilesAndSaysWhyItStopped) {
  orv_test::EnvironmentScope env;
  AsAutomationHost(env);
  // Writes the smallest workflow document these runs need, one step for each action bundle in the
  // order given, and returns its path, which --workflow takes in place of an identifier.
  auto document = [&](const char* name, std::vector<const char*> actions) {
    std::string steps;
    for (const char* action : actions) {
      steps += std::string("<dict><key>OrvActionName</key><string>") + action + "</string></dict>";
    }
    return dir_.Write(name,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                      "<key>Workflow</key><dict><key>Steps</key><array>" +
                          steps + "</array></dict></dict></plist>");
  };
  const std::string stitchOnly = document("stitch.plist", {"stitchbundle.action"});
  const std::string stitchSave =
      document("save.plist", {"stitchbundle.action", "panosaver.action"});
  // The workflow from the source tree, not a copy, so a change to that document is tested here
  // too.
  const std::string sample = ORV_SOURCE_DIR "/resources/actions/workflows/StitchSaveNotify.plist";
  const std::string broken = dir_.Write("broken.jpg", "no picture");
  // Tile 2 as a grey JPEG: one sample a pixel, its luma.
  const std::string grey = dir_.PathOf("grey.jpg");
  {
    const io::RGBImage& tile = files_.decoded[2];
    converter_test::Decoded luma;
    luma.width = std::uint32_t(tile.width);
    luma.height = std::uint32_t(tile.height);
    luma.channels = 1;
    luma.bits = 8;
    // The weights add up to 1000, so white stays 255 and each result fits 8 bits. Pure red gives
    // 299 * 255 / 1000 = 76, the fraction cut off.
    for (std::size_t i = 0; i + 2 < tile.pixels.size(); i += 3)
      luma.samples.push_back(
          (299u * tile.pixels[i] + 587u * tile.pixels[i + 1] + 114u * tile.pixels[i + 2]) / 1000u);
    converter_test::WriteJpeg(grey, luma, 72);
    // Makes sure that the file really is stored as grey; with a colour tile the row about the grey
    // one would test nothing.
    ASSERT_EQ(io::ImageSource::CreateWithFile(grey)->Properties().colorModel, io::kColorModelGray);
  }
  const std::string pano = dir_.PathOf("pano.jpg");
  const std::string sheet = dir_.PathOf("save-sheet.png");
  // One row for each run. The last three members have defaults, so a row names them only when it
  // expects notices, forbids a text or knows which tiles went into the panorama.
  const struct {
    const char* name;
    std::vector<std::string> argv;
    int status;
    // Searched as fragments, not whole lines: the grey tile's row looks for the error's start and
    // then for "grey.jpg", leaving the wording between them open.
    std::vector<std::string> says;  // in this order, each once
    bool saved;
    // Whether a "stopped:" line is expected. The rows with a cancelled save or stitch exit 1
    // without one.
    bool stopped;
    std::vector<std::string> notices = {};  // at the studio
    std::string never = {};                 // not said
    // Indices into files_.decoded; empty skips the comparison. The grey tile's row lists 0 and 1,
    // so the panorama must equal one made without the grey tile.
    std::vector<int> stitchedFrom = {};     // the tiles the saved panorama is made of
  } rows[] = {
      {"the stitch alone",
       WithTiles({"--workflow", stitchOnly, "--out", pano}),
       0,
       {"orv-stitch: workflowDidBegin", "orv-stitch: actionDidBegin StitchAction",
        "orv-stitch: actionDidEnd StitchAction", "orv-stitch: workflowDidEnd"},
       false,
       false},
      {"stitch and save",
       WithTiles({"--workflow", stitchSave, "--out", pano}),
       0,
       {"orv-stitch: actionDidEnd StitchAction", "orv-stitch: actionDidBegin PanoSaver",
        "orv-stitch: actionDidEnd PanoSaver", "orv-stitch: workflowDidEnd"},
       true,
       false},
      {"stitch and a cancelled save",
       WithTiles({"--workflow", stitchSave, "--cancel-save"}),
       1,
       {"orv-stitch: actionDidEnd PanoSaver", "orv-stitch: workflowDidEnd"},
       false,
       false},
      {"the sample: stitch, save, notify",
       WithTiles({"--workflow", sample, "--out", pano, "--save-sheet-png", sheet}),
       0,
       {"orv-stitch: actionDidBegin PanoSaver",
        std::string("orv-stitch: save sheet: ").append(sheet), "orv-stitch: actionDidEnd PanoSaver",
        "orv-stitch: actionDidBegin StudioNotice", "orv-stitch: actionDidEnd StudioNotice",
        "orv-stitch: workflowDidEnd"},
       true,
       false,
       {std::string("fNew [").append(dir_.Path()).append(", ").append(pano).append("]"),
        std::string("addF ").append(dir_.Path())}},
      {"the stitch's Cancel pressed as its panel comes up",
       WithTiles(
           {"--workflow", sample, "--out", pano, "--save-sheet-png", sheet, "--cancel-stitch"}),
       1,
       {"orv-stitch: actionDidBegin StitchAction", "orv-stitch: pressing Cancel of StitchProgress",
        "orv-stitch: notification StitchCancelled", "orv-stitch: actionDidEnd StitchAction",
        "orv-stitch: workflowDidEnd"},
       false,
       false,
       {},
       "actionDidBegin PanoSaver"},
      {"a grey tile among three, gone on after",
       Command({"--workflow", stitchSave, "--out", pano, "--go-on-after-failure", files_.paths[0],
                grey, files_.paths[1]}),
       0,
       {"orv-stitch: actionDidFailWithError StitchAction com.orv.actionError.stitch 4: ",
        "grey.jpg", "orv-stitch: going on", "orv-stitch: actionDidEnd StitchAction",
        "orv-stitch: actionDidEnd PanoSaver", "orv-stitch: workflowDidEnd"},
       true,
       false,
       {},
       "stopped:",
       {0, 1}},
      {"a file that is no picture",
       Command({"--workflow", stitchOnly, files_.paths[0], broken}),
       1,
       {"orv-stitch: actionDidFailWithError StitchAction com.orv.actionError.stitch 2: ",
        "orv-stitch: actionDidEnd StitchAction", "orv-stitch: workflowDidEnd"},
       false,
       false},
      {"no such workflow",
       WithTiles({"--workflow", "com.orv.none"}),
       2,
       {"no workflow"},
       false,
       false},
      {"both answers",
       WithTiles({"--workflow", sample, "--out", pano, "--cancel-save"}),
       2,
       {"--out or --cancel-save"},
       false,
       false},
  };
  // The photo studio, where the sample's last step sends its notices.
  orv_test::RecordingStudio studio;
  // Opened before the first child, so that no notice is sent to nobody. All rows share it, and the
  // rows after the sample expect no notices, so those of one run must not turn up in the next.
  ASSERT_TRUE(studio.IsOpen());
  for (const auto& r : rows) {
    // Both files may be left from the row before; the checks for their presence below would then
    // pass or fail on old results.
    std::filesystem::remove(pano);
    std::filesystem::remove(sheet);
    Child child(r.argv);
    EXPECT_EQ(child.Wait(), r.status) << r.name << "\n" << child.output();
    std::size_t at = 0;
    for (const std::string& line : r.says) {
      // The search starts at the last match and not at the beginning, so a line printed too early
      // is not found. The ASSERT that follows then ends the whole test, and later rows do not run.
      at = child.output().find(line, at);
      ASSERT_NE(at, std::string::npos) << r.name << ": " << line << "\n" << child.output();
      // Looks for a second match behind the first: a message delivered twice fails here.
      EXPECT_EQ(child.output().find(line, at + 1), std::string::npos) << r.name << ": " << line;
    }
    // Rows that forbid nothing are passed over, because find() matches an empty text anywhere.
    if (!r.never.empty()) {
      EXPECT_EQ(child.output().find(r.never), std::string::npos) << r.name << "\n"
                                                                 << child.output();
    }
    // The save sheet's picture, written when the sheet came up: the panel with its accessory.
    const bool sheetShown =
        std::find(r.says.begin(), r.says.end(),
                  std::string("orv-stitch: save sheet: ").append(sheet)) != r.says.end();
    // Tested both ways: the row that cancels the stitch also passes --save-sheet-png, yet no
    // picture may appear, since the run ends before the save step.
    const auto picture = io::ImageSource::CreateWithFile(sheet);
    EXPECT_EQ(picture != nullptr, sheetShown) << r.name;
    if (picture != nullptr && sheetShown) {
      EXPECT_EQ(picture->Type(), "public.png");
      // Lower bounds only, enough to show a whole panel and not an empty or tiny picture.
      EXPECT_GE(picture->Properties().pixelWidth, 400) << r.name;
      EXPECT_GE(picture->Properties().pixelHeight, 250) << r.name;
    }
    EXPECT_EQ(child.output().find("stopped:") != std::string::npos, r.stopped) << r.name;
    EXPECT_EQ(std::filesystem::exists(pano), r.saved) << r.name;
    // Compares whole lists, so an extra, missing or swapped notice fails; for most rows the list
    // is empty.
    EXPECT_EQ(studio.EventsBeforeTheMark(), r.notices) << r.name;
    if (r.saved) {
      const io::RGBImage saved = Decode(pano);
      EXPECT_GT(saved.width, 320) << r.name;
      if (!r.stitchedFrom.empty()) {
        std::vector<io::RGBImage> tiles;
        for (int i : r.stitchedFrom) tiles.push_back(files_.decoded[std::size_t(i)]);
        // The engine's panorama of those tiles, saved at the default quality 0.75 (near 29 dB).
        const io::RGBImage reference = test::InMemoryPanorama(tiles);
        // The sizes must agree before pixels can be compared. A third tile in the panorama would
        // already show here as a greater width.
        ASSERT_EQ(saved.width, reference.width) << r.name;
        ASSERT_EQ(saved.height, reference.height) << r.name;
        EXPECT_GE(test::Psnr(saved, reference), 26.0) << r.name;
      }
    }
  }
}

// The sample workflow on three tiles, the second stored turned with EXIF orientation 6 to set
// it upright: the saved panorama is the scene upright (and matches it less turned a quarter),
// the one data item left (the saved file) is told to the studio, the save sheet's picture is
// written.
TEST_F(StitchTool, TheSampleOnThreeTilesOneStoredTurnedSavesUprightAndTellsTheStudio) {
  orv_test::EnvironmentScope env;
  AsAutomationHost(env);
  // Unorient() turns the pixels so that orientation 6 brings them back upright: 320 x 240 becomes
  // 240 x 320.
  const io::RGBImage stored = io::Unorient(files_.decoded[1], 6);
  // Overwrites the tile in place, so the command line below stays an ordinary list of paths;
  // files_.decoded[1] still holds the upright pixels.
  auto turned = io::ImageDestination::CreateWithFile(files_.paths[1], io::kTypeJPEG);
  turned->AddImage(io::ViewOf(stored), {6, 0.9});
  ASSERT_TRUE(turned->Finalize());
  // A width of 240 shows that the file is stored turned, and that Properties() gives the stored
  // width, not the upright one.
  ASSERT_EQ(io::ImageSource::CreateWithFile(files_.paths[1])->Properties().pixelWidth, 240);
  const std::string pano = dir_.PathOf("pano.jpg");
  const std::string sheet = dir_.PathOf("save-sheet.png");
  orv_test::RecordingStudio studio;
  ASSERT_TRUE(studio.IsOpen());
  Child child(Command(
      {"--workflow", ORV_SOURCE_DIR "/resources/actions/workflows/StitchSaveNotify.plist", "--out",
       pano, "--save-sheet-png", sheet, files_.paths[0], files_.paths[1], files_.paths[2]}));
  ASSERT_EQ(child.Wait(), 0) << child.output();
  EXPECT_EQ(child.output().find("actionDidFailWithError"), std::string::npos) << child.output();
  // The new file is announced first, with its folder, then the folder alone; the order is part of
  // the check.
  EXPECT_EQ(studio.EventsBeforeTheMark(),
            (std::vector<std::string>{
                std::string("fNew [").append(dir_.Path()).append(", ").append(pano).append("]"),
                std::string("addF ").append(dir_.Path())}));
  const auto picture = io::ImageSource::CreateWithFile(sheet);
  ASSERT_NE(picture, nullptr) << child.output();
  EXPECT_EQ(picture->Type(), "public.png");
  const io::RGBImage written = Decode(pano);
  // Two overlapping tiles cover less than 640 pixels, so a greater width needs all three.
  ASSERT_GT(written.width, 2 * 320) << child.output();
  // Saved at the default quality 0.75: near 29 dB upright, under 20 with the tile left turned.
  const double psnr = test::BestShiftPsnr(written, files_.scene);
  EXPECT_GE(psnr, 26.0);
  // Orientation 6 swaps the sides: a panorama over 640 wide becomes over 640 tall. It is compared
  // only if it still fits inside the scene.
  const io::RGBImage quarter = io::Orient(written, 6);
  if (quarter.width <= files_.scene.width && quarter.height <= files_.scene.height) {
    EXPECT_LT(test::BestShiftPsnr(quarter, files_.scene), psnr - 3.0);
  }
}

TEST_F(StitchTool, InterruptCancelsAtTheNextCallback) {
  const std::string pano = dir_.PathOf("pano.jpg");
  Child child(WithTiles({"--out", pano}), /*step=*/true);
  // Once this line is out, the child's handler is installed, as that happens before the stitch
  // starts, and the child is held at its wait for a byte.
  ASSERT_TRUE(child.ReadUntil("orv-stitch: progress ")) << child.output();
  // The signal must go before the byte. The other way round, the child could pass its next
  // callback before the interrupt arrives.
  child.Signal(SIGINT);
  // Releases the child if the signal did not already end its read. Either way the next callback
  // finds the flag set.
  child.Write('g');
  // Wait() closes the child's input, so any later wait for a byte would end at once and cannot
  // hang the test.
  EXPECT_EQ(child.Wait(), 3) << child.output();
  EXPECT_NE(child.output().find("interrupted: cancelling"), std::string::npos);
  EXPECT_NE(child.output().find("cancelled (StitchCancelled)"), std::string::npos)
      << child.output();
  EXPECT_FALSE(std::filesystem::exists(pano));
}

}  // namespace

namespace {

TEST(StitchToolGrid, StitchesGridsOfTilesFromTheGenerator) {
  struct Row {
    // Kept as text because both go straight onto command lines; atoi() below gives the number
    // where one is needed.
    const char* rows;
    const char* seed;
  };
  // Rolled rows are the worker test's (in process): the engine joins rows
  // by a move alone, and how far a row's turn differs from the first's
  // depends on the seed.
  const Row table[] = {{"2", "3"}, {"3", "5"}};
  for (const Row& r : table) {
    SCOPED_TRACE(std::string(r.rows) + " x 3");
    orv_test::TempFolder dir;
    // This test has no fixture, so each pass sets its own TMPDIR for the children it starts.
    orv_test::EnvironmentScope env("TMPDIR", dir.Path());
    const std::string tiles = dir.PathOf("tiles");
    Child make({ORV_STITCHTILES, "--rows", r.rows, "--cols", "3", "--width", "240", "--height",
                "180", "--seed", r.seed, "--out", tiles});
    ASSERT_EQ(make.Wait(), 0) << make.output();
    std::vector<std::string> names;
    // The prefix keeps scene.png and truth.plist, written to the same folder, out of the stitch.
    for (const auto& e : std::filesystem::directory_iterator(tiles))
      if (e.path().filename().string().rfind("tile_", 0) == 0) names.push_back(e.path().string());
    // A directory is listed in no fixed order, but the tool takes tiles row by row. The two-digit
    // numbers make sorting by name give that order, here up to tile_08.
    std::sort(names.begin(), names.end());
    const int rows = std::atoi(r.rows);
    ASSERT_EQ(names.size(), std::size_t(rows) * 3);
    const std::string pano = dir.PathOf("pano.jpg");
    std::vector<std::string> argv = {ORV_STITCH, "--rows", r.rows, "--out", pano};
    argv.insert(argv.end(), names.begin(), names.end());
    Child child(argv);
    ASSERT_EQ(child.Wait(), 0) << child.output();
    EXPECT_NE(child.output().find("orv-stitch: frames " + std::to_string(rows * 3) + " (" + r.rows +
                                  " x 3)"),
              std::string::npos)
        << child.output();
    const io::RGBImage written = Decode(pano);
    // More than one and a half tiles, so a second row must have been joined. With the generator's
    // default overlap of 0.3, two rows reach about 180 + 126 = 306, above the bound of 270.
    EXPECT_GT(written.height, 180 * 3 / 2);
    EXPECT_GT(written.width, 240);
    // The scene was made in another process, so it is read back from the generator's PNG, which
    // loses nothing.
    const io::RGBImage scene = Decode(tiles + "/scene.png");
    EXPECT_GE(test::BestShiftPsnr(
                  written, test::Image<unsigned char>{scene.width, scene.height, 3, scene.pixels}),
              30.0)
        << written.width << " x " << written.height;
  }
}

}  // namespace
