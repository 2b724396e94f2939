/*
 * Announces the output in bands through board messages instead of storing it. postInit makes the
 * header, each pull that brings lines posts a band, and postTerm posts the end of the pass;
 * receivers fetch the details through CoPublisherGetValue. An erase message clears fValid until
 * the next postInit, while a palette change is only traced.
 */
#include "scanner/pipeline/stages/TKivraWindow.h"

#include "platform/win32compat/Win32Misc.h"

namespace {

const COLLAB_MSG kPublished[] = {kIMwindowBand, kIMwindowValid, kIMwindowCreated, kIMwindowLines};

}  // namespace

TKivraWindow::TKivraWindow(cCollabMap* board) : TDibDest(board) {
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribe(kIMwindowErase);
  CoSubscribe(kIMpaletteChanged);
}

TKivraWindow::~TKivraWindow() {
  CoCancelSubscription(kIMwindowErase);
  CoCancelSubscription(kIMpaletteChanged);
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
}

COLLAB_VALUE TKivraWindow::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMwindowValid:
      return fValid ? 1 : 0;
    case kIMwindowCreated:
      return CollabAddress(&fHeader);
    case kIMwindowLines:
      return CollabAddress(fCurrent);
    case kIMwindowBand:
      return CollabAddress(&fBand);
    default:
      return 0;
  }
}

void TKivraWindow::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMwindowErase) {
    fValid = false;
    ATLTRACE("WindowErase\n");
  } else if (id == kIMpaletteChanged) {
    ATLTRACE("paletteChanged\n");
  }
}

std::int16_t TKivraWindow::postInit() {
  fLineCounter = 0;
  fValid = false;
  const bool made = fHeader.Create(fOutputMap);
  if (made) fValid = true;
  // Posted on failure as well, so kIMwindowValid is what tells whether the header was made.
  CoPostMessage(kIMwindowCreated);
  return made ? 0 : 2;
}

std::int16_t TKivraWindow::postGetImage(std::int32_t* count, Tbuffer* out) {
  // Calls past the direct base, so no line is copied to a DIB row here.
  const std::int16_t result = TFile::postGetImage(count, out);
  // The pull that ends the pass brings no band.
  if (result != 0 || *count <= 0) return result;
  fBand = TwindowBand{fLineCounter, 0, fLineCounter + *count,
                      fHeader.GetBitmapInfoHeader()->biWidth, out};
  fCurrent = out;
  // fBand and fCurrent are set first because the message carries only an id; 32 lines after the
  // first 64 make a band from 64 to 96.
  CoPostMessage(kIMwindowLines);
  fLineCounter += *count;
  return 0;
}

std::int16_t TKivraWindow::postTerm() {
  CoPostMessage(kIMwindowDone);
  return 0;
}
