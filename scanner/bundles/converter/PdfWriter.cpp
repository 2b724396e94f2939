/*
 * Writes the sources as pages of one PDF, streaming cairo's output into the sink. Each source is
 * loaded, painted and shown before the next is opened, so one PageImage is alive at a time.
 * Painting works in image pixels under a scale to points. The PDF is complete only after the
 * surface is finished, and the first failure ends the work with the sink holding what was written
 * so far.
 */
#include "scanner/bundles/converter/PdfWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <memory>

#include "scanner/bundles/converter/OrvImageConvertor.h"
#include "scanner/bundles/converter/PageImage.h"

namespace orv::converter {

namespace {

// The error status makes cairo put the surface into a lasting error state, which WritePdf finds
// when it next asks.
cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<ByteSink*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                              : CAIRO_STATUS_WRITE_ERROR;
}

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The pixels of a band: 4 MiB of surface.
constexpr std::uint32_t kBandPixels = 1u << 20;

std::int32_t Failure(cairo_status_t status, const ByteSink& sink) {
  // The sink is asked first, so a failed write is reported as such whatever status cairo holds.
  if (sink.Failed() || status == CAIRO_STATUS_WRITE_ERROR) return kOrvConvertTargetNotWritten;
  if (status == CAIRO_STATUS_NO_MEMORY) return kOrvConvertNoMemory;
  return kOrvConvertImageNotWritable;
}

// The page's image at its place: whole, or band by band, each band decoded
// into a surface of its own that the page keeps until it is shown (so the
// page is held once, decoded, and each band encoded on its own).
std::int32_t PaintPage(cairo_t* cr, PageImage& page) {
  if (page.surface) {
    cairo_set_source_surface(cr, page.surface.get(), 0, 0);
    cairo_paint(cr);
    return kOrvConvertOK;
  }
  // A page 2480 pixels wide gets bands of 422 rows; at 3508 rows that is 8 full bands and one of
  // 132.
  const std::uint32_t bandRows = std::max<std::uint32_t>(1, kBandPixels / page.width);
  for (std::uint32_t y = 0; y < page.height; y += bandRows) {
    const std::uint32_t rows = std::min(bandRows, page.height - y);
    SurfaceHolder band(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(page.width),
                                                  static_cast<int>(rows)));
    if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS) return kOrvConvertNoMemory;
    if (std::int32_t r = page.rows->Read(band.get(), rows); r != kOrvConvertOK) return r;
    cairo_surface_mark_dirty(band.get());
    cairo_set_source_surface(cr, band.get(), 0, y);
    cairo_paint(cr);
  }
  return kOrvConvertOK;
}

}  // namespace

std::int32_t WritePdf(const char* const* sources, std::int32_t count, ByteSink& sink) {
  // Declared before cr so that an early return destroys the context first and then the surface.
  // Destroying the surface finishes it and may still write to the sink.
  SurfaceHolder pdf;
  std::unique_ptr<cairo_t, ContextRelease> cr;
  for (std::int32_t i = 0; i < count; ++i) {
    PageImage page;
    if (std::int32_t r = LoadPageImage(sources[i], &page); r != kOrvConvertOK) return r;
    // 2480 pixels at 300 dpi make 595.2 points. The loaders leave only resolutions above 0, so the
    // division holds.
    const double pageWidth = page.width / page.xDpi * 72.0;
    const double pageHeight = page.height / page.yDpi * 72.0;
    // cairo wants a page size to create the PDF, so this waits for the first loaded page; with no
    // sources pdf stays empty and the call ends in kOrvConvertBadArgument.
    if (!pdf) {
      pdf.reset(cairo_pdf_surface_create_for_stream(WriteToSink, &sink, pageWidth, pageHeight));
      if (cairo_surface_status(pdf.get()) != CAIRO_STATUS_SUCCESS) {
        return Failure(cairo_surface_status(pdf.get()), sink);
      }
      cr.reset(cairo_create(pdf.get()));
    } else {
      // The new size must be set before anything is drawn on the page.
      cairo_pdf_surface_set_size(pdf.get(), pageWidth, pageHeight);
    }
    // Without the save and restore, each page's scale would multiply the one before.
    cairo_save(cr.get());
    cairo_scale(cr.get(), 72.0 / page.xDpi, 72.0 / page.yDpi);
    if (std::int32_t r = PaintPage(cr.get(), page); r != kOrvConvertOK) return r;
    cairo_restore(cr.get());
    cairo_show_page(cr.get());
    // Errors stay with the context, so one look a page catches those of the drawing calls before
    // it.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
      return Failure(cairo_status(cr.get()), sink);
  }
  if (!pdf) return kOrvConvertBadArgument;
  cr.reset();
  // Finishing writes the rest of the file, so the status and the sink are checked once more
  // afterwards.
  cairo_surface_finish(pdf.get());
  const cairo_status_t status = cairo_surface_status(pdf.get());
  return status == CAIRO_STATUS_SUCCESS && !sink.Failed() ? kOrvConvertOK : Failure(status, sink);
}

}  // namespace orv::converter
