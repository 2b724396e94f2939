#pragma once
// What the controller does with the e-mail sheet's answer. After OK,
// -ProcessEmailImage:Fileformat:Filename: and -ProcessEmailText:Filename:
// take the attachment's file from EmailAttachmentFile (a null answer: no
// scan folder, nothing scanned); for a JPEG image with the resize box
// ticked, ResizeForViewing before the save loop writes the pages; then,
// with the number of files written (one for a PDF or a text), hand them
// to the request's mail application with SendEmailAttachments, which
// sends nothing for a cancelled save. Nothing here deletes a file of the
// user's scan folder. Main thread only.

#include "platform/carbon/MacTypes.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"
#include "platform/win32compat/Win32Result.h"

#include <string>

class ScanControl;

// The widest and tallest selection, in pixels, sent without shrinking.
inline constexpr double kEmailViewingWidth = 640;
inline constexpr double kEmailViewingHeight = 480;

// The attachment `name` of `format` in `folder`: the name given the
// format's extension (CFileTools::ValidateAndFixExtension); when a file
// of that name exists, the first name NAME01EXT, NAME02EXT … (NAME cut
// at its extension, two digits at least) under which none does. With
// `pages` above 1 (the photos the save loop writes, each under the
// attachment's numbered names) none of the first `pages` names of the
// attachment may exist either. Empty when the name cannot be had or no
// free name is found.
std::string EmailAttachmentPath(const std::string& folder, CFStringRef name, int format,
                                int pages = 1);
// The same in the scan folder, as a file URL the caller owns; null
// without a scan folder.
CFURLRef EmailAttachmentFile(CFStringRef name, int format, int pages = 1);

// The percent scale that brings a selection of width × height pixels
// within 640 × 480: `scale` divided by the larger of width / 640 and
// height / 480 when either exceeds its bound, else `scale`.
double EmailViewingScale(double scale, double width, double height);
// Reads the selection in pixels through the facade (the output units
// switched to pixels for the reading and back) and, when it is larger
// than 640 × 480, puts the reduced percent scale, which stays after the
// save. The first failing call's result, else 0.
HRESULT ResizeForViewing(ScanControl& control);

// Unless the save was cancelled (or wrote nothing), the mail application
// of `creator` receives `count` files: `file`, then its numbered names
// (EmailDestination::LaunchEMail). Whether a message was asked for.
bool SendEmailAttachments(OSType creator, CFURLRef file, int count, bool cancelled);
