// The file branch: the raw scan file of a final pass, its conversion into
// the chosen format, and the errors across the stack; nothing is left in
// the private folder after any save.

#include "platform/cf/CFData.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFURL.h"
#include "scanner/pipeline/model/RawScanFile.h"
#include "scanner/pipeline/model/tests/SaveBoard.h"
#include "scanner/services/UtilsQRN.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/ScriptedEvents.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using orv_test::Entries;
using orv_test::Le32;
using orv_test::ModelBoard;

using orv_test::SaveBoard;

// The source here is 50 x 40 pixels. This file goes to the raw path instead of the target, and the
// test deletes it itself at the end.
TEST(FileBranch, TheRawFileForTheCallerHoldsTheLinesTopDown) {
  SaveBoard s;
  ASSERT_EQ(s.Save(20), 0);
  const std::vector<std::uint8_t> raw = orv_test::ReadFile<std::vector<std::uint8_t>>(s.rawPath);
  ASSERT_GE(raw.size(), 20u);
  // The header's size, not the file type passed to Save: a raw file of type 9 opens with 20 as
  // well.
  EXPECT_EQ(raw[0], 20);
  EXPECT_EQ(raw[2], 1);  // 8-bit RGB
  EXPECT_EQ(Le32(raw, 12), 50u);
  EXPECT_EQ(Le32(raw, 16), 40u);
  // Lines are packed without padding: 50 pixels x 3 bytes = 150 a line, so 20 + 40 x 150 = 6020
  // bytes.
  EXPECT_EQ(raw.size(), 20u + 40u * 150u);
  EXPECT_EQ(s.b->model->state(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(s.rawPath.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode; what remains must be read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::unlink(s.rawPath.c_str());
}

TEST(FileBranch, AShortSourceLeavesAFileOfTheLinesThatCame) {
  SaveBoard s;
  // Set between making the board and saving, because Last() is the scanner double that the board's
  // setup made.
  orv_test::ScannerMaker::Last()->fEndAfter = 28;
  ASSERT_EQ(s.Save(20), 0);
  const std::vector<std::uint8_t> raw = orv_test::ReadFile<std::vector<std::uint8_t>>(s.rawPath);
  ASSERT_GE(raw.size(), 20u);
  // The exact count is left open. What must hold is that the header's height, the model's own
  // count and the file's size agree on fewer than 40 lines.
  const std::uint32_t lines = Le32(raw, 16);
  EXPECT_LT(lines, 40u);
  EXPECT_EQ(lines, static_cast<std::uint32_t>(s.b->model->linesWritten()));
  EXPECT_EQ(raw.size(), 20u + lines * 150u);
  ::unlink(s.rawPath.c_str());
}

TEST(FileBranch, FileTypesAndTheirFiles) {
  struct Row {
    const char* name;
    std::int32_t type;
    std::vector<std::uint8_t> magic;  // the target's first bytes
  };
  const std::vector<Row> rows = {
      {"raw at the target", 9, {20, 0, 1, 0}},
      {"TIFF", 0, {'I', 'I', 42, 0}},
      {"PNG", 8, {0x89, 'P', 'N', 'G'}},
      {"BMP", 3, {'B', 'M'}},
      {"JPEG", 4, {0xFF, 0xD8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SaveBoard s;
    ASSERT_EQ(s.Save(row.type), 0);
    const std::vector<std::uint8_t> file =
        orv_test::ReadFile<std::vector<std::uint8_t>>(s.targetPath);
    // Must stop the test here: std::equal below reads magic.size() bytes from the file and would
    // run past the end of a shorter one.
    ASSERT_GE(file.size(), row.magic.size());
    EXPECT_TRUE(std::equal(row.magic.begin(), row.magic.end(), file.begin()));
    EXPECT_TRUE(Entries(s.privateFolder).empty());
  }
}

// Every allocation of a save refused in turn, for a TIFF file and the raw
// file: the save succeeds with its file, or ends with 2 and no file; the
// private folder is left empty either way and nothing stays allocated.
TEST(FileBranch, EveryRefusedAllocationOfASaveEndsInTheFileOrOutOfMemory) {
  struct Row {
    const char* name;
    std::int32_t type;
    std::vector<std::uint8_t> magic;
  };
  const std::vector<Row> rows = {
      {"TIFF", 0, {'I', 'I', 42, 0}},
      {"raw at the target", 9, {20, 0, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The whole board is built anew inside the callback, so each refusal meets the same sequence
    // of allocations, setup included.
    const int allocations = orv_test::ForEachRefusedAllocation([&] {
      SaveBoard s;
      const std::int32_t result = s.Save(row.type);
      if (result == 0) {
        const std::vector<std::uint8_t> file =
            orv_test::ReadFile<std::vector<std::uint8_t>>(s.targetPath);
        EXPECT_GE(file.size(), row.magic.size());
        // The size is tested again because EXPECT carries on after a failure, and ASSERT cannot be
        // used in a lambda that returns a value.
        EXPECT_TRUE(file.size() >= row.magic.size() &&
                    std::equal(row.magic.begin(), row.magic.end(), file.begin()));
      }
      EXPECT_TRUE(Entries(s.privateFolder).empty());
      return result;
    });
    // Guards against a sweep that refused next to nothing and so passed without testing anything.
    EXPECT_GT(allocations, 1);
  }
}

TEST(FileBranch, ErrorsAcrossTheStack) {
  struct Row {
    const char* name;
    std::function<void(SaveBoard&)> arrange;
    std::int32_t type;
    std::int32_t error;
    bool targetMade;
    // Handed to the board when it is made; only the row that damages the raw file between scan and
    // conversion sets it.
    std::function<void()> atSourceEnd = {};
  };
  const std::vector<Row> rows = {
      {"command-period during the save", [](SaveBoard&) {}, 0, 1, false},
      {"a source error mid-save",
       [](SaveBoard&) {
         // The source fails with its own code, 9, and Save must return that same code.
         orv_test::ScannerMaker::Last()->fFailAt = 10;
         orv_test::ScannerMaker::Last()->fError = 9;
       },
       0, 9, false},
      {"an unwritable target", [](SaveBoard&) {}, 0, 17, false},
      // The converter finds the raw file cut short behind the saver's back.
      {"a corrupt raw file", [](SaveBoard&) {}, 0, 15, false,
       [] {
         // Ten bytes is less than the 20-byte header, so not even the picture's size can be read
         // back.
         const orv::cf::CFHolder<CFURLRef> raw(UtilsQRN::GetRawFileURL());
         EXPECT_EQ(::truncate(SaveBoard::Path(raw.get()).c_str(), 10), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SaveBoard s({}, row.atSourceEnd);
    row.arrange(s);
    orv_test::ScriptedEvents events;
    // The expected error also selects the setup: 1 queues the key press, 17 changes the target's
    // path in the call below.
    if (row.error == 1) events.Add(keyDown, '.', cmdKey);
    // The unwritable target's folder does not exist.
    EXPECT_EQ(s.Save(row.type, row.error == 17 ? "none/out.tif" : "out.tif"), row.error);
    EXPECT_EQ(::access(s.targetPath.c_str(), F_OK) == 0, row.targetMade);
    EXPECT_TRUE(Entries(s.privateFolder).empty());
    EXPECT_EQ(s.b->model->state(), 0);
  }
}

}  // namespace

namespace {

TEST(MemoryBranch, ThePictureIsAPngAndBlackAndWhiteRendersWithBlackIsZeroOff) {
  for (const std::int32_t type : {0, 3}) {
    SCOPED_TRACE(type);
    SaveBoard s;
    s.b->engine.Set(kIMblackIsZero, 1);
    s.b->engine.CoPutValue(kIMimageType, type);
    // Drops the puts made while setting up, so that only those of the render are compared below.
    s.b->engine.fPuts.clear();
    const orv::cf::CFHolder<CFDataRef> picture(
        reinterpret_cast<CFDataRef>(s.b->engine.PictHandle()));
    ASSERT_TRUE(picture);
    ASSERT_GE(CFDataGetLength(picture.get()), 8);
    EXPECT_EQ(CFDataGetBytePtr(picture.get())[1], 'P');
    std::vector<COLLAB_VALUE> blackIsZero;
    for (const auto& [id, value] : s.b->engine.fPuts) {
      if (id == kIMblackIsZero) blackIsZero.push_back(value);
    }
    // Type 0 turns the setting off for the render and then restores it: 0, 1. Type 3 shows only
    // the restoring put of 1.
    EXPECT_EQ(blackIsZero,
              type == 0 ? (std::vector<COLLAB_VALUE>{0, 1}) : (std::vector<COLLAB_VALUE>{1}));
    EXPECT_EQ(s.b->model->state(), 0);
    EXPECT_EQ(s.b->Read(kIMerrorCode), 0);
  }
}

}  // namespace

namespace {

// Printing pages needs a scheduler; without one the print reports the
// printing error and runs no pass.
TEST(PrintBranch, WithoutAPrintingSystemThePrintFailsAndNoPassRuns) {
  // Names a socket that does not exist, so the outcome does not depend on whether the machine
  // running the test has a scheduler.
  orv_test::EnvironmentScope server("CUPS_SERVER", "/nonexistent/cups.sock");
  SaveBoard s;
  TprintRecord record;
  s.b->engine.Print(CollabAddress(&record));
  EXPECT_EQ(s.b->Read(kIMerrorCode), 19);
  EXPECT_EQ(s.b->model->pagesPrinted(), 0);
  // The failure has to come before a final pass is announced, not part way through one.
  EXPECT_EQ(s.b->Heard(kIMfinalScanBegin), 0);
  EXPECT_EQ(record.session, nullptr);
  EXPECT_EQ(s.b->model->state(), 0);
}

}  // namespace
