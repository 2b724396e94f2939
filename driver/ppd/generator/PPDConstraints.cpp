// Constraint pairs between the options, the duplex, installable and photo
// groups, and the option groups of the run.
//
// A pair is written only when a PPD reader can resolve it: both keywords
// were written as options (or CustomPageSize as its keyword), each named
// choice is one of them, the two keywords differ, and the same pair was not
// written before.
#include <algorithm>

#include "driver/ppd/generator/APPDGenerator.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// A key without a code name gives an empty string, so callers never build a string from a null
// CFStringRef.
AOrvString CodeNameOf(JobSetting key) {
  const CFStringRef name = SettingCodeName(key);
  return name != nullptr ? AOrvString(name) : AOrvString();
}

// Find reports a position, so 0 means the match is at the very start; a prefix found further in
// does not count.
bool StartsWith(const AOrvString& text, CFStringRef prefix) { return text.Find(prefix) == 0; }

bool Contains(const std::vector<AOrvString>& list, const AOrvString& name) {
  return std::find_if(list.begin(), list.end(), [&](const AOrvString& entry) {
           return entry.Compare(name) == 0;
         }) != list.end();
}

}  // namespace

// This is a test and a record in one: a true result has already stored the pair, so the caller
// must write it, and asking again for the same pair gives false. A refusal stores nothing, so a
// pair refused because its option is not placed yet can still be accepted later.
bool APPDGenerator::AcceptConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                                     const AOrvString& choice1, const AOrvString& choice2,
                                     bool nonUI) {
  if (keyword1.Compare(keyword2) == 0) return false;
  // An empty choice asks only whether the keyword was written. Because of this test, a section
  // that places an option has to run before the constraint family that names it; otherwise the
  // pair is dropped without a message.
  if (!IsWritten(keyword1, choice1) || !IsWritten(keyword2, choice2)) return false;
  // A pair is written as both of its lines: either order is the same pair.
  const bool forward = keyword1.Compare(keyword2) < 0;
  // Each keyword moves together with its choice. PageSize/A4 against MediaType/plain is not
  // forward, so the key becomes U, MediaType, plain, PageSize, A4, the same as for the call with
  // both sides exchanged. The separator keeps neighbouring names from running together, and the N
  // or U prefix keeps a non-UI pair distinct from a UI pair with the same names.
  const std::string key = std::string(nonUI ? "N" : "U") + "\x1f" +
                          (forward ? keyword1 : keyword2).GetCString() + "\x1f" +
                          (forward ? choice1 : choice2).GetCString() + "\x1f" +
                          (forward ? keyword2 : keyword1).GetCString() + "\x1f" +
                          (forward ? choice2 : choice1).GetCString();
  return writtenConstraints.insert(key).second;
}

// The accepted pair is collected in the group and goes out with it, so this must be called before
// the group's Commit. CommitConstraint serves pairs whose option groups have already been
// committed.
void APPDGenerator::AddConstraint(PPD::AGroup& group, const AOrvString& keyword1,
                                  const AOrvString& keyword2, const AOrvString& choice1,
                                  const AOrvString& choice2, bool nonUI) {
  if (AcceptConstraint(keyword1, keyword2, choice1, choice2, nonUI))
    group.CreateNextConstraint(keyword1, keyword2, choice1, choice2, nonUI);
}

void APPDGenerator::CommitConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                                     const AOrvString& choice1, const AOrvString& choice2,
                                     bool nonUI) {
  if (AcceptConstraint(keyword1, keyword2, choice1, choice2, nonUI))
    Commit(PPD::AConstraint(keyword1, keyword2, choice1, choice2, nonUI));
}

// Two qualities against three modes ask for six pairs; an empty list on either side asks for none.
// The pairs are always UI constraints, and AddConstraint still drops each one whose choice was not
// written, so callers may pass names that an option does not offer.
void APPDGenerator::AddConstraintsToGroup(PPD::AGroup& group, const AOrvString& keyword1,
                                          const AOrvString& keyword2,
                                          const std::vector<AOrvString>& choices1,
                                          const std::vector<AOrvString>& choices2) {
  for (const AOrvString& a : choices1)
    for (const AOrvString& b : choices2) AddConstraint(group, keyword1, keyword2, a, b, false);
}

