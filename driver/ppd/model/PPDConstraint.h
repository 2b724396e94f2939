#pragma once
// One constraint between two choices (or whole keywords): the pair is
// written as two "*UIConstraints" (or "*NonUIConstraints") lines, forward
// first.  Validation is the record's.

#include "driver/ppd/model/PPDRecords.h"

namespace PPD {

class AConstraint : public AKeyWordRecorder {
 public:
  AConstraint(const AOrvString& keyword1, const AOrvString& keyword2, const AOrvString& choice1,
              const AOrvString& choice2, bool nonUI);
  // Null pointers stand for empty strings.
  AConstraint(const char* keyword1, const char* keyword2, const char* choice1, const char* choice2,
              bool nonUI);
  AConstraint(const char* keyword1, const char* keyword2, const AOrvString& choice1,
              const AOrvString& choice2, bool nonUI);
  AConstraint(const AConstraint&) = default;

  static const AOrvString kIUConstrain;
  static const AOrvString kNonIUConstrain;

 private:
  void Init(const AOrvString& keyword1, const AOrvString& keyword2, const AOrvString& choice1,
            const AOrvString& choice2);
};

}  // namespace PPD
