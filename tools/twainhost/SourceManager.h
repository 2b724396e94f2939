#pragma once
// A TWAIN source manager for one data source (README.md): loads the
// source's executable by path, calls its DS_Entry and records what the
// source calls in DSM_Entry, the one symbol a program linking this
// exports (orv_twain_host in CMakeLists.txt).

#include "platform/twain/Twain.h"

#include <string>
#include <vector>

namespace orv::twainhost {

// One call of the source into DSM_Entry.
struct SourceManagerCall {
  TW_IDENTITY origin;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  bool destination;           // a destination was given
  TW_UINT16 callbackMessage;  // DAT_CALLBACK's Message, else 0
};

// Every call into DSM_Entry since the last Clear.
std::vector<SourceManagerCall> SourceManagerCalls();
void ClearSourceManagerCalls();

class SourceManager {
 public:
  // Loads the source's executable; Loaded() tells whether it could.
  explicit SourceManager(const std::string& executable);
  ~SourceManager();
  SourceManager(const SourceManager&) = delete;
  SourceManager& operator=(const SourceManager&) = delete;

  bool Loaded() const { return fEntry != nullptr; }
  const std::string& Error() const { return fError; }

  // DS_Entry with the application's identity.
  TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
  // The condition code (DAT_STATUS / MSG_GET); 0xffff when that fails.
  TW_UINT16 Status();
  // Runs the run loop until `count` calls have come into DSM_Entry or
  // `seconds` have passed; whether they came.
  bool WaitForCalls(std::size_t count, double seconds);

  TW_IDENTITY& Application() { return fApplication; }

 private:
  using Entry = TW_UINT16 (*)(TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16, void*);
  void* fLibrary = nullptr;
  Entry fEntry = nullptr;
  std::string fError;
  TW_IDENTITY fApplication{};
};

}  // namespace orv::twainhost
