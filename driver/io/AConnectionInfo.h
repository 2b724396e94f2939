#pragma once
// The connection types of the driver bundle: its Info.plist lists them under
// "Connections", each name with six required entries: "key" (the XML key
// the printer models use), "description", "model-key", "device-id-template"
// (one "%@" placeholder for a model name), "uri-scheme" and "type" (a
// 32-bit number).  An entry that lacks one, or holds one of another type,
// is invisible to every lookup.  "Generic" is the type of any URI no entry
// claims.
//
// Lookups go through the names in the dictionary's enumeration order; the
// first entry that matches wins.  Scheme and key comparisons are exact and
// case-sensitive.
//
// Errors (the lookups by scheme and key swallow the errors of single
// entries):
//   GetConnectionInfoForName: AOrvNotFoundException "Cannot find connection
//     info object for specified name";
//   GetConnectionInfoForURIScheme: "... for specified URI scheme";
//   GetConnectionInfoForXMLKey: "... for specified XML key".

#include <memory>
#include <vector>

#include "driver/io/IConnectionInfo.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/ABundle.h"

class IConnectionInfoLookup {
 public:
  virtual bool IsMatched(const IConnectionInfo& info) const = 0;
  virtual ~IConnectionInfoLookup() {}
};

class AConnectionInfoLookupByURIScheme : public IConnectionInfoLookup {
 public:
  explicit AConnectionInfoLookupByURIScheme(com_orv_cups_tessel1_util_1_0::AOrvString scheme)
      : fScheme(std::move(scheme)) {}
  bool IsMatched(const IConnectionInfo& info) const override {
    return info.GetURISchemeString() == fScheme;
  }

 private:
  com_orv_cups_tessel1_util_1_0::AOrvString fScheme;
};

class AConnectionInfoLookupByXMLKey : public IConnectionInfoLookup {
 public:
  explicit AConnectionInfoLookupByXMLKey(com_orv_cups_tessel1_util_1_0::AOrvString key)
      : fKey(std::move(key)) {}
  bool IsMatched(const IConnectionInfo& info) const override {
    return info.GetXMLKeyString() == fKey;
  }

 private:
  com_orv_cups_tessel1_util_1_0::AOrvString fKey;
};

class ACRConnectionInfo : public IConnectionInfo {
 public:
  using ABundle = com_orv_cups_tessel1_util_1_0::ABundle;
  using AOrvString = com_orv_cups_tessel1_util_1_0::AOrvString;

  // The "Connections" dictionary, not retained; null when there is none.
  static CFDictionaryRef GetConnectionDictionary(const ABundle& bundle);
  // The connection names in enumeration order (empty without a dictionary).
  static std::vector<AOrvString> GetAvailableConnectionNames(const ABundle& bundle);
  static std::unique_ptr<IConnectionInfo> GetConnectionInfoForName(const AOrvString& name,
                                                                   const ABundle& bundle);
  // The first type the lookup accepts, or null.
  static std::unique_ptr<IConnectionInfo> GetConnectionInfoForLookup(
      const IConnectionInfoLookup& lookup, const ABundle& bundle);
  static std::unique_ptr<IConnectionInfo> GetConnectionInfoForURIScheme(const AOrvString& scheme,
                                                                        const ABundle& bundle);
  static std::unique_ptr<IConnectionInfo> GetConnectionInfoForXMLKey(const AOrvString& key,
                                                                     const ABundle& bundle);
};

class AConnectionInfo : public ACRConnectionInfo {
 public:
  // Fills the object from "Connections"/name; AOrvInternalException
  // "Failed to retrieve kConnectionsKey dictionary in
  // AConnectionInfo::InitializeWithConnectionName" without a dictionary,
  // "Failed to retrieve <key> value for <name> connection." for a missing
  // entry or value.
  void InitializeWithConnectionName(const AOrvString& name, const ABundle& bundle);

  AOrvString GetConnectionNameString() const override { return fName; }
  AOrvString GetXMLKeyString() const override { return fXMLKey; }
  AOrvString GetDescriptionString() const override { return fDescription; }
  AOrvString GetURISchemeString() const override { return fURIScheme; }
  AOrvString GetModelKeyString() const override { return fModelKey; }
  // The template with its first "%@" replaced by the model; a template
  // without one comes back unchanged.  Nothing else of the template is
  // interpreted.
  AOrvString DecorateModelName(const AOrvString& model) const override;
  std::int32_t GetType() const override { return fType; }

 private:
  std::int32_t fType = 0;
  AOrvString fName;
  AOrvString fXMLKey;
  AOrvString fDescription;
  AOrvString fModelKey;
  AOrvString fURIScheme;
  AOrvString fDeviceIDTemplate;
};
