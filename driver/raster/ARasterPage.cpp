/*
 * Reads the pages of a CUPS raster stream, checks each header and works out which part of the
 * raster to print and how much white to pad it with. Initialize turns the job's settings into one
 * set of values that Configure stores; Attach then lends the stream. For each page BeginPage reads
 * the header and sets up the row buffer, FillNextBand hands out the rows band by band, and EndPage
 * closes the dump and reports a raster that ended early. The page number, the lines left and the
 * buffer are shared by these calls, so they must come in that order. The clip and padding are kept
 * as fractions of input pixels and rounded only when asked for at a scale.
 */
#include "driver/raster/ARasterPage.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "driver/process/ACUPSLogStream.h"
#include "driver/process/AJob.h"
#include "driver/process/DumpUtils.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"

namespace util = com_orv_cups_tessel1_util_1_0;

namespace CUPS {

namespace {

// BeginPage sizes the pixel buffer by this number and FillNextBand reads no more rows than this
// per call, so the buffer and the white flags can't be overrun as long as both keep the same size.
const unsigned kBandLines = 128;  // the size of fWhiteRows

// Prints the name at the value's index, or the prefix, UNKNOWN_ and the number when the value lies
// past the table: 7 with the jog names gives CUPS_JOG_UNKNOWN_7. The count must not exceed the
// table's length, as it is the only bound on the index.
std::ostream& Named(std::ostream& out, unsigned value, const char* const* names, unsigned count,
                    const char* prefix) {
  if (value < count) return out << names[value];
  return out << prefix << "UNKNOWN_" << value;
}

// These take plain numbers rather than the enumerations because a header from the stream may hold
// a value that no enumerator has. They are declared ahead of the operators below, which forward to
// them.
std::ostream& PrintBool(std::ostream& out, unsigned value);
std::ostream& PrintJog(std::ostream& out, unsigned value);
std::ostream& PrintOrient(std::ostream& out, unsigned value);
std::ostream& PrintCut(std::ostream& out, unsigned value);
std::ostream& PrintAdvance(std::ostream& out, unsigned value);
std::ostream& PrintEdge(std::ostream& out, unsigned value);
std::ostream& PrintOrder(std::ostream& out, unsigned value);
std::ostream& PrintColorSpace(std::ostream& out, unsigned value);

}  // namespace

std::ostream& operator<<(std::ostream& out, cups_bool_t value) { return PrintBool(out, value); }
std::ostream& operator<<(std::ostream& out, cups_jog_t value) { return PrintJog(out, value); }
std::ostream& operator<<(std::ostream& out, cups_orient_t value) { return PrintOrient(out, value); }
std::ostream& operator<<(std::ostream& out, cups_cut_t value) { return PrintCut(out, value); }
std::ostream& operator<<(std::ostream& out, cups_adv_t value) { return PrintAdvance(out, value); }
std::ostream& operator<<(std::ostream& out, cups_edge_t value) { return PrintEdge(out, value); }
std::ostream& operator<<(std::ostream& out, cups_order_t value) { return PrintOrder(out, value); }
std::ostream& operator<<(std::ostream& out, cups_cspace_t value) {
  return PrintColorSpace(out, value);
}

namespace {

std::ostream& PrintBool(std::ostream& out, unsigned value) {
  static const char* const sg_cups_bool_t_vals[] = {"CUPS_FALSE", "CUPS_TRUE"};
  return Named(out, value, sg_cups_bool_t_vals, 2, "CUPS_BOOL_");
}
std::ostream& PrintJog(std::ostream& out, unsigned value) {
  static const char* const sg_cups_jog_t_vals[] = {"CUPS_JOG_NONE", "CUPS_JOG_FILE", "CUPS_JOG_JOB",
                                                   "CUPS_JOG_SET"};
  return Named(out, value, sg_cups_jog_t_vals, 4, "CUPS_JOG_");
}
std::ostream& PrintOrient(std::ostream& out, unsigned value) {
  static const char* const sg_cups_orient_t_vals[] = {"CUPS_ORIENT_0", "CUPS_ORIENT_90",
                                                      "CUPS_ORIENT_180", "CUPS_ORIENT_270"};
  return Named(out, value, sg_cups_orient_t_vals, 4, "CUPS_ORIENT_");
}
std::ostream& PrintCut(std::ostream& out, unsigned value) {
  static const char* const sg_cups_cut_t_vals[] = {"CUPS_CUT_NONE", "CUPS_CUT_FILE", "CUPS_CUT_JOB",
                                                   "CUPS_CUT_SET", "CUPS_CUT_PAGE"};
  return Named(out, value, sg_cups_cut_t_vals, 5, "CUPS_CUT_");
}
std::ostream& PrintAdvance(std::ostream& out, unsigned value) {
  static const char* const sg_cups_adv_t_vals[] = {"CUPS_ADVANCE_NONE", "CUPS_ADVANCE_FILE",
                                                   "CUPS_ADVANCE_JOB", "CUPS_ADVANCE_SET",
                                                   "CUPS_ADVANCE_PAGE"};
  return Named(out, value, sg_cups_adv_t_vals, 5, "CUPS_ADVANCE_");
}
std::ostream& PrintEdge(std::ostream& out, unsigned value) {
  static const char* const sg_cups_edge_t_vals[] = {"CUPS_EDGE_TOP", "CUPS_EDGE_RIGHT",
                                                    "CUPS_EDGE_BOTTOM", "CUPS_EDGE_LEFT"};
  return Named(out, value, sg_cups_edge_t_vals, 4, "CUPS_EDGE_");
}
std::ostream& PrintOrder(std::ostream& out, unsigned value) {
  static const char* const sg_cups_order_t_vals[] = {"CUPS_ORDER_CHUNKED", "CUPS_ORDER_BANDED",
                                                     "CUPS_ORDER_PLANAR"};
  return Named(out, value, sg_cups_order_t_vals, 3, "CUPS_ORDER_");
}
// The values have gaps: 0 to 18 come from the table, 32 to 46 and 48 to 62 are numbered families,
// and the rest, such as 19 or 47, print as unknown.
std::ostream& PrintColorSpace(std::ostream& out, unsigned value) {
  static const char* const sg_cups_cspace_t_vals[] = {
      "CUPS_CSPACE_W",      "CUPS_CSPACE_RGB",    "CUPS_CSPACE_RGBA",   "CUPS_CSPACE_K",
      "CUPS_CSPACE_CMY",    "CUPS_CSPACE_YMC",    "CUPS_CSPACE_CMYK",   "CUPS_CSPACE_YMCK",
      "CUPS_CSPACE_KCMY",   "CUPS_CSPACE_KCMYcm", "CUPS_CSPACE_GMCK",   "CUPS_CSPACE_GMCS",
      "CUPS_CSPACE_WHITE",  "CUPS_CSPACE_GOLD",   "CUPS_CSPACE_SILVER", "CUPS_CSPACE_CIEXYZ",
      "CUPS_CSPACE_CIELab", "CUPS_CSPACE_RGBW",   "CUPS_CSPACE_SW"};
  // Starts at 1 because the first value of each family is its number one: 33 gives index 1 and
  // prints CUPS_CSPACE_ICC2, and 62 gives index 14 and prints CUPS_CSPACE_DEVICEF.
  static const char kHex[] = "123456789ABCDEF";
  const unsigned v = value;
  if (v <= 18) return out << sg_cups_cspace_t_vals[v];
  if (v >= 32 && v <= 46) return out << "CUPS_CSPACE_ICC" << kHex[v - 32];
  if (v >= 48 && v <= 62) return out << "CUPS_CSPACE_DEVICE" << kHex[v - 48];
  return out << "CUPS_CSPACE_UNKNOWN_" << v;
}

}  // namespace

// ReadPageHeader logs the header before it is checked, so any field may be out of range here.
// Enumerated fields therefore go through Raw and the Print functions, which cope with any number.
std::ostream& operator<<(std::ostream& out, const cups_page_header_t& h) {
  out << "Media Class:      " << h.MediaClass << std::endl;
  out << "Media Color:      " << h.MediaColor << std::endl;
  out << "Media Type:       " << h.MediaType << std::endl;
  out << "Output Type:      " << h.OutputType << std::endl;
  out << "Advance Distance: " << h.AdvanceDistance << " (pt)" << std::endl;
  out << "Advance Media:    ";
  PrintAdvance(out, Raw(h.AdvanceMedia)) << std::endl;
  out << "Collate:          ";
  PrintBool(out, Raw(h.Collate)) << std::endl;
  out << "Cut Media:        ";
  PrintCut(out, Raw(h.CutMedia)) << std::endl;
  out << "Duplex:           ";
  PrintBool(out, Raw(h.Duplex)) << std::endl;
  out << "HW Resolution:    " << h.HWResolution[0] << "x" << h.HWResolution[1] << "(dpi)"
      << std::endl;
  out << "Imaging Box:      (" << h.ImagingBoundingBox[0] << ", " << h.ImagingBoundingBox[1]
      << ") - (" << h.ImagingBoundingBox[2] << ", " << h.ImagingBoundingBox[3] << ")" << std::endl;
  out << "Insert Sheet:     ";
  PrintBool(out, Raw(h.InsertSheet)) << std::endl;
  out << "Jog:              ";
  PrintJog(out, Raw(h.Jog)) << std::endl;
  out << "Leading Edge:     ";
  PrintEdge(out, Raw(h.LeadingEdge)) << std::endl;
  out << "Margins:          (" << h.Margins[0] << ", " << h.Margins[1] << ") - (..., ...)"
      << std::endl;
  out << "Manual Feed:      ";
  PrintBool(out, Raw(h.ManualFeed)) << std::endl;
  out << "Media Position:   " << h.MediaPosition << std::endl;
  out << "Media Weight:     " << h.MediaWeight << "(g/m^2)" << std::endl;
  out << "Mirror Print:     ";
  PrintBool(out, Raw(h.MirrorPrint)) << std::endl;
  out << "Negative Print:   ";
  PrintBool(out, Raw(h.NegativePrint)) << std::endl;
  out << "Copies:           " << h.NumCopies << std::endl;
  out << "Orientation:      ";
  PrintOrient(out, Raw(h.Orientation)) << std::endl;
  out << "Face Up:          ";
  PrintBool(out, Raw(h.OutputFaceUp)) << std::endl;
  out << "Page Size:        " << h.PageSize[0] << "x" << h.PageSize[1] << "(pt)" << std::endl;
  out << "Separations:      ";
  PrintBool(out, Raw(h.Separations)) << std::endl;
  out << "Tray Switch:      ";
  PrintBool(out, Raw(h.TraySwitch)) << std::endl;
  out << "Tumble:           ";
  PrintBool(out, Raw(h.Tumble)) << std::endl;
  out << "cupsWidth:        " << h.cupsWidth << "(pixels)" << std::endl;
  out << "cupsHeight:       " << h.cupsHeight << "(pixels)" << std::endl;
  out << "cupsMediaType:    " << h.cupsMediaType << std::endl;
  out << "cupsBitsPerColor: " << h.cupsBitsPerColor << std::endl;
  out << "cupsBitsPerPixel: " << h.cupsBitsPerPixel << std::endl;
  out << "cupsBytesPerLine: " << h.cupsBytesPerLine << std::endl;
  out << "cupsColorOrder:   ";
  PrintOrder(out, Raw(h.cupsColorOrder)) << std::endl;
  out << "cupsColorSpace:   ";
  PrintColorSpace(out, Raw(h.cupsColorSpace)) << std::endl;
  out << "cupsCompression:  " << h.cupsCompression << std::endl;
  out << "cupsRowCount:     " << h.cupsRowCount << std::endl;
  out << "cupsRowFeed:      " << h.cupsRowFeed << std::endl;
  out << "cupsRowStep:      " << h.cupsRowStep << std::endl;
  return out;
}

// Maps colour space, order and depth to the pixel format the rows are read as. kPixelFormatAny
// stands for a layout that isn't supported, and CheckHeader refuses the page on it. Bits per
// colour and per pixel must both match, so RGB with 8 and 32 bits is refused rather than read with
// the wrong pixel size.
std::uint32_t GetCUPSInputPixelFormat(const cups_page_header_t& h) {
  if (Raw(h.cupsColorOrder) != CUPS_ORDER_CHUNKED) return kPixelFormatAny;
  const unsigned bpc = h.cupsBitsPerColor, bpp = h.cupsBitsPerPixel;
  switch (Raw(h.cupsColorSpace)) {
    case CUPS_CSPACE_K:
      // Only 8-bit black is read as Gray8; other depths would be read
      // with the wrong row length.
      return bpc == 8 && bpp == 8 ? kPixelFormatGray8 : kPixelFormatAny;
    case CUPS_CSPACE_RGB:
      if (bpc == 8 && bpp == 24) return kPixelFormatRGB24;
      if (bpc == 16 && bpp == 48) return kPixelFormatRGB48;
      return kPixelFormatAny;
    case CUPS_CSPACE_RGBW:
      if (bpc == 8 && bpp == 32) return kPixelFormatRGBX32SepGray8;
      if (bpc == 16 && bpp == 64) return kPixelFormatRGBX64SepGray16;
      return kPixelFormatAny;
    default:
      return kPixelFormatAny;
  }
}

// The caller takes over the returned format and has to release it; ReadPageHeader does so at the
// next page and the destructor after the last one.
IRasterFormat* ConvertCUPSInputRasterFormat(cups_page_header_t& header) {
  return ARasterFormatFactory::Instance().CreateRasterFormatWithPixelFormat(
      GetCUPSInputPixelFormat(header));
}

ARasterPage::ARasterPage() = default;

// Only the two formats are released. The stream is borrowed and stays with whoever attached it.
ARasterPage::~ARasterPage() {
  if (fOutputFormat) fOutputFormat->Release();
  if (fInputFormat) fInputFormat->Release();
}

// Takes over the caller's reference to the output format without adding one, and releases the
// format held before. The page number goes back to 0, which restarts both the front and back side
// count and the special handling of a failing first header.
void ARasterPage::Configure(const ARasterPageJob& job, IRasterFormat* outputFormat) {
  fJob = job;
  fPageNumber = 0;
  if (fOutputFormat) fOutputFormat->Release();
  fOutputFormat = outputFormat;
}

void ARasterPage::Initialize(const AJob& job, const util::AJobSettingsServer& s,
                             const IPrinterInformation& info, const IRenderer& renderer) {
  ARasterPageJob values;
  values.canSkipWhiteSpace = renderer.CanSkipWhiteSpaces();
  // A multiplier below 1 is raised to 1, as are the two band height values further down.
  values.bandWidthMultiply =
      static_cast<std::uint32_t>(std::max(renderer.GetUnpaddingMultiplierForInputBandWidth(), 1));
  values.pageRect = s.GetPhysicalMediaSizePageRect();
  values.paperRect = s.GetPhysicalMediaSizePaperRect();
  values.clipContentByMargins = s.IsClipContentByMarginsMode();
  values.inputResolution = info.GetInputResolutionForJob();
  const PMResolution& in = values.inputResolution;
  if (values.clipContentByMargins) {
    AIntPoint offset;
    // The renderer's crop is in input pixels while the margins are kept in points, hence the
    // division by pixels per point: at 600 dpi a crop of 300 becomes 300 / (600 / 72) = 36 points.
    PMRect crop{0, 0, 0, 0};
    renderer.GetPageConstraints(offset, crop);
    values.marginLimitRect = PMRect{crop.top / (in.vRes / 72), crop.left / (in.hRes / 72),
                                    crop.bottom / (in.vRes / 72), crop.right / (in.hRes / 72)};
  } else {
    values.marginLimitRect = s.GetMediaTypeMarginLimitRect();
  }
  IRasterFormat* output = info.GetOrvDataFormatForJob();
  values.performDallow =
      !info.NeedsSkipDallow() && !info.TarnwickIsActive() && info.ModelNeedsDallowProcessing();
  values.printQuality = info.GetPrintQualityForJob();
  if (values.performDallow) {
    values.dallowSlope =
        static_cast<std::int32_t>(info.GetDallowCompressionSlope(values.printQuality));
    values.dallowIntercept =
        static_cast<std::int32_t>(info.GetDallowCompressionIntercept(values.printQuality));
  }
  PMResolution rgb = info.GetRGBRendererResolutionForJob();
  PMResolution k = info.GetBlackRendererResolutionForJob();
  // Scales only ever shrink: a 300 dpi renderer on 600 dpi input gives 0.5, while 1200 dpi gives 2
  // and is held at 1. The negated test also turns zero, negative and not-a-number ratios into 1.
  auto ratio = [](double value, double base) {
    double r = value / base;
    return r >= 1.0 || !(r > 0) ? 1.0 : r;
  };
  values.rgbScaling = PMResolution{ratio(rgb.hRes, in.hRes), ratio(rgb.vRes, in.vRes)};
  values.kScaling = PMResolution{ratio(k.hRes, in.hRes), ratio(k.vRes, in.vRes)};
  values.bandHeightMax = static_cast<std::uint32_t>(std::max(info.GetBandHeight(), 1l));
  values.bandHeightMultiply =
      static_cast<std::uint32_t>(std::max(info.GetBandHeightMultiply(), 1l));
  util::AOrvString media = s.GetPhysicalMediaSizeCodeName();
  values.extraSkip = info.GetTopLeftMarginExtraSkip(media);
  // The extra skip moves only the start of the page, so just its top and left count.
  values.extraSkip.bottom = values.extraSkip.right = 0;
  values.overspraySizes = info.GetOverspraySizes(media, s.GetOversprayScale());
  values.jobId = static_cast<std::int32_t>(job.GetJobId());
  // The administrator turns the raw dump on for every queue (ORV_DEBUG_DUMPS)
  // or for one queue (its PPD's setting); a job's own options never do.
  values.dumpRawImage =
      s.GetDumpRawImage() || util::DumpUtils::IsDumpEnabled(util::DumpUtils::kRawImageDump);
  Configure(values, output);
}

// Detaching first drops the old probe together with the old stream, so that a probe is never asked
// about a stream it doesn't belong to. The stream must outlive its use here or be detached before
// it goes.
void ARasterPage::Attach(ARasterStream* raster, AStreamProbe probe) {
  Detach();
  fRaster = raster;
  fProbe = std::move(probe);
}

// Gives the borrowed stream back. From then on ReadPageHeader reports no further page, and
// FillNextBand reads no rows.
ARasterStream* ARasterPage::Detach() {
  ARasterStream* raster = fRaster;
  fRaster = nullptr;
  fProbe = nullptr;
  return raster;
}

// Throws unless the layout is supported and the sizes are within the limits. It must run before
// the buffer is allocated and before anything divides by the bits per colour: a header that passes
// has 8 or 16 there. A width or height of zero does pass.
void ARasterPage::CheckHeader() const {
  const cups_page_header_t& h = fHeader;
  if (GetCUPSInputPixelFormat(h) == kPixelFormatAny) {
    std::ostringstream text;
    text << "Page " << fPageNumber << ": unsupported raster layout (color space ";
    PrintColorSpace(text, Raw(h.cupsColorSpace)) << ", color order ";
    PrintOrder(text, Raw(h.cupsColorOrder)) << ", " << h.cupsBitsPerColor << " bits per color, "
                                            << h.cupsBitsPerPixel << " bits per pixel)";
    throw util::AOrvBadParameterException(text.str());
  }
  // Widened to 64 bits because the product can exceed 32: a width of 134217728 at 32 bits per
  // pixel would wrap to 0. The line length must then match exactly, so 100 pixels of 24 bits need
  // 300 bytes and padded lines are refused.
  const std::uint64_t lineBits = std::uint64_t{h.cupsWidth} * h.cupsBitsPerPixel;
  if (h.cupsWidth > fLimits.maxWidth || h.cupsHeight > fLimits.maxHeight ||
      h.cupsBytesPerLine != (lineBits + 7) / 8 || h.cupsBytesPerLine > fLimits.maxBytesPerLine) {
    std::ostringstream text;
    text << "Page " << fPageNumber << ": raster header sizes out of range (width " << h.cupsWidth
         << ", height " << h.cupsHeight << ", " << h.cupsBitsPerPixel << " bits per pixel, "
         << h.cupsBytesPerLine << " bytes per line)";
    throw util::AOrvBadParameterException(text.str());
  }
}

// Whether bytes of the stream are left that the raster library has not
// made pages of: the reader has not given it the end yet, or the first
// header failed on more than the stream's sync word.
bool ARasterPage::StreamGoesOn() const {
  // Without a probe there is no telling a broken stream from a finished one, so a failed header
  // counts as the end.
  if (!fProbe) return false;
  constexpr std::uint64_t kSyncBytes = 4;
  const AStreamState state = fProbe();
  // The page number is still 0 only while no header has been read. A stream that ends after 0 or 4
  // bytes thus simply has no pages, while one that served 100 bytes without yielding a first
  // header is an error.
  return !state.atEnd || (fPageNumber == 0 && state.served > kSyncBytes);
}

// Returns false only at an ordinary end of the stream. When bytes are left after a failed read,
// one more read is tried: success means a refused header was passed over, with a warning, and a
// second failure throws. The passed-over header gets no page number.
bool ARasterPage::ReadHeaderOrFail() {
  if (fRaster->ReadHeader(fHeader)) return true;
  if (!StreamGoesOn()) return false;
  if (fRaster->ReadHeader(fHeader)) {
    ACUPSLogStream(ACUPSLogStream::kWarning, 2, false)
        << "Page " << fPageNumber + 1
        << ": skipped a page header the raster library refused (a page without rows)" << std::endl;
    return true;
  }
  // Counted before throwing so that the message names the page that failed, not the last good one.
  ++fPageNumber;
  throw util::AOrvBadParameterException("Page " + std::to_string(fPageNumber) +
                                        ": raster header cannot be read");
}

bool ARasterPage::ReadPageHeader() {
  if (!fRaster) return false;
  if (!ReadHeaderOrFail()) return false;
  ++fPageNumber;
  // The pointer is cleared right after the release because CheckHeader may throw below; otherwise
  // the destructor would release the same format a second time.
  if (fInputFormat) fInputFormat->Release();
  fInputFormat = nullptr;
  ACUPSLogStream log(ACUPSLogStream::kDebug, 2, false);
  log << "Page Number: " << fPageNumber << std::endl;
  // Logged before the check, so that the log also shows a header that is then refused.
  log << fHeader;
  CheckHeader();
  fInputFormat = ConvertCUPSInputRasterFormat(fHeader);
  if (!fInputFormat)
    throw util::AOrvInternalException("Page " + std::to_string(fPageNumber) +
                                      ": no format for the raster layout");
  CalculatePageConstraints();
  log << "Clipping Rect: top= " << fClip.top << " left= " << fClip.left
      << " bottom= " << fClip.bottom << " right= " << fClip.right << std::endl;
  log << "Padding Sizes: top= " << fPadding.top << " left= " << fPadding.left
      << " bottom= " << fPadding.bottom << " right= " << fPadding.right << std::endl;
  return true;
}

// Works in three units: the paper, page and margin rectangles are in points (1/72 inch), the extra
// skip and overspray in 1/2400 inch, and the resulting clip and padding in input pixels. Needs the
// current header and page number.
void ARasterPage::CalculatePageConstraints() {
  const double h = fJob.inputResolution.hRes, v = fJob.inputResolution.vRes;
  const double W = fHeader.cupsWidth, H = fHeader.cupsHeight;
  const PMRect& M = fJob.marginLimitRect;
  const PMRect& P = fJob.paperRect;
  const PMRect& Q = fJob.pageRect;
  const PMRect& S = fJob.extraSkip;
  const PMRect& O = fJob.overspraySizes;
  // The printable area is the paper less its margins, cut down to the page rectangle. Negative
  // margins count as zero, so they can't push it beyond the paper.
  PMRect R{P.top + std::max(M.top, 0.0), P.left + std::max(M.left, 0.0),
           P.bottom - std::max(M.bottom, 0.0), P.right - std::max(M.right, 0.0)};
  R.top = std::max(R.top, Q.top);
  R.left = std::max(R.left, Q.left);
  R.bottom = std::min(R.bottom, Q.bottom);
  R.right = std::min(R.right, Q.right);
  // At 600 dpi a printable width of 588 points gives 4900 pixels, and oversprays of 50 on each
  // side add 100 * 600 / 2400 = 25, so the content is 4925 pixels wide.
  const double cw = (R.right - R.left) * h / 72, ch = (R.bottom - R.top) * v / 72;
  const double ow = (O.left + O.right) * h / 2400, oh = (O.top + O.bottom) * v / 2400;
  PMRect pad{S.top * v / 2400, S.left * h / 2400, 0, 0};
  PMRect clip{0, 0, 0, 0};
  // When clipping by margins, the raster shares its origin with the rectangles, so the content
  // starts at the printable area less half the overspray: 12 points at 600 dpi give 100 - 12.5 =
  // 87.5. Otherwise the content is centred on the raster, and the printable area's inset from the
  // page becomes padding.
  if (fJob.clipContentByMargins) {
    clip.left = R.left * h / 72 - ow / 2;
    clip.top = R.top * v / 72 - oh / 2;
  } else {
    pad.top += (R.top - Q.top) * v / 72;
    pad.left += (R.left - Q.left) * h / 72;
    clip.left = (W - (cw + ow)) / 2;
    clip.top = (H - (ch + oh)) / 2;
  }
  // The content's far edges come from where it starts in the raster, before
  // a start above or left of the raster moves into the padding: the padding
  // takes what the raster lacks, so each row stays cw + ow wide in all.
  clip.right = clip.left + cw + ow;
  clip.bottom = clip.top + ch + oh;
  // With 4800 raster pixels and 4925 of centred content the clip starts at -62.5 and ends at
  // 4862.5. Both overhangs become padding, and 62.5 + 4800 + 62.5 is again 4925.
  if (clip.top < 0) {
    pad.top -= clip.top;
    clip.top = 0;
  }
  if (clip.left < 0) {
    pad.left -= clip.left;
    clip.left = 0;
  }
  // On even pages of a duplex job without tumble, the top inset within the paper is exchanged for
  // the bottom one. With insets of 100 above and 400 below and a top padding of 100, the padding
  // becomes 400 - 100 + 100 = 400. It has to follow the move of a negative clip top into the
  // padding, so that this share is counted before the result is held at zero.
  if (fPageNumber % 2 == 0 && Raw(fHeader.Duplex) == 1 && Raw(fHeader.Tumble) == 0)
    pad.top = std::max(0.0, (P.bottom - R.bottom) * v / 72 - (R.top - P.top) * v / 72 + pad.top);
  if (clip.bottom > H) {
    pad.bottom += clip.bottom - H;
    clip.bottom = H;
  }
  if (clip.right > W) {
    pad.right += clip.right - W;
    clip.right = W;
  }
  fClip = clip;
  fPadding = pad;
}

// Returns false when the stream has no further page and throws when a header is refused. Each page
// that began needs an EndPage, which closes the dump file opened here.
bool ARasterPage::BeginPage() {
  if (!ReadPageHeader()) return false;
  fDumpFile = -1;
  if (fJob.dumpRawImage) {
    char name[1024];
    // For job 12, page 1 and an RGB raster the name is 12(1)-4800x6600.3.raw, the last number
    // being the colour components per pixel.
    std::snprintf(name, sizeof name, "%ld(%d)-%dx%d.%d.raw", static_cast<long>(fJob.jobId),
                  fPageNumber, static_cast<int>(fHeader.cupsWidth),
                  static_cast<int>(fHeader.cupsHeight),
                  static_cast<int>(fHeader.cupsBitsPerPixel / fHeader.cupsBitsPerColor));
    fDumpFile = util::DumpUtils::GetFileInsideFolderDesc(util::DumpUtils::kRawImageDump,
                                                         util::AOrvString(name), 0644);
  }
  fReadBandLines = kBandLines;
  fLinesLeft = fHeader.cupsHeight;
  fCutShort = false;
  // Allocated anew because the line length may differ from page to page. This frees the previous
  // page's buffer, so bands filled from it must no longer be used.
  fBuffer.reset(new unsigned char[std::size_t{fHeader.cupsBytesPerLine} * kBandLines]);
  return true;
}

// The dump is closed before the throw so that its descriptor doesn't leak. A short raster is
// reported only here, after the rows it did hold have been handed out, and the flag is cleared
// first so that a second call doesn't throw again.
void ARasterPage::EndPage() {
  if (fDumpFile >= 0) ::close(fDumpFile);
  fDumpFile = -1;
  if (fCutShort) {
    fCutShort = false;
    throw util::AOrvInternalException("Page " + std::to_string(fPageNumber) +
                                      ": raster ended after " +
                                      std::to_string(fHeader.cupsHeight - fLinesLeft) + " of " +
                                      std::to_string(fHeader.cupsHeight) + " rows");
  }
}

// Fills the band with up to kBandLines rows from the stream. The band points into fBuffer, which
// the next call overwrites from its start, so it must be used up before then.
void ARasterPage::FillNextBand(ARasterBand& band) {
  const std::uint32_t bpl = fHeader.cupsBytesPerLine;
  const bool first = fLinesLeft == fHeader.cupsHeight;
  const std::uint32_t n = std::min(fLinesLeft, fReadBandLines);
  // Row by row, so that a stream ending early still gives every row it
  // holds.
  std::uint32_t rows = 0;
  // The dump writes the buffer as it is, so every row must really be in it; rows left unwritten
  // for being white would put older pixels into the file.
  const bool leaveWhite = fLeaveWhite && fDumpFile < 0;
  if (fRaster && fBuffer && bpl > 0) {
    if (leaveWhite) {
      bool white = false;
      while (rows < n && fRaster->ReadRow(fBuffer.get() + std::size_t{rows} * bpl, white)) {
        fWhiteRows[rows++] = white ? 0xFF : 0;
      }
    } else {
      while (rows < n && fRaster->ReadRow(fBuffer.get() + std::size_t{rows} * bpl)) ++rows;
    }
  }
  const std::size_t bytes = std::size_t{rows} * bpl;
  // Only rows actually read are taken off, which lets EndPage say how many arrived. A short band
  // marks the page as cut short and also counts as its last.
  fLinesLeft -= rows;
  if (rows < n) fCutShort = true;
  const bool last = bytes == 0 || fLinesLeft == 0 || rows < n;
  const unsigned components =
      fHeader.cupsBitsPerColor ? fHeader.cupsBitsPerPixel / fHeader.cupsBitsPerColor : 0;
  band = ARasterBand(fHeader.cupsWidth, rows, components, fHeader.cupsBitsPerColor, bpl);
  // The position is 0 for the first band, 1 for one in between, 2 for the last and 3 for a band
  // that is both first and last. A page of 300 rows comes as 128, 128 and 44 rows with positions
  // 0, 1 and 2.
  band.SetPosition(first ? (last ? 3 : 0) : (last ? 2 : 1));
  band.AttachStorage(fBuffer.get(), 0xFF);
  if (leaveWhite) band.AttachWhiteInfoStorage(fWhiteRows);
  if (fDumpFile >= 0 && bytes > 0) {
    // The result is ignored on purpose: a dump that can't be written doesn't stop the page.
    ssize_t written = ::write(fDumpFile, fBuffer.get(), bytes);
    (void)written;
  }
}

// The slope and intercept are scaled by 100000: a slope of 2000 at 300 dpi with an intercept of
// 100000 gives 700000 / 100000 = 7. The resolution is the colour plane's, after scaling. A result
// of 4 or less, or one that isn't a number, becomes 0, and large ones are held at the 32-bit
// maximum so that the cast stays defined.
std::int32_t ARasterPage::GetDallowThreshold() const {
  PMResolution r = GetResolution(GetRGBScaling());
  double t = (static_cast<double>(fJob.dallowSlope) * r.hRes + fJob.dallowIntercept) / 100000.0;
  t = std::trunc(t);
  if (!(t > 4)) return 0;
  return t >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(t);
}

PMResolution ARasterPage::GetResolution(const PMResolution& scale) const {
  return PMResolution{fJob.inputResolution.hRes * scale.hRes,
                      fJob.inputResolution.vRes * scale.vRes};
}

// Rounds inwards, so that no pixel lying only partly inside the clip is taken: at scale 0.5 a
// range of 87.5 to 5012.5 becomes 43.75 to 2506.25 and then 44 to 2506.
PMRect ARasterPage::GetClippingRectInPixels(const PMResolution& s) const {
  return PMRect{std::ceil(fClip.top * s.vRes), std::ceil(fClip.left * s.hRes),
                std::floor(fClip.bottom * s.vRes), std::floor(fClip.right * s.hRes)};
}

// Rounds the leading sides down and the far sides up, so halves on both sides don't change the
// total: 62.5 and 62.5 become 62 and 63, which with 4800 pixels still make 4925.
PMRect ARasterPage::GetPaddingSizesInPixels(const PMResolution& s) const {
  return PMRect{std::floor(fPadding.top * s.vRes), std::floor(fPadding.left * s.hRes),
                std::ceil(fPadding.bottom * s.vRes), std::ceil(fPadding.right * s.hRes)};
}

}  // namespace CUPS