// ---------------------------------------------------------------------------
// Families

void APPDGenerator::SendCnstOnPaperSrcAndInstalledPaperSrc(PPD::AGroup& group) {
  // GetSettingForKey throws when the model lacks the setting. The catch turns that into "no pairs"
  // instead of failing the run, since a lower tray is optional.
  try {
    const ASetting* lower = GetSettingForKey(kJobSettingLowerTray);
    if (!lower->IsInstallableOption() || lower->GetEnabledState() != 0x10001) return;
    for (const ASettingValueResource& source : paperSourceValues.values) {
      const AOrvString code = source.ToCodeString();
      // These three sources draw on the lower tray, so each conflicts with the tray's installable
      // option being kPPDFalse. That option comes from SendInstallableOptions, which has to run
      // earlier or AcceptConstraint refuses the pairs.
      if (code.Compare("Tray2") == 0 || code.Compare("UpperThenLower") == 0 ||
          code.Compare("LowerThenUpper") == 0)
        AddConstraint(group, AOrvString("OrvPaperSource"), lower->GetCodeName(), code,
                      AOrvString(kPPDFalse), false);
    }
  } catch (const AOrvException&) {
  }
}

void APPDGenerator::SendCnstOnPaperSrcAndPaperSizes(PPD::AGroup& group) {
  for (const ASettingValueResource& value : paperSourceValues.values) {
    const APaperSource* source = value_cast<APaperSource>(value);
    const AOrvString code = value.ToCodeString();
    // CustomPageSize is not a UI option of the file, hence the nonUI flag. Custom sizes are
    // covered by this one pair per source and are skipped in the size loop below.
    if (supportsCustomPaperSizes && !source->SupportsCustomPaperSizes())
      AddConstraint(group, AOrvString("CustomPageSize"), AOrvString("OrvPaperSource"),
                    AOrvString(kPPDTrue), code, true);
    const std::vector<AOrvString>& allowed = source->GetAllowedMediaSizes();
    const std::vector<AOrvString>& disallowed = source->GetDisallowedMediaSizes();
    for (const ASettingValueResource& sizeValue : paperSizeValues.values) {
      const APaperSize* size = value_cast<APaperSize>(sizeValue);
      if (size->IsCustom()) continue;
      const AOrvString sizeCode = sizeValue.ToCodeString();
      // A non-empty allowed list decides alone and the disallowed list is then ignored: with A4
      // allowed, Letter is refused whatever the other list says. With both lists empty nothing is
      // refused. The lists hold code names, so the test uses the size's code name while the pair
      // carries its PPD name.
      const bool refused =
          !allowed.empty() ? !Contains(allowed, sizeCode) : Contains(disallowed, sizeCode);
      if (refused)
        AddConstraint(group, AOrvString("OrvPaperSource"), AOrvString("PageSize"), code,
                      size->GetPPDName(), false);
    }
  }
}

