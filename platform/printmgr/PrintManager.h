#pragma once
// The Printing Manager subset the scanner prints with, over CUPS
// (docs/scan-printing.md).
//
// Print settings name one CUPS destination and the job's options; a page
// format names a media and a printing resolution; a session talks to the
// scheduler that cupsServer() and ippPort() name through one connection
// made when it is created. A document is one job whose one document is a
// PWG raster stream ("image/pwg-raster"); a page is one PWG raster page,
// 8-bit sRGB, the paper's size at the page format's resolution, white until
// drawn and streamed as bands are drawn on it.
//
// All three objects are reference counted: the Create calls hand out one
// reference, PMRetain adds one, PMRelease drops one and frees the object
// with the last. A session keeps its last error (PMSessionError): once the
// job is found cancelled at the scheduler it is kPMCancel for good, and
// every later page and drawing call answers it without doing anything;
// PMSessionEndDocument still ends the document.
//
// Coordinates are pixels at the page format's resolution with the
// printable area's top-left at (0, 0): the paper rectangle starts at minus
// the left and top margins. Main thread only.

#include "platform/carbon/MacTypes.h"
#include "platform/carbon/QuickDraw.h"
#include "platform/pmticket/PMGeometry.h"

#include <string>
#include <vector>

struct OpaquePMPrintSession;
struct OpaquePMPrintSettings;
struct OpaquePMPageFormat;
struct OpaquePMPrinter;
typedef OpaquePMPrintSession* PMPrintSession;
typedef OpaquePMPrintSettings* PMPrintSettings;
typedef OpaquePMPageFormat* PMPageFormat;
// The session's current destination; it belongs to the session.
typedef OpaquePMPrinter* PMPrinter;

enum : OSStatus {
  kPMNoError = 0,
  // The job was cancelled at the scheduler.
  kPMCancel = 128,
  kPMInvalidParameter = paramErr,
  kPMMemoryError = memFullErr,
  // A call out of its place: a page outside a document, a document inside
  // one, sizes of a page format not yet validated.
  kPMOutOfScope = -30871,
  // A resolution the destination does not list.
  kPMValueOutOfRange = -30872,
  // No destination of the name (or no default destination).
  kPMNoSuchDestination = -30873,
  // The scheduler could not be reached or refused the request.
  kPMServerError = -30874,
  // The scheduler ended the job otherwise than by a cancel.
  kPMJobAborted = -30875,
};

OSStatus PMCreateSession(PMPrintSession* session);
OSStatus PMCreatePrintSettings(PMPrintSettings* settings);
OSStatus PMCreatePageFormat(PMPageFormat* format);
OSStatus PMRetain(PMPrintSession session);
OSStatus PMRetain(PMPrintSettings settings);
OSStatus PMRetain(PMPageFormat format);
OSStatus PMRelease(PMPrintSession session);
OSStatus PMRelease(PMPrintSettings settings);
OSStatus PMRelease(PMPageFormat format);

// The session's last error.
OSStatus PMSessionError(PMPrintSession session);

// The destination's name (null: the default destination) and the job's
// options, as cupsAddOption keeps them.
OSStatus PMPrintSettingsSetPrinterName(PMPrintSettings settings, const char* name);
// The destination named ("" for the default destination).
OSStatus PMPrintSettingsGetPrinterName(PMPrintSettings settings, std::string* name);
OSStatus PMPrintSettingsSetOption(PMPrintSettings settings, const char* name, const char* value);
// A page range without a last page.
enum : UInt32 { kPMPrintAllPages = 0xFFFFFFFFu };

// The session's defaults: no destination named (the scheduler's default
// one), no options, one copy, every page (1 to kPMPrintAllPages).
OSStatus PMSessionDefaultPrintSettings(PMPrintSession session, PMPrintSettings settings);
// The copies of the job, 1 or more (kPMInvalidParameter for 0, the copies
// kept). `lock` is not used.
OSStatus PMSetCopies(PMPrintSettings settings, UInt32 copies, Boolean lock);
OSStatus PMGetCopies(PMPrintSettings settings, UInt32* copies);
// The pages to print, from 1, `first` at most `last` (kPMInvalidParameter
// otherwise, the range kept). The job carries the copies, and the range
// unless it is every page ("copies", "page-ranges").
OSStatus PMSetPageRange(PMPrintSettings settings, UInt32 first, UInt32 last);
OSStatus PMGetPageRange(PMPrintSettings settings, UInt32* first, UInt32* last);

