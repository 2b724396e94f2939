#pragma once
// The no-rescan cache of the source pipes: it keeps the whole image of a
// pass in memory, so that later passes over the same sheet (a zoom, a copy,
// the photos of a multi-photo page, finals up to the cached resolution) are
// served without scanning again. After a complete pass it crops the image
// to the analysis rectangle and straightens it by the analysis skew, and
// can make the analysis rectangle the preview selection. For multi-page
// feeder previews it writes each page to a cache file of its own number in
// the private temporary folder (created 0600, exclusively) and reads it
// back; the files go with the page information and with the stage.
//
// Modes: 5 nothing cached, 0 fill while passing lines on, 1 fill at set-up,
// 3 serve from the cache, 4 serve a window of the cache.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/TransformMap.h"

#include <cstdint>
#include <memory>
#include <string>

class TnoRescanCache : public TransformSW {
 public:
  static constexpr std::int64_t kHeader = TransformMap::kStoredSize;

  explicit TnoRescanCache(cCollabMap* board);
  ~TnoRescanCache() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t init() override;
  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  std::int16_t getPixel(Tpixel& pixel) override;
  std::int16_t delegateToHW(TscanControl* control) override;

  void flush();
  std::int16_t ApplyCropDeskew();
  std::int16_t DoNimboAutoSelect();
  bool SavePage();
  bool LoadPage();
  // The cache file of a page (in the private folder).
  static std::string CacheFilePath(std::int32_t page);
  // Reads a cache file; false (and no cache) for a file whose header does
  // not describe its size.
  bool LoadCacheFile(const std::string& path);
  bool SaveCacheFile(const std::string& path);

  std::int32_t mode() const { return fMode; }
  bool cacheEmpty() const { return fEmpty != 0; }
  std::int32_t linesCached() const { return fLines; }
  const std::uint8_t* cacheLines() const {
    return fCache != nullptr ? fCache.get() + kHeader : nullptr;
  }
  std::int32_t pagesSaved() const { return fPagesSaved; }
  std::int32_t currentPage() const { return fCurrentPage; }

 private:
  std::int32_t Int(COLLAB_MSG id) { return CollabInt(CoGetValue(id)); }
  bool OneBit() const { return fInputMap.fType == 24 || fInputMap.fType == 26; }
  bool Reserve(std::int64_t bytes);
  void Release();
  std::int16_t CopyLines(const Tbuffer& lines, std::int32_t count);
  std::int16_t Fill();
  void PassThrough(bool on);
  void PrepareFinal();
  void OverrideAdapterSwitches();
  void RestoreAdapterSwitches();
  bool Overridden() const { return fOverrideLamp != 0 || fOverrideDust != 0; }
  void PutBedSize(double percent);
  TrectBase InputPixels(TrectBase r, double round) const;
  void PageChange(std::int32_t page);
  void RemoveCacheFiles();
  std::int16_t Rotate(const std::uint8_t* source, const TransformMap& from, std::uint8_t* out,
                      const TransformMap& to, double degrees);

  std::unique_ptr<std::uint8_t[]> fCache;  // header, then the lines
  std::int64_t fReserved = 0;
  std::int64_t fCommitted = 0;
  std::int64_t fStep = 0;
  std::int64_t fWrite = kHeader;
  std::int64_t fRead = kHeader;
  std::int64_t fLineBytes = 0;
  std::int32_t fChunk = 0;
  std::int32_t fLines = 0;
  std::int32_t fMode = 5;
  std::uint8_t fEnabled = 0;
  std::uint8_t fEmpty = 1;
  std::uint8_t fZoomed = 0;
  std::uint8_t fPreviewHandled = 0;
  std::uint8_t fRunning = 0;
  std::uint8_t fApplied = 0;
  std::uint8_t fPageFromFile = 0;
  std::uint8_t fLoadedFromFile = 0;
  std::uint8_t fDoneThisPass = 0;
  std::uint8_t fRescanCapable = 1;
  std::uint8_t fPreferCache = 0;
  std::uint8_t fFinish = 0;
  std::uint8_t fOverride = 0;      // a TWAIN transparency scan turned the switches
  std::uint8_t fOverrideLamp = 0;  // the adapter lamp switch was put off
  std::uint8_t fOverrideDust = 0;  // hardware dust removal was put on
  std::int32_t fResolutionLimit = 200;
  // The final resolution and percent scale asked for when the multi-photo
  // cache was filled.
  std::int32_t fSavedResolution = 200;
  double fSavedScale = 100.0;
  std::int32_t fCurrentPage = 1;
  std::int32_t fPagesSaved = 0;
  std::int32_t fPagesScanned = 0;
  std::int32_t fPageLoaded = 0;
  std::int32_t fPhotoBudget = -1;
  std::int32_t fLastError = 0;
  std::uint8_t fDeep = 0;
  double fSkew = 0.0;
  std::int32_t fOffsetX = 0;
  std::int32_t fOffsetY = 0;
  std::int32_t fCentreX = 0;
  std::int32_t fCentreY = 0;
  TransformMap fCropMap;
  TransformMap fRotatedMap;
  std::int32_t fAutoSelect[4] = {};
};
