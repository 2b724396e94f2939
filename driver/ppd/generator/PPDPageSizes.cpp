// The page-size keywords: PageSize and PageRegion, ImageableArea and
// PaperDimension for every size of the model, and the custom page size.
#include <algorithm>
#include <set>

#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/ppd/generator/APPDGenerator.h"
#include "driver/ppd/model/PPDPageSize.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingValues.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The five custom size parameters are expected on the stack in the order of their numbers. The
// three pops remove orientation, height offset and width offset, leaving width and height. After
// << /PageSize [ there are five objects, and 5 -2 roll brings the lowest two to the top: w h <<
// /PageSize [ becomes << /PageSize [ w h, which ] closes into the size array.
const char* const kCustomPageSizeInvocation =
    " pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice";

// In these rectangles bottom is the larger vertical value, as y grows downwards; both helpers rely
// on that to give positive sizes.
double Width(const PMRect& r) { return r.right - r.left; }
double Height(const PMRect& r) { return r.bottom - r.top; }

}  // namespace

// Returns the current size's tagged PPD name, or its code name if the tag is empty. The result may
// be empty and need not be a written size; PaperSizeDefault checks that.
AOrvString APPDGenerator::PaperSizeDefaultName() const {
  const ASettingValueResource& value = paperSizeValues.value;
  if (value.empty()) return AOrvString();
  AOrvString name = value.get()->GetTaggedString(AOrvString(kPaperSizePPDNameTag));
  if (name.IsEmpty()) name = value.ToCodeString();
  return name;
}

// Custom sizes are left to SendCustomPaperSizes. The rest keep the model's order, and of several
// sizes with one PPD name only the first stays, because a PPD keyword must not repeat a choice.
// The entries hold plain pointers to the papers in paperSizeValues, so they are valid only while
// those values are.
std::vector<APPDGenerator::APaperChoice> APPDGenerator::PaperSizeChoices() const {
  std::vector<APaperChoice> choices;
  std::set<AOrvString> names;
  for (const ASettingValueResource& value : paperSizeValues.values) {
    const APaperSize* paper = value_cast<APaperSize>(value);
    if (paper->IsCustom()) continue;
    APaperChoice choice{paper, paper->GetPPDName(), value.ToCodeString()};
    if (!names.insert(choice.name).second) {
      proxy.DumpMessageV("Paper size %s is listed twice; written once",
                         AStreamWarningsProxy::Printable(choice.name).c_str());
      continue;
    }
    choices.push_back(choice);
  }
  return choices;
}

// Keeps the default among the written names: if the model's default was filtered out, the first
// choice replaces it. Only with no choices at all is the unverified name returned.
AOrvString APPDGenerator::PaperSizeDefault(const std::vector<APaperChoice>& choices) const {
  const AOrvString name = PaperSizeDefaultName();
  for (const APaperChoice& choice : choices)
    if (choice.name.Compare(name) == 0) return name;
  return choices.empty() ? name : choices.front().name;
}

// The larger ratio is taken so that the enlarged page covers the overspray in both directions. For
// a page 8 wide and 10 high with 0.1 overspray on each side, height gives 10.2 / 10 = 1.02 and
// width 8.2 / 8 = 1.025, so the factor is 1.025. A side without length counts as 0 instead of
// dividing by zero.
double APPDGenerator::BorderlessScalingFactor(const APaperChoice& choice) const {
  const PMRect page = choice.paper->GetPageRect();
  const double h = Height(page) / kPointsPerUnit;
  const double w = Width(page) / kPointsPerUnit;
  const PMRect overspray = printerInformation->GetOverspraySizes(choice.codeName, 4);
  const double byHeight = h > 0 ? (h + overspray.top + overspray.bottom) / h : 0.0;
  const double byWidth = w > 0 ? (w + overspray.left + overspray.right) / w : 0.0;
  return std::max(byHeight, byWidth);
}

void APPDGenerator::SendPageSizes(const AOrvString& keyword) {
  const std::vector<APaperChoice> choices = PaperSizeChoices();
  PPD::AUI ui(PPD::AOption(keyword, Localize(keyword)), PPD::AUI::kAutoType);
  ui.SetDefault(PPD::AOption(PaperSizeDefault(choices), PPD::NoTranslation()));
  for (const APaperChoice& choice : choices) {
    // A factor of 0.0 stands for a size that is not borderless.
    const double factor = choice.paper->IsBorderless() ? BorderlessScalingFactor(choice) : 0.0;
    ui.CreateNextMain(PPD::APaperValue(*choice.paper, factor),
                      PPD::AOption(choice.name, Localize(choice.codeName)), false);
  }
  Commit(ui);
  // This UI goes to Commit directly and not through PlaceUI, so its choices have to be recorded
  // here for IsWritten to find them.
  std::set<AOrvString>& written = writtenChoices[keyword];
  for (const APaperChoice& choice : choices) written.insert(choice.name);
}

