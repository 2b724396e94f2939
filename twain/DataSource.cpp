// The data source's entry: the identity and the open and close triplets
// answered here, every other triplet forwarded through TwainEvents.
#include "twain/DataSource.h"

#include "platform/cf/CFHolder.h"
#include "twain/AETransport.h"
#include "twain/DebugWrite.h"
#include "twain/TwainEvents.h"
#include "twain/TwainSource.h"

#include "platform/twain/TwainNames.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <utility>

namespace orv::twainsource {

namespace {

// Made when the library is loaded, so the waits are taken from the environment at that moment and
// not at each open.
TwainEvents gpTwain(MakeAppleEventTransport(), WaitsFromEnvironment());
TW_IDENTITY Identity{};
int DSIsAlive = 0;
// Closed in STATE_DSLOADED, open in STATE_DSOPEN.
std::int16_t CurrentState = STATE_DSLOADED;
TW_UINT8 gbFirstTimeThru = 1;
// The code of the last failure, kept for the application's next DAT_STATUS question; any triplet
// that succeeds sets it back.
TW_UINT16 ConditionCode = TWCC_SUCCESS;
// The port while the source is open (released by ClosePort).
CFMessagePortRef m_portRef = nullptr;

// Writes a length byte and then the characters, without a closing zero: "1.23" becomes 4 followed
// by four characters. The field's size is not checked, so the text must fit it and stay within 255
// characters.
void PutPascal(char* field, const char* text) {
  const std::size_t length = std::strlen(text);
  field[0] = static_cast<char>(length);
  std::memcpy(field + 1, text, length);
}

void FillIdentity() {
  Identity = TW_IDENTITY{};
  Identity.Id = 1;
  Identity.Version.MajorNum = 1;
  Identity.Version.MinorNum = 9;
  Identity.Version.Language = TWLG_USA;
  Identity.Version.Country = TWCY_USA;
  PutPascal(Identity.Version.Info, "1.23");
  Identity.ProtocolMajor = 1;
  Identity.ProtocolMinor = 8;
  Identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  PutPascal(Identity.Manufacturer, "Orvane");
  PutPascal(Identity.ProductFamily, "Orv Scanning Devices");
  PutPascal(Identity.ProductName, "twainsource");
}

// Makes the port "orvswds" and serves it on this thread's run loop; a
// failure leaves none (the open goes on).
void OpenPort() {
  orv::cf::CFHolder<CFStringRef> name(
      CFStringCreateWithCString(nullptr, twain::kPortName, kCFStringEncodingUTF8));
  if (!name) return;
  // No info; an empty context rather than none, which the port layer
  // takes for a port whose info is gone and whose messages it drops.
  CFMessagePortContext context{0, nullptr, nullptr, nullptr, nullptr};
  m_portRef = CFMessagePortCreateLocal(nullptr, name.get(), MyCFCallBack, &context, nullptr);
  if (m_portRef == nullptr) {
    DebugWrite("CFMessagePortCreateLocal failed");
    return;
  }
  const orv::cf::CFHolder<CFRunLoopSourceRef> source(
      CFMessagePortCreateRunLoopSource(nullptr, m_portRef, 0));
  // The run loop keeps its own reference to the source, so the holder may release this one on
  // return. The callback runs only while the opening thread's run loop runs.
  if (source) CFRunLoopAddSource(CFRunLoopGetCurrent(), source.get(), kCFRunLoopDefaultMode);
}

void ClosePort() {
  // The global is emptied before the port is invalidated, so a second call finds nothing to do and
  // the next open makes a new port.
  const orv::cf::CFHolder<CFMessagePortRef> port(std::exchange(m_portRef, nullptr));
  if (port) CFMessagePortInvalidate(port.get());
}

TW_UINT16 Refuse(TW_UINT16 code) {
  ConditionCode = code;
  return TWRC_FAILURE;
}

// The checks come before any change of state, so a refused open leaves neither a port nor an open
// source.
TW_UINT16 OpenSource(TW_MEMREF pData) {
  if (gbFirstTimeThru) {
    gbFirstTimeThru = 0;
    ProcessSerialNumber psn{};
    if (TwainEvents::FindRunningProcess(&psn, twain::kApplicationSignature) == noErr) {
      // Setting the flag again makes the next open repeat this check. Once an open has found no
      // running application, the check is not made again.
      gbFirstTimeThru = 1;
      return Refuse(TWCC_BUMMER);
    }
  }
  if (CurrentState != STATE_DSLOADED) return Refuse(TWCC_SEQERROR);
  // A port that could not be made earlier is tried again here, since the pointer stayed null.
  if (m_portRef == nullptr) OpenPort();
  if (pData != nullptr) std::memcpy(pData, &Identity, sizeof(Identity));
  CurrentState = STATE_DSOPEN;
  gpTwain.BeginSession();
  return TWRC_SUCCESS;
}

TW_UINT16 CloseSource() {
  if (CurrentState != STATE_DSOPEN) return Refuse(TWCC_SEQERROR);
  CurrentState = STATE_DSLOADED;
  ClosePort();
  return TWRC_SUCCESS;
}

TW_UINT16 IdentityTriplet(TW_UINT16 MSG, TW_MEMREF pData) {
  switch (MSG) {
    case MSG_GET:
      if (pData != nullptr) std::memcpy(pData, &Identity, sizeof(Identity));
      return TWRC_SUCCESS;
    case MSG_OPENDS:
      return OpenSource(pData);
    case MSG_CLOSEDS:
      return CloseSource();
    default:
      return Refuse(TWCC_BADPROTOCOL);
  }
}

// Fills the identity on the first call.
void MakeAlive() {
  if (DSIsAlive) return;
  FillIdentity();
  DSIsAlive = 1;
}

// The order of the branches matters. Identity triplets come first because they must work while the
// source is closed; then a failure kept here is reported; then anything else on a closed source is
// refused; the rest is forwarded.
TW_UINT16 Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  MakeAlive();
  DebugWriteTriplet(DG, DAT, MSG, pData);
  TW_UINT16 result;
  if (DG == DG_CONTROL && DAT == DAT_IDENTITY) {
    result = IdentityTriplet(MSG, pData);
  } else if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET &&
             ConditionCode != TWCC_SUCCESS) {
    // The source's own failure: its code, which the application cannot know.
    result = TWRC_FAILURE;
    // Answering succeeds, so the end of this function clears the code: it is told once, and the
    // next status question to an open source goes to the application. Without a structure to fill,
    // the code stays.
    if (pData != nullptr) {
      auto* status = static_cast<TW_STATUS*>(pData);
      status->ConditionCode = ConditionCode;
      status->Reserved = 0;
      result = TWRC_SUCCESS;
    }
  } else if (CurrentState != STATE_DSOPEN) {
    result = Refuse(TWCC_SEQERROR);
  } else {
    // The address of the shared code goes along, so a failure while forwarding can leave its
    // reason for the next status question.
    result = gpTwain.SendEvent(pOrigin, DG, DAT, MSG, pData, &ConditionCode);
  }
  // Written a second time so that the trace shows what the triplet's structure holds after the
  // answer as well as before.
  DebugWriteTriplet(DG, DAT, MSG, pData);
  if (result == TWRC_SUCCESS) ConditionCode = TWCC_SUCCESS;
  DebugValue("Return value of DS_Entry", result);
  return result;
}

}  // namespace