// Two families are written here: source against media type, then page size against media type. The
// caller's hasSeveralMediaTypes guard therefore switches off both.
void APPDGenerator::SendCnstOnPaperSrcAndMediaType(PPD::AGroup& group) {
  for (const ASettingValueResource& value : paperSourceValues.values) {
    const APaperSource* source = value_cast<APaperSource>(value);
    const std::vector<AOrvString>& allowed = source->GetAllowedMediaTypes();
    const std::vector<AOrvString>& disallowed = source->GetDisallowedMediaTypes();
    if (allowed.empty() && disallowed.empty()) continue;
    for (const ASettingValueResource& type : mediaTypeValues.values) {
      const AOrvString typeCode = type.ToCodeString();
      if (StartsWith(typeCode, kCustomDummmyMediaPrefix)) continue;
      // Unlike the paper size rule, both lists apply together. With plain and glossy allowed and
      // glossy disallowed, glossy is refused; the size rule would let it pass.
      const bool refused = (!allowed.empty() && !Contains(allowed, typeCode)) ||
                           (!disallowed.empty() && Contains(disallowed, typeCode));
      if (refused)
        AddConstraint(group, AOrvString("OrvPaperSource"), AOrvString("MediaType"),
                      value.ToCodeString(), typeCode, false);
    }
  }
  for (const ASettingValueResource& sizeValue : paperSizeValues.values) {
    const APaperSize* size = value_cast<APaperSize>(sizeValue);
    if (size->IsCustom()) continue;
    std::vector<AOrvString> refused;
    printerInformation->GetDisallowedPaperTypeList(sizeValue.ToCodeString(), refused);
    for (const AOrvString& typeCode : refused) {
      // The model may name types that are not among this printer's values; those are passed over,
      // as are types with the custom prefix, which the source loop above leaves out too.
      if (std::none_of(mediaTypeValues.values.begin(), mediaTypeValues.values.end(),
                       AValueCodeNameComparator(typeCode)) ||
          StartsWith(typeCode, kCustomDummmyMediaPrefix))
        continue;
      AddConstraint(group, AOrvString("PageSize"), AOrvString("MediaType"), size->GetPPDName(),
                    typeCode, false);
    }
  }
}

// The model is asked by the size's code name, but the pair must carry the PPD name, because that
// is how the PageSize choice was written. Qualities the model lists but this printer does not
// offer are skipped.
void APPDGenerator::SendCnstOnQualitiesAndPaperSizes(PPD::AGroup& group) {
  for (const ASettingValueResource& sizeValue : paperSizeValues.values) {
    const APaperSize* size = value_cast<APaperSize>(sizeValue);
    if (size->IsCustom()) continue;
    std::vector<AOrvString> refused;
    printerInformation->GetDisallowedQualitiesForPaperSize(sizeValue.ToCodeString(), refused);
    for (const AOrvString& quality : refused) {
      if (std::none_of(qualityValues.values.begin(), qualityValues.values.end(),
                       AValueCodeNameComparator(quality)))
        continue;
      AddConstraint(group, AOrvString("PageSize"), AOrvString("OutputMode"), size->GetPPDName(),
                    quality, false);
    }
  }
}

void APPDGenerator::SendCnstOnQualitiesAndPaperTypes(PPD::AGroup& group) {
  // With a single media type SendOptionGroups places no MediaType option to constrain. The test
  // sits here because the caller runs this family without a guard.
  if (!hasSeveralMediaTypes) return;
  for (const ASettingValueResource& type : mediaTypeValues.values) {
    const ValuePickType allowed =
        printerInformation->GetPrintQualitiesForPaperType(type.ToCodeString());
    // The model tells which qualities a type allows, while constraints need the opposite, so the
    // allowed ones are struck from a copy of the full list. With draft, normal and best offered
    // and normal and best allowed, draft is left and gives one pair. A type with no allowed
    // quality conflicts with every quality. The copy keeps qualityValues intact for later
    // sections.
    std::vector<ASettingValueResource> left = qualityValues.values;
    for (const ASettingValueResource& quality : allowed.values) {
      const auto found = std::find(left.begin(), left.end(), quality);
      if (found != left.end()) left.erase(found);
    }
    for (const ASettingValueResource& quality : left)
      AddConstraint(group, AOrvString("MediaType"), AOrvString("OutputMode"), type.ToCodeString(),
                    quality.ToCodeString(), false);
  }
}

