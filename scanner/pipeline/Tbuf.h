#pragma once
// Rolling windows for stages that compute each output line from the input
// lines around it: Tbuf3 (the line above, the line, the line below) and
// Tbuf5 (two above, the line, two below). At the top the first input line
// is repeated; at the bottom the last. A derived stage supplies
// processLine and clears the pass-through flag when it has work to do;
// while the flag is set the window passes lines through.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <memory>

class Tbuf3 : public TransformSW {
 public:
  explicit Tbuf3(cCollabMap* board);
  ~Tbuf3() override;

  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  // One output line from three 16-bit input lines; answers how many input
  // lines the window moves before the next output line.
  virtual std::int16_t processLine(std::uint16_t* out, const std::uint16_t* above,
                                   const std::uint16_t* current, const std::uint16_t* below) = 0;

 protected:
  bool fPassThrough = true;
  std::int32_t fProduced = 0;
  std::int16_t fAdvance = 0;
  // Input lines the window moves before the first output line.
  std::int32_t fLead = 0;
  std::int32_t fPulled = 0;  // input lines read in this pass
  bool fEnded = false;

 private:
  std::unique_ptr<Tbuffer> fAbove, fCurrent, fBelow;
};

class Tbuf5 : public TransformSW {
 public:
  explicit Tbuf5(cCollabMap* board);
  ~Tbuf5() override;

  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  // One output line from five 16-bit input lines (above2 the highest);
  // answers the window's move. A line routine that fails sets fError.
  virtual std::int16_t processLine(std::uint16_t* out, const std::uint16_t* above2,
                                   const std::uint16_t* above1, const std::uint16_t* current,
                                   const std::uint16_t* below1, const std::uint16_t* below2) = 0;

 protected:
  bool fPassThrough = true;
  // Lines may still be delivered after the last input line was repeated
  // more than twice.
  bool fAllowAfterEnd = false;
  std::int16_t fError = 0;
  std::int32_t fProduced = 0;
  std::int32_t fPulled = 0;
  std::int16_t fAdvance = 0;
  std::int32_t fRepeats = 0;

 private:
  // The input lines there are: the input height, or the lines pulled when
  // the input ended before it.
  std::int32_t fInputLines = 0;
  std::int32_t fLimit = 0;             // the lines this pass delivers at most
  std::unique_ptr<Tbuffer> fLines[5];  // above2, above1, current, below1, below2
  bool fSized = false;
};
