// The process-wide state of the TWAIN application side: one session at a
// time, and what outlives a session (the state, the condition code, the
// waiting message, the file-transfer settings, the layout, the last
// picture). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/twain/Twain.h"
#include "platform/twain/TwainNames.h"  // the states

// No message waits for the application's MSG_PROCESSEVENT.
inline constexpr std::int16_t kNoTwainMessage = -1;
// The default transfer file name.
inline constexpr const char* kFileString = "Clasp.tmp";
// DAT_SETUPFILEXFER2's name type after MSG_RESET.
inline constexpr TW_UINT16 kResetFileNameType = 10;

struct TwainGlobals {
  std::int16_t CurrentState = STATE_DSLOADED;
  // The TWCC the next DAT_STATUS reports.
  TW_UINT16 ConditionCode = TWCC_SUCCESS;
  // The message waiting for MSG_PROCESSEVENT: MSG_XFERREADY, MSG_CLOSEDSREQ
  // or none.
  std::int16_t TWMessage = kNoTwainMessage;
  // 1 while an image is ready and not yet transferred.
  std::int16_t TransferReady = 0;
  // Rows of the current image already sent by memory transfer.
  std::uint32_t gRowsTransfered = 0;
  TW_SETUPFILEXFER GlobalSetupFile{};
  TW_SETUPFILEXFER2 GlobalSetupFile2{};
  // The name DAT_SETUPFILEXFER2's reference names (UTF-8).
  std::string GlobalSetupFile2Name;
  TW_IMAGELAYOUT ImageLayout{};
  // The picture of the last native transfer.
  std::vector<std::uint8_t> PictureHandle;
  // ICAP_AUTOBRIGHT's kept flag.
  bool AutoBright = true;
};

// The one state of the process.
TwainGlobals& Twain();
// The state as at process start (a new process; the tests' fresh start).
void ResetTwainGlobals();
