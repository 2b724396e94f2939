/*
 * Asks the current backend anew on each call; the screen objects hold no state of their own.
 */
#include "platform/appkit/NSScreen.h"

#include "platform/appkit/Backend.h"

std::shared_ptr<NSScreen> NSScreen::MainScreen() { return std::make_shared<NSScreen>(); }

NSRect NSScreen::Frame() const { return orv::appkit::CurrentBackend().Screen(); }

NSRect NSScreen::VisibleFrame() const { return orv::appkit::CurrentBackend().VisibleScreen(); }
