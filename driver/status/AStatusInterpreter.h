#pragma once
// The status interpreter of models whose printer status describes the
// device with numbers: the printer state, one record per pen and per ink
// supply, lid states and ink-level details (docs/status-keys.md).  It picks
// the one status that matters most and asks the model for its record.
//
// Keys read without a presence test that are missing or mistyped throw the
// utility library's exception out of InterpretPrinterStatus (the reporter
// then reports nothing for that poll).

#include <list>
#include <utility>
#include <vector>

#include "driver/status/AStatusInterpreterBase.h"

class AStatusInterpreter : public AStatusInterpreterBase {
 public:
  // Cartridge statuses with their colours, in the order entries were added.
  class APenInkStateMap {
   public:
    using Entry = std::pair<CartridgeStatus, std::list<InkColorType>>;
    std::vector<Entry>::const_iterator find(const CartridgeStatus& status) const;
    std::list<InkColorType>& operator[](const CartridgeStatus& status);
    std::vector<Entry>::const_iterator begin() const { return fEntries.begin(); }
    std::vector<Entry>::const_iterator end() const { return fEntries.end(); }
    bool empty() const { return fEntries.empty(); }

   private:
    std::vector<Entry> fEntries;
  };

  PrinterStatusInfo InterpretPrinterStatus() const override;

  virtual InkColorType GetAssumedPenColor(std::uint32_t index) const;
  virtual InkColorType GetAssumedInkColor(std::uint32_t index) const;
  virtual PrinterStatusInfo GetPenFailureEvent() const;
  virtual bool CheckPensMissing(PrinterStatusInfo& record) const;
  virtual bool CheckInksMissing(PrinterStatusInfo& record) const;
  virtual bool CheckPenMissing(std::uint32_t index, APenInkStateMap& map) const;
  virtual bool CheckInkMissing(std::uint32_t index, APenInkStateMap& map) const;
  virtual bool CheckPensState(PrinterStatusInfo& record) const;
  virtual bool CheckInksState(PrinterStatusInfo& record) const;
  virtual bool CheckPenState(std::uint32_t index, APenInkStateMap& map) const;
  virtual bool CheckInkState(std::uint32_t index, APenInkStateMap& map) const;
  virtual PrinterStatusInfo GetMultipleCartridgeStatus(const CartridgeStatus& status,
                                                       const std::list<InkColorType>& colors) const;
  virtual bool CheckCDTrayPosition(PrinterStatusInfo& record) const;
  virtual bool CheckCDPrintingError(PrinterStatusInfo& record) const;
  virtual bool CheckPhotoTrayPosition(PrinterStatusInfo& record) const;
  virtual CartridgeState GetAdditionalIncorrectPenInfo(std::uint32_t index) const;

  bool CheckUnsupportedCartridges(PrinterStatusInfo& record) const;
  CartridgeStatus GetHighestSeverityStatus(const APenInkStateMap& map) const;
  CartridgeState GetAdditionalInkLevelInfo(std::uint32_t index) const;

 private:
  bool CheckMissing(bool pens, PrinterStatusInfo& record) const;
  bool CheckStates(bool pens, PrinterStatusInfo& record) const;
};