// All four keywords draw on the same filtered list and the same default, so each size name in one
// has its counterpart in the others. A change to the filter belongs in PaperSizeChoices, where it
// reaches them all.
void APPDGenerator::SendStandardPaperSizes() {
  SendPageSizes(AOrvString("PageSize"));
  SendPageSizes(AOrvString("PageRegion"));
  const std::vector<APaperChoice> choices = PaperSizeChoices();
  PPD::AKeyWordRecorder area("ImageableArea");
  PPD::AKeyWordRecorder dimension("PaperDimension");
  const AOrvString defaultName = PaperSizeDefault(choices);
  area.SetDefault(PPD::AOption(defaultName, PPD::NoTranslation()));
  dimension.SetDefault(PPD::AOption(defaultName, PPD::NoTranslation()));
  for (const APaperChoice& choice : choices) {
    const PPD::AOption option(choice.name, Localize(choice.codeName));
    const PMRect paper = choice.paper->GetPaperRect();
    const PMRect page = choice.paper->GetPageRect();
    const std::string areaText = PPD::TwoDecimals(page.left - paper.left) + " " +
                                 PPD::TwoDecimals(paper.bottom - page.bottom) + " " +
                                 PPD::TwoDecimals(page.right - paper.left) + " " +
                                 PPD::TwoDecimals(paper.bottom);
    area.CreateNextMain(PPD::AInvocationValue(AOrvString(areaText.c_str())), option);
    // The dimension is that of the whole sheet, not of the printable page.
    const std::string dimensionText =
        PPD::TwoDecimals(Width(paper)) + " " + PPD::TwoDecimals(Height(paper));
    dimension.CreateNextMain(PPD::AInvocationValue(AOrvString(dimensionText.c_str())), option);
  }
  Commit(area);
  Commit(dimension);
}

void APPDGenerator::SendCustomPaperSizes() {
  if (!supportsCustomPaperSizes) return;
  PMRect limits{0, 0, 0, 0};
  PMRect margins{0, 0, 0, 0};
  try {
    // The limits are fetched before anything is recorded or committed, so a failure leaves no
    // partial custom size behind.
    APDEManager().GetCustomPaperSizeParameters(printerInformation, limits, margins);
  } catch (...) {
    // No paper source takes custom sizes: the model has none after all.
    return;
  }
  writtenChoices[AOrvString("CustomPageSize")].insert(AOrvString(kPPDTrue));
  PPD::AKeyWordRecorder custom("CustomPageSize");
  custom.CreateNextMain(PPD::AInvocationValue(kCustomPageSizeInvocation),
                        PPD::AOption(AOrvString(kPPDTrue), PPD::NoTranslation()));
  // In limits, left and right are the smallest and largest width, top and bottom the smallest and
  // largest height. Left 100, right 600, top 200 and bottom 900 allow widths of 100 to 600 and
  // heights of 200 to 900, and the maximum media entries below become 600 and 900.
  custom.CreateNextParam(PPD::ACustomPageSizeValue(1, limits.left, limits.right),
                         PPD::AOption("Width", PPD::NoTranslation()));
  custom.CreateNextParam(PPD::ACustomPageSizeValue(2, limits.top, limits.bottom),
                         PPD::AOption("Height", PPD::NoTranslation()));
  // Offsets and orientation are fixed at zero, yet must stay declared as parameters 3 to 5: the
  // invocation pops exactly three values.
  custom.CreateNextParam(PPD::ACustomPageSizeValue(3, 0.0, 0.0),
                         PPD::AOption("WidthOffset", PPD::NoTranslation()));
  custom.CreateNextParam(PPD::ACustomPageSizeValue(4, 0.0, 0.0),
                         PPD::AOption("HeightOffset", PPD::NoTranslation()));
  custom.CreateNextParam(PPD::ACustomPageSizeValue(5, 0L, 0L),
                         PPD::AOption("Orientation", PPD::NoTranslation()));
  Commit(custom);
  PPD::AKeyWordRecorder region("CustomPageRegion");
  region.CreateNextMain(PPD::AInvocationValue(" "),
                        PPD::AOption(AOrvString(kPPDTrue), PPD::NoTranslation()));
  Commit(region);
  SendEmptyEntry("MaxMediaWidth",
                 PPD::AQuotedValue(AOrvString(PPD::TwoDecimals(limits.right).c_str())));
  SendEmptyEntry("MaxMediaHeight",
                 PPD::AQuotedValue(AOrvString(PPD::TwoDecimals(limits.bottom).c_str())));
  SendEmptyEntry("CenterRegistered",
                 PPD::AStringValue(AOrvString(kPPDFalse), PPD::NoTranslation()));
  // The margins are written in the order left, bottom, right, top.
  const std::string hw = PPD::TwoDecimals(margins.left) + " " + PPD::TwoDecimals(margins.bottom) +
                         " " + PPD::TwoDecimals(margins.right) + " " +
                         PPD::TwoDecimals(margins.top);
  SendEmptyEntry("HWMargins", PPD::AStringValue(AOrvString(hw.c_str()), PPD::NoTranslation()));
}
