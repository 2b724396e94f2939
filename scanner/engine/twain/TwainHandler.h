// The handler of the triplet event ('OVTE'/'OVTI', docs/twain-bridge.md)
// that the user interface owns: it makes the session (TwainInterface) at the
// first triplet, marks the application as launched for TWAIN, runs each
// triplet, builds the reply's items, and ends the session when the triplet
// says it is over. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/twain/TwainWire.h"
#include "scanner/engine/twain/TwainEngine.h"
#include "scanner/engine/twain/TwainInterface.h"

// The reply's items: the record, the answer, the image count.
struct TwainReply {
  orv::twain::RecordBytes record{};
  orv::twain::Bytes data;
  std::uint32_t imageBytes = 0;
};

class TwainEventHandler {
 public:
  // `engine` gives the engine at the first triplet of each session; it
  // must outlive the session.
  TwainEventHandler(std::function<TwainEngine&()> engine, TwainFolders folders,
                    TwainInterface::PortSender port);
  ~TwainEventHandler();
  TwainEventHandler(const TwainEventHandler&) = delete;
  TwainEventHandler& operator=(const TwainEventHandler&) = delete;

  // One event's items: the record and the data. False (no reply, the
  // event refused) when the record is not one.
  bool Handle(const std::uint8_t* record, std::size_t recordSize, const std::uint8_t* data,
              std::size_t dataSize, TwainReply* reply);
  // The open session, or null.
  TwainInterface* Session() { return fSession.get(); }
  // Ends the open session without a triplet (its data source went away):
  // as when a triplet ends it, its files go with it.
  void EndSession() { fSession.reset(); }
  // The record of the last triplet handled, as answered.
  const orv::twain::TwainEventRec& LastTriplet() const { return fLast; }

 private:
  std::function<TwainEngine&()> fEngine;
  TwainFolders fFolders;
  TwainInterface::PortSender fPort;
  std::unique_ptr<TwainInterface> fSession;
  orv::twain::TwainEventRec fLast{};
};
