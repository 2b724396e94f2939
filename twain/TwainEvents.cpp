/*
 * Takes one triplet through a full round trip: the peer is brought up if needed, the triplet is
 * encoded into a record item and a data item, both go through the transport, and the reply is
 * decoded and copied into the caller's data. A failure before that copy returns TWRC_FAILURE with
 * a condition code and leaves the caller's data as it was. The launch flag outlives a call and
 * limits starts to one until BeginSession clears it.
 */
#include "twain/TwainEvents.h"

#include "platform/launch/LaunchTable.h"
#include "twain/DebugWrite.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orv::twainsource {

namespace {

// Keeps `otherwise` unless the whole text is a decimal number above 0: "250" gives 250 ms, while
// "250ms" stops at the m and "0" or "-5" fails the range test.
std::chrono::milliseconds WaitFrom(const char* name, std::chrono::milliseconds otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value <= 0) return otherwise;
  return std::chrono::milliseconds(value);
}

}  // namespace

Waits WaitsFromEnvironment() {
  Waits waits;
  waits.peer = WaitFrom("ORV_TWAIN_PEER_WAIT_MS", waits.peer);
  waits.reply = WaitFrom("ORV_TWAIN_REPLY_WAIT_MS", waits.reply);
  return waits;
}

TwainEvents::TwainEvents(std::unique_ptr<TripletTransport> transport, Waits waits)
    : fTransport(std::move(transport)), fWaits(waits) {}

void TwainEvents::BeginSession() { fLaunchTried = false; }

TW_UINT16 TwainEvents::SendEvent(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                 TW_MEMREF pData, TW_UINT16* conditionCode) {
  *conditionCode = TWCC_SUCCESS;
  if (!LaunchSWS()) {
    DebugWrite("FindRunningProcess error");
    *conditionCode = TWCC_OPERATIONERROR;
    return TWRC_FAILURE;
  }
  return SendEventInternal(pOrigin, DG, DAT, MSG, pData, conditionCode);
}

TW_UINT16 TwainEvents::SendEventInternal(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                         TW_UINT16 MSG, TW_MEMREF pData, TW_UINT16* conditionCode) {
  *conditionCode = TWCC_SUCCESS;
  OutgoingData data;
  if (const TW_UINT16 code = EncodeTripletData(DG, DAT, MSG, pData, data); code != TWCC_SUCCESS) {
    *conditionCode = code;
    return TWRC_FAILURE;
  }
  // Rebuilt from zero for each triplet, so a null pOrigin leaves an empty Source and not the one
  // of the triplet before.
  m_twainEvent = twain::TwainEventRec{};
  if (pOrigin != nullptr) m_twainEvent.Source = *pOrigin;
  m_twainEvent.DG = DG;
  m_twainEvent.Dat = DAT;
  m_twainEvent.Msg = MSG;
  m_twainEvent.Result = TWRC_FAILURE;
  m_twainEvent.sizeofpData = data.dataSize;
  m_twainEvent.processor = twain::kProcessorLittleEndian;

  const twain::RecordBytes record = twain::EncodeRecord(m_twainEvent);
  std::vector<ReplyItem> items(2);
  items[0] = ReplyItem{twain::kRecordItemType, Bytes(record.begin(), record.end())};
  items[1] = ReplyItem{twain::kDataItemType, std::move(data.bytes)};
  std::vector<ReplyItem> answer;
  const OSErr sent =
      fTransport != nullptr ? fTransport->Send(items, fWaits.reply, answer) : OSErr(procNotFound);
  if (sent != noErr) {
    DebugValue("AESend error", sent);
    *conditionCode = TWCC_OPERATIONERROR;
    return TWRC_FAILURE;
  }
  TripletReply reply;
  if (!ReadReply(answer, reply)) {
    *conditionCode = TWCC_OPERATIONERROR;
    return TWRC_FAILURE;
  }
  return CopyAnswer(DG, DAT, MSG, pData, reply, data.nameRoom, conditionCode);
}

bool TwainEvents::LaunchSWS() {
  if (fTransport == nullptr) return false;
  if (fTransport->PeerAccepts()) return true;
  if (fLaunchTried) return false;
  // Set before the start and the wait, so a failed attempt counts too: later triplets fail at once
  // and do not each wait out fWaits.peer, unless PeerAccepts has turned true meanwhile.
  fLaunchTried = true;
  ProcessSerialNumber psn{};
  // A process that runs but does not accept yet is not started a second time; it goes straight to
  // the wait.
  if (FindRunningProcess(&psn, twain::kApplicationSignature) != noErr) {
    const OSErr err = FindScanwise2();
    if (err != noErr) {
      DebugMessageValue("FindScanwise2 error", std::uint32_t(err));
      return false;
    }
  }
  return fTransport->WaitForPeer(fWaits.peer);
}

OSErr TwainEvents::FindScanwise2() {
  const auto row = launch::ApplicationForCreator(twain::kApplicationSignature);
  if (!row) return procNotFound;
  // The program's path is also argument 0, ahead of the row's own arguments.
  std::vector<std::string> arguments{row->program};
  arguments.insert(arguments.end(), row->arguments.begin(), row->arguments.end());
  return launch::Spawn(row->program, arguments, nullptr);
}

OSErr TwainEvents::FindRunningProcess(ProcessSerialNumber* psn, OSType signature) {
  // The program serving the bridge, not any other run of it (a scan from
  // the command line): a process started as the row starts it.
  const auto row = launch::ApplicationForCreator(signature);
  if (!row || row->command) return procNotFound;
  const std::vector<pid_t> running = launch::ProcessesStartedAs(*row);
  if (running.empty()) return procNotFound;
  // The process id goes in the low half, with 0 in the high half.
  if (psn != nullptr) *psn = ProcessSerialNumber{0, UInt32(running.front())};
  return noErr;
}

}  // namespace orv::twainsource
