#pragma once
// The print destination: each pass is one page of the print branch's
// document, on which every band of pixel-map rows is drawn as it comes,
// centred on the printable area and scaled from the image's resolution to
// the printing resolution (docs/scan-printing.md). No page-sized copy is
// kept: the bands are drawn straight from the pipe's buffer.
//
// Results: 71 an output row wider than 16383 bytes; 70 no memory for the
// pixel map or the band's rows; 22 a band that cannot be drawn; 1 the job
// was cancelled; 19 another printing error; -1 the page could not be
// begun.

#include "platform/printmgr/PrintManager.h"
#include "scanner/pipeline/stages/CPictBase.h"
#include "scanner/pipeline/stages/Tdest.h"

#include <cstdint>

// The print branch's record, the value of its print puts and the printer
// destination's drawing context.
struct TprintRecord {
  PMPrintSettings printSettings = nullptr;
  PMPageFormat pageFormat = nullptr;
  PMPrintSession session = nullptr;  // null: the branch makes one
  std::uint8_t singlePage = 0;       // one page only, whatever the feeder holds
};

class Tprinter : public Tdest {
 public:
  // A pixel map without pixels of its own: each band points it at its lines.
  class pict : public CPictBase {
   public:
    pict() = default;
    ~pict() override;
    // A new pixel map filled from the map, over no pixels; false when it
    // cannot be had.
    bool Create(const TransformMap& map);
  };

  Tprinter(cCollabMap* board, const TprintRecord* context);
  ~Tprinter() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;

  IMAGE_FORMAT wantsFormat() override { return kFormatPixMap; }
  using Tdest::wantsFormat;

  std::int16_t postInit() override;
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postTerm() override;

  // Sets the page format's resolution to r x r; when it is refused, 300 x
  // 300 is tried (the resolution is then 300, or 72 when that is refused
  // too).
  void setPrinterResolution(std::int32_t r);
  // The paper's and the printable area's sizes in inches; each that
  // changed is posted.
  void determinePageSize();
  // The origin that centres the image on the printable area, never left
  // of or above it.
  void centerPicture();

  std::int32_t resolution() const { return fResolution; }
  bool resolutionAccepted() const { return fResolutionAccepted; }
  std::int16_t originX() const { return fOriginX; }
  std::int16_t originY() const { return fOriginY; }

 private:
  // Gives the pixel map its colour table for the output type.
  void SetColorTable();

  pict fPict;
  PMPrintSettings fSettings = nullptr;
  PMPageFormat fPageFormat = nullptr;
  PMPrintSession fSession = nullptr;
  std::int32_t fResolution = 72;
  bool fResolutionAccepted = false;
  float fPaperWidth = 0;
  float fPaperHeight = 0;
  float fPageWidth = 0;
  float fPageHeight = 0;
  std::int16_t fOriginX = 0;
  std::int16_t fOriginY = 0;
  std::int32_t fLinesDrawn = 0;  // 32 bits: tall scans pass 32767 lines
  bool fPageOpen = false;
};
