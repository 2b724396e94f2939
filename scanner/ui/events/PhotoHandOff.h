#pragma once
// The hand-off of saved scans to the photo studio (signature 'OVSd', an
// application outside the suite): its 'fRam' events, in the form
// docs/scanwise-events.md gives them, sent without a reply and without a
// time-out, and the wait for the studio's server after it was launched.
// Main thread only (the Controller's), as the dispatch that calls it.

#include "platform/appleevents/AppleEvents.h"
#include "platform/cf/CFURL.h"
#include "platform/launch/LaunchTypes.h"

#include <span>

namespace orv::scanevents {

inline constexpr OSType kPhotoStudioSignature = 0x4F565364;    // 'OVSd'
inline constexpr AEEventClass kPhotoStudioClass = 0x6652616D;  // 'fRam'
inline constexpr AEEventID kShowFolderEvent = 0x73686F46;      // 'shoF'
inline constexpr AEEventID kNewFilesEvent = 0x664E6577;        // 'fNew'
// How long the studio is waited for once launched, in ticks (1/60 s).
inline constexpr UInt32 kPhotoStudioWaitTicks = 480;

// 'fRam'/'shoF' with the folder's file reference as the direct object.
// Nothing is sent when the URL names no existing object; the send's result
// is not reported (nobody serving 'OVSd': the event is lost).
void ShowFRFolder(CFURLRef folder);

// 'fRam'/'fNew' with a list: the folder's file reference, then one per file
// in order. A file that names nothing ends the list there when at least one
// file is in it; when it is the first, nothing is sent and its error is the
// answer. A list above what one event carries (orv::ae::kMaxItems items,
// orv::ae::kMaxMessageSize bytes) ends at the last file that fits. A folder
// that names nothing: 0, nothing sent. Else the send's result (procNotFound
// when nobody serves 'OVSd').
OSErr SendFRImageList(CFURLRef folder, std::span<const FSSpec> files);

// Whether the studio's server accepts a connection now.
bool PhotoStudioAccepts();

// For the dispatch, once the studio was launched: waits on the suite's
// clock, handling no events, until its server accepts, at most
// kPhotoStudioWaitTicks; then shows it the folder and sends it the files
// (ShowFRFolder, SendFRImageList), answering the latter's result. When no
// server came: nothing is sent, one trace line, procNotFound; the files
// stay where they were written.
OSErr HandOverToPhotoStudio(CFURLRef folder, std::span<const FSSpec> files);

}  // namespace orv::scanevents
