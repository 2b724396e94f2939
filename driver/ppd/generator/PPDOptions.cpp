// Options from job settings, the resolution, quality and colour options and
// the media options of the main options group.
#include <set>

#include "driver/ppd/generator/APPDGenerator.h"
#include "driver/ppd/model/PPDPageSize.h"
#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// Choice labels for Boolean settings when AddSettingToGroup is asked for installed labels; they
// replace the text the value supplies itself, and still pass through Localize.
const char* const kInstalled = "Installed";
const char* const kNotInstalled = "Not Installed";

// The template must hold exactly two %d fields, horizontal resolution first. Casting to int drops
// any fraction. The longest template used here stays well below 128 characters even with two
// full-width integers, and snprintf would cut longer text instead of overrunning the buffer.
AOrvString FillPPDResolution(const PMResolution& resolution, const char* tmpl) {
  char text[128];
  std::snprintf(text, sizeof(text), tmpl, static_cast<int>(resolution.hRes),
                static_cast<int>(resolution.vRes));
  return AOrvString(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Placing UIs

PPD::AUI* APPDGenerator::PlaceUI(PPD::AGroup& group, const PPD::AUI& built, PPD::AUI::EUIType type,
                                 const AOrvString& defaultChoice) {
  // The caller collects choices in a free-standing UI first, so that nothing has touched the group
  // yet if there turn out to be none. Callers can therefore pass an empty list without checking
  // it.
  const auto& mains = built.GetRecorder().GetMains();
  // A UI without a choice is no option at all for a PPD reader.
  if (mains.empty()) return nullptr;
  PPD::AUI& ui = group.CreateNextUI(built.GetOption(), type);
  // This set is kept per keyword and outlives the call: IsWritten answers from it later, and a
  // keyword placed a second time loses the choices it already has.
  std::set<AOrvString>& names = writtenChoices[built.GetOption().GetName()];
  AOrvString first;
  // Choices A, B, A with a default of C give A and B in that order and a default of A: the second
  // A fails the insert and is skipped, and C is not in the set. The first occurrence wins, along
  // with its label and invocation.
  for (const PPD::AMainKeyWord& main : mains) {
    const AOrvString& name = main.GetOption().GetName();
    if (!names.insert(name).second) {
      proxy.DumpMessageV("Choice %s of %s is listed twice; written once",
                         AStreamWarningsProxy::Printable(name).c_str(),
                         AStreamWarningsProxy::Printable(built.GetOption().GetName()).c_str());
      continue;
    }
    if (first.IsEmpty()) first = name;
    ui.CreateNextMain(*main.GetValue(), main.GetOption(), false);
  }
  // The default names a written choice, else the first.
  const AOrvString chosen = names.count(defaultChoice) != 0 ? defaultChoice : first;
  // The default carries only the choice name and no translation, because the label already stands
  // on the choice itself.
  ui.SetDefault(PPD::AOption(chosen, PPD::NoTranslation()));
  return &ui;
}

// An empty choice asks only whether the keyword was written at all. The lookup uses find, since
// operator[] would enter an unknown keyword and make a later question about it succeed.
bool APPDGenerator::IsWritten(const AOrvString& keyword, const AOrvString& choice) const {
  const auto found = writtenChoices.find(keyword);
  if (found == writtenChoices.end()) return false;
  return choice.IsEmpty() || found->second.count(choice) != 0;
}

// ---------------------------------------------------------------------------
// Options from job settings

void APPDGenerator::AddSettingToGroup(PPD::AGroup& group, ASetting* setting,
                                      const AOrvString* keyword, const AOrvString* label,
                                      bool skipIfSingle, bool installedLabels) {
  // A null setting is accepted and adds nothing, as does a setting in this one enabled state;
  // every other state goes on.
  if (setting == nullptr || setting->GetEnabledState() == 0x40004) return;
  const ASettingValueMap values = setting->GetAllValidValues(true);
  // The test counts the valid values before duplicates are dropped. The group is still untouched
  // here, so a skipped setting leaves no trace in it or in writtenChoices.
  if (skipIfSingle && values.size() < 2) return;
  const bool isBoolean = setting->GetTypeTag().Compare(ABooleanValue::kTypeName) == 0;
  // Without an override the setting's code name becomes the PPD keyword. Code that refers to the
  // option afterwards has to use the same name, as SendGrayscaleOptionsAndConstraints does.
  const AOrvString name = keyword != nullptr ? *keyword : setting->GetCodeName();
  const PPD::AUI::EUIType type = isBoolean ? PPD::AUI::kBoolean : PPD::AUI::kPickOne;
  PPD::AUI built(PPD::AOption(name, Localize(label != nullptr ? *label : setting->GetUserName())),
                 type);
  // Copying the map's values into a set lists the choices in the order of the values themselves,
  // not of the map's keys, and merges values that compare equal.
  std::set<ASettingValueResource> ordered;
  for (const auto& entry : values) ordered.insert(entry.second);
  for (const ASettingValueResource& value : ordered) {
    AOrvString choice = value.ToValueString();
    AOrvString text = value.ToUserString();
    ABooleanValue* flag = nullptr;
    // A Boolean UI needs the PPD keywords for true and false as choice names, so the value's own
    // string is replaced. The label changes only when installed labels are wanted.
    if (isBoolean && value_cast_no_throw<ABooleanValue>(value, flag)) {
      choice = flag->GetValue() ? kPPDTrue : kPPDFalse;
      if (installedLabels) text = flag->GetValue() ? kInstalled : kNotInstalled;
    }
    built.CreateNextMain(PPD::EmptyInvocation(), PPD::AOption(choice, Localize(text)), false);
  }
  // The default goes through the same mapping as the choices, otherwise its name would not match
  // one of them. A Boolean default of true becomes kPPDTrue, for example. An empty default leaves
  // the name empty, and PlaceUI then takes the first choice.
  const ASettingValueResource& defaultValue = setting->GetDefaultValue();
  AOrvString defaultChoice;
  ABooleanValue* flag = nullptr;
  if (isBoolean && value_cast_no_throw<ABooleanValue>(defaultValue, flag))
    defaultChoice = flag->GetValue() ? kPPDTrue : kPPDFalse;
  else if (!defaultValue.empty())
    defaultChoice = defaultValue.ToValueString();
  PlaceUI(group, built, type, defaultChoice);
}

// Looks the setting up by key and leaves installedLabels off, so Boolean choices keep the text of
// their own values.
void APPDGenerator::AddSettingToGroup(PPD::AGroup& group, JobSetting key, const AOrvString* keyword,
                                      const AOrvString* label, bool skipIfSingle) {
  AddSettingToGroup(group, GetSettingForKey(key), keyword, label, skipIfSingle, false);
}

// ---------------------------------------------------------------------------
// Resolution, quality and colour

void APPDGenerator::SendResolutions(PPD::AGroup& group) {
  // The set drops equal resolutions and fixes their order, which decides below which one becomes
  // the automatic choice.
  std::set<PMResolution> resolutions;
  printerInformation->GetRendererMaxResolutions(resolutions);
  if (resolutions.empty()) {
    proxy.DumpMessageV("Resolution list is empty.");
    return;
  }
  PPD::AUI built(PPD::AOption("Resolution", Localize("Resolution")), PPD::AUI::kAutoType);
  bool first = true;
  AOrvString automatic;
  for (const PMResolution& resolution : resolutions) {
    // A resolution of 600 by 300 gives the choice name 600x300dpi and the invocation
    // <</HWResolution[600 300]>>setpagedevice.
    const AOrvString choice = FillPPDResolution(resolution, "%dx%ddpi");
    const PPD::AInvocationValue script(
        FillPPDResolution(resolution, "<</HWResolution[%d %d]>>setpagedevice"));
    // The first resolution in set order is labelled "Automatic" but keeps its real name and
    // invocation, so choosing it sets that resolution. With 300x300 first and 600x600 second, the
    // reader sees "Automatic" and "600 x 600 dpi", and the default is 300x300dpi.
    if (first) {
      automatic = choice;
      built.CreateNextMain(script, PPD::AOption(choice, Localize("Automatic")), false);
      first = false;
    } else {
      built.CreateNextMain(
          script, PPD::AOption(choice, Localize(FillPPDResolution(resolution, "%d x %d dpi"))),
          false);
    }
  }
  // "Automatic" is a choice of its own keyword: no constraint can bind a
  // keyword to itself, so none is written.
  PlaceUI(group, built, PPD::AUI::kAutoType, automatic);
}

// Lists every quality of the model whatever the paper type; the current paper type influences only
// which one is the default.
void APPDGenerator::SendQualities(PPD::AGroup& group) {
  PPD::AUI built(PPD::AOption("OutputMode", Localize("Quality")), PPD::AUI::kAutoType);
  const ValuePickType allowed =
      printerInformation->GetPrintQualitiesForPaperType(mediaTypeValues.value.ToCodeString());
  // The quality tied to the paper type wins over the general one. Should the result not be among
  // the listed qualities, PlaceUI falls back to the first.
  const ASettingValueResource& defaultValue =
      !allowed.value.empty() ? allowed.value : qualityValues.value;
  for (const ASettingValueResource& value : qualityValues.values) {
    const AOrvString code = value.ToCodeString();
    built.CreateNextMain(
        PPD::AInvocationValue(AOrvString("<</OutputMode(") + code + ")>>setpagedevice"),
        PPD::AOption(code, Localize(value.ToUserString())), false);
  }
  PlaceUI(group, built, PPD::AUI::kAutoType,
          defaultValue.empty() ? AOrvString() : defaultValue.ToCodeString());
}

// The choices have empty invocations, so a selection is carried by the option's name and not by
// any PostScript code.
void APPDGenerator::SendColorModes(PPD::AGroup& group) {
  PPD::AUI built(PPD::AOption("OrvColorMode", Localize("Color")), PPD::AUI::kPickOne);
  for (const ASettingValueResource& value : colorModeValues.values)
    built.CreateNextMain(PPD::EmptyInvocation(),
                         PPD::AOption(value.ToCodeString(), Localize(value.ToUserString())), false);
  PlaceUI(group, built, PPD::AUI::kPickOne,
          colorModeValues.value.empty() ? AOrvString() : colorModeValues.value.ToCodeString());
}

void APPDGenerator::SendColorModels(PPD::AGroup& group) {
  const PPD::AInvocationValue gray8(
      "<</cupsColorOrder 0/cupsColorSpace 3/cupsBitsPerColor 8>>setpagedevice");
  const PPD::AInvocationValue rgb8(
      "<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 8>>setpagedevice");
  const PPD::AInvocationValue rgbw8(
      "<</cupsColorOrder 0/cupsColorSpace 17/cupsBitsPerColor 8>>setpagedevice");
  const PPD::AInvocationValue rgb16(
      "<</cupsColorOrder 0/cupsColorSpace 1/cupsBitsPerColor 16>>setpagedevice");
  const PPD::AInvocationValue rgbw16(
      "<</cupsColorOrder 0/cupsColorSpace 17/cupsBitsPerColor 16>>setpagedevice");
  // These flags gather what all formats together can do, so several formats with the same ability
  // still yield one choice.
  bool color = false, colorX = false, deep = false, deepX = false, gray = false;
  const std::set<IRasterFormat*> formats = printerInformation->CreateSupportedPixelFormats();
  // Each format is released at the end of its own pass, and must not be used after that; only the
  // flags survive the loop.
  for (IRasterFormat* format : formats) {
    if (format->HasColor()) {
      color = true;
      if (format->HasX()) colorX = true;
      // The 16-bit flags depend on the exact component count. A 16-bit colour format with four
      // components and HasX sets color, colorX and deepX, which offers RGB, RGBW and RGBW64 but
      // not RGB48.
      if (format->GetColorBitsPerComponent() == 16) {
        if (format->GetColorComponents() == 3) deep = true;
        if (format->GetColorComponents() == 4) deepX = true;
      }
    } else if (format->HasK()) {
      gray = true;
    }
    format->Release();
  }
  // Leaving here keeps "None" from becoming the only choice when cupsVersion is below 288. Past
  // this point color or gray is set, so the default passed to PlaceUI, RGB or Gray, is always one
  // of the choices.
  if (!color && !colorX && !deep && !deepX && !gray) return;
  PPD::AUI built(PPD::AOption("ColorModel", Localize("Color Model")), PPD::AUI::kPickOne);
  if (cupsVersion < 288)
    built.CreateNextMain(rgb8, PPD::AOption("None", Localize("Automatic")), false);
  // RGB depends on color alone, so it is offered even if the only colour formats are 16-bit ones.
  if (color) built.CreateNextMain(rgb8, PPD::AOption("RGB", Localize("Color")), false);
  if (colorX) built.CreateNextMain(rgbw8, PPD::AOption("RGBW", Localize("Color + W")), false);
  if (gray) built.CreateNextMain(gray8, PPD::AOption("Gray", Localize("Gray")), false);
  if (deep) built.CreateNextMain(rgb16, PPD::AOption("RGB48", Localize("Advanced Color")), false);
  if (deepX)
    built.CreateNextMain(rgbw16, PPD::AOption("RGBW64", Localize("Advanced Color + W")), false);
  // The CUPS 1.1 pair of ColorModel against itself is left out: a PPD
  // reader takes it as a conflict of the defaults.
  PlaceUI(group, built, PPD::AUI::kPickOne, AOrvString(color ? "RGB" : "Gray"));
}

// Adds the grayscale option, then one constraint for each paper type that cannot take black ink.
// With types A and B, of which only A has GetBlackInk set, the single pair written is black-only
// against B.
void APPDGenerator::SendGrayscaleOptionsAndConstraints(PPD::AGroup& group) {
  AddSettingToGroup(group, kJobSettingGrayscaleMode, nullptr, nullptr, false);
  try {
    const ASetting* setting = GetSettingForKey(kJobSettingGrayscaleMode);
    const AOrvString keyword = setting->GetCodeName();
    for (const auto& entry : setting->GetAllValidValues(true)) {
      if (entry.second.ToCodeString().Compare("black-only") != 0) continue;
      // The loop covers the model's listed paper types only; the extra "custom" choice that
      // SendPaperTypes may add gets no constraint here.
      for (const ASettingValueResource& type : mediaTypeValues.values) {
        if (value_cast<APaperType>(type)->GetBlackInk()) continue;
        AddConstraint(group, keyword, AOrvString("MediaType"), AOrvString("black-only"),
                      type.ToCodeString(), false);
      }
    }
  } catch (const AOrvNotFoundException&) {
  }
}

// With neither keyword nor label given, the option takes both from the setting, and it is written
// even if it has a single value.
void APPDGenerator::SendMirror(PPD::AGroup& group) {
  AddSettingToGroup(group, kJobSettingMirrorPrinting, nullptr, nullptr, false);
}

void APPDGenerator::SendOptimization(PPD::AGroup& group) {
  AddSettingToGroup(group, kJobSettingPrintOptimization, nullptr, nullptr, false);
}

// ---------------------------------------------------------------------------
// Media

void APPDGenerator::SendPaperTypes(PPD::AGroup& group) {
  PPD::AUI built(PPD::AOption("MediaType", Localize("Paper Type")), PPD::AUI::kAutoType);
  for (const ASettingValueResource& value : mediaTypeValues.values) {
    const AOrvString code = value.ToCodeString();
    built.CreateNextMain(PPD::AInvocationHelper(AOrvString("MediaType"), code),
                         PPD::AOption(code, Localize(value.ToUserString())), false);
  }
  // The "custom" choice is added only when the setting holds a non-zero integer. An AOrvException
  // on the way just leaves the choice out; the types collected above are still placed.
  try {
    const ASetting* custom = GetSettingForKey(kJobSettingCustomMediaType);
    if (value_cast<AIntegerValue>(custom->GetValue())->GetValue() != 0)
      built.CreateNextMain(PPD::AInvocationHelper(AOrvString("MediaType"), AOrvString("custom")),
                           PPD::AOption("custom", Localize("custom")), false);
  } catch (const AOrvException&) {
  }
  PlaceUI(group, built, PPD::AUI::kAutoType,
          mediaTypeValues.value.empty() ? AOrvString() : mediaTypeValues.value.ToCodeString());
}

// The invocation helper receives the same keyword and code that name the option and its choice, so
// the two must be changed together.
void APPDGenerator::SendPaperSources(PPD::AGroup& group) {
  PPD::AUI built(PPD::AOption("OrvPaperSource", Localize("Source")), PPD::AUI::kPickOne);
  for (const ASettingValueResource& value : paperSourceValues.values) {
    const AOrvString code = value.ToCodeString();
    built.CreateNextMain(PPD::AInvocationHelper(AOrvString("OrvPaperSource"), code),
                         PPD::AOption(code, Localize(value.ToUserString())), false);
  }
  PlaceUI(group, built, PPD::AUI::kPickOne,
          paperSourceValues.value.empty() ? AOrvString() : paperSourceValues.value.ToCodeString());
}

// The fixed keyword and label replace the setting's own. The last argument drops the option when
// there are fewer than two bins, as there is nothing to choose.
void APPDGenerator::SendOutputSources(PPD::AGroup& group) {
  const AOrvString keyword("OutputBin");
  const AOrvString label("Output Bin");
  AddSettingToGroup(group, kJobSettingOutputBin, &keyword, &label, true);
}

void APPDGenerator::SendAutoCutter(PPD::AGroup& group) {
  try {
    // If the lookup throws AOrvNotFoundException, CutMedia is left out entirely. The choices are
    // collected locally and placed last, so the group never holds half an option.
    const ASetting* setting = GetSettingForKey(kJobSettingAutoCutter);
    PPD::AUI built(PPD::AOption("CutMedia", Localize("Cut Media")), PPD::AUI::kPickOne);
    // As the model states it: a true default gives None.
    const bool cut = value_cast<ABooleanValue>(setting->GetDefaultValue())->GetValue();
    built.CreateNextMain(PPD::EmptyInvocation(), PPD::AOption("None", Localize("Off")), false);
    built.CreateNextMain(PPD::EmptyInvocation(), PPD::AOption("EndOfJob", Localize("On")), false);
    PlaceUI(group, built, PPD::AUI::kPickOne, AOrvString(cut ? "None" : "EndOfJob"));
  } catch (const AOrvNotFoundException&) {
  }
}
