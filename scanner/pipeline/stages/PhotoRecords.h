#pragma once
// The per-photo records that stages keep across the photos of each page:
// one list per page (page 1 first), one record per photo (photo 1 first).
// Saving adds the page or the photo one beyond the last; a page or photo
// further beyond is not kept. Looking up or deleting one that has no
// record finds nothing.

#include "scanner/pipeline/CollabMessages.h"

#include <cstdint>
#include <vector>

template <class Record>
class PhotoRecords {
 public:
  // The record of (page, photo), made (default) when it is the next one;
  // null for a page or photo 0 or further beyond.
  Record* Save(std::int32_t page, std::int32_t photo) {
    if (page <= 0 || photo <= 0) return nullptr;
    if (std::size_t(page) == fPages.size() + 1) fPages.emplace_back();
    if (std::size_t(page) > fPages.size()) return nullptr;
    auto& photos = fPages[std::size_t(page - 1)];
    if (std::size_t(photo) == photos.size() + 1) photos.emplace_back();
    if (std::size_t(photo) > photos.size()) return nullptr;
    return &photos[std::size_t(photo - 1)];
  }
  const Record* Find(std::int32_t page, std::int32_t photo) const {
    if (page <= 0 || photo <= 0 || std::size_t(page) > fPages.size()) return nullptr;
    const auto& photos = fPages[std::size_t(page - 1)];
    return std::size_t(photo) <= photos.size() ? &photos[std::size_t(photo - 1)] : nullptr;
  }
  void Delete(std::int32_t page, std::int32_t photo) {
    if (page <= 0 || photo <= 0 || std::size_t(page) > fPages.size()) return;
    auto& photos = fPages[std::size_t(page - 1)];
    if (std::size_t(photo) <= photos.size()) photos.erase(photos.begin() + (photo - 1));
  }
  void Clear() { fPages.clear(); }

  // The board's per-photo messages for (page, photo): save stores
  // `current()`, restore hands the record (the default when there is none)
  // to `restore`, reset forgets every record, delete the photo's. False for
  // any other message.
  template <class Current, class Restore>
  bool Follow(COLLAB_MSG id, std::int32_t page, std::int32_t photo, Current current,
              Restore restore) {
    switch (id) {
      case kIMsavePhotoState:
        if (Record* record = Save(page, photo)) *record = current();
        return true;
      case kIMrestorePhotoState: {
        const Record* found = Find(page, photo);
        restore(found != nullptr ? *found : Record{});
        return true;
      }
      case kIMresetPageInfo:
        Clear();
        return true;
      case kIMdeletePhotoState:
        Delete(page, photo);
        return true;
      default:
        return false;
    }
  }

 private:
  std::vector<std::vector<Record>> fPages;
};
