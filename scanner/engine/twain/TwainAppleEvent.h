// The TWAIN side on the application's event server and the data source's
// port (docs/twain-bridge.md): the handler of the triplet event, the port
// messages and the application's own folders.
#pragma once

#include <cstdint>

#include "platform/appleevents/EventServer.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/engine/twain/TwainInterface.h"

// The server's handler of 'OVTE'/'OVTI': the direct object's record and
// data items through `handler`; the reply's direct object the record, the
// answer and the image count. A record that is not one is refused
// (errAEWrongDataType). `handler` must outlive the server's use of it.
orv::ae::EventHandler TwainAppleEventHandler(TwainEventHandler& handler);

// Sends `id` to the data source's port "orvswds", no data and no reply:
// true when it went.
bool SendToDataSourcePort(std::int32_t id);

// ".TwainImage" in the private per-user folder and the raw scan file the
// engine's final save leaves.
TwainFolders ApplicationTwainFolders();