// A destination of the scheduler, as a print dialog lists it: its name,
// its description ("printer-info", may be empty) and whether it is the
// default one.
struct PMDestinationListing {
  std::string name;
  std::string description;
  bool isDefault = false;
};
// The scheduler's destinations in the order of their names (an empty list
// when it has none); kPMServerError when it cannot be asked.
OSStatus PMSessionGetDestinations(PMPrintSession session,
                                  std::vector<PMDestinationListing>* destinations);

// Finds the destination of the settings at the scheduler and makes it the
// session's current one. `changed` (may be null) is set false.
OSStatus PMSessionValidatePrintSettings(PMPrintSession session, PMPrintSettings settings,
                                        Boolean* changed);

// The media by its PWG name (null: the destination's default media).
OSStatus PMPageFormatSetMedia(PMPageFormat format, const char* media);
// The media named ("" for the destination's default).
OSStatus PMPageFormatGetMedia(PMPageFormat format, std::string* media);
// A media as a page setup dialog lists it: its PWG name and the name the
// scheduler gives it for people ("US Letter"; the PWG name when it has
// none).
struct PMMediaListing {
  std::string name;
  std::string title;
  bool operator==(const PMMediaListing&) const = default;
};
// The media the session's current destination (the default destination
// when none is current) lists, its default media first, each once;
// kPMNoSuchDestination without a destination.
OSStatus PMSessionGetMediaList(PMPrintSession session, std::vector<PMMediaListing>* media);
// Takes the media's size and margins and the resolutions the session's
// current destination lists (the default destination when none is
// current). `changed` (may be null) is set false.
OSStatus PMSessionValidatePageFormat(PMPrintSession session, PMPageFormat format, Boolean* changed);
// The session's default page format: the destination's default media,
// 72 x 72 dpi, to be validated again.
OSStatus PMSessionDefaultPageFormat(PMPrintSession session, PMPageFormat format);
// A new page format has 72 x 72 dpi. Once validated, only a resolution the
// destination lists ("printer-resolution-supported", both values equal to
// a listed pair) is accepted; others give kPMValueOutOfRange and leave the
// resolution as it was. Before validation any positive one is taken.
OSStatus PMGetResolution(PMPageFormat format, PMResolution* resolution);
OSStatus PMSetResolution(PMPageFormat format, const PMResolution* resolution);
// The paper's and the printable area's rectangles (kPMOutOfScope before
// validation).
OSStatus PMGetAdjustedPaperRect(PMPageFormat format, PMRect* rect);
OSStatus PMGetAdjustedPageRect(PMPageFormat format, PMRect* rect);

OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer);
// The resolutions the destination lists, from 1.
OSStatus PMPrinterGetPrinterResolutionCount(PMPrinter printer, UInt32* count);
OSStatus PMPrinterGetIndexedPrinterResolution(PMPrinter printer, UInt32 index,
                                              PMResolution* resolution);

// Creates the job and starts its document.
OSStatus PMSessionBeginDocument(PMPrintSession session, PMPrintSettings settings,
                                PMPageFormat format);
// Finishes the document (and ends a page left open).
OSStatus PMSessionEndDocument(PMPrintSession session);
// Starts a page of the page format's paper at its resolution, all white.
// The frame is not used (may be null).
OSStatus PMSessionBeginPage(PMPrintSession session, PMPageFormat format, const PMRect* frame);
// Writes the rest of the page white.
OSStatus PMSessionEndPage(PMPrintSession session);

// Draws the pixel map's bounds into `destination` (page coordinates) by
// nearest neighbour: destination pixel (X, Y) takes the source pixel
// ((X - left) x width / (right - left), (Y - top) x height / (bottom -
// top)) from the bounds' corner. Direct pixels (32 bits) give their red,
// green and blue bytes; indexed pixels (1, 2, 4 or 8 bits) the high bytes
// of their colour-table entry (black beyond the table). Bands are drawn
// top-down: the rows above a band's top are written out when it is drawn,
// and a band reaching above them is clipped to the rows still open; what
// falls outside the paper is dropped. kPMInvalidParameter for a pixel map
// that cannot be read, kPMMemoryError when the band's rows cannot be had,
// kPMOutOfScope outside a page.
OSStatus PMSessionDrawPixMap(PMPrintSession session, const PixMap& pixMap, const Rect& destination);
