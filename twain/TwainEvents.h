#pragma once
// The bridge from the data source to the scanning application
// (docs/twain-bridge.md): makes sure 'ovSc' runs, sends each forwarded
// triplet as its record and data, waits for the reply and copies the answer
// into the TWAIN application's structures.

#include "platform/launch/Processes.h"
#include "platform/twain/Twain.h"
#include "twain/TripletData.h"

#include <chrono>
#include <memory>
#include <vector>

namespace orv::twainsource {

// How long the bridge waits.
struct Waits {
  // For the socket of a started application to accept.
  std::chrono::milliseconds peer{10000};
  // For a reply; ends at once when the peer closes.
  std::chrono::milliseconds reply{600000};
};

// The waits, with ORV_TWAIN_PEER_WAIT_MS and ORV_TWAIN_REPLY_WAIT_MS (whole
// milliseconds above 0) in place of the defaults when set.
Waits WaitsFromEnvironment();

// Carries a triplet's event to the scanning application and its reply back.
class TripletTransport {
 public:
  virtual ~TripletTransport() = default;
  // Whether the application's socket accepts a connection now.
  virtual bool PeerAccepts() = 0;
  // Waits up to `wait` for the socket to accept; true once it does.
  virtual bool WaitForPeer(std::chrono::milliseconds wait) = 0;
  // Sends the event with `items` as its direct object and waits up to
  // `wait` for the reply: noErr and the reply's items, or the error.
  virtual OSErr Send(const std::vector<ReplyItem>& items, std::chrono::milliseconds wait,
                     std::vector<ReplyItem>& reply) = 0;
};

class TwainEvents {
 public:
  // Without a transport every forwarded triplet fails with
  // TWCC_OPERATIONERROR.
  TwainEvents(std::unique_ptr<TripletTransport> transport, Waits waits);

  // A new open of the source: 'ovSc' may be started once more.
  void BeginSession();

  // Forwards one triplet (the application started first when needed).
  TW_UINT16 SendEvent(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                      TW_MEMREF pData, TW_UINT16* conditionCode);
  TW_UINT16 SendEventInternal(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                              TW_MEMREF pData, TW_UINT16* conditionCode);

  // True once the application's socket accepts: started (once a session)
  // when it does not run, then waited for.
  bool LaunchSWS();
  // Starts the launch table's 'ovSc' program: noErr, or the start's error.
  static OSErr FindScanwise2();
  // The first process running the table's row of `signature` as the row
  // starts it (its program with the row's arguments first: the program
  // that serves the bridge, not another run of the same program): noErr,
  // or procNotFound.
  static OSErr FindRunningProcess(ProcessSerialNumber* psn, OSType signature);

 private:
  std::unique_ptr<TripletTransport> fTransport;
  Waits fWaits;
  bool fLaunchTried = false;
  twain::TwainEventRec m_twainEvent{};
};

}  // namespace orv::twainsource
