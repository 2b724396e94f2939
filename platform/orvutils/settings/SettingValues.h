#pragma once
// The value classes of the job settings. Each class has its kTypeName, the
// type tag of the settings whose values it makes (docs/job-settings.md lists
// them with the model-file form each one is read from).
//
// Rectangles are PMRect (top, left, bottom, right) kept in points (1/72
// inch); the getters with a resolution give them in dots of that resolution.

#include "platform/orvutils/ACounted.h"
#include "platform/orvutils/settings/ISettingValue.h"
#include "platform/pmticket/PMTicket.h"

#include <cstdint>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

// Code, user string, position and the reference count shared by every class.
class ASettingValueBase : public ACounted<ISettingValue> {
 public:
  AOrvString ToCodeString() const override { return fCode; }
  AOrvString ToUserString() const override { return fUser.IsEmpty() ? fCode : fUser; }
  std::int32_t GetPosition() const override { return fPosition; }

  void SetCodeString(const AOrvString& code) { fCode = code; }
  void SetUserString(const AOrvString& user) { fUser = user; }
  void SetPosition(std::int32_t position) { fPosition = position; }

  bool IsEqual(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  ASettingValueBase() = default;
  ASettingValueBase(const ASettingValueBase& other);
  // Content of the subclass for IsEqual (the code string and type are
  // already compared).
  virtual bool IsContentEqual(const ISettingValue& other) const = 0;

  AOrvString fCode;
  AOrvString fUser;
  std::int32_t fPosition = -1;
};

class ABooleanValue : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "bool";
  // Code strings are kPPDTrue and kPPDFalse.
  static ABooleanValue* Create(bool value);

  bool GetValue() const noexcept { return fValue; }
  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new ABooleanValue(*this); }
  // false before true.
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

  ABooleanValue() = default;
  explicit ABooleanValue(bool value);

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  bool fValue = false;
};

class AIntegerValue : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "int";
  // Without a code string the code string is the number in decimal.
  static AIntegerValue* CreateFromParameters(std::int32_t value,
                                             const AOrvString& code = AOrvString(),
                                             const AOrvString& user = AOrvString());

  std::int32_t GetValue() const noexcept { return fValue; }
  void SetValue(std::int32_t value) { fValue = value; }
  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new AIntegerValue(*this); }
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  std::int32_t fValue = 0;
};

// Free text (the job title): the code string is the text itself.
class AStringValue : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "string";
  static AStringValue* CreateFromParameters(const AOrvString& text);

  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new AStringValue(*this); }
  bool IsLessOfSameType(const ISettingValue& other) const override;

 protected:
  bool IsContentEqual(const ISettingValue&) const override { return true; }
};

class APaperSize : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "paper-size";

  // The sheet and its imageable area, in dots of `res` (points by default).
  PMRect GetPaperRect(const PMResolution& res = PMResolution{72.0, 72.0}) const;
  PMRect GetPageRect(const PMResolution& res = PMResolution{72.0, 72.0}) const;
  // In points.
  void SetPaperRect(const PMRect& rect) { fPaper = rect; }
  void SetPageRect(const PMRect& rect) { fPage = rect; }

  bool IsCustom() const noexcept { return fCustom; }
  bool IsBorderless() const noexcept { return fBorderless; }
  bool IsBanner() const noexcept { return fBanner; }
  void SetCustom(bool custom) { fCustom = custom; }
  void SetBorderless(bool borderless) { fBorderless = borderless; }
  void SetBanner(bool banner) { fBanner = banner; }
  // The PPD name of the size (kPaperSizePPDNameTag); the code string when
  // the model gives none.
  AOrvString GetPPDName() const { return fPPDName.IsEmpty() ? fCode : fPPDName; }
  void SetPPDName(const AOrvString& name) { fPPDName = name; }
  // Whether the automatic duplexer takes this size (true unless the model
  // says otherwise).
  bool GetAutoDuplex() const noexcept { return fAutoDuplex; }
  void SetAutoDuplex(bool allowed) { fAutoDuplex = allowed; }

  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  AOrvString GetTaggedString(const AOrvString& tag) const override;
  ISettingValue* Clone() const override { return new APaperSize(*this); }
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  PMRect fPaper{0, 0, 0, 0};
  PMRect fPage{0, 0, 0, 0};
  bool fCustom = false;
  bool fBorderless = false;
  bool fBanner = false;
  bool fAutoDuplex = true;
  AOrvString fPPDName;
};

