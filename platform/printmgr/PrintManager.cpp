/*
 * Prints pages through CUPS: a session holds the connection, the chosen printer and the open
 * document. Settings and a page format are prepared apart from it and read when a document or page
 * begins. Inside a document, pixel maps go to a PageCanvas, whose finished rows pass through the
 * CUPS raster stream into Write and on to the server as request data. The calls nest: document,
 * page, drawing, end of page, end of document. An error kept in the session stops further pages
 * and drawing until the next document begins.
 */
#include "platform/printmgr/PrintManager.h"

#include "platform/printmgr/PageCanvas.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <sys/types.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using orv::printmgr::PageCanvas;

// Hundredths of millimetres at `dpi`, to the nearest pixel.
std::int32_t Pixels(int hundredthsMm, int dpi) {
  // Adding half the divisor before dividing rounds to nearest: an A4 width of 21000 at 300 dpi
  // gives 6301270 / 2540 = 2480, a length of 29700 gives 3508.
  return static_cast<std::int32_t>((std::int64_t(hundredthsMm) * dpi + 1270) / 2540);
}

// The creator's reference is the first one. The count is a plain int, so retains and releases of
// one object must not run on two threads at once. There is no virtual destructor: Release must be
// called with the object's own type, as the PMRelease overloads do.
struct Counted {
  int references = 1;
};

}  // namespace

// A destination with its capabilities, owned by a session and not counted. The destructor frees
// both CUPS objects, so a copy of this struct would free them twice.
struct OpaquePMPrinter {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  std::vector<PMResolution> resolutions;

  ~OpaquePMPrinter() {
    if (info != nullptr) cupsFreeDestInfo(info);
    if (dest != nullptr) cupsFreeDests(1, dest);
  }
};

struct OpaquePMPrintSettings : Counted {
  std::string printer;
  // False selects the default destination. The string alone cannot tell, because an empty name can
  // be set too.
  bool named = false;
  int optionCount = 0;
  cups_option_t* options = nullptr;
  UInt32 copies = 1;
  // Pages count from 1 and both ends belong to the range; PMSetPageRange keeps firstPage at or
  // below lastPage.
  UInt32 firstPage = 1;
  UInt32 lastPage = kPMPrintAllPages;

  ~OpaquePMPrintSettings() { cupsFreeOptions(optionCount, options); }
};

// What to print on. `size` and `accepted` are filled by PMSessionValidatePageFormat and count only
// while `validated` is true; a change of media clears the flag but leaves the old values in place.
struct OpaquePMPageFormat : Counted {
  std::string media;  // empty: the destination's default
  PMResolution resolution{72, 72};
  bool validated = false;
  cups_size_t size{};
  std::vector<PMResolution> accepted;
};

// All the state of one print run. `job` is 0 when there is no job to ask about, `raster` is set
// while a document streams, and `page` has a value between PMSessionBeginPage and
// PMSessionEndPage.
struct OpaquePMPrintSession : Counted {
  http_t* http = nullptr;
  http_t* status = nullptr;  // asks the job's state while a document streams on http
  OSStatus error = kPMNoError;
  std::unique_ptr<OpaquePMPrinter> printer;
  int job = 0;
  bool inDocument = false;
  cups_raster_t* raster = nullptr;
  std::optional<PageCanvas> page;
  std::int32_t pageLeft = 0;  // the printable area's corner on the paper
  std::int32_t pageTop = 0;

  ~OpaquePMPrintSession() {
    // The raster goes before the connection, since its writer sends over http.
    if (raster != nullptr) cupsRasterClose(raster);
    if (status != nullptr) httpClose(status);
    if (http != nullptr) httpClose(http);
  }

  // Keeps the first cancel for good, else the latest error.
  OSStatus Fail(OSStatus code) {
    // Returns the error that stands, which may differ from `code`: after a cancel,
    // Fail(kPMServerError) still gives kPMCancel. Only PMSessionBeginDocument clears it.
    if (error != kPMCancel) error = code;
    return error;
  }