void APPDGenerator::SendCnstOnMediaTypeAndColorMode(PPD::AGroup& group) {
  // The cupsVersion field starts at 272, so the family stays silent until a constructor has set a
  // value of 288 or more.
  if (cupsVersion < 288 || !hasColorSyncMode) return;
  std::vector<AOrvString> profiled;
  printerInformation->GetPaperTypesCodeNamesForColorSync(profiled);
  for (const ASettingValueResource& type : mediaTypeValues.values) {
    const AOrvString code = type.ToCodeString();
    // The list names the types that work with ColorSync, so a type absent from it gets the pair.
    // An empty list makes every media type conflict with that mode.
    if (!Contains(profiled, code))
      AddConstraint(group, AOrvString("MediaType"), AOrvString("OrvColorMode"), code,
                    AOrvString(kColorSyncCodeName), false);
  }
}

// The caller passes the true-black value only after finding it among the color modes, so models
// without that mode write none of these pairs. Types that report black ink stay free to combine
// with it.
void APPDGenerator::SendCnstOnTrueBlackAndMediaTypes(PPD::AGroup& group,
                                                     const ASettingValueResource& trueBlack) {
  for (const ASettingValueResource& type : mediaTypeValues.values) {
    if (value_cast<APaperType>(type)->GetBlackInk()) continue;
    AddConstraint(group, AOrvString("OrvColorMode"), AOrvString("MediaType"),
                  trueBlack.ToCodeString(), type.ToCodeString(), false);
  }
}

// Every quality except highest and best conflicts with the two externally managed color modes.
// With draft, normal and best offered and both modes present, draft and normal give four pairs.
// The qualities are read afresh from the job setting, not from qualityValues, and a missing
// setting throws to the caller.
void APPDGenerator::SendCnstOnColorModeAndQuality(PPD::AGroup& group) {
  std::vector<AOrvString> qualities;
  for (const auto& entry : GetSettingForKey(kJobSettingPrintQuality)->GetAllValidValues(true)) {
    const AOrvString code = entry.second.ToCodeString();
    if (code.Compare("highest") != 0 && code.Compare("best") != 0) qualities.push_back(code);
  }
  std::vector<AOrvString> modes;
  for (const ASettingValueResource& mode : colorModeValues.values) {
    const AOrvString code = mode.ToCodeString();
    if (code.Compare("colorsync") == 0 || code.Compare("application-managed") == 0)
      modes.push_back(code);
  }
  AddConstraintsToGroup(group, AOrvString("OutputMode"), CodeNameOf(kJobSettingColorMode),
                        qualities, modes);
}

// The pairs are committed directly, so SendAutoDuplex must already have placed OrvDuplex. Custom
// sizes are left to the CustomPageSize pair in SendOptionGroups.
void APPDGenerator::SendCnstOnDuplexAndPaperSizes() {
  for (const ASettingValueResource& sizeValue : paperSizeValues.values) {
    const APaperSize* size = value_cast<APaperSize>(sizeValue);
    if (size->IsCustom() || size->GetAutoDuplex()) continue;
    // The empty choice makes the constraint name the keyword alone, which a PPD reader takes as
    // any choice other than None or False. One line thus covers both binding choices, and None
    // stays valid for every size.
    CommitConstraint(AOrvString("OrvDuplex"), AOrvString("PageSize"), AOrvString(),
                     size->GetPPDName(), false);
  }
}

void APPDGenerator::SendCnstOnDuplexAndPaperTypes() {
  for (const ASettingValueResource& type : mediaTypeValues.values) {
    // A type that supports automatic duplex needs no pair; the others use the same keyword-only
    // form as the sizes, so one-sided printing on them is unaffected.
    if (value_cast<APaperType>(type)->GetAutoDuplex()) continue;
    CommitConstraint(AOrvString("OrvDuplex"), AOrvString("MediaType"), AOrvString(),
                     type.ToCodeString(), false);
  }
}

void APPDGenerator::SendCnstOnAutoCutterAndPaperSources() {
  for (const ASettingValueResource& source : paperSourceValues.values) {
    const AOrvString code = source.ToCodeString();
    // Roll feeds the cutter and Automatic may select it, so neither conflicts. Any other source,
    // such as Tray2, conflicts with CutMedia as a whole: the empty choice stands for every cutting
    // choice except None or False.
    if (code.Compare("Roll") == 0 || code.Compare("Automatic") == 0) continue;
    CommitConstraint(AOrvString("OrvPaperSource"), AOrvString("CutMedia"), code, AOrvString(),
                     false);
  }
}