class APaperType : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "paper-type";

  // Least distances from the sheet's edges that print on this paper, in
  // points (top, left, bottom, right); 0 where the model gives none.
  const PMRect& GetMarginLimitRect() const noexcept { return fMarginLimits; }
  void SetMarginLimitRect(const PMRect& rect) { fMarginLimits = rect; }
  // Whether the printer may use black ink on this paper, and whether the
  // automatic duplexer takes it (both true unless the model says otherwise).
  bool GetBlackInk() const noexcept { return fBlackInk; }
  void SetBlackInk(bool allowed) { fBlackInk = allowed; }
  bool GetAutoDuplex() const noexcept { return fAutoDuplex; }
  void SetAutoDuplex(bool allowed) { fAutoDuplex = allowed; }

  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new APaperType(*this); }
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  PMRect fMarginLimits{0, 0, 0, 0};
  bool fBlackInk = true;
  bool fAutoDuplex = true;
};

class APaperSource : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "paper-source";

  bool SupportsCustomPaperSizes() const noexcept { return fCustom; }
  void SetSupportsCustomPaperSizes(bool custom) { fCustom = custom; }
  // Code names of the paper sizes and types the source takes (allowed:
  // only those; disallowed: all but those), in model order; empty lists
  // restrict nothing.
  const std::vector<AOrvString>& GetAllowedMediaSizes() const noexcept { return fAllowedSizes; }
  const std::vector<AOrvString>& GetDisallowedMediaSizes() const noexcept {
    return fDisallowedSizes;
  }
  const std::vector<AOrvString>& GetAllowedMediaTypes() const noexcept { return fAllowedTypes; }
  const std::vector<AOrvString>& GetDisallowedMediaTypes() const noexcept {
    return fDisallowedTypes;
  }
  void SetAllowedMediaSizes(const std::vector<AOrvString>& names) { fAllowedSizes = names; }
  void SetDisallowedMediaSizes(const std::vector<AOrvString>& names) { fDisallowedSizes = names; }
  void SetAllowedMediaTypes(const std::vector<AOrvString>& names) { fAllowedTypes = names; }
  void SetDisallowedMediaTypes(const std::vector<AOrvString>& names) { fDisallowedTypes = names; }

  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new APaperSource(*this); }
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  bool fCustom = false;
  std::vector<AOrvString> fAllowedSizes;
  std::vector<AOrvString> fDisallowedSizes;
  std::vector<AOrvString> fAllowedTypes;
  std::vector<AOrvString> fDisallowedTypes;
};

class AColorSyncProfile : public ASettingValueBase {
 public:
  static constexpr const char kTypeName[] = "color-sync-profile";

  // A profile of number `profileID` whose ICC file is `url` (may be empty);
  // `flags` non-zero marks a profile left out of the model's profile set.
  static AColorSyncProfile* CreateFromParameters(const AOrvString& code, const AOrvString& user,
                                                 const AOrvString& url, std::int32_t profileID,
                                                 std::int32_t flags);

  std::int32_t GetProfileID() const noexcept { return fID; }
  const AOrvString& GetURL() const noexcept { return fURL; }
  // True for a profile that the model lists but does not offer.
  bool IsExcluded() const noexcept { return fFlags != 0; }
  std::int32_t GetFlags() const noexcept { return fFlags; }
  void SetProfileID(std::int32_t id) { fID = id; }
  void SetURL(const AOrvString& url) { fURL = url; }
  void SetFlags(std::int32_t flags) { fFlags = flags; }

  AOrvString GetTypeName() const override { return AOrvString(kTypeName); }
  ISettingValue* Clone() const override { return new AColorSyncProfile(*this); }
  // By profile number.
  bool IsLessOfSameType(const ISettingValue& other) const override;
  void Encode(CFMutableDictionaryRef dict) const override;

 protected:
  bool IsContentEqual(const ISettingValue& other) const override;

 private:
  std::int32_t fID = 0;
  std::int32_t fFlags = 0;
  AOrvString fURL;
};

}  // namespace com_orv_cups_tessel1_util_1_0
