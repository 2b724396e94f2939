// What the SANE bundle reads of a SANE device's options: the descriptors
// behind an abstract source (libsane's handle in the bundle, hand-made
// descriptors in the tests), looked up by their well-known names, and the
// device's capabilities gathered from them.
//
// An option counts only when its type, size and constraint are what its
// name promises (a number option of one word with a range or word-list
// constraint, a string option with a string list, a Boolean of one word);
// any other option of that name is skipped, never cast. Texts (string
// lists, current string values) are copied within their descriptor's size.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv_sane {

// The options of one open device. Descriptors are valid until the next
// Set that reports SANE_INFO_RELOAD_OPTIONS (callers look options up again).
class OptionSource {
 public:
  virtual ~OptionSource() = default;
  virtual int Count() = 0;  // options, option 0 included
  virtual const SANE_Option_Descriptor* Descriptor(int index) = 0;
  virtual SANE_Status Get(int index, void* value) = 0;
  virtual SANE_Status Set(int index, void* value, SANE_Int* info) = 0;
};

// A number option (INT or FIXED) with its constraint, values in the
// option's own unit.
struct NumberOption {
  int index = -1;
  bool fixed = false;
  SANE_Unit unit = SANE_UNIT_NONE;
  bool range = false;  // else a word list
  double min = 0, max = 0;
  double quant = 0;           // a range's step (0: any value)
  std::vector<double> words;  // the word list, in list order
  bool active = false;
  bool settable = false;
};

struct StringOption {
  int index = -1;
  std::size_t size = 0;  // bytes, the NUL included
  std::vector<std::string> values;
  bool active = false;
  bool settable = false;
};

struct BoolOption {
  int index = -1;
  bool active = false;
  bool settable = false;
};

std::optional<NumberOption> FindNumber(OptionSource& source, const char* name);
std::optional<StringOption> FindString(OptionSource& source, const char* name);
std::optional<BoolOption> FindBool(OptionSource& source, const char* name);

// The current value of a string option, within its size.
std::optional<std::string> CurrentString(OptionSource& source, const StringOption& option);
// The current value of a number option, in its unit.
std::optional<double> CurrentNumber(OptionSource& source, const NumberOption& option);

// Sets a string option from `value` (cut to the option's size); the info
// bits SANE answers in `info`.
SANE_Status SetString(OptionSource& source, const StringOption& option, const std::string& value,
                      SANE_Int* info);
// Sets a number option (rounded for INT, SANE_FIX for FIXED); `value` is
// what the device kept.
SANE_Status SetNumber(OptionSource& source, const NumberOption& option, double& value,
                      SANE_Int* info);
SANE_Status SetBool(OptionSource& source, const BoolOption& option, bool value, SANE_Int* info);

// Whether a number lies inside the option's constraint (a range's bounds,
// a member of a word list).
bool Allows(const NumberOption& option, double value);
// The value the option can hold nearest `value` on one side: the greatest
// at most `value` (`up` false) or the least at least it (`up` true), within
// the constraint (a range's steps from its minimum, whole numbers for INT,
// SANE_FIX's 1/65536 for FIXED; a word list's members); the bound nearest
// when none lies on that side.
double Covering(const NumberOption& option, double value, bool up);

// The feeder's paper as the device's own sensor reports it: an active,
// readable Boolean of the names backends give that sensor ("page-loaded",
// "adf-loaded"); none when the device has no such sensor or its reading
// fails.
std::optional<bool> SensedPaper(OptionSource& source);

// What the feeder answers for its paper (IFeeder::paperPresent): the
// sensor's reading (1 loaded, 0 empty) where the device has one; without
// one, 0 once a start found no paper, else 2 (cannot tell).
std::uint32_t PaperAnswer(std::optional<bool> sensed, bool startFoundNone);

// Whether a source name names a document feeder, and a duplex one.
bool IsFeederSource(const std::string& name);
bool IsDuplexSource(const std::string& name);

// The resolutions of a device (in dpi).
struct Resolutions {
  bool present = false;
  bool continuous = false;  // a range, else the list
  std::uint32_t min = 0, max = 0;
  std::vector<std::uint32_t> list;  // ascending, duplicates dropped
};

// What one scan source offers (the options as they are while it is
// selected).
struct SourceCapabilities {
  std::string name;  // empty: the device has no source option
  bool color = false, grey = false;
  std::vector<std::uint8_t> depths;              // 8 and above, ascending
  Resolutions x, y;                              // y.present: separate Y resolutions
  std::uint32_t maxExtentX = 0, maxExtentY = 0;  // 1/300 inch
  double maxLengthMm = 0;                        // br-y's maximum in mm
};

struct DeviceCapabilities {
  std::string model;  // SANE's model text
  bool preview = false;
  std::vector<std::string> sources;
  std::optional<SourceCapabilities> flatbed, feeder;
  std::string duplexSource;  // empty: no duplex source
  bool scrollFed = false;    // every source is a feeder
};

// The capabilities of the source now selected.
SourceCapabilities ReadSource(OptionSource& source, const std::string& name);
// Selects each kind of source in turn (the first flatbed and the first
// feeder source) and reads what it offers.
DeviceCapabilities ReadDevice(OptionSource& source, const std::string& model);

// Length in the geometry's unit to 1/300 inch: mm, or pixels of
// `pixelDpi`.
std::uint32_t ToBedUnits(double value, SANE_Unit unit, std::uint32_t pixelDpi);
// 1/300 inch to the geometry's unit.
double FromBedUnits(std::uint32_t value, SANE_Unit unit, std::uint32_t pixelDpi);

}  // namespace orv_sane