// ---------------------------------------------------------------------------
// Duplex, installable and photo groups

void APPDGenerator::SendAutoDuplex() {
  PPD::AGroup group(
      PPD::AStringValue(AOrvString("OrvTwoSidedPrinting"), Localize("Two-Sided Printing")));
  PPD::AUI built(PPD::AOption("OrvDuplex", Localize("Print Both Sides")), PPD::AUI::kAutoType);
  // The choice name None matters: the keyword-only duplex constraints rely on it to exempt
  // one-sided printing. Renaming it would make even that choice conflict with sizes and types that
  // cannot be duplexed.
  built.CreateNextMain(PPD::AInvocationValue("<</Duplex false /Tumble false>>setpagedevice"),
                       PPD::AOption("None", Localize("Off")), false);
  // In PostScript, Tumble decides whether the back side is turned upside down relative to the
  // front: false suits binding on the side, true binding at the top.
  built.CreateNextMain(PPD::AInvocationValue("<</Duplex true /Tumble false>>setpagedevice"),
                       PPD::AOption("OrvDuplexOnSide", Localize("Binding on the side")), false);
  built.CreateNextMain(PPD::AInvocationValue("<</Duplex true /Tumble true>>setpagedevice"),
                       PPD::AOption("OrvDuplexOnTop", Localize("Binding at the top")), false);
  // PlaceUI copies the finished UI and records its choices, so the UI must have all its choices by
  // now, and later constraint families can find OrvDuplex.
  PlaceUI(group, built, PPD::AUI::kAutoType, AOrvString("None"));
  Commit(group);
}

void APPDGenerator::SendInstallableOptions() {
  PPD::AGroup group(
      PPD::AStringValue(AOrvString("InstallableOptions"), Localize("Options Installed")));
  // Null entries in the settings list are tolerated. Adding the settings also records their
  // choices, which both the default check below and the later tray and duplexer constraints depend
  // on.
  for (ASetting* setting : jobSettings->GetInstallableOptionSettings())
    if (setting != nullptr) AddSettingToGroup(group, setting, nullptr, nullptr, false, true);
  // The device is consulted only when there is a URI to reach it and at least one option to
  // update; otherwise the defaults from the model stand.
  if (!deviceURI.IsEmpty() && !group.GetUIs().empty()) {
    // Create may yield nothing, in which case the model's defaults are kept. The updater receives
    // this generator as its context.
    AutoResource<IPPDUpdater> updater(
        ACRPPDUpdater::Create(AOrvString("AInstallableOptionsUpdater"), this));
    if (updater) {
      // The UIs are taken by reference, so a new default changes the group itself; this has to
      // happen before Commit. An option for which the updater has no answer keeps its default.
      for (PPD::AUI& ui : group.GetUIs()) {
        AOrvString value;
        if (!updater->GetValue(ui.GetOption().GetName(), value)) continue;
        // Only an answer that names a choice of the option becomes its default.
        if (IsWritten(ui.GetOption().GetName(), value))
          ui.SetDefault(PPD::AOption(value, PPD::NoTranslation()));
      }
    }
  }
  Commit(group);
}

