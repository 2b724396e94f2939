/*
 * Turns one wire record and its data into a reply, opening a session on demand and dropping it
 * once the session reports that it is over.
 */
#include "scanner/engine/twain/TwainHandler.h"

#include "scanner/services/StateValues.h"

namespace tw = orv::twain;

TwainEventHandler::TwainEventHandler(std::function<TwainEngine&()> engine, TwainFolders folders,
                                     TwainInterface::PortSender port)
    : fEngine(std::move(engine)), fFolders(std::move(folders)), fPort(std::move(port)) {}

TwainEventHandler::~TwainEventHandler() = default;

bool TwainEventHandler::Handle(const std::uint8_t* record, std::size_t recordSize,
                               const std::uint8_t* data, std::size_t dataSize, TwainReply* reply) {
  *reply = TwainReply{};
  tw::TwainEventRec rec{};
  if (!tw::DecodeRecord(record, recordSize, rec)) return false;
  if (!fSession) {
    fSession = std::make_unique<TwainInterface>(fEngine(), fFolders, fPort);
    StateValues::Instance().SetTwainLaunched();
  }
  TwainAnswer answer;
  const bool over = fSession->HandleEvent(rec, data, dataSize, &answer);
  // HandleEvent has already written the result and the size into rec.
  fLast = rec;
  reply->record = tw::EncodeRecord(rec);
  reply->data = std::move(answer.data);
  reply->imageBytes = answer.imageBytes;
  // This comes last: the session's destructor also unlinks its raw scan file and image file.
  if (over) fSession.reset();
  return true;
}
