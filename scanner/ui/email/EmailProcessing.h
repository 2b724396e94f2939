#pragma once
// The controller's e-mail destinations (kinds 6 and 7 of the dispatch):
// the e-mail sheet on the main window, then the attachment scanned into
// the scan folder (EmailAttachments.h) and handed to the request's mail
// application. Registered with the window's dispatch (EmailHook.h) at
// static initialisation. Main thread only.

#include <cstdint>
#include <string>

class Controller;

// -ProcessEmailImage:Fileformat:Filename:: the attachment `name` of
// `format` (4 JPEG: with `resize` the scale for viewing on screen first,
// then one file a page or photo; 9 PDF: one file of every page) and,
// unless the save was cancelled or wrote nothing, the mail application of
// the request's creator receives it. Whether a message was asked for.
bool ProcessEmailImageFileformatFilename(Controller& controller, bool resize, std::int32_t format,
                                         const std::string& name);
// -ProcessEmailText:Filename:: the scan recognised into the attachment
// `name` of text `format` (17, 18, 16, 19) and, unless cancelled, handed
// to the mail application. Whether a message was asked for.
bool ProcessEmailTextFilename(Controller& controller, std::int32_t format, const std::string& name);

// The dispatch's e-mail step for `kind` (6 image, 7 text): the sheet with
// the kind and the request's mail application; a cancelled sheet scans
// nothing; after OK the attachment is processed while the thermometer
// names the mail application. Answers true (handled).
bool RunEmailDestination(Controller& controller, std::int32_t kind);

// Registers RunEmailDestination with the window's dispatch (done at static
// initialisation; tests that forget it call it again).
void RegisterEmailProcessing();