  // Whether the scheduler still has the job going; sets the error when it
  // was cancelled or aborted.
  bool JobAlive() {
    // With no job there is nothing to ask. Wherever the state cannot be learned the answer is also
    // true, so a failed query alone never ends a print run.
    if (job == 0 || printer == nullptr) return true;
    if (status == nullptr) {
      // Opened at the first question and then kept until the session goes. The main connection
      // cannot carry the query, being in the middle of the document's request.
      status = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                            nullptr);
      if (status == nullptr) return true;
    }
    const char* uri =
        cupsGetOption("printer-uri-supported", printer->dest->num_options, printer->dest->options);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri != nullptr ? uri : "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-state");
    // cupsDoRequest frees the request, so only the response is deleted here. With no usable
    // response, state stays 0 and the job counts as alive.
    ipp_t* response = cupsDoRequest(status, request, "/");
    int state = 0;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
      state = ippGetInteger(a, 0);
    }
    ippDelete(response);
    if (state == IPP_JSTATE_CANCELED) {
      Fail(kPMCancel);
      return false;
    }
    if (state == IPP_JSTATE_ABORTED) {
      Fail(kPMJobAborted);
      return false;
    }
    return true;
  }

  // The raster stream's writer: the document's request data.
  static ssize_t Write(void* context, unsigned char* bytes, size_t length) {
    auto* session = static_cast<OpaquePMPrintSession*>(context);
    // After an error no more bytes are sent, even if the raster stream still tries.
    if (session->error != kPMNoError) return -1;
    if (cupsWriteRequestData(session->http, reinterpret_cast<const char*>(bytes), length) !=
        HTTP_STATUS_CONTINUE) {
      // JobAlive has already stored the reason when it returns false; a server error is recorded
      // only for a job that still seems to be going.
      if (session->JobAlive()) session->Fail(kPMServerError);
      return -1;
    }
    return static_cast<ssize_t>(length);
  }
};

namespace {

// A failed allocation leaves null in `*out` and gives kPMMemoryError; a new object starts with the
// caller's reference.
template <class T>
OSStatus Create(T** out) {
  if (out == nullptr) return kPMInvalidParameter;
  *out = new (std::nothrow) T();
  return *out != nullptr ? kPMNoError : kPMMemoryError;
}

template <class T>
OSStatus Retain(T* object) {
  if (object == nullptr) return kPMInvalidParameter;
  ++object->references;
  return kPMNoError;
}

template <class T>
OSStatus Release(T* object) {
  if (object == nullptr) return kPMInvalidParameter;
  // The last release destroys the object, and its destructor frees the CUPS data it owns.
  if (--object->references == 0) delete object;
  return kPMNoError;
}

// The destination of the name (empty: the default one) with its
// capabilities and resolutions, or null.
std::unique_ptr<OpaquePMPrinter> FindPrinter(http_t* http, const std::string& name, bool named) {
  auto printer = std::make_unique<OpaquePMPrinter>();
  // `named` decides, not the text: false passes null, which asks CUPS for the default destination.
  printer->dest = cupsGetNamedDest(http, named ? name.c_str() : nullptr, nullptr);
  if (printer->dest == nullptr) return nullptr;
  printer->info = cupsCopyDestInfo(http, printer->dest);
  // Leaving early still frees the destination, through the OpaquePMPrinter destructor.
  if (printer->info == nullptr) return nullptr;
  ipp_attribute_t* listed =
      cupsFindDestSupported(http, printer->dest, printer->info, "printer-resolution");
  // A printer that lists no resolution gives a count of 0 and so an empty list.
  for (int i = 0; i < ippGetCount(listed); ++i) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(listed, i, &y, &units);
    // Resolutions are kept per inch: 118 dots per centimetre become 299.72.
    const double scale = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    printer->resolutions.push_back(PMResolution{x * scale, y * scale});
  }
  return printer;
}

