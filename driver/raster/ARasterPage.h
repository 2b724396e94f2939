#pragma once
// CUPS::ARasterPage reads the CUPS raster stream page by page: the page
// header becomes the input raster format, the clip rectangle and padding
// place the page on the printer's page, the header goes to the CUPS log,
// and the rows are handed out in bands of at most 128 lines.  As
// IRasterDataSourceSetup it answers the data source about the current page.
//
// Calling order: Initialize (or Configure) once per job, Attach, then per
// page BeginPage, FillNextBand until the page is done, EndPage.  The raster
// stream is never closed here.  Used on one thread.
//
// Refused pages (BeginPage throws AOrvBadParameterException naming the page
// and the header values): a layout outside the reader's table (chunked
// order with colour space K 8-bit, RGB 8/24 or 16/48, RGBW 8/32 or 16/64),
// a width or height above the limits, bytes per line other than
// ⌈width × bits per pixel ÷ 8⌉ or above the line limit.  A page whose rows
// end early is delivered as far as it goes, then EndPage throws
// AOrvInternalException naming the page, the rows read and cupsHeight.
//
// A header the raster library cannot read ends the stream only where the
// stream itself ends there.  The reader of the stream says how far it has
// gone (AStreamProbe): when bytes are left behind the refused header, or
// the first header fails on a stream that holds more than its sync word,
// the header is read once more (libcups refuses a page without rows, which
// a good page may follow: that page is then skipped with a warning) and,
// failing again, BeginPage throws AOrvBadParameterException "Page <n>: raster
// header cannot be read".  Without a probe a failed header ends the stream.

#include <cups/raster.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>

#include "driver/model/IPrinterInformation.h"
#include "driver/raster/ARasterStream.h"
#include "driver/raster/formats/ARasterBand.h"
#include "driver/raster/formats/IRasterDataSourceSetup.h"
#include "driver/raster/formats/IRasterFormat.h"

class AJob;
class IRenderer;
namespace com_orv_cups_tessel1_util_1_0 {
class AJobSettingsServer;
}

namespace CUPS {

// The job-wide values that Initialize takes from the job, its settings, the
// printer model and the renderer.
struct ARasterPageJob {
  std::int32_t jobId = 0;
  bool clipContentByMargins = false;
  bool canSkipWhiteSpace = true;
  bool performDallow = false;
  bool dumpRawImage = false;
  PrintQualityMode printQuality = PrintQualityMode(0);
  PMResolution inputResolution{600, 600};
  PMResolution rgbScaling{1, 1};
  PMResolution kScaling{1, 1};
  std::uint32_t bandHeightMax = 75;
  std::uint32_t bandHeightMultiply = 1;
  std::uint32_t bandWidthMultiply = 1;
  std::int32_t dallowSlope = 0;
  std::int32_t dallowIntercept = 0;
  PMRect extraSkip{0, 0, 0, 0};
  PMRect pageRect{0, 0, 0, 0};
  PMRect paperRect{0, 0, 0, 0};
  PMRect overspraySizes{0, 0, 0, 0};
  PMRect marginLimitRect{0, 0, 0, 0};
};

// The header limits checked before anything is allocated.
struct ARasterPageLimits {
  std::uint32_t maxWidth = 1000000;
  std::uint32_t maxHeight = 1000000;
  std::uint64_t maxBytesPerLine = 8u << 20;
};

// The input pixel format of a header (0xFF00 for a layout outside the
// table) and a new format for it (null for 0xFF00).
std::uint32_t GetCUPSInputPixelFormat(const cups_page_header_t& header);
IRasterFormat* ConvertCUPSInputRasterFormat(cups_page_header_t& header);

std::ostream& operator<<(std::ostream& out, const cups_page_header_t& header);
std::ostream& operator<<(std::ostream& out, cups_bool_t value);
std::ostream& operator<<(std::ostream& out, cups_jog_t value);
std::ostream& operator<<(std::ostream& out, cups_orient_t value);
std::ostream& operator<<(std::ostream& out, cups_cut_t value);
std::ostream& operator<<(std::ostream& out, cups_adv_t value);
std::ostream& operator<<(std::ostream& out, cups_edge_t value);
std::ostream& operator<<(std::ostream& out, cups_order_t value);
std::ostream& operator<<(std::ostream& out, cups_cspace_t value);

class ARasterPage : public IRasterDataSourceSetup, public IRasterBandProvider {
 public:
  ARasterPage();
  ~ARasterPage() override;
  ARasterPage(const ARasterPage&) = delete;
  ARasterPage& operator=(const ARasterPage&) = delete;

