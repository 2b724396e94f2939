// Apple events to the application: the handlers installed before the first
// event is processed, the socket of 'ovSc' served from the main loop.
#include <cstdio>
#include <memory>

#include "platform/appleevents/EventServer.h"
#include "platform/cf/CFFileDescriptor.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/win32compat/Win32Misc.h"
#include "scanner/services/UtilsQRN.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/events/EventRecords.h"

namespace {

struct HandledEvent {
  char eventClass[5];
  char eventID[5];
  const char* handler;
};

// The outside requests; their work comes with the window's request flows.
constexpr HandledEvent kHandledEvents[] = {
    {"OVTE", "OVTO", "-handleTwainLaunchAppleEvent:withReplyEvent:"},
    {"OVTE", "OVTI", "-handleTwainCommandAppleEvent:withReplyEvent:"},
    {"OVSC", "BPSH", "-handleSVButtonAppleEvent:withReplyEvent:"},
    {"Scan", "Pict", "-handleAiOPictureAppleEvent:withReplyEvent:"},
    {"Scan", "Docu", "-handleAiODocumentAppleEvent:withReplyEvent:"},
    {"Scan", "Nega", "-handleAiONegativeAppleEvent:withReplyEvent:"},
    {"Scan", "Slid", "-handleAiOSlideAppleEvent:withReplyEvent:"},
    {"Scan", "Prev", "-handleAiOPreviewAppleEvent:withReplyEvent:"},
    {"Scan", "Spdf", "-handleAiOPDFAppleEvent:withReplyEvent:"},
    {"Scan", "bAiO", "-handleAiOScanButtonAppleEvent:withReplyEvent:"},
};

std::uint32_t Code(const char (&c)[5]) { return FourCC(c); }

// The server has something to serve: serve it, then hear the next.
void ServeEvents(CFFileDescriptorRef watch, CFOptionFlags, void* info) {
  static_cast<orv::ae::EventServer*>(info)->Poll(0);
  CFFileDescriptorEnableCallBacks(watch, kCFFileDescriptorReadCallBack);
}

}  // namespace

void Controller::Init() {
  Observe("NSAppleEventManagerWillProcessFirstEventNotification", &Controller::registerEvents);
}

void Controller::registerEvents(const NSNotification&) {
  if (m_pEvents) return;
  auto server = std::make_unique<orv::ae::EventServer>();
  for (const HandledEvent& e : kHandledEvents) {
    const std::string name = e.handler;
    if (Code(e.eventClass) == FourCC("OVSC")) {
      server->InstallHandler(Code(e.eventClass), Code(e.eventID),
                             [this](const AppleEvent& event, AppleEvent& reply) {
                               return handleSVButtonAppleEventWithReplyEvent(event, reply);
                             });
      continue;
    }
    server->InstallHandler(Code(e.eventClass), Code(e.eventID),
                           [this, name](const AppleEvent&, AppleEvent&) -> OSErr {
                             NotBuilt(name);
                             return errAEEventNotHandled;
                           });
  }
  // Another process of this user holds the socket (the TWAIN bridge's
  // server, or another Scanwise): it keeps it, and this one runs without
  // outside requests.
  if (server->Open(kScanwiseSignature) != 0) {
    ATLTRACE("Apple events: the socket of 'ovSc' is held by another process\n");
    return;
  }
  CFFileDescriptorContext context{0, server.get(), nullptr, nullptr, nullptr};
  m_pEventsWatch =
      CFFileDescriptorCreate(nullptr, server->WaitDescriptor(), false, ServeEvents, &context);
  orv::cf::CFHolder<CFRunLoopSourceRef> source(
      CFFileDescriptorCreateRunLoopSource(nullptr, m_pEventsWatch, 0));
  CFRunLoopAddSource(CFRunLoopGetMain(), source.get(), kCFRunLoopDefaultMode);
  CFFileDescriptorEnableCallBacks(m_pEventsWatch, kCFFileDescriptorReadCallBack);
  m_pEvents = std::move(server);
}

bool Controller::ServesAppleEvents() const { return m_pEvents && m_pEvents->IsOpen(); }

void Controller::StopAppleEvents() {
  if (m_pEventsWatch) {
    CFFileDescriptorInvalidate(m_pEventsWatch);
    CFRelease(m_pEventsWatch);
    m_pEventsWatch = nullptr;
  }
  m_pEvents.reset();
}

OSErr Controller::handleSVButtonAppleEventWithReplyEvent(const AppleEvent& event, AppleEvent&) {
  // The direct object's first item: the 48-byte request, nothing else.
  AEDescList list{};
  OSErr error = AEGetParamDesc(&event, keyDirectObject, typeAEList, &list);
  if (error != noErr) return error;
  std::uint8_t bytes[orv::scanevents::kDocInfoSize + 1] = {};
  Size size = 0;
  error = AEGetNthPtr(&list, 1, typeWildCard, nullptr, nullptr, bytes, Size(sizeof bytes), &size);
  AEDisposeDesc(&list);
  if (error != noErr) return error;
  DocInfo request;
  error = orv::scanevents::DecodeDocInfo(bytes, std::size_t(size), request);
  if (error != noErr) return error;
  UtilsQRN::SetFrontProcessByCreator(kScanwiseSignature);
  // A TWAIN client's session, or an outside request already running.
  if (m_pTwain || m_bButtonPushed) return noErr;
  m_bButtonPushed = true;
  m_Device = 1;
  if (orv::scanevents::IsBlankDocInfo(bytes, std::size_t(size))) {
    // No scanner sent it.
    m_error = kMissingScannerError;
    return noErr;
  }
  m_DocInfo = request;
  char line[96];
  IntentDebug& debug = IntentDebug::GetMethod();
  std::snprintf(line, sizeof line, "m_DocInfo.outputType = %u", unsigned(request.outputType));
  debug.DebugWrite(line, false);
  std::snprintf(line, sizeof line, "m_DocInfo.scale = %u", unsigned(request.scale));
  debug.DebugWrite(line, false);
  std::snprintf(line, sizeof line, "m_DocInfo.currentCreator = %08X",
                unsigned(request.currentCreator));
  debug.DebugWrite(line, false);
  m_bDocInfoValid = true;
  if (m_bLaunchingFinished) ScanFromButtonWithInfo();
  return noErr;
}

void Controller::InitFakeButton() {
  // A black-and-white document from the glass, recognised into plain text
  // by the application of creator 'txtt', previewed first.
  m_DocInfo = DocInfo{};
  m_DocInfo.original = 1;
  m_DocInfo.resolution = 300;
  m_DocInfo.outputType = 2002;
  m_DocInfo.scanSource = 4;
  m_DocInfo.scale = 100;
  m_DocInfo.transport = 1;
  m_DocInfo.defaultCreator = FourCC("txtt");
  m_DocInfo.currentCreator = FourCC("txtt");
  m_DocInfo.xfileFormat = 2;
  m_DocInfo.imageFileType = 17;
  m_DocInfo.nCropSelection = 4;
  m_DocInfo.bPreview = 1;
  m_DocInfo.copies = 1;
  m_Device = 1;
  m_bButtonPushed = true;
  m_bDocInfoValid = true;
}