// The job's options: the settings' own, its copies and its page range
// unless that is every page.
struct JobOptions {
  explicit JobOptions(const OpaquePMPrintSettings& settings) {
    // cupsAddOption replaces an option of the same name, so the settings' own options go in first
    // and the copies and page range below win over them.
    for (int i = 0; i < settings.optionCount; ++i) {
      count = cupsAddOption(settings.options[i].name, settings.options[i].value, count, &options);
    }
    count = cupsAddOption("copies", std::to_string(settings.copies).c_str(), count, &options);
    if (settings.firstPage != 1 || settings.lastPage != kPMPrintAllPages) {
      // IPP integers are signed 32-bit, so a larger last page is cut: 2 to 4000000000 becomes
      // "2-2147483647".
      const UInt32 last = std::min<UInt32>(settings.lastPage, 0x7FFFFFFF);
      std::string range = std::to_string(settings.firstPage);
      range.append("-");
      range.append(std::to_string(last));
      count = cupsAddOption("page-ranges", range.c_str(), count, &options);
    }
  }
  ~JobOptions() { cupsFreeOptions(count, options); }
  // A copy would free the same option array twice.
  JobOptions(const JobOptions&) = delete;
  JobOptions& operator=(const JobOptions&) = delete;

  int count = 0;
  cups_option_t* options = nullptr;
};

bool Listed(const std::vector<PMResolution>& list, const PMResolution& r) {
  for (const PMResolution& l : list) {
    // Exact comparison: a caller should pass back a value it got from the printer's list, not a
    // rounded one. An empty list accepts nothing.
    if (l.hRes == r.hRes && l.vRes == r.vRes) return true;
  }
  return false;
}

// The page's size in pixels and its margins, at the format's resolution.
struct PageGeometry {
  std::int32_t width, height, left, top, right, bottom;
};

PageGeometry Geometry(const OpaquePMPageFormat& f) {
  // A fraction is dropped, so 299.72 counts as 299. PMSessionBeginPage gives the raster header the
  // same whole numbers, which keeps header and pixel sizes in step.
  const int x = static_cast<int>(f.resolution.hRes);
  const int y = static_cast<int>(f.resolution.vRes);
  return PageGeometry{Pixels(f.size.width, x), Pixels(f.size.length, y), Pixels(f.size.left, x),
                      Pixels(f.size.top, y),   Pixels(f.size.right, x),  Pixels(f.size.bottom, y)};
}

}  // namespace

OSStatus PMCreateSession(PMPrintSession* session) {
  if (session == nullptr) return kPMInvalidParameter;
  *session = nullptr;
  // Connects before creating the session, so a session never exists without its connection. The
  // call blocks for up to 30000 milliseconds.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              30000, nullptr);
  if (http == nullptr) return kPMServerError;
  if (OSStatus r = Create(session); r != kPMNoError) {
    // Nothing owns the connection yet, so it is closed by hand.
    httpClose(http);
    return r;
  }
  (*session)->http = http;
  return kPMNoError;
}

OSStatus PMCreatePrintSettings(PMPrintSettings* settings) { return Create(settings); }
OSStatus PMCreatePageFormat(PMPageFormat* format) { return Create(format); }
OSStatus PMRetain(PMPrintSession session) { return Retain(session); }
OSStatus PMRetain(PMPrintSettings settings) { return Retain(settings); }
OSStatus PMRetain(PMPageFormat format) { return Retain(format); }
OSStatus PMRelease(PMPrintSession session) { return Release(session); }
OSStatus PMRelease(PMPrintSettings settings) { return Release(settings); }
OSStatus PMRelease(PMPageFormat format) { return Release(format); }

// The error stays readable after PMSessionEndDocument, until the next document begins.
OSStatus PMSessionError(PMPrintSession session) {
  return session == nullptr ? kPMInvalidParameter : session->error;
}

OSStatus PMPrintSettingsSetPrinterName(PMPrintSettings settings, const char* name) {
  if (settings == nullptr) return kPMInvalidParameter;
  // A null name goes back to the default destination.
  settings->named = name != nullptr;
  settings->printer = name != nullptr ? name : "";
  return kPMNoError;
}

OSStatus PMPrintSettingsGetPrinterName(PMPrintSettings settings, std::string* name) {
  if (settings == nullptr || name == nullptr) return kPMInvalidParameter;
  *name = settings->named ? settings->printer : std::string();
  return kPMNoError;
}

OSStatus PMPrintSettingsSetOption(PMPrintSettings settings, const char* name, const char* value) {
  if (settings == nullptr || name == nullptr || value == nullptr) return kPMInvalidParameter;
  // A name set before gets the new value in place of the old one. The array may move, so both the
  // count and the pointer are stored again.
  settings->optionCount = cupsAddOption(name, value, settings->optionCount, &settings->options);
  return kPMNoError;
}

OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings) {
  if (session == nullptr || settings == nullptr) return kPMInvalidParameter;
  cupsFreeOptions(settings->optionCount, settings->options);
  // Count and pointer are reset together with the free; otherwise the next option or the
  // destructor would work on the freed array.
  settings->optionCount = 0;
  settings->options = nullptr;
  settings->named = false;
  settings->printer.clear();
  settings->copies = 1;
  settings->firstPage = 1;
  settings->lastPage = kPMPrintAllPages;
  return kPMNoError;
}

// The last argument is ignored.
OSStatus PMSetCopies(PMPrintSettings settings, UInt32 copies, Boolean) {
  if (settings == nullptr || copies == 0) return kPMInvalidParameter;
  settings->copies = copies;
  return kPMNoError;
}

OSStatus PMGetCopies(PMPrintSettings settings, UInt32* copies) {
  if (settings == nullptr || copies == nullptr) return kPMInvalidParameter;
  *copies = settings->copies;
  return kPMNoError;
}

OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 first, UInt32 last) {
  if (settings == nullptr || first == 0 || first > last) return kPMInvalidParameter;
  settings->firstPage = first;
  settings->lastPage = last;
  return kPMNoError;
}

OSStatus PMGetPageRange(PMPrintSettings settings, UInt32* first, UInt32* last) {
  if (settings == nullptr || first == nullptr || last == nullptr) return kPMInvalidParameter;
  *first = settings->firstPage;
  *last = settings->lastPage;
  return kPMNoError;
}

OSStatus PMSessionGetDestinations(PMPrintSession session,
                                  std::vector<PMDestinationListing>* destinations) {
  if (session == nullptr || destinations == nullptr) return kPMInvalidParameter;
  destinations->clear();
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(session->http, &dests);
  // An empty list can mean that there are no printers or that the query failed. "Not found" counts
  // as no printers and succeeds with an empty list.
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    return kPMServerError;
  }
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;  // a user's instance of a destination
    const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
    destinations->push_back({dests[i].name, info != nullptr ? info : "", dests[i].is_default != 0});
  }
  cupsFreeDests(count, dests);
  std::sort(
      destinations->begin(), destinations->end(),
      [](const PMDestinationListing& a, const PMDestinationListing& b) { return a.name < b.name; });
  return kPMNoError;
}

OSStatus PMSessionValidatePrintSettings(PMPrintSession session, PMPrintSettings settings,
                                        Boolean* changed) {
  if (session == nullptr || settings == nullptr) return kPMInvalidParameter;
  if (changed != nullptr) *changed = false;
  // An open document uses the current printer's CUPS objects up to PMSessionEndDocument, so the
  // printer must not be replaced under it.
  if (session->inDocument) return kPMOutOfScope;
  auto printer = FindPrinter(session->http, settings->printer, settings->named);
  if (printer == nullptr) return session->Fail(kPMNoSuchDestination);
  // Replaces the former printer only after a successful search. This frees the old one, so a
  // PMPrinter from PMSessionGetCurrentPrinter is invalid from here on.
  session->printer = std::move(printer);
  return kPMNoError;
}

OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format) {
  if (session == nullptr || format == nullptr) return kPMInvalidParameter;
  format->media.clear();
  format->resolution = PMResolution{72, 72};
  format->validated = false;
  format->size = cups_size_t{};
  format->accepted.clear();
  return kPMNoError;
}

OSStatus PMPageFormatSetMedia(PMPageFormat format, const char* media) {
  if (format == nullptr) return kPMInvalidParameter;
  format->media = media != nullptr ? media : "";
  // The stored size belongs to the former media. Until the format is validated again, the
  // rectangle calls refuse it and PMSetResolution does not check against a printer's list.
  format->validated = false;
  return kPMNoError;
}

OSStatus PMPageFormatGetMedia(PMPageFormat format, std::string* media) {
  if (format == nullptr || media == nullptr) return kPMInvalidParameter;
  *media = format->media;
  return kPMNoError;
}

