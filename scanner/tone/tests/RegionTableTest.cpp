// The per-photo table's edge cases, on a small record type.

#include "scanner/tone/RegionTable.h"

#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orv::tone::RegionTable;

// No row saves a 7, so a restored 7 tells that the table gave the defaults and not a saved record.
struct Record {
  int value = 7;  // the defaults
};

enum Op { kSave, kDelete, kForget };
// A delete ignores value and a forget ignores all three numbers; the rows write 0 there.
struct Step {
  Op op;
  std::uint32_t page;
  std::uint32_t photo;
  int value;
};

struct Row {
  const char* name;
  std::vector<Step> steps;
  // Entry 0 is page 1. The length is also the expected page count, so {0, 1} means two pages with
  // the first one empty, and {} means no pages at all.
  std::vector<std::size_t> records;  // records per page afterwards
  std::uint32_t page, photo;         // restored afterwards
  int restored;
};

TEST(RegionTable, SavesDeletesAndForgetsAsTheEnginePostsThem) {
  // Steps run from left to right. In the row that deletes photo 1 the page holds 3 and 5; one
  // record is left, and photo 1 then restores as 5. In the photo 3 row the page holds 7, 7, 9, so
  // photo 2 restores as 7.
  const std::vector<Row> rows = {
      {"never saved gives the defaults", {}, {}, 1, 1, 7},
      {"a saved photo comes back", {{kSave, 1, 1, 3}}, {1}, 1, 1, 3},
      {"a save overwrites", {{kSave, 1, 1, 3}, {kSave, 1, 1, 4}}, {1}, 1, 1, 4},
      {"deleting photo 1 moves photo 2 forward",
       {{kSave, 1, 1, 3}, {kSave, 1, 2, 5}, {kDelete, 1, 1, 0}},
       {1},
       1,
       1,
       5},
      {"delete with photo 0 changes nothing", {{kSave, 1, 1, 3}, {kDelete, 1, 0, 0}}, {1}, 1, 1, 3},
      {"delete with page 0 changes nothing", {{kSave, 1, 1, 3}, {kDelete, 0, 1, 0}}, {1}, 1, 1, 3},
      {"delete beyond the page changes nothing",
       {{kSave, 1, 1, 3}, {kDelete, 1, 2, 0}, {kDelete, 2, 1, 0}},
       {1},
       1,
       1,
       3},
      {"a save with photo 0 changes nothing", {{kSave, 1, 0, 3}}, {}, 1, 1, 7},
      {"a save with page 0 changes nothing", {{kSave, 0, 1, 3}}, {}, 1, 1, 7},
      {"after a forget every restore gives the defaults",
       {{kSave, 1, 1, 3}, {kSave, 2, 2, 4}, {kForget, 0, 0, 0}},
       {},
       2,
       2,
       7},
      {"page 2 on an empty table leaves page 1 empty", {{kSave, 2, 1, 3}}, {0, 1}, 2, 1, 3},
      {"photo 3 first fills photos 1 and 2 with the defaults", {{kSave, 1, 3, 9}}, {3}, 1, 2, 7},
      {"restore of page 0 gives the defaults", {{kSave, 1, 1, 3}}, {1}, 0, 1, 7},
      {"restore of photo 0 gives the defaults", {{kSave, 1, 1, 3}}, {1}, 1, 0, 7},
  };
  for (const Row& row : rows) {
    // A new table for each row, so no row depends on what an earlier one saved.
    RegionTable<Record> table;
    for (const Step& s : row.steps) {
      if (s.op == kSave) table.Save(s.page, s.photo, Record{s.value});
      if (s.op == kDelete) table.Delete(s.page, s.photo);
      if (s.op == kForget) table.Forget();
    }
    // A wrong page count ends the whole test here, since the loop below might otherwise ask for
    // pages the table does not hold.
    ASSERT_EQ(table.Pages(), row.records.size()) << row.name;
    // p counts from 0 as the vector does; the table counts pages from 1, hence the p + 1.
    for (std::uint32_t p = 0; p < row.records.size(); ++p) {
      EXPECT_EQ(table.Records(p + 1), row.records[p]) << row.name << " page " << p + 1;
    }
    EXPECT_EQ(table.Restore(row.page, row.photo).value, row.restored) << row.name;
    // A restore never changes the table.
    EXPECT_EQ(table.Pages(), row.records.size()) << row.name;
  }
}

// A participant that keeps a table and records the operations it is told.
class Keeper : public cCollaborator {
 public:
  // Subscribing here and cancelling in the destructor form a pair. The test declares the board
  // before the keeper, so the board still exists when the destructor cancels.
  explicit Keeper(cCollabMap* board) : cCollaborator(board) {
    orv::tone::SubscribePhotoMessages(*this);
  }
  ~Keeper() override { orv::tone::CancelPhotoMessages(*this); }
  // PhotoMessage calls back into the four methods below. For a save and a restore it passes the
  // page and the photo, so the log shows which ones it read.
  void CoReceiveMessage(COLLAB_MSG id) override { orv::tone::PhotoMessage(*this, id); }
  void SaveState(std::uint32_t page, std::uint32_t photo) {
    fLog.push_back("save " + std::to_string(page) + "," + std::to_string(photo));
  }
  void RestoreState(std::uint32_t page, std::uint32_t photo) {
    fLog.push_back("restore " + std::to_string(page) + "," + std::to_string(photo));
  }
  void DeletePageInfo() { fLog.push_back("forget"); }
  void DeleteCurrentPhoto() { fLog.push_back("delete"); }
  std::vector<std::string> fLog;
};

TEST(RegionTable, TheFourMessagesReadTheBoardsPageAndPhotoWhenTheyArrive) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board,
                                    {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 2}});
  Keeper keeper(&board);
  engine.CoPostMessage(kIMsavePhotoState);
  // Changed between the save and the restore: a photo read once and kept would log 2 both times.
  engine.Set(kIMcurrentPhoto, 3);
  engine.CoPostMessage(kIMrestorePhotoState);
  engine.CoPostMessage(kIMdeletePhotoState);
  engine.CoPostMessage(kIMresetPageInfo);
  engine.CoPostMessage(kIMcurrentPhoto);  // not one of the four
  const std::vector<std::string> expected = {"save 1,2", "restore 1,3", "delete", "forget"};
  // The whole log is compared, so an entry caused by the fifth message would fail here too.
  EXPECT_EQ(keeper.fLog, expected);
}

}  // namespace