void APPDGenerator::SendDigitalPhoto() {
  try {
    if (GetSettingForKey(kJobSettingPhotoOptions)->GetEnabledState() != 0x10001) return;
    // These are the fast qualities that the photo enhancements conflict with. If the printer
    // offers none of them the list stays empty, and the group is written without constraints.
    std::vector<AOrvString> fast;
    for (const ASettingValueResource& quality : qualityValues.values) {
      const AOrvString code = quality.ToCodeString();
      if (code.Compare("high-speed-draft") == 0 || code.Compare("draft") == 0 ||
          code.Compare("fast-normal") == 0)
        fast.push_back(code);
    }
    const ASetting* simple = GetSettingForKey(kJobSettingSimpleImageEnhancement);
    // The state of the simple enhancement setting selects the form of the group: six separate
    // photo options, or one combined option in the else branch.
    if (simple->GetEnabledState() == 0x40004) {
      PPD::AGroup group(
          PPD::AStringValue(AOrvString("OrvDigitalPhoto"), Localize("Trueva Digital Photography")));
      for (JobSetting key :
           {kJobSettingDigitalFlash, kJobSettingContrastEnhance, kJobSettingSmartFocus,
            kJobSettingSmoothing, kJobSettingSharpness, kJobSettingRedEye})
        AddSettingToGroup(group, key, nullptr, nullptr, false);
      // One list serves four settings because AddConstraint drops levels a setting did not write.
      // A setting offering just low and high, against two fast qualities, gives four pairs.
      const std::vector<AOrvString> levels = {AOrvString("low"), AOrvString("medium"),
                                              AOrvString("high"), AOrvString("automatic")};
      for (JobSetting key : {kJobSettingDigitalFlash, kJobSettingContrastEnhance,
                             kJobSettingSmoothing, kJobSettingSharpness})
        AddConstraintsToGroup(group, CodeNameOf(key), AOrvString("OutputMode"), levels, fast);
      // For these two settings only the automatic choice conflicts with the fast qualities, so
      // their other choices remain usable in draft printing.
      const std::vector<AOrvString> automatic = {AOrvString("automatic")};
      for (JobSetting key : {kJobSettingSmartFocus, kJobSettingRedEye})
        AddConstraintsToGroup(group, CodeNameOf(key), AOrvString("OutputMode"), automatic, fast);
      Commit(group);
    } else {
      ValuePickType values;
      GetAllValuesForSetting(kJobSettingSimpleImageEnhancement, values);
      PPD::AGroup group(
          PPD::AStringValue(AOrvString("OrvDigitalPhoto"), Localize("Orv Trueva Technologies")));
      AddSettingToGroup(group, kJobSettingSimpleImageEnhancement, nullptr, nullptr, false);
      std::vector<AOrvString> choices;
      for (const ASettingValueResource& value : values.values) {
        const AOrvString code = value.ToCodeString();
        // The off choice enhances nothing and stays compatible with the fast qualities; every
        // other value conflicts with them.
        if (code.Compare(kSimpleImageEnhancementOffCodeName) != 0) choices.push_back(code);
      }
      AddConstraintsToGroup(group, CodeNameOf(kJobSettingSimpleImageEnhancement),
                            AOrvString("OutputMode"), choices, fast);
      Commit(group);
    }
  } catch (const AOrvNotFoundException& e) {
    // A missing setting costs only the photo group: the group is local to the try block, so an
    // exception before its Commit discards it and the run continues after this message. Exceptions
    // of other types pass on to the caller.
    proxy.DumpMessageV("Exception thrown in HandleGetPPD:%s",
                       AStreamWarningsProxy::Printable(std::string(e.GetMessage())).c_str());
  }
}

// ---------------------------------------------------------------------------
// The option groups of the run