OSStatus PMSessionGetMediaList(PMPrintSession session, std::vector<PMMediaListing>* media) {
  if (session == nullptr || media == nullptr) return kPMInvalidParameter;
  media->clear();
  if (session->printer == nullptr) {
    // The default destination becomes the session's printer and stays so. PMSessionBeginDocument
    // then no longer looks at the name in its settings, so another printer must be chosen with
    // PMSessionValidatePrintSettings.
    session->printer = FindPrinter(session->http, "", false);
    if (session->printer == nullptr) return session->Fail(kPMNoSuchDestination);
  }
  OpaquePMPrinter& p = *session->printer;
  auto add = [&](cups_size_t& size) {
    // One entry per media name, and the first one wins.
    for (const PMMediaListing& m : *media) {
      if (m.name == size.media) return;
    }
    const char* title =
        cupsLocalizeDestMedia(session->http, p.dest, p.info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    media->push_back({size.media, title != nullptr && *title != '\0' ? title : size.media});
  };
  cups_size_t size{};
  // The default goes in first and so heads the list; when the loop below meets it again, `add`
  // skips it.
  if (cupsGetDestMediaDefault(session->http, p.dest, p.info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
    add(size);
  }
  const int count = cupsGetDestMediaCount(session->http, p.dest, p.info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    if (cupsGetDestMediaByIndex(session->http, p.dest, p.info, i, CUPS_MEDIA_FLAGS_DEFAULT,
                                &size)) {
      add(size);
    }
  }
  return kPMNoError;
}

OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format,
                                     Boolean* changed) {
  if (session == nullptr || format == nullptr) return kPMInvalidParameter;
  if (changed != nullptr) *changed = false;
  if (session->printer == nullptr) {
    session->printer = FindPrinter(session->http, "", false);
    if (session->printer == nullptr) return session->Fail(kPMNoSuchDestination);
  }
  OpaquePMPrinter& p = *session->printer;
  cups_size_t size{};
  const int found =
      format->media.empty()
          ? cupsGetDestMediaDefault(session->http, p.dest, p.info, CUPS_MEDIA_FLAGS_DEFAULT, &size)
          : cupsGetDestMediaByName(session->http, p.dest, p.info, format->media.c_str(),
                                   CUPS_MEDIA_FLAGS_DEFAULT, &size);
  // An unknown media is the caller's to correct: the format stays as it was and no error is kept
  // in the session.
  if (!found || size.width <= 0 || size.length <= 0) return kPMValueOutOfRange;
  format->size = size;
  // The format takes its own copy, so PMSetResolution needs no session. The list stays that of
  // this printer, even if the session changes to another, until the format is validated again. The
  // resolution already set is not checked here; setting it after validation gets it checked.
  format->accepted = p.resolutions;
  format->validated = true;
  return kPMNoError;
}

OSStatus PMGetResolution(PMPageFormat format, PMResolution* resolution) {
  if (format == nullptr || resolution == nullptr) return kPMInvalidParameter;
  *resolution = format->resolution;
  return kPMNoError;
}

OSStatus PMSetResolution(PMPageFormat format, const PMResolution* resolution) {
  if (format == nullptr || resolution == nullptr) return kPMInvalidParameter;
  // Written as a negated test so that NaN is refused too.
  if (!(resolution->hRes >= 1 && resolution->vRes >= 1)) return kPMValueOutOfRange;
  if (format->validated && !Listed(format->accepted, *resolution)) return kPMValueOutOfRange;
  format->resolution = *resolution;
  return kPMNoError;
}

OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* rect) {
  if (format == nullptr || rect == nullptr) return kPMInvalidParameter;
  if (!format->validated) return kPMOutOfScope;
  // The origin is the corner of the printable area, so the paper starts at negative coordinates.
  // A4 at 300 dpi with margins of 423 (50 pixels) gives top -50, left -50, bottom 3508 - 50 = 3458
  // and right 2480 - 50 = 2430.
  const PageGeometry g = Geometry(*format);
  *rect =
      PMRect{double(-g.top), double(-g.left), double(g.height - g.top), double(g.width - g.left)};
  return kPMNoError;
}

OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect) {
  if (format == nullptr || rect == nullptr) return kPMInvalidParameter;
  if (!format->validated) return kPMOutOfScope;
  // The printable area alone: the same A4 page gives bottom 3508 - 100 = 3408 and right 2480 - 100
  // = 2380.
  const PageGeometry g = Geometry(*format);
  *rect = PMRect{0, 0, double(g.height - g.top - g.bottom), double(g.width - g.left - g.right)};
  return kPMNoError;
}

