/*
 * Translates a SANE device's option list into typed options and capability records. The Find
 * functions locate an option by name and accept it only in a form the rest can handle; the
 * Current, Set, Allows and Covering functions then work on the accepted result. ReadDevice sits on
 * top: it selects a source, has ReadSource query the options as they then stand, and repeats this
 * for flatbed and feeder. Option indexes and limits are copied out of the descriptors, so they
 * describe the device only as it was when they were looked up.
 */
#include "scanner/bundles/sane/SaneOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace orv_sane {

namespace {

// A word list longer than this is no list a device means.
constexpr SANE_Word kMaxWords = 4096;
constexpr double kMmPerInch = 25.4;

bool NameIs(const SANE_Option_Descriptor* d, const char* name) {
  return d != nullptr && d->name != nullptr && std::strcmp(d->name, name) == 0;
}

// Starts at 1 because SANE reserves option 0 for the option count. The first match wins; -1 means
// no such option.
int Find(OptionSource& source, const char* name) {
  const int count = source.Count();
  for (int i = 1; i < count; ++i) {
    if (NameIs(source.Descriptor(i), name)) return i;
  }
  return -1;
}

double Value(SANE_Word word, bool fixed) {
  return fixed ? SANE_UNFIX(word) : static_cast<double>(word);
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Flags(const SANE_Option_Descriptor* d, bool& active, bool& settable) {
  active = SANE_OPTION_IS_ACTIVE(d->cap);
  settable = SANE_OPTION_IS_SETTABLE(d->cap);
}

Resolutions ResolutionsOf(const NumberOption& option) {
  Resolutions r;
  r.present = true;
  if (option.range) {
    r.continuous = true;
    // Limits round inwards so that both ends are whole resolutions the device accepts: 50.5 to
    // 600.5 becomes 51 to 600. The 1e-9 keeps floating-point noise from pushing a whole limit one
    // further in.
    r.min = static_cast<std::uint32_t>(std::max(0.0, std::ceil(option.min - 1e-9)));
    r.max = static_cast<std::uint32_t>(std::max(0.0, std::floor(option.max + 1e-9)));
    if (r.max < r.min || r.max > 0xFFFF) r.present = false;
    return r;
  }
  for (double w : option.words) {
    // Words outside 1 to 65535 are dropped singly, whereas a range reaching past 65535 is refused
    // as a whole.
    if (w >= 1 && w <= 0xFFFF) r.list.push_back(static_cast<std::uint32_t>(std::lround(w)));
  }
  std::sort(r.list.begin(), r.list.end());
  r.list.erase(std::unique(r.list.begin(), r.list.end()), r.list.end());
  if (r.list.empty()) {
    r.present = false;
    return r;
  }
  r.min = r.list.front();
  r.max = r.list.back();
  return r;
}

}  // namespace

// Yields nothing for a missing option, for one that is not a number, and for a number with neither
// a range nor a word list, so callers treat an unconstrained option as absent.
std::optional<NumberOption> FindNumber(OptionSource& source, const char* name) {
  const int index = Find(source, name);
  if (index < 0) return std::nullopt;
  const SANE_Option_Descriptor* d = source.Descriptor(index);
  // Just one word is accepted, since CurrentNumber and SetNumber hand the source the address of a
  // single SANE_Word; an array option would overrun it.
  if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
      d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
    return std::nullopt;
  NumberOption option;
  option.index = index;
  option.fixed = d->type == SANE_TYPE_FIXED;
  option.unit = d->unit;
  Flags(d, option.active, option.settable);
  if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range != nullptr) {
    option.range = true;
    option.min = Value(d->constraint.range->min, option.fixed);
    option.max = Value(d->constraint.range->max, option.fixed);
    // A quant of 0 means that no step is given; Covering then picks one itself.
    option.quant = std::max(0.0, Value(d->constraint.range->quant, option.fixed));
    if (option.max < option.min) return std::nullopt;
    return option;
  }
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
    // Element 0 of a SANE word list is its length, so the values run from 1 to count inclusive.
    const SANE_Word count = d->constraint.word_list[0];
    if (count < 1 || count > kMaxWords) return std::nullopt;
    for (SANE_Word i = 1; i <= count; ++i)
      option.words.push_back(Value(d->constraint.word_list[i], option.fixed));
    return option;
  }
  return std::nullopt;
}

