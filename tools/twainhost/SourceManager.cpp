/*
 * Plays the source manager's part for a data source loaded with dlopen: requests go out through
 * the source's DS_Entry, and its own calls come in through DSM_Entry, defined at the end.
 * DSM_Entry appends to a process-wide list under a mutex, and WaitForCalls runs the run loop while
 * it watches that list's length. The list belongs to no one SourceManager, so a caller either
 * clears it or counts from its present length.
 */
#include "tools/twainhost/SourceManager.h"

#include "platform/cf/CFRunLoop.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <mutex>

namespace orv::twainhost {

namespace {

std::mutex gCallsLock;
std::vector<SourceManagerCall> gCalls;

// Writes a length byte and then the text without a terminator: "Clasp" becomes 5 and five letters.
// The text must fit the field and its length one byte.
void PutPascal(char* field, const char* text) {
  field[0] = static_cast<char>(std::strlen(text));
  std::memcpy(field + 1, text, std::strlen(text));
}

}  // namespace

std::vector<SourceManagerCall> SourceManagerCalls() {
  std::lock_guard<std::mutex> hold(gCallsLock);
  return gCalls;
}

void ClearSourceManagerCalls() {
  std::lock_guard<std::mutex> hold(gCallsLock);
  gCalls.clear();
}

SourceManager::SourceManager(const std::string& executable) {
  fApplication.Id = 7;
  fApplication.Version.MajorNum = 1;
  fApplication.ProtocolMajor = TWON_PROTOCOLMAJOR;
  fApplication.ProtocolMinor = TWON_PROTOCOLMINOR;
  fApplication.SupportedGroups = DG_CONTROL | DG_IMAGE;
  PutPascal(fApplication.ProductName, "Clasp");
  fLibrary = ::dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (fLibrary == nullptr) {
    fError = ::dlerror();
    return;
  }
  fEntry = reinterpret_cast<Entry>(::dlsym(fLibrary, "DS_Entry"));
  // The library stays open in this case, so Loaded() is false while the destructor still has
  // something to close.
  if (fEntry == nullptr) fError = "no DS_Entry in " + executable;
}

SourceManager::~SourceManager() {
  if (fLibrary != nullptr) ::dlclose(fLibrary);
}

TW_UINT16 SourceManager::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
  // Calls through fEntry unchecked: Loaded() must be true first.
  return fEntry(&fApplication, dg, dat, msg, data);
}

TW_UINT16 SourceManager::Status() {
  TW_STATUS status{0xffff, 0};
  if (Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return 0xffff;
  return status.ConditionCode;
}

bool SourceManager::WaitForCalls(std::size_t count, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // The list is looked at before the clock, so calls that have already come count even with no
    // time left.
    if (SourceManagerCalls().size() >= count) return true;
    const double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    // Returns after one handled event (the `true`), so that the count is checked again at once
    // rather than when the time is up.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, left, true);
  }
}

}  // namespace orv::twainhost

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG,
                               TW_UINT16 DAT, TW_UINT16 MSG, void* pData) {
  orv::twainhost::SourceManagerCall call{};
  if (pOrigin != nullptr) call.origin = *pOrigin;
  call.dg = DG;
  call.dat = DAT;
  call.msg = MSG;
  call.destination = pDest != nullptr;
  if (DAT == DAT_CALLBACK && MSG == MSG_INVOKE_CALLBACK && pData != nullptr) {
    call.callbackMessage = static_cast<const TW_CALLBACK*>(pData)->Message;
  }
  std::lock_guard<std::mutex> hold(orv::twainhost::gCallsLock);
  orv::twainhost::gCalls.push_back(call);
  return TWRC_SUCCESS;
}