// Hands out a pointer that the session still owns. No default is looked up: without an earlier
// choice the result is null and kPMNoSuchDestination.
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer) {
  if (session == nullptr || printer == nullptr) return kPMInvalidParameter;
  *printer = session->printer.get();
  return *printer != nullptr ? kPMNoError : kPMNoSuchDestination;
}

OSStatus PMPrinterGetPrinterResolutionCount(PMPrinter printer, UInt32* count) {
  if (printer == nullptr || count == nullptr) return kPMInvalidParameter;
  *count = static_cast<UInt32>(printer->resolutions.size());
  return kPMNoError;
}

OSStatus PMPrinterGetIndexedPrinterResolution(PMPrinter printer, UInt32 index,
                                              PMResolution* resolution) {
  if (printer == nullptr || resolution == nullptr) return kPMInvalidParameter;
  // The index counts from 1, so 0 is refused and index 1 reads the first entry.
  if (index < 1 || index > printer->resolutions.size()) return kPMValueOutOfRange;
  *resolution = printer->resolutions[index - 1];
  return kPMNoError;
}

OSStatus PMSessionBeginDocument(PMPrintSession session, PMPrintSettings settings,
                                PMPageFormat format) {
  if (session == nullptr || settings == nullptr || format == nullptr) return kPMInvalidParameter;
  if (session->inDocument) return kPMOutOfScope;
  // The printer named in the settings is looked up only if the session has none yet.
  if (session->printer == nullptr) {
    if (OSStatus r = PMSessionValidatePrintSettings(session, settings, nullptr); r != kPMNoError) {
      return r;
    }
  }
  OpaquePMPrinter& p = *session->printer;
  session->error = kPMNoError;
  // Forgets an earlier job first, so that JobAlive cannot ask about the wrong one if the new job
  // is not created.
  session->job = 0;
  int job = 0;
  const JobOptions options(*settings);
  if (cupsCreateDestJob(session->http, p.dest, p.info, &job, "Scan", options.count,
                        options.options) > IPP_STATUS_OK_EVENTS_COMPLETE ||
      job <= 0) {
    return session->Fail(kPMServerError);
  }
  // Stored before the document starts, so that JobAlive below can tell a cancelled job from a
  // server error.
  session->job = job;
  if (cupsStartDestDocument(session->http, p.dest, p.info, job, "Scan", "image/pwg-raster", 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    return session->Fail(session->JobAlive() ? kPMServerError : session->error);
  }
  // Set before the raster opens: CUPS now expects document data on the connection, so
  // PMSessionEndDocument has to be let through to finish the request even if there is no raster.
  session->inDocument = true;
  session->raster = cupsRasterOpenIO(&OpaquePMPrintSession::Write, session, CUPS_RASTER_WRITE_PWG);
  if (session->raster == nullptr) return session->Fail(kPMMemoryError);
  return kPMNoError;
}

OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect*) {
  if (session == nullptr || format == nullptr) return kPMInvalidParameter;
  if (!session->inDocument || session->page) return kPMOutOfScope;
  // When JobAlive returns false it has just set the error, so this never returns kPMNoError.
  if (session->error != kPMNoError || !session->JobAlive()) return session->error;
  if (!format->validated) {
    if (OSStatus r = PMSessionValidatePageFormat(session, format, nullptr); r != kPMNoError) {
      return r;
    }
  }
  const PageGeometry g = Geometry(*format);
  cups_page_header2_t header;
  pwg_media_t* media = pwgMediaForSize(format->size.width, format->size.length);
  // A failure here is kept in the session, so later pages of this document are refused too.
  if (media == nullptr ||
      !cupsRasterInitPWGHeader(&header, media, "srgb_8", static_cast<int>(format->resolution.hRes),
                               static_cast<int>(format->resolution.vRes), "one-sided", nullptr)) {
    return session->Fail(kPMInvalidParameter);
  }
  // The page's size exactly as the rectangles count it.
  header.cupsWidth = static_cast<unsigned>(g.width);
  header.cupsHeight = static_cast<unsigned>(g.height);
  // Must match the rows that PageCanvas hands over, 3 bytes a pixel: a width of 2480 gives 7440.
  header.cupsBytesPerLine = header.cupsWidth * 3;
  if (!cupsRasterWriteHeader2(session->raster, &header)) {
    // A failed send has already stored its cause through Write; the server error stands in when
    // nothing was stored.
    return session->Fail(session->error != kPMNoError ? session->error : kPMServerError);
  }
  // The row writer below outlives this function, so it captures copies of these two and not the
  // local header. PMSessionEndDocument must drop the page before it closes this raster.
  cups_raster_t* raster = session->raster;
  const unsigned bytes = header.cupsBytesPerLine;
  session->pageLeft = g.left;
  session->pageTop = g.top;
  session->page.emplace(g.width, g.height, [raster, bytes](const std::uint8_t* row) {
    return cupsRasterWritePixels(raster, const_cast<unsigned char*>(row), bytes) == bytes;
  });
  return kPMNoError;
}

