#pragma once
// A second instance of an application hands its documents to the first one
// and ends: the first is the one that serves the application's signature
// in this user's private folder (that of its own TMPDIR), and answers the
// open-documents event.

#include "platform/appleevents/AppleEvents.h"

#include <string>
#include <vector>

namespace orv::ae {

inline constexpr AEEventClass kCoreEventClass = 0x61657674;  // 'aevt'
inline constexpr AEEventID kAEOpenDocuments = 0x6F646F63;    // 'odoc'

// Sends 'aevt'/'odoc' to `signature`'s server, its direct object the list
// of the documents' file references in order, and waits for the reply up
// to `timeOutInTicks`. procNotFound when no server of the signature
// accepts (there is no first instance); paramErr, nothing sent, for a path
// that is not absolute or more than kMaxItems documents; else the send's
// result, 0 when the first instance took them.
OSErr HandOverDocuments(OSType signature, const std::vector<std::string>& paths,
                        long timeOutInTicks);
// The paths an open-documents event's direct object lists, in order;
// errAECoercionFail (and no paths) when an item is no file reference.
OSErr DocumentsOf(const AppleEvent& event, std::vector<std::string>* paths);

}  // namespace orv::ae
