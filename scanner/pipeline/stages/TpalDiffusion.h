#pragma once
// The palette stages. TpalDiffusion picks the working palette from the
// image type and the palette type (system, web, optimised, custom), builds
// the optimised palette from a colour histogram of a pass and keeps the
// palette state per photo. TdispDiffusion, in the display pipe, passes its
// lines through and asks for a new palette when the image type changes.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/stages/PhotoRecords.h"
#include "scanner/pipeline/stages/Tdiffusion.h"

#include <cstdint>
#include <vector>

class TpalDiffusion : public Tdiffusion {
 public:
  static constexpr int kClusters = 240;

  explicit TpalDiffusion(cCollabMap* board);
  ~TpalDiffusion() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t postInit() override;
  // Counts the pulled 16-bit colour lines into the histogram; 22 for a
  // negative count or no buffer.
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;
  void buildWindowsPalette() override;

  void doHistogram(const Tbuffer& lines, std::int32_t count);
  // The populated cubelets, the first 240 of them the clusters.
  std::int32_t sortCubelet();
  // The number of colours of the optimised palette.
  std::int32_t buildOptimizedPalette();
  void SaveState(std::int32_t page, std::int32_t photo);
  void RestoreState(std::int32_t page, std::int32_t photo);
  void DeleteCurrentPhoto();

  const ThtPalette& optimizedPalette() const { return fOptimized; }
  std::int32_t paletteType() const { return fPaletteType; }
  bool passingThrough() const { return fPassThrough; }

 private:
  struct Cubelet {
    std::uint32_t population = 0;
    double sum[3] = {};
    double mean[3] = {};
    double inverse = 0;
  };
  struct PaletteRegion {
    std::int32_t paletteType = 1;
    std::int32_t imageType = 3;
    TrectBase rect;
  };

  void ClearHistogram();

  ThtPalette fOptimized;
  ThtPalette fCustom;
  std::vector<Cubelet> fCubelets;
  std::vector<std::int32_t> fOrder;
  std::vector<Cubelet> fClusterTable;
  std::int32_t fColours = 0;
  TrectBase fSelection;
  std::int32_t fHistogramLines = 0;
  bool fOptimize = false;
  bool fRestricted = true;
  PhotoRecords<PaletteRegion> fRecords;
};

class TdispDiffusion : public Tdiffusion {
 public:
  explicit TdispDiffusion(cCollabMap* board);
  ~TdispDiffusion() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  void buildWindowsPalette() override {}
  std::int16_t postTerm() override;
};
