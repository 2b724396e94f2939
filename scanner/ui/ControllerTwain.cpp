// The TWAIN client's session: the data source's launch and triplets to
// 'ovSc', run by the TWAIN side on the window's engine; the session's end
// ends the application at the next status tick.
#include <memory>

#include "platform/appkit/NSApplication.h"
#include "scanner/engine/twain/KivraTwainEngine.h"
#include "scanner/engine/twain/TwainAppleEvent.h"
#include "scanner/engine/twain/TwainGlobals.h"
#include "scanner/engine/twain/TwainHandler.h"
#include "scanner/services/StateValues.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"

OSErr Controller::handleTwainLaunchAppleEventWithReplyEvent(const AppleEvent&, AppleEvent&) {
  StateValues::Instance().SetTwainLaunched();
  return noErr;
}

OSErr Controller::handleTwainCommandAppleEventWithReplyEvent(const AppleEvent& event,
                                                             AppleEvent& reply) {
  StateValues& state = StateValues::Instance();
  state.SetTwainLaunched();
  if (!m_pTwainHandler) {
    CKivra* engine = gsKivraPtr;
    if (engine == nullptr) return errAEEventNotHandled;
    m_pTwainEngine = std::make_unique<KivraTwainEngine>(*engine);
    m_pTwainHandler =
        std::make_unique<TwainEventHandler>([this]() -> TwainEngine& { return *m_pTwainEngine; },
                                            ApplicationTwainFolders(), SendToDataSourcePort);
  }
  const bool had = m_pTwain != nullptr;
  const OSErr result = TwainAppleEventHandler(*m_pTwainHandler)(event, reply);
  if (m_pTwainHandler->Session() != nullptr) {
    if (!had) {
      m_pTwain = std::make_shared<NSObject>();
      m_bButtonPushed = false;
    }
    if (state.GetTwainShowUI()) {
      UtilsQRN::SetFrontProcessByCreator(kScanwiseSignature);
      ShowWindow();
    } else if (result == noErr) {
      ActWithoutUserInterface(m_pTwainHandler->LastTriplet());
    }
    TwainSession();
    return result;
  }
  // A record that is not one began nothing.
  if (result != noErr && !had) return result;
  IntentDebug::GetMethod().DebugWrite("bQuit Twain", false);
  m_pTwain.reset();
  m_bTwainQuit = true;
  return result;
}

void Controller::ActWithoutUserInterface(const orv::twain::TwainEventRec& t) {
  // A client that enabled the source without its interface has nobody to
  // accept or close the window: the scan is ready at once, and the
  // session asks to close once the last image has gone. Both after the
  // triplet's answer.
  if (t.DG != DG_CONTROL || t.Result != TWRC_SUCCESS) return;
  if (t.Dat == DAT_USERINTERFACE && t.Msg == MSG_ENABLEDS) {
    orv::appkit::PerformOnMainThread([] { StateValues::Instance().PutTwainTransfer(-1); });
  } else if (t.Dat == DAT_PENDINGXFERS && t.Msg == MSG_ENDXFER && Twain().TransferReady == 0) {
    orv::appkit::PerformOnMainThread([this] {
      if (m_pTwainHandler && m_pTwainHandler->Session()) {
        m_pTwainHandler->Session()->RequestClose(true);
      }
    });
  }
}

void Controller::CheckTwainClient() {
  // The data source keeps its connection from triplet to triplet: none
  // left means its application went away.
  if (!m_pTwain || !m_pTwainHandler || !m_pEvents || m_pEvents->Connections() != 0) return;
  IntentDebug::GetMethod().DebugWrite("bQuit Twain", false);
  m_pTwainHandler->EndSession();
  m_pTwain.reset();
  m_bTwainQuit = true;
}

bool Controller::ShutDownTwainSession() {
  if (!m_pTwain) return true;
  // Without a session object the session is ending already: its end quits.
  TwainInterface* session = m_pTwainHandler ? m_pTwainHandler->Session() : nullptr;
  return session != nullptr && session->Shutdown();
}