namespace {

// A bad pixel map or lack of memory is reported for that one call, and the page can go on. Only a
// failed write is kept in the session, since the stream cannot continue after it.
OSStatus CanvasError(PMPrintSession session, PageCanvas::Result r) {
  switch (r) {
    case PageCanvas::Result::kDone:
      return kPMNoError;
    case PageCanvas::Result::kBadPixMap:
      return kPMInvalidParameter;
    case PageCanvas::Result::kNoMemory:
      return kPMMemoryError;
    case PageCanvas::Result::kWriteFailed:
      break;
  }
  return session->Fail(session->error != kPMNoError ? session->error : kPMServerError);
}

}  // namespace

OSStatus PMSessionDrawPixMap(PMPrintSession session, const PixMap& pixMap,
                             const Rect& destination) {
  if (session == nullptr) return kPMInvalidParameter;
  if (!session->page) return kPMOutOfScope;
  // Asked for every band, so a cancelled job is noticed between bands and not only at the end of
  // the page.
  if (session->error != kPMNoError || !session->JobAlive()) return session->error;
  // From the printable area's coordinates to the paper's.
  const auto move = [](SInt16 v, std::int32_t by) {
    // The sum may leave the 16-bit range and is held at its ends: 32760 + 50 becomes 32767 instead
    // of wrapping to a negative edge.
    return static_cast<SInt16>(std::clamp<std::int32_t>(v + by, INT16_MIN, INT16_MAX));
  };
  const Rect onPaper{
      move(destination.top, session->pageTop), move(destination.left, session->pageLeft),
      move(destination.bottom, session->pageTop), move(destination.right, session->pageLeft)};
  return CanvasError(session, session->page->Draw(pixMap, onPaper));
}

OSStatus PMSessionEndPage(PMPrintSession session) {
  if (session == nullptr) return kPMInvalidParameter;
  if (!session->page) return kPMOutOfScope;
  OSStatus r = session->error;
  if (r == kPMNoError && session->JobAlive()) {
    // Sends the remaining rows, since the header promised the full height. After an error or a
    // cancel they are left out.
    r = CanvasError(session, session->page->Finish());
  } else {
    r = session->error;
  }
  // The page is dropped on failure as well, so the session does not stay stuck inside a page.
  session->page.reset();
  return r;
}

OSStatus PMSessionEndDocument(PMPrintSession session) {
  if (session == nullptr) return kPMInvalidParameter;
  if (!session->inDocument) return kPMOutOfScope;
  // The page must end before the raster closes, because its rows go there. The result can be
  // dropped: a failed write is already kept in the session.
  if (session->page) PMSessionEndPage(session);
  if (session->raster != nullptr) cupsRasterClose(session->raster);
  session->raster = nullptr;
  session->inDocument = false;
  OpaquePMPrinter& p = *session->printer;
  // Runs even after an error, to end the request that is open on the connection.
  const ipp_status_t status = cupsFinishDestDocument(session->http, p.dest, p.info);
  // An earlier error is the real cause and is not replaced by the failed finish.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE && session->error == kPMNoError &&
      session->JobAlive()) {
    session->Fail(kPMServerError);
  }
  // Cleared only now, because JobAlive above still needs the job's number.
  session->job = 0;
  return session->error;
}