void APPDGenerator::SendOptionGroups() {
  {
    // Within this block the options a family names are placed before that family runs, because
    // AcceptConstraint refuses keywords not yet written. Keep that order when moving a call or
    // adding a family.
    PPD::AGroup group(PPD::AStringValue(AOrvString("OrvPaper"), Localize("Paper")));
    if (hasSeveralMediaTypes) SendPaperTypes(group);
    SendQualities(group);
    SendColorModes(group);
    SendColorModels(group);
    SendPaperSources(group);
    SendOutputSources(group);
    if (printerInformation->ModelSupportsOptimization()) SendOptimization(group);
    if (printerInformation->ModelSupportsAutoCutter()) SendAutoCutter(group);
    SendCnstOnPaperSrcAndInstalledPaperSrc(group);
    SendCnstOnPaperSrcAndPaperSizes(group);
    // The guard matches the one on SendPaperTypes: without a MediaType option neither the source
    // pairs nor the size pairs of this family could be accepted.
    if (hasSeveralMediaTypes) SendCnstOnPaperSrcAndMediaType(group);
    SendCnstOnQualitiesAndPaperSizes(group);
    SendCnstOnQualitiesAndPaperTypes(group);
    SendCnstOnMediaTypeAndColorMode(group);
    SendResolutions(group);
    SendMirror(group);
    if (hasSeveralMediaTypes)
      for (const ASettingValueResource& mode : colorModeValues.values)
        if (mode.ToCodeString().Compare("true-black") == 0)
          SendCnstOnTrueBlackAndMediaTypes(group, mode);
    SendCnstOnColorModeAndQuality(group);
    // From here on the group is closed; later pairs on its options, such as those for duplex and
    // the cutter, go through CommitConstraint.
    Commit(group);
  }

  if (printerInformation->ModelSupportsAutoDuplex()) {
    // This comes first in the block because every duplex constraint below needs OrvDuplex to be
    // recorded as written.
    SendAutoDuplex();
    SendEmptyEntry("APDuplexRequiresFlippedMargin",
                   PPD::AStringValue(AOrvString(kPPDTrue), PPD::NoTranslation()));
    SendEmptyEntry("cupsFlipDuplex", PPD::AStringValue(AOrvString(kPPDTrue), PPD::NoTranslation()));
    SendEmptyEntry("cupsBackSides", PPD::AStringValue(AOrvString("Rotated"), PPD::NoTranslation()));
    SendCnstOnDuplexAndPaperSizes();
    if (hasSeveralMediaTypes) SendCnstOnDuplexAndPaperTypes();
    // The size loop skips custom sizes, so their conflict with duplex is stated here once, as a
    // non-UI pair, when the duplexer cannot take them.
    if (supportsCustomPaperSizes && !printerInformation->DuplexerSupportsCustomPaperSize())
      CommitConstraint(AOrvString("CustomPageSize"), AOrvString("OrvDuplex"), AOrvString(kPPDTrue),
                       AOrvString(), true);
    // A model that supports automatic duplex must also have this setting: the lookup throws when
    // it is missing, and nothing here catches that.
    const ASetting* duplexer = GetSettingForKey(kJobSettingAutoDuplexer);
    // Where the state matches, two-sided printing conflicts with the duplexer option set to
    // kPPDFalse. None remains selectable, since the duplex side names no choice.
    if (duplexer->GetEnabledState() == 0x10001)
      CommitConstraint(AOrvString("OrvDuplex"), CodeNameOf(kJobSettingAutoDuplexer), AOrvString(),
                       AOrvString(kPPDFalse), false);
  }

  SendDigitalPhoto();
  // Both OrvPaperSource and CutMedia were placed in the paper group, under the same model test for
  // the cutter, so the pairs can be committed directly here.
  if (printerInformation->ModelSupportsAutoCutter()) SendCnstOnAutoCutterAndPaperSources();

  {
    PPD::AGroup group(PPD::AStringValue(AOrvString("OrvColorOptions"), Localize("Color Options")));
    if (hasGrayscaleMode) SendGrayscaleOptionsAndConstraints(group);
    // SendICCProfiles fills this set through the reference. The set drops repeated names and
    // decides the order in which the profiles are listed below.
    ProfileNameSet customProfiles;
    SendICCProfiles(group, customProfiles);
    Commit(group);
    // The custom matching keyword and its profile list are written together or not at all, so the
    // file never announces custom color matching without naming a profile.
    if (!customProfiles.empty()) {
      SendEmptyEntry("APSupportsCustomColorMatching",
                     PPD::AStringValue(AOrvString(kPPDTrue), PPD::NoTranslation()));
      PPD::AKeyWordRecorder profiles("APCustomColorMatchingProfile");
      for (const AOrvString& name : customProfiles)
        profiles.CreateNextMain(PPD::AStringValue(name, PPD::NoTranslation()), PPD::EmptyOption());
      Commit(profiles);
    }
  }
}