  bool BeginPage() override;
  void EndPage() override;
  std::int32_t GetCurrentPageNo() const override { return fPageNumber; }
  IRasterFormat* GetOutputRasterFormat() const override { return fOutputFormat; }
  IRasterFormat* GetInputRasterFormat() const override { return fInputFormat; }
  bool CanSkipWhiteSpace() const override { return fJob.canSkipWhiteSpace; }
  bool ShouldPerformDallow() const override { return fJob.performDallow; }
  std::int32_t GetDallowThreshold() const override;
  PMResolution GetRGBScaling() const override { return fJob.rgbScaling; }
  PMResolution GetKScaling() const override { return fJob.kScaling; }
  PMResolution GetResolution(const PMResolution& scale) const override;
  PMRect GetClippingRectInPixels(const PMResolution& scale) const override;
  PMRect GetPaddingSizesInPixels(const PMResolution& scale) const override;
  std::uint32_t GetOutputBandHeightMax() const override { return fJob.bandHeightMax; }
  std::uint32_t GetOutputBandHeightMultiply() const override { return fJob.bandHeightMultiply; }
  std::uint32_t GetOutputBandWidthMultiply() const override { return fJob.bandWidthMultiply; }

  // With white rows left unwritten, each band carries white info: a row
  // the stream codes white from its start is flagged 0xFF and its bytes are
  // left as they were (unless the raw image is dumped).
  void FillNextBand(ARasterBand& band) override;
  void LeaveWhiteRowsUnwritten(bool leave) override { fLeaveWhite = leave; }

  void Initialize(const AJob& job,
                  const com_orv_cups_tessel1_util_1_0::AJobSettingsServer& settings,
                  const IPrinterInformation& info, const IRenderer& renderer);
  // Sets the job-wide values directly; takes over the reference of
  // `outputFormat`.
  void Configure(const ARasterPageJob& job, IRasterFormat* outputFormat);
  void SetLimits(const ARasterPageLimits& limits) { fLimits = limits; }
  // How far the reader of the raster stream has gone: whether it has given
  // the raster library the stream's end, and the bytes it has given.
  struct AStreamState {
    bool atEnd = false;
    std::uint64_t served = 0;
  };
  using AStreamProbe = std::function<AStreamState()>;
  // The stream stays the caller's.
  void Attach(ARasterStream* raster, AStreamProbe probe = {});
  ARasterStream* Detach();
  bool ReadPageHeader();
  void CalculatePageConstraints();

  const cups_page_header_t& GetHeader() const { return fHeader; }
  std::uint32_t GetWidth() const { return fHeader.cupsWidth; }
  std::uint32_t GetHeight() const { return fHeader.cupsHeight; }
  std::uint32_t GetBitsPerPixel() const { return fHeader.cupsBitsPerPixel; }
  std::uint32_t GetBitsPerColor() const { return fHeader.cupsBitsPerColor; }
  std::uint32_t GetBytesPerLine() const { return fHeader.cupsBytesPerLine; }
  std::uint32_t GetLinesLeft() const { return fLinesLeft; }
  bool GetClipContentByMargins() const { return fJob.clipContentByMargins; }
  const PMRect& GetClipRect() const { return fClip; }
  const PMRect& GetPaddingSizes() const { return fPadding; }
  const ARasterPageJob& GetJob() const { return fJob; }

 private:
  void CheckHeader() const;
  bool ReadHeaderOrFail();
  bool StreamGoesOn() const;

  ARasterStream* fRaster = nullptr;
  AStreamProbe fProbe;
  cups_page_header_t fHeader{};
  std::int32_t fPageNumber = 0;
  IRasterFormat* fOutputFormat = nullptr;
  IRasterFormat* fInputFormat = nullptr;
  ARasterPageJob fJob;
  ARasterPageLimits fLimits;
  int fDumpFile = -1;
  PMRect fClip{0, 0, 0, 0};
  PMRect fPadding{0, 0, 0, 0};
  std::uint32_t fReadBandLines = 128;
  std::uint32_t fLinesLeft = 0;
  bool fCutShort = false;
  bool fLeaveWhite = false;
  std::unique_ptr<unsigned char[]> fBuffer;
  unsigned char fWhiteRows[128] = {};
};

}  // namespace CUPS
