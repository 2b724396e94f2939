/*
 * Prints final scans as pages of a print document when a print record is put. putValue sends the
 * record to printImage or printAllPages; both open the document, call initPrint once per page and
 * close the document. initPrint builds a new printer stage and pipe for each page, so one document
 * spans several scan passes. The record is borrowed, and its session pointer may be changed in
 * place.
 */
#include "scanner/pipeline/model/TIMprint.h"

#include "platform/printmgr/PrintManager.h"
#include "scanner/pipeline/model/PipeStages.h"
#include "scanner/pipeline/stages/Tconv8.h"

#include <new>

namespace orv::model {

namespace {

// The printer destination's answer to a printing error.
constexpr std::int16_t kNoSession = 19;

}  // namespace

TIMprint::TIMprint(cCollabMap* board)
    : TimageModel(board),
      m_printConv8(new (std::nothrow) Tconv8(board)),
      m_printNeuron(
          std::make_unique<Neuron<TIMprint>>(board, this, nullptr, nullptr, &TIMprint::putValue)) {
  m_printNeuron->CoPublish(kIMprintImage);
  m_printNeuron->CoPublish(kIMprintAllPages);
}

TIMprint::~TIMprint() {
  m_printNeuron->CoUnPublish(kIMprintImage);
  m_printNeuron->CoUnPublish(kIMprintAllPages);
  m_printNeuron.reset();
  m_printConv8.reset();
  m_printer.reset();
}

Transform* TIMprint::buildPrintPipe(Transform* input) {
  if (m_printConv8 != nullptr && m_printer != nullptr) {
    m_printConv8->putFormat(m_printer->wantsFormat());
  }
  Transform* sink = LinkPipe(input, {m_printConv8.get(), m_printer.get()});
  setSink(sink);
  return sink;
}

std::int16_t TIMprint::initPrint(TprintRecord* record) {
  if (!startFinalPass()) return 0;
  m_printer.reset();
  // Made anew for each page, and before buildPrintPipe, which asks it for the converter's format.
  m_printer.reset(new (std::nothrow) Tprinter(m_board, record));
  if (m_printer != nullptr) m_printer->enable(true);
  const std::int16_t pre = prePrint();
  if (pre != 0) return pre;
  buildPrintPipe(buildControlsPipe(buildFinalSourcePipe()));
  setupFinal();
  Post(kIMfinalScanBegin);
  // Counted before the pass runs, so a page whose pass fails is included.
  ++m_pages;
  const std::int16_t result = doForeground(true, 0);
  Post(kIMfinalScanEnd);
  const std::int16_t post = postPrint();
  if (result != 0) {
    // A failed pass returns the model to idle itself; postPrint has already run by then.
    m_state = kPassIdle;
    return result;
  }
  return post;
}

void TIMprint::printImage(TprintRecord* r) {
  bool created = false;
  if (r->session == nullptr) {
    if (PMCreateSession(&r->session) != 0) {
      // No printing system to print with.
      r->session = nullptr;
      Put(kIMerrorCode, kNoSession);
      return;
    }
    created = true;
  }
  Boolean changed = false;
  // The settings are checked against the session before the document begins with them; `changed`
  // is required by the calls but not read.
  PMSessionValidatePrintSettings(r->session, r->printSettings, &changed);
  PMSessionValidatePageFormat(r->session, r->pageFormat, &changed);
  PMSessionBeginDocument(r->session, r->printSettings, r->pageFormat);
  // The first page is printed without asking the feeder; only further pages depend on it, and the
  // first error stops them.
  std::int16_t last = initPrint(r);
  if (r->singlePage == 0) {
    while (last == 0 && GetInt(kIMadfReady) != 0) last = initPrint(r);
  }
  PMSessionEndDocument(r->session);
  if (created) {
    PMRelease(r->session);
    // Cleared after the release, so the record keeps no dead session and a later printImage makes
    // its own.
    r->session = nullptr;
  }
}

// Unlike printImage, this creates no session, so the record must bring one.
void TIMprint::printAllPages(TprintRecord* r) {
  // Sampled once before the document begins: an empty feeder means exactly one pass, even if it
  // reports ready later.
  const bool ready = GetInt(kIMadfReady) != 0;
  PMSessionBeginDocument(r->session, r->printSettings, r->pageFormat);
  if (ready) {
    std::int16_t last = 0;
    do {
      last = initPrint(r);
    } while (last == 0 && GetInt(kIMadfReady) != 0);
  } else {
    initPrint(r);
  }
  PMSessionEndDocument(r->session);
}

void TIMprint::putValue(COLLAB_MSG id, COLLAB_VALUE value) {
  auto* record = reinterpret_cast<TprintRecord*>(value);
  if (record == nullptr) return;
  if (id == kIMprintImage) printImage(record);
  if (id == kIMprintAllPages) printAllPages(record);
}

}  // namespace orv::model
