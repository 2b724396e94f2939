// The one operation of the TWAIN application side that the process state
// calls (StateValues::PutTwainTransfer): a request to transfer images to
// the TWAIN client. The TWAIN application side implements it.
#pragma once

#include <cstdint>

class ITwainTransferRequest {
 public:
  // `count` images (-1: the current image) are to go to the client.
  virtual void PutRequestTransfer(std::int32_t count) = 0;

 protected:
  ~ITwainTransferRequest() = default;
};
