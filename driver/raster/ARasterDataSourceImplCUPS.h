#pragma once
// The raster data source of a job: turns the page's input bands into the
// printing bands renderers consume.  Per input band it crops the page to its
// clip window, converts the pixels into padded colour and black planes of
// the output format, runs the Dallow filter over the colour rows when the
// job asks for it, and slices the planes into bands that are each wholly
// white or not.
//
// Slicing works in steps: a step is the least common multiple of the planes'
// vertical subsampling levels, in input rows.  A printing band holds at most
// the band height maximum of input rows (never less than one multiple) and
// a whole multiple of the band height multiply in steps.  No row is dropped:
// input rows short of a step, and steps short of a multiple at the end of an
// input band, carry into the next input band; only the page's last run is
// completed with white rows.
//
// White is carried through when white skipping is on (and the format keeps
// both planes): the page reader leaves rows coded white unwritten, and the
// extraction leaves white rows as they are; a plane row keeps the extent
// it may hold other than white in, and a white row is cleared only once a
// band that is not white, or the Dallow filter, holds it.  The rows of a
// band flagged white are therefore not to be read.
//
// The bands GetBandRef returns, and the planes they point into, stay valid
// until the next GetBandRef, BeginPage or EndPage.  Exceptions of the band
// provider, the page reader and the conversion pass through.  One thread.

#include <memory>
#include <vector>

#include "driver/raster/TDallowFilter.h"
#include "driver/raster/formats/ARasterBand.h"
#include "driver/raster/formats/ARasterInfo.h"
#include "driver/raster/formats/IRasterDataSourceSetup.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "driver/raster/formats/RasterTypes.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AWorkerPool.h"

class IRasterDataSource {
 public:
  virtual ~IRasterDataSource() = default;
  virtual MultiRasterBand* GetBandRef() = 0;
  virtual bool AtEOF() const = 0;
};

class ARasterDataSourceImplCUPS : public IRasterDataSource {
 public:
  explicit ARasterDataSourceImplCUPS(IRasterBandProvider* provider);
  ~ARasterDataSourceImplCUPS() override;

  MultiRasterBand* GetBandRef() override;
  bool AtEOF() const override;
  // False when the set-up has no further page.
  virtual bool BeginPage(IRasterDataSourceSetup* setup);
  virtual void EndPage(bool abort);

  IRasterFormat* GetInputFormat() const;
  IRasterFormat* GetOutputFormat() const;
  const ARasterInfo& GetKInfo() const { return fPlanes[0].info; }
  const ARasterInfo& GetRGBInfo() const { return fPlanes[1].info; }
  std::uint32_t GetStep() const { return fStep; }
  std::uint32_t GetBandHeightMax() const { return fBandHeightMax; }
  std::uint32_t GetTopPaddingRows() const { return fTopPaddingRows; }
  bool HasDallowFilter() const { return fDallow != nullptr; }
  // Whether white may be carried through from the next page on (by
  // default it is); for tests that compare the bands of both roads.
  void AllowCarryingWhite(bool allow) { fCarryWhiteAllowed = allow; }
  // The pool a band's groups of rows are Dallow filtered on (the job's
  // pool unless changed; null: the caller's thread).  The same rows for
  // any number of threads.
  void SetWorkers(com_orv_cups_tessel1_util_1_0::AWorkerPool* workers) { fWorkers = workers; }

 private:
  struct Plane {
    bool active = false;
    bool written = false;  // the conversion writes every row of its content
    ARasterInfo info;
    unsigned char filler = 0;
    unsigned long components = 0;
    unsigned long vStep = 0;  // plane rows per step
    com_orv_cups_tessel1_util_1_0::ABuffer storage;
    com_orv_cups_tessel1_util_1_0::ABuffer flags;
    // Per row of the storage, while white is carried through: the content
    // pixels that may be other than white (every pixel outside holds
    // white; a row flagged white holds white once this is empty), and the
    // pixels the extraction wrote.
    std::vector<RowExtent> dirty;
    std::vector<RowExtent> wrote;
    unsigned char contentWhite = 0;  // what the extraction writes for white
  };

  void SetupInfo(Plane& plane, const PMResolution& scale, std::uint32_t bits);
  void ConvertNextBand(MultiRasterBand& out);
  void PrepareStorage(unsigned long steps);
  void PaintSteps(unsigned long first, unsigned long count);
  void PaintPlaneSteps(Plane& plane, unsigned long first, unsigned long count);
  void DecideWrittenPlanes();
  void ConvertSteps(const ARasterBand& input, unsigned long first, unsigned long count);
  ARasterBand PlaneWindow(int index, unsigned long first, unsigned long count);
  void DallowProcess(unsigned long first, unsigned long count);
  unsigned long SliceOutputBands(MultiRasterBand& out, unsigned long steps, bool last);
  void CreateDallowFilter();
  void DestroyDallowFilter();
  ARasterBand CarryBand(unsigned long rows);
  unsigned char InputWhite() const;
  void CopyInputRow(unsigned char* to, const ARasterBand& input, unsigned long row) const;
  void ResetCarry();
  // White carried through: the white flags and extents of the input rows,
  // the clearing of what plane rows held before, and white rows made to
  // hold white.
  void FindInputExtents(const ARasterBand& input);
  void SettleWrittenRows(Plane& plane, unsigned long first, unsigned long rows);
  void ClearPixels(Plane& plane, unsigned long row, unsigned long from, unsigned long to);
  void MakeWhiteRowsHoldWhite(Plane& plane, unsigned long first, unsigned long rows);
  void WidenFilteredRows(Plane& plane, unsigned long first, unsigned long rows);

  IRasterDataSourceSetup* fSetup = nullptr;
  ARasterBandProvider fProvider;
  std::unique_ptr<TDallowFilter> fDallow;
  // The filters of the ranges of a band's groups filtered on the pool.
  std::vector<std::unique_ptr<TDallowFilter>> fDallowParts;
  std::vector<unsigned char> fDallowGroups;  // per group: filtered
  unsigned fDallowThreshold = 0;
  com_orv_cups_tessel1_util_1_0::AWorkerPool* fWorkers =
      &com_orv_cups_tessel1_util_1_0::AWorkerPool::ForJob();
  bool fCanSkipWhite = false;
  bool fCarryWhite = false;  // white carried through (see above)
  bool fCarryWhiteAllowed = true;
  bool fPerformDallow = false;
  std::uint32_t fBandHeightMax = 0;
  std::uint32_t fBandHeightMultiply = 1;
  std::uint32_t fStep = 1;
  std::uint32_t fTopPaddingRows = 0;
  Plane fPlanes[2];  // 0 black, 1 colour
  std::vector<unsigned char> fStepFlags;
  MultiRasterBand fOutput;
  bool fFirstBand = true;
  bool fPageDone = true;
  // Steps converted but not delivered: fCarriedSteps steps from step
  // fCarriedFrom of the planes.
  unsigned long fCarriedSteps = 0;
  unsigned long fCarriedFrom = 0;
  // Input rows short of a step.
  std::vector<unsigned char> fInputCarry;
  // The white flags of the input rows being converted (ConvertSteps).
  std::vector<unsigned char> fInputFlags;
  std::vector<RowExtent> fInputExtents;
  unsigned long fInputCarryRows = 0;
  unsigned long fInputRowBytes = 0;
  unsigned long fInputWidth = 0;
  unsigned long fInputComponents = 0;
  unsigned long fInputBitsPerComponent = 0;
};
