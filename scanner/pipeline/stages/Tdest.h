#pragma once
// The ends of the pipes: the destination base (the format it wants, and
// whether its branch enabled it) and the file base of the file, DIB and
// picture destinations.

#include "scanner/pipeline/Transform.h"

#include <cstdint>

class Tdest : public TransformSW {
 public:
  explicit Tdest(cCollabMap* board) : TransformSW(board) {}
  ~Tdest() override = default;

  virtual void enable(bool flag) { fEnabled = flag; }
  virtual IMAGE_FORMAT wantsFormat() { return fFormat; }
  virtual void wantsFormat(IMAGE_FORMAT format) { fFormat = format; }

  bool enabled() const { return fEnabled; }

 protected:
  IMAGE_FORMAT fFormat = kFormat16Bit;
  bool fEnabled = false;
};

class TFile : public Tdest {
 public:
  explicit TFile(cCollabMap* board) : Tdest(board) { fEnabled = false; }
  ~TFile() override = default;
};
