/*
 * Builds one 65536-entry characteristic curve from two user settings and copies it into the master
 * curve. Messages just store a setting and mark the curve stale; the rebuild waits for the next
 * preInit, so several changes between two passes cost one build.
 */
#include "scanner/tone/TnegRender.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/tone/ToneSupport.h"

#include <cmath>
#include <new>

TnegRender::TnegRender(cCollabMap* board) : Tlut(board) {
  if (orv::carbon::MayAllocate(65536 * 2)) {
    fCurve.reset(new (std::nothrow) TphotoTonemap2(65536));
    // A curve of the wrong size counts as refused memory; preInit then answers 2.
    if (fCurve != nullptr && fCurve->size() != 65536) fCurve.reset();
  }
  fChannelMode = 1;
  CoSubscribeAndUpdate(kIMhighlight);
  CoSubscribeAndUpdate(kIMshadow);
  CoPublish(kIMrenderHeadroom);
}

TnegRender::~TnegRender() {
  CoCancelSubscription(kIMhighlight);
  CoCancelSubscription(kIMshadow);
  CoUnPublish(kIMrenderHeadroom);
}

COLLAB_VALUE TnegRender::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMrenderHeadroom) return DoubleToFix(TphotoTonemap2::getRenderHeadroom());
  return 0;
}

void TnegRender::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMhighlight) fHighlight = CollabInt(CoGetValue(id));
  if (id == kIMshadow) fShadow = CollabInt(CoGetValue(id));
  if (id == kIMhighlight || id == kIMshadow) fRebuild = 1;
}

std::int16_t TnegRender::preInit() {
  Tlut::preInit();
  if (fMaster == nullptr) fMaster = orv::tone::NewRawCurve(65536, kGammaFormulaPlain);
  if (fMaster == nullptr || fCurve == nullptr) return 2;
  if (fRebuild != 0) {
    // The settings go from -100 ... 100 to -1 ... 1, so 50 becomes 0.5; the headroom is passed as
    // its log10.
    fCurve->makeMap(std::log10(TphotoTonemap2::getRenderHeadroom()), fHighlight / 100,
                    fShadow / 100, 1);
    *fMaster = *fCurve;
    fRebuild = 0;
  }
  return 0;
}