CFDataRef MyCFCallBack(CFMessagePortRef, SInt32 msgid, CFDataRef, void*) {
  // A message can arrive before any triplet has filled the identity that is passed on below.
  MakeAlive();
  TW_CALLBACK callback{};
  callback.Message = msgid == twain::kPortTransferReady ? MSG_XFERREADY : MSG_CLOSEDSREQ;
  // Looked up in the running process at each message, so the library needs no link to a source
  // manager and loads in a host that has none.
  auto entry = reinterpret_cast<DSMENTRYPROC>(::dlsym(RTLD_DEFAULT, "DSM_Entry"));
  if (entry == nullptr) {
    DebugMessageValue("No DSM_Entry for the message", std::uint32_t(callback.Message));
    return nullptr;
  }
  entry(&Identity, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, &callback);
  return nullptr;
}

const TW_IDENTITY& SourceIdentity() {
  // Lets a caller ask before the first DS_Entry call, when the identity would still be blank.
  MakeAlive();
  return Identity;
}

}  // namespace orv::twainsource

extern "C" TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                              TW_MEMREF pData) {
  // The caller is a host across a C interface, where an exception must not pass; it becomes a
  // failure whose code the next status question reports.
  try {
    return orv::twainsource::Entry(pOrigin, DG, DAT, MSG, pData);
  } catch (...) {
    orv::twainsource::ConditionCode = TWCC_BUMMER;
    return TWRC_FAILURE;
  }
}
