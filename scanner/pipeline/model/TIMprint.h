#pragma once
// The print branch of the image model: the final image printed through
// the Printing Manager layer (platform/printmgr), one page per final pass,
// the feeder's pages while it holds more (unless the record asks for one
// page). A session the branch creates it also releases; the document is
// always ended.

#include "scanner/pipeline/model/TimageModel.h"
#include "scanner/pipeline/stages/Tprinter.h"

#include <memory>

class Tconv8;

namespace orv::model {

class TIMprint : public virtual TimageModel {
 public:
  explicit TIMprint(cCollabMap* board);
  ~TIMprint() override;

  virtual std::int16_t prePrint() { return 0; }
  virtual std::int16_t postPrint() { return 0; }
  void putValue(COLLAB_MSG id, COLLAB_VALUE value);
  // One printed page; 0 or the pass's error.
  std::int16_t initPrint(TprintRecord* record);
  Transform* buildPrintPipe(Transform* input);

  int pagesPrinted() const { return m_pages; }

 private:
  void printImage(TprintRecord* record);
  void printAllPages(TprintRecord* record);

  std::unique_ptr<Tprinter> m_printer;
  std::unique_ptr<Tconv8> m_printConv8;
  std::unique_ptr<Neuron<TIMprint>> m_printNeuron;
  int m_pages = 0;
};

}  // namespace orv::model
