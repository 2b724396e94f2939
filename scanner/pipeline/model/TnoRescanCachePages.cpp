// The no-rescan cache's pages: each saved to and loaded from its own file in
// the process's work folder.

#include "scanner/pipeline/model/TnoRescanCache.h"

#include "platform/carbon/MacMemory.h"
#include "platform/win32compat/Win32Files.h"
#include "scanner/pipeline/FileIO.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/services/UtilsQRN.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Upper bound on a width or height read from a page header, 1,048,576 pixels. LoadCacheFile
// refuses larger values before it reserves memory.
constexpr std::int32_t kMaxFileDimension = 1 << 20;

}  // namespace

// ---- Pages -------------------------------------------------------------------

// In this process's own work folder, as the raw scan file: two scans of
// one user at once never share a page file.
std::string TnoRescanCache::CacheFilePath(std::int32_t page) {
  // Without a work folder the path is empty. SaveCacheFile and LoadCacheFile report that as
  // failure, and RemoveCacheFiles skips it.
  const std::string folder = UtilsQRN::GetWorkFolderPath();
  if (folder.empty()) return {};
  return folder + "/cachefile" + std::to_string(page) + ".rrw";
}

bool TnoRescanCache::SaveCacheFile(const std::string& path) {
  if (path.empty() || fCache == nullptr) return false;
  _unlink(path.c_str());  // this page's earlier file
  ExclusiveFileIO file(path.c_str());
  if (file.FileCreate() != 0) return false;
  std::uint8_t header[kHeader];
  fInputMap.WriteStoredForm(header);
  bool ok = file.FileWrite(header, kHeader) == kHeader;
  for (std::int32_t y = 0; ok && y < fInputMap.fHeight; ++y) {
    const std::int64_t bytes = fInputMap.fBytesPerRow;
    // Rows lie fLineBytes apart in memory but are written without padding. With fLineBytes 1024
    // and fBytesPerRow 1000, row 2 is read at kHeader + 2048 and lands in the file at kHeader +
    // 2000.
    ok = file.FileWrite(fCache.get() + kHeader + y * fLineBytes, bytes) == bytes;
  }
  // FileClose stands first in the expression so that it runs even after a failed write. A failed
  // close also makes the page count as unsaved.
  ok = file.FileClose() == 0 && ok;
  if (!ok) _unlink(path.c_str());
  return ok;
}

bool TnoRescanCache::LoadCacheFile(const std::string& path) {
  FileIO file(path.c_str());
  if (path.empty() || file.FileOpen() != 0) return false;
  const std::int64_t size = file.FileSize();
  std::uint8_t header[kHeader];
  bool ok = size >= kHeader && file.FileRead(header, kHeader) == kHeader;
  TransformMap map;
  if (ok) {
    map = TransformMap::ReadStoredForm(header);
    // The size must match exactly, so a file cut short or with extra bytes is refused: 100 rows of
    // 300 bytes need kHeader + 30000. The product is taken in 64 bits because two 32-bit factors
    // could overflow.
    ok = map.fWidth > 0 && map.fHeight > 0 && map.fWidth <= kMaxFileDimension &&
         map.fHeight <= kMaxFileDimension && map.fBytesPerRow > 0 &&
         size == kHeader + std::int64_t(map.fHeight) * map.fBytesPerRow;
  }
  if (ok) ok = Reserve(size);
  if (ok) {
    std::memcpy(fCache.get(), header, kHeader);
    ok = file.FileRead(fCache.get() + kHeader, size - kHeader) == size - kHeader;
  }
  file.FileClose();
  if (!ok) {
    Release();
    return false;
  }
  fInputMap.width(map.fWidth);
  fInputMap.height(map.fHeight);
  fOutputMap.width(map.fWidth);
  fOutputMap.height(map.fHeight);
  // The file's rows are packed, so the line step in memory becomes the plain row size.
  fLineBytes = map.fBytesPerRow;
  fCommitted = fWrite = size;
  return true;
}

bool TnoRescanCache::SavePage() {
  if (fLastError != 0) return false;
  if (!SaveCacheFile(CacheFilePath(fCurrentPage))) return false;
  // This is the highest page saved, not a count: saving page 2 after page 5 leaves it at 5.
  fPagesSaved = std::max(fPagesSaved, fCurrentPage);
  return true;
}

bool TnoRescanCache::LoadPage() {
  if (fLastError != 0) return false;
  if (fPageLoaded == fCurrentPage) return true;
  flush();
  CoPostMessage(kIMcachePageChanged);
  fPageLoaded = fCurrentPage;
  if (LoadCacheFile(CacheFilePath(fCurrentPage))) {
    fMode = 3;
    fPageFromFile = 1;
    fRead = kHeader;
    CoPostMessage(kIMrestorePhotoState);
    CoPostMessage(kIMcachedPageChanged);
    fLoadedFromFile = 1;
    fEmpty = 0;
  }
  return true;
}

void TnoRescanCache::RemoveCacheFiles() {
  for (std::int32_t page = 1; page <= std::max(fPagesSaved, fPagesScanned); ++page) {
    const std::string path = CacheFilePath(page);
    if (!path.empty()) _unlink(path.c_str());
  }
}

void TnoRescanCache::PageChange(std::int32_t page) {
  if (page == fCurrentPage) return;
  bool failed = false;
  // Only a scanned page above the highest saved one is written. With fPagesSaved 2 and
  // fPagesScanned 3, leaving page 3 saves it and leaving page 2 does not.
  if (fCurrentPage > fPagesSaved && fCurrentPage <= fPagesScanned) {
    const bool saved = SavePage();
    failed = !saved;
    if (!saved || fLastError > 1) CoPutValue(kIMerrorCode, kivra_error::kFileError);
  }
  if (!failed && fLastError == 0) CoPostMessage(kIMsavePhotoState);
  // While the feeder is ready and no page has come from a file, the number simply moves on.
  // Otherwise the target must already be scanned, and a request beyond fPagesScanned leaves the
  // current page unchanged.
  if (fPageFromFile == 0 && Int(kIMadfEnabled) != 0 && Int(kIMadfReady) != 0) {
    fCurrentPage = page;
  } else if (page <= fPagesScanned && fLastError == 0) {
    fCurrentPage = page;
    CoPostMessage(kIMloadPage);
    fPageFromFile = 1;
  }
}
