#pragma once
// Finds the scanner: asks the scanner class factory for the scanner model
// on the board and starts its driver. The caller deletes the finder at once
// and owns the model.

#include "scanner/pipeline/Collab.h"

#include <cstdint>

class Tsource;

class TscanSrc {
 public:
  explicit TscanSrc(cCollabMap* board) : fBoard(board) {}
  virtual ~TscanSrc();

  // The scanner model with its driver started, or none: `*error` 3 when
  // there is no scanner, else the driver's result (the model is given only
  // when that is 0).
  virtual Tsource* findScanner(std::int16_t* error, char* deviceName);

 private:
  cCollabMap* fBoard;
};