std::optional<StringOption> FindString(OptionSource& source, const char* name) {
  const int index = Find(source, name);
  if (index < 0) return std::nullopt;
  const SANE_Option_Descriptor* d = source.Descriptor(index);
  // A size of at least 1 is required because SetString computes size - 1, which would wrap round
  // at 0.
  if (d->type != SANE_TYPE_STRING || d->size < 1 ||
      d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->constraint.string_list == nullptr)
    return std::nullopt;
  StringOption option;
  option.index = index;
  option.size = static_cast<std::size_t>(d->size);
  Flags(d, option.active, option.settable);
  // The list ends at a null pointer; the cap bounds the walk if none comes, and strnlen bounds
  // each entry by the option's size.
  for (const SANE_String_Const* s = d->constraint.string_list;
       *s != nullptr && option.values.size() < kMaxWords; ++s)
    option.values.emplace_back(*s, strnlen(*s, option.size));
  return option;
}

std::optional<BoolOption> FindBool(OptionSource& source, const char* name) {
  const int index = Find(source, name);
  if (index < 0) return std::nullopt;
  const SANE_Option_Descriptor* d = source.Descriptor(index);
  if (d->type != SANE_TYPE_BOOL || d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
    return std::nullopt;
  BoolOption option;
  option.index = index;
  Flags(d, option.active, option.settable);
  return option;
}

std::optional<std::string> CurrentString(OptionSource& source, const StringOption& option) {
  std::vector<char> buffer(option.size, '\0');
  if (source.Get(option.index, buffer.data()) != SANE_STATUS_GOOD) return std::nullopt;
  // strnlen copes with a value that fills the buffer without a terminator.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::optional<double> CurrentNumber(OptionSource& source, const NumberOption& option) {
  SANE_Word word = 0;
  if (source.Get(option.index, &word) != SANE_STATUS_GOOD) return std::nullopt;
  return Value(word, option.fixed);
}

SANE_Status SetString(OptionSource& source, const StringOption& option, const std::string& value,
                      SANE_Int* info) {
  std::vector<char> buffer(option.size, '\0');
  // Copying at most size - 1 bytes into the zeroed buffer keeps the final NUL. A longer value is
  // cut: with size 4, "Gray" is sent as "Gra".
  std::memcpy(buffer.data(), value.data(), std::min(value.size(), option.size - 1));
  return source.Set(option.index, buffer.data(), info);
}

// `value` is both input and output: on success it becomes what the word holds after the call,
// including any rounding the source wrote back. An integer option given 300.4 sends 300 and
// returns at least that change to the caller. On failure `value` is untouched.
SANE_Status SetNumber(OptionSource& source, const NumberOption& option, double& value,
                      SANE_Int* info) {
  SANE_Word word = option.fixed ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
  const SANE_Status status = source.Set(option.index, &word, info);
  if (status == SANE_STATUS_GOOD) value = Value(word, option.fixed);
  return status;
}

SANE_Status SetBool(OptionSource& source, const BoolOption& option, bool value, SANE_Int* info) {
  SANE_Word word = value ? SANE_TRUE : SANE_FALSE;
  return source.Set(option.index, &word, info);
}

// For a range only the ends are tested, not the step: 7 passes in a range of 0 to 100 with quant
// 5. Covering is what lands on a step.
bool Allows(const NumberOption& option, double value) {
  // A FIXED value survives the trip through SANE_FIX only to 1/65536.
  const double slack = option.fixed ? 1.0 / 65536 : 0;
  if (option.range) return value >= option.min - slack && value <= option.max + slack;
  return std::any_of(option.words.begin(), option.words.end(),
                     [&](double w) { return std::fabs(w - value) <= slack; });
}

// Finds the nearest permitted value at or above `value` (`up`) or at or below it. From 75, 150,
// 300, the value 200 gives 300 up and 150 down. When that side has nothing, the list's extreme is
// returned, so 400 up gives 300, and the result may not cover the request.
double Covering(const NumberOption& option, double value, bool up) {
  // Values that differ by less than this are one (SANE_FIX's step).
  constexpr double kSame = 1e-6;
  if (!option.range) {
    if (option.words.empty()) return value;
    double best = 0;
    bool found = false;
    for (double w : option.words) {
      const bool side = up ? w >= value - kSame : w <= value + kSame;
      if (side && (!found || (up ? w < best : w > best))) best = w, found = true;
    }
    if (found) return best;
    return up ? *std::max_element(option.words.begin(), option.words.end())
              : *std::min_element(option.words.begin(), option.words.end());
  }
  double step = option.quant;
  // An integer option moves by at least 1; a fixed one without a quant moves by the smallest step
  // SANE_FIX can hold.
  if (!option.fixed) step = std::max(1.0, std::round(step));
  if (step <= 0) step = 1.0 / 65536;
  const double steps = (value - option.min) / step;
  // The tolerance is divided by step to put it in units of steps. Without it, noise just above a
  // step would round up to the next one: 10.0000001 with quant 0.5 stays at 10.
  const double n = up ? std::ceil(steps - kSame / step) : std::floor(steps + kSame / step);
  // The clamp matters where max is off the grid: for 0 to 10 in steps of 3, 10 rounded up is 12
  // and comes back as 10.
  return std::clamp(option.min + n * step, option.min, option.max);
}

// Tries the sensors in order and takes the first that is active, readable by software and read
// successfully. Nothing is returned when none qualifies, which PaperAnswer keeps apart from "no
// paper".
std::optional<bool> SensedPaper(OptionSource& source) {
  for (const char* name : {"page-loaded", "adf-loaded"}) {
    const std::optional<BoolOption> sensor = FindBool(source, name);
    if (!sensor || !sensor->active) continue;
    if ((source.Descriptor(sensor->index)->cap & SANE_CAP_SOFT_DETECT) == 0) continue;
    SANE_Word loaded = SANE_FALSE;
    if (source.Get(sensor->index, &loaded) != SANE_STATUS_GOOD) continue;
    return loaded != SANE_FALSE;
  }
  return std::nullopt;
}

// Answers 1 for paper, 0 for none and 2 for unknown. A sensor reading overrides the memory of a
// failed start.
std::uint32_t PaperAnswer(std::optional<bool> sensed, bool startFoundNone) {
  if (sensed) return *sensed ? 1 : 0;
  return startFoundNone ? 0 : 2;
}

// Matching ignores case. A duplex name counts as a feeder as well, and ReadDevice relies on this:
// it looks for duplex sources only among feeders.
bool IsFeederSource(const std::string& name) {
  const std::string lower = Lower(name);
  return lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos ||
         lower.find("duplex") != std::string::npos;
}

bool IsDuplexSource(const std::string& name) {
  return Lower(name).find("duplex") != std::string::npos;
}

// Bed units are 1/300 inch, rounded down so that the extent is not overstated: 215.9 mm gives
// 2550, 297 mm gives 3507. The 1e-6 stops an exact value from falling a unit short. Pixels without
// a resolution, and units other than mm and pixel, give 0.
std::uint32_t ToBedUnits(double value, SANE_Unit unit, std::uint32_t pixelDpi) {
  double inches = 0;
  if (unit == SANE_UNIT_MM) {
    inches = value / kMmPerInch;
  } else if (unit == SANE_UNIT_PIXEL && pixelDpi > 0) {
    inches = value / pixelDpi;
  }
  const double units = std::floor(inches * 300 + 1e-6);
  return units <= 0 ? 0 : units >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(units);
}

// The reverse of ToBedUnits: 2550 gives 215.9 mm, or 5100 pixels at 600 dpi. Every unit but pixel
// is taken as millimetres.
double FromBedUnits(std::uint32_t value, SANE_Unit unit, std::uint32_t pixelDpi) {
  if (unit == SANE_UNIT_PIXEL) return static_cast<double>(value) * pixelDpi / 300;
  return value * kMmPerInch / 300;
}

// Describes whichever source is selected at the time; `name` is only recorded, so the caller must
// select the source first.
SourceCapabilities ReadSource(OptionSource& source, const std::string& name) {
  SourceCapabilities caps;
  caps.name = name;
  if (std::optional<StringOption> mode = FindString(source, SANE_NAME_SCAN_MODE)) {
    for (const std::string& value : mode->values) {
      if (value == SANE_VALUE_SCAN_MODE_COLOR) caps.color = true;
      if (value == SANE_VALUE_SCAN_MODE_GRAY) caps.grey = true;
    }
  }
  if (std::optional<NumberOption> depth = FindNumber(source, SANE_NAME_BIT_DEPTH)) {
    std::vector<double> values = depth->words;
    // A range is probed with the two depths of interest; the loop below filters them through
    // Allows and drops other depths, such as 1, from a word list.
    if (depth->range) values = {8, 16};
    for (double d : values) {
      if ((d == 8 || d == 16) && Allows(*depth, d))
        caps.depths.push_back(static_cast<std::uint8_t>(d));
    }
    std::sort(caps.depths.begin(), caps.depths.end());
    caps.depths.erase(std::unique(caps.depths.begin(), caps.depths.end()), caps.depths.end());
  } else {
    caps.depths = {8};  // a device without the option scans 8 bits
  }
  std::optional<NumberOption> x = FindNumber(source, SANE_NAME_SCAN_X_RESOLUTION);
  // Only x falls back to the common resolution option; caps.y is filled just when the device has a
  // separate y option.
  if (!x) x = FindNumber(source, SANE_NAME_SCAN_RESOLUTION);
  if (x && (x->unit == SANE_UNIT_DPI || x->unit == SANE_UNIT_NONE)) caps.x = ResolutionsOf(*x);
  std::optional<NumberOption> y = FindNumber(source, SANE_NAME_SCAN_Y_RESOLUTION);
  if (y && (y->unit == SANE_UNIT_DPI || y->unit == SANE_UNIT_NONE)) caps.y = ResolutionsOf(*y);
  // Needed before the extents, since a limit given in pixels converts to a length only through a
  // resolution.
  const std::uint32_t optical = std::max(caps.x.max, caps.y.present ? caps.y.max : 0u);
  std::optional<NumberOption> brx = FindNumber(source, SANE_NAME_SCAN_BR_X);
  std::optional<NumberOption> bry = FindNumber(source, SANE_NAME_SCAN_BR_Y);
  if (brx && brx->range) caps.maxExtentX = ToBedUnits(brx->max, brx->unit, optical);
  if (bry && bry->range) {
    caps.maxExtentY = ToBedUnits(bry->max, bry->unit, optical);
    caps.maxLengthMm = caps.maxExtentY * kMmPerInch / 300;
    // Millimetre limits are taken directly to avoid the loss of rounding to bed units: 297 mm
    // would otherwise come back as about 296.93.
    if (bry->unit == SANE_UNIT_MM) caps.maxLengthMm = bry->max;
  }
  return caps;
}

// Has a side effect: reading a source selects it where the option is settable, and the earlier
// selection is not restored. Callers must set the source they want afterwards.
DeviceCapabilities ReadDevice(OptionSource& source, const std::string& model) {
  DeviceCapabilities device;
  device.model = model;
  device.preview = FindBool(source, SANE_NAME_PREVIEW).has_value();
  std::optional<StringOption> sources = FindString(source, SANE_NAME_SCAN_SOURCE);
  if (!sources || sources->values.empty()) {
    device.flatbed = ReadSource(source, "");
    return device;
  }
  device.sources = sources->values;
  std::string flatbed, feeder;
  for (const std::string& name : device.sources) {
    if (IsFeederSource(name)) {
      // The first plain feeder is preferred; a duplex source stands in for it only when no other
      // feeder is listed.
      if (feeder.empty() && !IsDuplexSource(name)) feeder = name;
      if (device.duplexSource.empty() && IsDuplexSource(name)) device.duplexSource = name;
    } else if (flatbed.empty()) {
      flatbed = name;
    }
  }
  if (feeder.empty()) feeder = device.duplexSource;
  device.scrollFed = flatbed.empty();
  auto read = [&](const std::string& name) -> std::optional<SourceCapabilities> {
    // The option is looked up again for each source because selecting one may change the device's
    // descriptors. A failed selection yields no capabilities, while an option that cannot be set
    // is read as it stands.
    std::optional<StringOption> option = FindString(source, SANE_NAME_SCAN_SOURCE);
    SANE_Int info = 0;
    if (!option ||
        (option->settable && SetString(source, *option, name, &info) != SANE_STATUS_GOOD))
      return std::nullopt;
    return ReadSource(source, name);
  };
  if (!flatbed.empty()) device.flatbed = read(flatbed);
  if (!feeder.empty()) device.feeder = read(feeder);
  return device;
}

}  // namespace orv_sane
