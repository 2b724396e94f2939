#pragma once
// One extra PPD attribute of a printer model: a main keyword with an
// optional option part (spec) and its translation, and a value.  The
// generator writes it into the PPD as it stands.

#include "platform/orvutils/AOrvString.h"

class APPDAttribute {
 public:
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  APPDAttribute() = default;
  // The value comes second.
  APPDAttribute(const AOrvString& name, const AOrvString& value, const AOrvString& spec,
                const AOrvString& translation)
      : fName(name), fSpec(spec), fTranslation(translation), fValue(value) {}
  APPDAttribute(const APPDAttribute&) = default;
  APPDAttribute& operator=(const APPDAttribute&) = default;
  virtual ~APPDAttribute() = default;

  const AOrvString& GetName() const { return fName; }
  const AOrvString& GetSpec() const { return fSpec; }
  const AOrvString& GetTranslation() const { return fTranslation; }
  const AOrvString& GetValue() const { return fValue; }
  void SetName(const AOrvString& name) { fName = name; }
  void SetSpec(const AOrvString& spec) { fSpec = spec; }
  void SetTranslation(const AOrvString& translation) { fTranslation = translation; }
  void SetValue(const AOrvString& value) { fValue = value; }

 private:
  AOrvString fName;
  AOrvString fSpec;
  AOrvString fTranslation;
  AOrvString fValue;
};
