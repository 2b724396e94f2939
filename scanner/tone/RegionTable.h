#pragma once
// The per-photo copies of a stage's settings. A preview can show several
// pages and several photos on each; a stage that keeps settings per photo
// keeps one record per (page, photo), both counted from 1, in a table of
// page lists. The engine posts a save before the current photo changes, a
// restore after it, a forget before a new preview and a delete when the
// user deletes the current photo; the board's current page and photo
// (20156, 20164) say which record is meant, read when the message arrives.
//
// A stage holds a RegionTable of its record type (a plain value with its
// defaults), subscribes the four messages with SubscribePhotoMessages and
// hands them to PhotoMessage, which calls the stage's SaveState,
// RestoreState, DeletePageInfo and DeleteCurrentPhoto. Main thread only.

#include "scanner/pipeline/Collab.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv::tone {

// The board's current page and photo.
struct PhotoIndex {
  std::uint32_t page = 0;
  std::uint32_t photo = 0;
};

inline PhotoIndex CurrentPhoto(cCollaborator& who) {
  return {static_cast<std::uint32_t>(CollabInt(who.CoGetValue(kIMcurrentPageADFMultiPagePreview))),
          static_cast<std::uint32_t>(CollabInt(who.CoGetValue(kIMcurrentPhoto)))};
}

template <class Record>
class RegionTable {
 public:
  explicit RegionTable(const Record& defaults = Record{}) : fDefaults(defaults) {}

  // Records `current` for (page, photo), growing the table with empty page
  // lists and default records as far as needed; page or photo 0: nothing.
  void Save(std::uint32_t page, std::uint32_t photo, const Record& current) {
    if (page == 0 || photo == 0) return;
    if (fPages.size() < page) fPages.resize(page);
    std::vector<Record>& records = fPages[page - 1];
    if (records.size() < photo) records.resize(photo, fDefaults);
    records[photo - 1] = current;
  }

  // The record of (page, photo), or the defaults when there is none. The
  // table does not change.
  Record Restore(std::uint32_t page, std::uint32_t photo) const {
    if (Has(page, photo)) return fPages[page - 1][photo - 1];
    return fDefaults;
  }

  // True when (page, photo) has a record.
  bool Has(std::uint32_t page, std::uint32_t photo) const {
    return page >= 1 && photo >= 1 && fPages.size() >= page && fPages[page - 1].size() >= photo;
  }

  // Empties the table.
  void Forget() { fPages.clear(); }

  // Removes the record of (page, photo); the later records of the page move
  // one place forward. Indices of 0 or beyond the table: nothing.
  void Delete(std::uint32_t page, std::uint32_t photo) {
    if (page - 1u >= fPages.size()) return;
    std::vector<Record>& records = fPages[page - 1];
    if (photo - 1u >= records.size()) return;
    records.erase(records.begin() + std::ptrdiff_t(photo - 1));
  }

  // Removes the record of the board's current page and photo.
  void DeleteCurrent(cCollaborator& who) {
    const PhotoIndex at = CurrentPhoto(who);
    Delete(at.page, at.photo);
  }

  std::size_t Pages() const { return fPages.size(); }
  // The records of page `page` (from 1); 0 beyond the table.
  std::size_t Records(std::uint32_t page) const {
    return page >= 1 && page <= fPages.size() ? fPages[page - 1].size() : 0;
  }
  const Record& Defaults() const { return fDefaults; }

 private:
  Record fDefaults;
  std::vector<std::vector<Record>> fPages;
};

inline constexpr COLLAB_MSG kPhotoMessages[] = {kIMrestorePhotoState, kIMsavePhotoState,
                                                kIMresetPageInfo, kIMdeletePhotoState};

inline void SubscribePhotoMessages(cCollaborator& who) {
  for (COLLAB_MSG id : kPhotoMessages) who.CoSubscribe(id);
}

inline void CancelPhotoMessages(cCollaborator& who) {
  for (COLLAB_MSG id : kPhotoMessages) who.CoCancelSubscription(id);
}

// Runs the stage's operation for a per-photo message; false for any other
// identifier.
template <class Stage>
bool PhotoMessage(Stage& stage, COLLAB_MSG id) {
  switch (id) {
    case kIMsavePhotoState: {
      const PhotoIndex at = CurrentPhoto(stage);
      stage.SaveState(at.page, at.photo);
      return true;
    }
    case kIMrestorePhotoState: {
      const PhotoIndex at = CurrentPhoto(stage);
      stage.RestoreState(at.page, at.photo);
      return true;
    }
    case kIMresetPageInfo:
      stage.DeletePageInfo();
      return true;
    case kIMdeletePhotoState:
      stage.DeleteCurrentPhoto();
      return true;
    default:
      return false;
  }
}

}  // namespace orv::tone
