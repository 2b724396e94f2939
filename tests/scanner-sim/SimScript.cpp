/*
 * Reads a simulator script, which is a property list, into a Script of products, and answers which
 * operation names exist and which run locked. LoadScriptFile parses the bytes and hands the root
 * to ReadScript, which descends through ReadProduct, ReadEntry and FillRecord. Each level passes
 * its place down as a slash-separated path, and a bad value throws a ScriptError naming that
 * place, which LoadScriptFile turns into the result's error text. Records start from the defaults
 * of the Product constructor, so a script needs to give just what differs. Unknown keys are errors
 * at every level, so a misspelt key cannot be silently ignored.
 */
#include "tests/scanner-sim/SimScript.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "platform/cf/CFArray.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPropertyList.h"
#include "platform/cf/CFString.h"

namespace orv_scanner_sim {
namespace {

// The operations of every interface, with whether they run locked.
struct Operation {
  // The exact text a script gives in a fault's "operation" or as a "latency" key. IsOperation and
  // RunsLocked compare it case-sensitively.
  const char* name;
  // What RunsLocked answers for this operation.
  bool locked;
};
// Searched from front to back by IsOperation and RunsLocked, so the order is free but a name must
// appear once: a second row with the same name would never be reached. A fault or a latency can be
// scripted only for a name in this table.
constexpr Operation kOperations[] = {
    {"scanner.open", false},
    {"scanner.close", false},
    {"scanner.lock", false},
    {"scanner.unlock", false},
    {"scanner.lampState", true},
    {"scanner.lampOn", true},
    {"scanner.deviceInfo", true},
    {"scanner.setParameters", true},
    {"scanner.calibrate", true},
    {"scanner.finishOpen", true},
    {"scanner.startScan", true},
    {"scanner.gamma", true},
    {"scanner.startTransfer", true},
    {"scanner.read", true},
    {"scanner.endScan", true},
    {"feeder.paperPresent", true},
    {"feeder.info", true},
    {"feeder.feedMode", true},
    {"feeder.abortStack", true},
    {"feeder.pageLength", true},
    {"adapter.info", true},
    {"adapter.lampOn", true},
    {"adapterLamp.lampState", true},
    {"nvramBlock.info", true},
    {"nvramBlock.read", true},
    {"nvramWrapper.info", true},
    {"nvramWrapper.readValue", true},
    {"nvramWrapper.writeValue", true},
    {"frontPanel.info", true},
    {"frontPanel.showText", true},
    {"lampTimeout.set", true},
    {"colorMatrix.info", true},
    {"colorMatrix.load", true},
    {"properties.text", true},
    {"properties.number", true},
    {"convolution.describe", true},
    {"convolution.load", true},
    {"dither.describe", true},
    {"dither.load", true},
    {"compression.info", true},
    {"compression.setType", true},
    {"compression.setLongevity", true},
    {"compression.setJpegLevel", true},
    {"duplex.info", true},
    {"duplex.enabled", true},
    {"duplex.beginStack", true},
    {"duplex.endStack", true},
    {"feederDetail.info", true},
    {"feederDetail.jamPlace", true},
    {"network.reserve", true},
    {"network.release", true},
    {"network.state", true},
    {"network.preRelease", true},
    {"deviceProfile.profileLength", true},
    {"deviceProfile.readProfile", true},
    {"templates.count", true},
    {"templates.templateInfo", true},
    {"templates.infrared", true},
    {"resCCD.list", true},
    {"eventNotify.info", true},
    {"eventNotify.cancel", false},
    {"eventNotify.subscribe", true},
    {"eventNotify.unsubscribe", true},
    {"templateSelect.select", true},
    {"resolution.list", true},
};

// The keys allowed under a product's "entries". ReadEntry has no branch for adapterLamp,
// lampTimeout and templateSelect, so those three take an empty dictionary only: naming them puts
// them in the product's set of entries and nothing more. A name added here needs a branch there if
// it is to take keys.
constexpr const char* kEntries[] = {
    "feeder",      "adapter",        "adapterLamp", "nvramBlock",    "nvramWrapper", "frontPanel",
    "lampTimeout", "colorMatrix",    "properties",  "convolution",   "dither",       "compression",
    "duplex",      "feederDetail",   "network",     "deviceProfile", "templates",    "resCCD",
    "eventNotify", "templateSelect", "resolution",
};

// A type of its own, so that LoadScriptFile can catch what is wrong with a script and let other
// exceptions, such as a failed allocation, pass through.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field of a record: where it is and how a script gives it.
struct Field {
  // Decides the accepted range and the number of bytes FillRecord writes: 1, 2 or 4 for the
  // integers, the whole member for text and byte lists.
  enum Type { kU8, kU16, kU32, kText, kBytes };
  // Both the member's name and the key a script uses for it.
  const char* name;
  std::size_t offset;
  Type type;
  // The member's full size in bytes. FillRecord uses it as the limit for kText and kBytes; the
  // integer types write their own fixed width, so the type in a table must agree with the member's
  // width.
  std::size_t size;
};
// The member name is also turned into the script key, so renaming a member of a record changes
// what scripts must say. Offset and size come from the compiler and follow a changed record layout
// by themselves; the type is given by hand and does not.
#define ORV_SIM_FIELD(record, field, type) \
  Field { #field, offsetof(record, field), Field::type, sizeof(record::field) }

// These tables are built during static initialisation, so a script is to be loaded after that. A
// member left out of its table cannot be set from a script; using its name gives an unknown key
// error.
const std::vector<Field> kDeviceInfoFields = {
    ORV_SIM_FIELD(OrvDeviceInfo, model, kText),
    ORV_SIM_FIELD(OrvDeviceInfo, warmUpSeconds, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, opticalResolution, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, maxResolutionX, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, maxResolutionY, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, minResolution, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, maxExtentX, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, maxExtentY, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, flags, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, flags2, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, greyFlags, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, scannerType, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, colorDepths, kBytes),
    ORV_SIM_FIELD(OrvDeviceInfo, greyDepths, kBytes),
    ORV_SIM_FIELD(OrvDeviceInfo, gammaEntries, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, gammaMaxValue, kU32),
    ORV_SIM_FIELD(OrvDeviceInfo, gammaBytesPerEntry, kU16),
    ORV_SIM_FIELD(OrvDeviceInfo, greySensorMaxResolution, kU16),
};
const std::vector<Field> kFeederInfoFields = {
    ORV_SIM_FIELD(OrvFeederInfo, present, kU8),
    ORV_SIM_FIELD(OrvFeederInfo, feederType, kU16),
    ORV_SIM_FIELD(OrvFeederInfo, canDetectEndOfPage, kU8),
    ORV_SIM_FIELD(OrvFeederInfo, duplexFlags, kU8),
    ORV_SIM_FIELD(OrvFeederInfo, maxResolutionX, kU16),
    ORV_SIM_FIELD(OrvFeederInfo, maxResolutionY, kU16),
    ORV_SIM_FIELD(OrvFeederInfo, minResolution, kU16),
    ORV_SIM_FIELD(OrvFeederInfo, maxExtentX, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, maxExtentY, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, duplexMaxExtentX, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, duplexMaxExtentY, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, flags, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, flags2, kU32),
    ORV_SIM_FIELD(OrvFeederInfo, colorDepths, kBytes),
    ORV_SIM_FIELD(OrvFeederInfo, greyDepths, kBytes),
};
const std::vector<Field> kDuplexInfoFields = {
    ORV_SIM_FIELD(OrvDuplexInfo, present, kU8),
    ORV_SIM_FIELD(OrvDuplexInfo, controlPresent, kU8),
    ORV_SIM_FIELD(OrvDuplexInfo, duplexFlags, kU8),
    ORV_SIM_FIELD(OrvDuplexInfo, flags, kU32),
    ORV_SIM_FIELD(OrvDuplexInfo, flags2, kU32),
    ORV_SIM_FIELD(OrvDuplexInfo, rotation, kU16),
};
const std::vector<Field> kFeederDetailInfoFields = {
    ORV_SIM_FIELD(OrvFeederDetailInfo, present, kU8),
};
// One list of depths here, where the device and feeder records have separate colour and grey
// lists.
const std::vector<Field> kAdapterInfoFields = {
    ORV_SIM_FIELD(OrvAdapterInfo, present, kU8),
    ORV_SIM_FIELD(OrvAdapterInfo, model, kText),
    ORV_SIM_FIELD(OrvAdapterInfo, warmUpSeconds, kU16),
    ORV_SIM_FIELD(OrvAdapterInfo, maxResolutionX, kU16),
    ORV_SIM_FIELD(OrvAdapterInfo, maxResolutionY, kU16),
    ORV_SIM_FIELD(OrvAdapterInfo, minResolution, kU16),
    ORV_SIM_FIELD(OrvAdapterInfo, maxExtentX, kU32),
    ORV_SIM_FIELD(OrvAdapterInfo, maxExtentY, kU32),
    ORV_SIM_FIELD(OrvAdapterInfo, flags, kU32),
    ORV_SIM_FIELD(OrvAdapterInfo, flags2, kU32),
    ORV_SIM_FIELD(OrvAdapterInfo, depths, kBytes),
    ORV_SIM_FIELD(OrvAdapterInfo, rotation, kU16),
};
const std::vector<Field> kTemplateInfoFields = {
    ORV_SIM_FIELD(OrvTemplateInfo, maxExtentX, kU32),
    ORV_SIM_FIELD(OrvTemplateInfo, maxExtentY, kU32),
    ORV_SIM_FIELD(OrvTemplateInfo, rotation, kU16),
    ORV_SIM_FIELD(OrvTemplateInfo, mirror, kU8),
    ORV_SIM_FIELD(OrvTemplateInfo, templateType, kU16),
};
const std::vector<Field> kDeviceMemoryInfoFields = {
    ORV_SIM_FIELD(OrvDeviceMemoryInfo, flags, kU32),
};
// The size also governs the length of the block's data; ReadEntry keeps the two equal.
const std::vector<Field> kNVRAMBlockInfoFields = {
    ORV_SIM_FIELD(OrvNVRAMBlockInfo, size, kU16),
};
const std::vector<Field> kCompressionInfoFields = {
    ORV_SIM_FIELD(OrvCompressionInfo, typesAvailable, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, defaultType, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, minJpegLevel, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, maxJpegLevel, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, maxResolution, kU16),
    ORV_SIM_FIELD(OrvCompressionInfo, flags24, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, flags8, kU32),
    ORV_SIM_FIELD(OrvCompressionInfo, flags1, kU32),
};
const std::vector<Field> kFrontPanelInfoFields = {
    ORV_SIM_FIELD(OrvFrontPanelInfo, flags, kU32),
};
const std::vector<Field> kColorMatrixInfoFields = {
    ORV_SIM_FIELD(OrvColorMatrixInfo, available, kU8),
};
const std::vector<Field> kEventsInfoFields = {
    ORV_SIM_FIELD(OrvEventsInfo, flags, kU32),
    ORV_SIM_FIELD(OrvEventsInfo, eventMask, kU32),
};
const std::vector<Field> kConvolutionInfoFields = {
    ORV_SIM_FIELD(OrvConvolutionInfo, kind, kU16),
    ORV_SIM_FIELD(OrvConvolutionInfo, count, kU16),
};
const std::vector<Field> kDitherInfoFields = {
    ORV_SIM_FIELD(OrvDitherInfo, kind, kU32),
    ORV_SIM_FIELD(OrvDitherInfo, flags, kU32),
    ORV_SIM_FIELD(OrvDitherInfo, maxValue, kU32),
};
const std::vector<Field> kResolutionDiscreteFields = {
    ORV_SIM_FIELD(IResolutionDiscrete, xStart, kU16),
    ORV_SIM_FIELD(IResolutionDiscrete, xEnd, kU16),
    ORV_SIM_FIELD(IResolutionDiscrete, yStart, kU16),
    ORV_SIM_FIELD(IResolutionDiscrete, yEnd, kU16),
    ORV_SIM_FIELD(IResolutionDiscrete, multiplier, kU16),
    ORV_SIM_FIELD(IResolutionDiscrete, filterKind, kU8),
    ORV_SIM_FIELD(IResolutionDiscrete, modeMask, kU32),
    ORV_SIM_FIELD(IResolutionDiscrete, depths, kBytes),
};
const std::vector<Field> kResolutionContinuousFields = {
    ORV_SIM_FIELD(IResolutionContinuous, xMin, kU16),
    ORV_SIM_FIELD(IResolutionContinuous, xMax, kU16),
    ORV_SIM_FIELD(IResolutionContinuous, yMin, kU16),
    ORV_SIM_FIELD(IResolutionContinuous, yMax, kU16),
    ORV_SIM_FIELD(IResolutionContinuous, filterKind, kU8),
    ORV_SIM_FIELD(IResolutionContinuous, xEqualsY, kU8),
    ORV_SIM_FIELD(IResolutionContinuous, modeMask, kU32),
    ORV_SIM_FIELD(IResolutionContinuous, depths, kBytes),
};
// Here filterKind is 16 bits wide, while the other three resolution tables have it as 8 bits. The
// tables are therefore not interchangeable even where the names match.
const std::vector<Field> kResCCDDiscreteFields = {
    ORV_SIM_FIELD(IResCCDDiscrete, x, kU16),
    ORV_SIM_FIELD(IResCCDDiscrete, y, kU16),
    ORV_SIM_FIELD(IResCCDDiscrete, filterKind, kU16),
};
const std::vector<Field> kResCCDContinuousFields = {
    ORV_SIM_FIELD(IResCCDContinuous, xMin, kU16),
    ORV_SIM_FIELD(IResCCDContinuous, xMax, kU16),
    ORV_SIM_FIELD(IResCCDContinuous, yMin, kU16),
    ORV_SIM_FIELD(IResCCDContinuous, yMax, kU16),
    ORV_SIM_FIELD(IResCCDContinuous, filterKind, kU8),
    ORV_SIM_FIELD(IResCCDContinuous, xEqualsY, kU8),
};
#undef ORV_SIM_FIELD

// Copies a CFString out as UTF-8. Null and other types are refused, so callers can pass whatever a
// dictionary or array held.
std::string Text(CFTypeRef value, const std::string& where) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
    throw ScriptError(where + ": a string is expected");
  auto s = static_cast<CFStringRef>(value);
  // The real UTF-8 length is not known beforehand, so the buffer is sized for the worst case of
  // the string's UTF-16 length, plus one byte for the closing NUL.
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<std::size_t>(size), '\0');
  if (!CFStringGetCString(s, buffer.data(), size, kCFStringEncodingUTF8))
    throw ScriptError(where + ": a string cannot be read");
  // Cuts the worst-case buffer back to the bytes written. A NUL character inside the string
  // therefore ends the text at that point.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// Takes a boolean as well, as 1 or 0, so that a script may write true for a field such as
// "present". A number that does not convert exactly, such as 1.5, is refused because
// CFNumberGetValue then answers false.
long long Integer(CFTypeRef value, const std::string& where) {
  long long number = 0;
  if (value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID())
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &number))
    throw ScriptError(where + ": an integer is expected");
  return number;
}

// The range is checked on the 64-bit value before narrowing. So -1 is an error and does not become
// 4294967295, and 65536 is an error where max is 0xFFFF and does not become 0.
std::uint32_t Unsigned(CFTypeRef value, const std::string& where, long long max = 0xFFFFFFFFLL) {
  long long n = Integer(value, where);
  if (n < 0 || n > max) throw ScriptError(where + ": " + std::to_string(n) + " is out of range");
  return static_cast<std::uint32_t>(n);
}

// A length in 1/300 inch: an integer or a real, not negative.
double Length(CFTypeRef value, const std::string& where) {
  double number = 0;
  // Booleans are refused here, unlike in Integer. Infinity and NaN are refused too, which has to
  // come before the sign check, as NaN is not below 0 and would pass it.
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number) ||
      !std::isfinite(number))
    throw ScriptError(where + ": a number is expected");
  if (number < 0) throw ScriptError(where + ": not below 0");
  return number;
}

// Stricter than Integer: the numbers 0 and 1 are not accepted in place of false and true.
bool Flag(CFTypeRef value, const std::string& where) {
  if (value == nullptr || CFGetTypeID(value) != CFBooleanGetTypeID())
    throw ScriptError(where + ": true or false is expected");
  return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

// The result is the same object, not retained. It stays valid as long as the property list that
// holds it, which LoadScriptFile keeps until reading is over.
CFArrayRef Array(CFTypeRef value, const std::string& where) {
  if (value == nullptr || CFGetTypeID(value) != CFArrayGetTypeID())
    throw ScriptError(where + ": an array is expected");
  return static_cast<CFArrayRef>(value);
}

// As with Array, the result is borrowed from the property list and must not be released.
CFDictionaryRef Dictionary(CFTypeRef value, const std::string& where) {
  if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID())
    throw ScriptError(where + ": a dictionary is expected");
  return static_cast<CFDictionaryRef>(value);
}

// Calls `handle` for every key of a dictionary, in key order; a key it does
// not know (it answers false) is an error.
void EachKey(CFDictionaryRef dict, const std::string& where,
             const std::function<bool(const std::string&, CFTypeRef, const std::string&)>& handle) {
  CFIndex count = CFDictionaryGetCount(dict);
  // Both vectors get the dictionary's count, as CFDictionaryGetKeysAndValues fills them without
  // being told their length. The values vector may use keys.size() because keys is declared, and
  // so built, first.
  std::vector<const void*> keys(static_cast<std::size_t>(count)), values(keys.size());
  CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  // A CFDictionary has no order of its own. Sorting by the bytes of the key makes the order of
  // effects, and the error reported first when there are several, the same on every run. The order
  // is textual, so "10" comes before "2".
  std::map<std::string, CFTypeRef> sorted;
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[Text(keys[i], where)] = values[i];
  for (const auto& [key, value] : sorted) {
    // Builds the place for messages. The root has an empty place, so paths begin with the first
    // key, as in "products/4660/faults/0/call".
    const std::string at = where.empty() ? key : where + "/" + key;
    // The handler throws for a bad value and answers false just for a key it does not know. A
    // handler that forgets to return true would make a good key look unknown.
    if (!handle(key, value, at))
      throw ScriptError("unknown key \"" + key + "\"" + (where.empty() ? "" : " in " + where));
  }
}

// Goes in array order and adds the index, from 0, to the place. An empty array calls nothing and
// is not an error.
void EachItem(CFArrayRef array, const std::string& where,
              const std::function<void(CFTypeRef, const std::string&)>& handle) {
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    handle(CFArrayGetValueAtIndex(array, i), where + "/" + std::to_string(i));
}

// Writes the fields a dictionary gives into a record.
void FillRecord(void* record, const std::vector<Field>& fields, CFTypeRef value,
                const std::string& where) {
  // Field offsets count bytes, so the record is addressed as bytes. The caller must pair the
  // record with its own table, since nothing here can check that they belong together.
  auto* bytes = static_cast<std::uint8_t*>(record);
  EachKey(Dictionary(value, where), where, [&](const std::string& key, CFTypeRef v, auto& at) {
    for (const Field& field : fields) {
      // A key that matches no field leaves the loop and reaches the false below, which EachKey
      // reports as unknown. Fields the dictionary does not give keep the value they had.
      if (key != field.name) continue;
      std::uint8_t* p = bytes + field.offset;
      switch (field.type) {
        case Field::kU8:
          *p = static_cast<std::uint8_t>(Unsigned(v, at, 0xFF));
          break;
        case Field::kU16: {
          auto n = static_cast<std::uint16_t>(Unsigned(v, at, 0xFFFF));
          // Copied by bytes, so the write does not depend on the alignment of the member or on its
          // declared type.
          std::memcpy(p, &n, 2);
          break;
        }
        case Field::kU32: {
          std::uint32_t n = Unsigned(v, at);
          std::memcpy(p, &n, 4);
          break;
        }
        case Field::kText: {
          std::string s = Text(v, at);
          // One byte is kept for the closing NUL, so a text as long as the member is already too
          // long: a member of 32 bytes takes at most 31.
          if (s.size() >= field.size)
            throw ScriptError(at + ": at most " + std::to_string(field.size - 1) + " bytes");
          // Clears the old text first. Without this, "Sim" written over "ScanSim" would leave
          // "nSim" behind it and read as "SimnSim".
          std::memset(p, 0, field.size);
          std::memcpy(p, s.data(), s.size());
          break;
        }
        case Field::kBytes: {
          CFArrayRef list = Array(v, at);
          // The count is checked before anything is written, because the loop below moves p
          // through the member without a limit of its own.
          if (static_cast<std::size_t>(CFArrayGetCount(list)) > field.size)
            throw ScriptError(at + ": at most " + std::to_string(field.size) + " values");
          // A given list replaces the whole old one. With the default depths 8 and 16, a script
          // that gives just 8 ends with 8 and 0, not with 8 and 16.
          std::memset(p, 0, field.size);
          EachItem(list, at, [&](CFTypeRef item, const std::string& itemAt) {
            *p++ = static_cast<std::uint8_t>(Unsigned(item, itemAt, 0xFF));
          });
          break;
        }
      }
      return true;
    }
    return false;
  });
}

// Fills an array of records from an array of dictionaries and returns how many were given, which
// the caller stores as the record's count. Entries beyond the count are left as they were, which
// is zero for the callers here.
template <typename Entry>
std::uint16_t FillList(Entry* entries, const std::vector<Field>& fields, CFTypeRef value,
                       const std::string& where) {
  CFArrayRef list = Array(value, where);
  // Refused before the first write, so the array passed in must have room for 30 entries.
  if (CFArrayGetCount(list) > 30) throw ScriptError(where + ": at most 30 entries");
  std::uint16_t count = 0;
  EachItem(list, where, [&](CFTypeRef item, const std::string& at) {
    // The count moves on with each item, so items are stored without gaps and in the script's
    // order.
    FillRecord(&entries[count++], fields, item, at);
  });
  return count;
}

// Always leaves a terminated text with zeros up to the end, cutting a value that is too long. The
// size must be at least 1. It serves the built-in names; texts from a script go through
// FillRecord, which refuses a long one.
void Set(char* text, std::size_t size, const char* value) {
  std::memset(text, 0, size);
  std::strncpy(text, value, size - 1);
}

// Where the script is read from and whether its picture files are decoded.
struct Reading {
  // Put in front of relative picture paths as it is, which is why it keeps its final slash. Empty
  // means paths are taken from the working directory.
  std::string folder;  // the script's, with its '/', or empty
  // When false, an image dictionary is still checked in full but its file is not opened, so
  // image.file stays unset.
  bool decodeFiles = true;
};

// An image dictionary: its kind and that kind's keys; a file's picture
// decoded (its path from the script's folder).
Image ReadImage(CFTypeRef value, const std::string& where, const Reading& reading) {
  // Keys arrive in sorted order, not the script's, and "color" comes before "kind". Rules that
  // join two keys are therefore checked after the loop, when every key has been seen.
  Image image;
  // Optional, so that a path that was not given can be told from an empty one.
  std::optional<std::string> path;
  std::string pathAt;
  EachKey(Dictionary(value, where), where, [&](const std::string& part, CFTypeRef p, auto& partAt) {
    if (part == "kind") {
      std::string kind = Text(p, partAt);
      if (kind == "ramp") {
        image.kind = Image::kRamp;
      } else if (kind == "solid") {
        image.kind = Image::kSolid;
      } else if (kind == "coordinates") {
        image.kind = Image::kCoordinates;
      } else if (kind == "file") {
        image.kind = Image::kFile;
      } else {
        throw ScriptError(partAt + ": ramp, solid, coordinates or file");
      }
    } else if (part == "color") {
      CFArrayRef color = Array(p, partAt);
      // Exactly three are demanded before the loop, as it stores through a running index that has
      // no check of its own.
      if (CFArrayGetCount(color) != 3) throw ScriptError(partAt + ": three values");
      int c = 0;
      EachItem(color, partAt, [&](CFTypeRef item, const std::string& itemAt) {
        image.color[c++] = static_cast<std::uint16_t>(Unsigned(item, itemAt, 65535));
      });
    } else if (part == "path") {
      path = Text(p, partAt);
      // Kept for the decoding error further down, which is raised after the key's own handler has
      // ended.
      pathAt = partAt;
    } else if (part == "point-sampled") {
      image.pointSampled = Flag(p, partAt);
    } else {
      return false;
    }
    return true;
  });
  // Even an empty path is refused for the other kinds, so a forgotten "kind" shows up as an error
  // and the picture is not silently ignored.
  if (path && image.kind != Image::kFile)
    throw ScriptError(where + "/path: a path is for a file image");
  // It is the value that counts here: "point-sampled" given as false is accepted for every kind.
  if (image.pointSampled && image.kind != Image::kFile)
    throw ScriptError(where + "/point-sampled: point sampling is for a file image");
  if (image.kind != Image::kFile) return image;
  if (!path || path->empty()) throw ScriptError(where + ": a file image has a path");
  // With the script in "sim/a.plist", the path "pages/1.png" becomes "sim/pages/1.png", while one
  // that begins with a slash is used unchanged.
  const std::string file = path->front() == '/' ? *path : reading.folder + *path;
  // Comes after all the key checks, so that a script is accepted or refused alike in both modes,
  // apart from pictures that cannot be decoded.
  if (!reading.decodeFiles) return image;
  std::string error;
  image.file = DecodeImageFile(file, &error);
  if (image.file == nullptr) throw ScriptError(pathAt + ": " + file + " " + error);
  return image;
}

// The adapter's "dust": "specks" [{x, y, radius}], "scratches" [{x0, y0, x1,
// y1, width}], every key of an item given, sizes above 0.
Dust ReadDust(CFTypeRef value, const std::string& where) {
  Dust dust;
  // Reads one item whose keys are all lengths. The caller lists each key with the variable it goes
  // into; the pointers are used during the call only.
  auto lengths = [](CFTypeRef item, const std::string& at,
                    const std::vector<std::pair<const char*, double*>>& keys) {
    std::size_t given = 0;
    EachKey(Dictionary(item, at), at, [&](const std::string& key, CFTypeRef v, auto& keyAt) {
      for (const auto& [name, into] : keys) {
        if (key != name) continue;
        *into = Length(v, keyAt);
        // Keys are distinct in a dictionary and unknown ones throw, so this count equals the
        // number of listed keys exactly when all of them were given.
        ++given;
        return true;
      }
      return false;
    });
    if (given != keys.size()) {
      std::string names;
      // Joins the names for the message, for example "x, y, radius are all needed".
      for (const auto& key : keys) names += std::string(names.empty() ? "" : ", ") + key.first;
      throw ScriptError(at + ": " + names + " are all needed");
    }
  };
  EachKey(Dictionary(value, where), where, [&](const std::string& key, CFTypeRef v, auto& at) {
    if (key == "specks") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        Dust::Speck s;
        lengths(item, itemAt, {{"x", &s.x}, {"y", &s.y}, {"radius", &s.radius}});
        // Length already refuses negative values but lets 0 through, which is fine for a position
        // and not for a size.
        if (s.radius <= 0) throw ScriptError(itemAt + "/radius: above 0");
        dust.specks.push_back(s);
      });
    } else if (key == "scratches") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        Dust::Scratch s;
        lengths(item, itemAt,
                {{"x0", &s.x0}, {"y0", &s.y0}, {"x1", &s.x1}, {"y1", &s.y1}, {"width", &s.width}});
        if (s.width <= 0) throw ScriptError(itemAt + "/width: above 0");
        dust.scratches.push_back(s);
      });
    } else {
      return false;
    }
    return true;
  });
  return dust;
}

// Picks a handler by the entry's name and then runs it over the dictionary once, at the end. The
// nvramBlock branch is the exception: it runs its own handler and returns, because it has work to
// do after all keys are read.
void ReadEntry(Product& product, const std::string& name, CFTypeRef value, const std::string& where,
               const Reading& reading) {
  // Makes a handler that knows the single key "info" and fills the given record from it. Used
  // alone it is the whole handler of a simple entry; in the others it is the last resort, so its
  // false for any other key becomes the unknown key error.
  auto info = [](void* record, const std::vector<Field>& fields) {
    // The pointer is captured in place of the parameter, which by-copy capture would turn into a
    // copy of the whole table. The tables live as long as the program, so the pointer stays good.
    const std::vector<Field>* table = &fields;
    return [record, table](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "info") return false;
      FillRecord(record, *table, v, at);
      return true;
    };
  };
  CFDictionaryRef dict = Dictionary(value, where);
  using Handler = std::function<bool(const std::string&, CFTypeRef, const std::string&)>;
  // Stays in place for a name without a branch below, and then refuses every key.
  Handler handler = [](const std::string&, CFTypeRef, const std::string&) { return false; };
  if (name == "feeder") {
    // Like the other handlers here it captures by reference, so it must not outlive this call.
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key == "pages") {
        product.feederPages = Unsigned(v, at);
      } else if (key == "page-length") {
        product.feederPageLength = Unsigned(v, at);
      } else if (key == "reload") {
        product.feederReload = Text(v, at);
      } else {
        return info(&product.feederInfo, kFeederInfoFields)(key, v, at);
      }
      return true;
    };
  } else if (name == "adapter") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key == "adapter-image") {
        product.adapterImage = ReadImage(v, at, reading);
      } else if (key == "dust") {
        product.adapterDust = ReadDust(v, at);
      } else {
        return info(&product.adapterInfo, kAdapterInfoFields)(key, v, at);
      }
      return true;
    };
  } else if (name == "nvramBlock") {
    // Optional, so that data of zero length can be told from no data at all; the two lead to
    // different sizes below.
    std::optional<std::vector<std::uint8_t>> data;
    bool sized = false;
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key == "data") {
        if (v == nullptr || CFGetTypeID(v) != CFDataGetTypeID())
          throw ScriptError(at + ": data is expected");
        auto d = static_cast<CFDataRef>(v);
        data.emplace(CFDataGetBytePtr(d), CFDataGetBytePtr(d) + CFDataGetLength(d));
        return true;
      }
      // True once an "info" dictionary is given, even one without a size. In that case the
      // product's current size stands and is not taken from the data.
      sized = sized || key == "info";
      return info(&product.nvramBlockInfo, kNVRAMBlockInfoFields)(key, v, at);
    };
    // Run inside this block because the handler refers to data and sized, which end with it. The
    // size and the data can be compared only after both keys were seen.
    EachKey(dict, where, handler);
    if (data) {
      // The cast can lose high bits, and the next check catches that: 70000 bytes give a size of
      // 4464, and 70000 is more than 4464, so the script is refused.
      if (!sized) product.nvramBlockInfo.size = static_cast<std::uint16_t>(data->size());
      if (data->size() > product.nvramBlockInfo.size)
        throw ScriptError(where + "/data: longer than the block's size");
      // Pads with zeros up to the size: 3 bytes of data with a size of 8 give those 3 and then 5
      // zeros. This keeps nvramBlock exactly as long as nvramBlockInfo.size.
      data->resize(product.nvramBlockInfo.size, 0);
      product.nvramBlock = *data;
    } else {
      // The size may have been changed by "info", so the zeroed block is made anew to match it.
      product.nvramBlock.assign(product.nvramBlockInfo.size, 0);
    }
    return;
  } else if (name == "nvramWrapper") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "values") return info(&product.memoryInfo, kDeviceMemoryInfoFields)(key, v, at);
      EachKey(Dictionary(v, at), at, [&](const std::string& id, CFTypeRef n, auto& idAt) {
        char* end = nullptr;
        unsigned long number = std::strtoul(id.c_str(), &end, 10);
        // The whole key must be used up by the number, so "12a" is refused and not read as 12.
        if (id.empty() || *end != '\0') throw ScriptError(idAt + ": a value id is a number");
        product.memoryValues[static_cast<std::uint32_t>(number)] = Unsigned(n, idAt);
        return true;
      });
      return true;
    };
  } else if (name == "frontPanel") {
    handler = info(&product.frontPanelInfo, kFrontPanelInfoFields);
  } else if (name == "colorMatrix") {
    handler = info(&product.colorMatrixInfo, kColorMatrixInfoFields);
  } else if (name == "properties") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key == "text") {
        // The given texts replace the defaults, including the PROPSTR_FWVERSION one from the
        // constructor. A script that gives "text" and still wants that property must list it. The
        // "number" branch differs: it adds to what is there.
        product.textProperties.clear();
        EachKey(Dictionary(v, at), at, [&](const std::string& p, CFTypeRef t, auto& pAt) {
          product.textProperties[p] = Text(t, pAt);
          return true;
        });
      } else if (key == "number") {
        EachKey(Dictionary(v, at), at, [&](const std::string& p, CFTypeRef n, auto& pAt) {
          long long number = Integer(n, pAt);
          // Checked as a 64-bit value before the cast to 32 bits. Negative numbers are allowed
          // here, which is why Integer is used and not Unsigned.
          if (number < INT32_MIN || number > INT32_MAX) throw ScriptError(pAt + ": out of range");
          product.numberProperties[p] = static_cast<std::int32_t>(number);
          return true;
        });
      } else {
        return false;
      }
      return true;
    };
  } else if (name == "convolution") {
    handler = info(&product.convolutionInfo, kConvolutionInfoFields);
  } else if (name == "dither") {
    handler = info(&product.ditherInfo, kDitherInfoFields);
  } else if (name == "compression") {
    handler = info(&product.compressionInfo, kCompressionInfoFields);
  } else if (name == "duplex") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "enabled") return info(&product.duplexInfo, kDuplexInfoFields)(key, v, at);
      // Needs true or false; the numbers 1 and 0 are refused by Flag.
      product.duplexEnabled = Flag(v, at) ? 1 : 0;
      return true;
    };
  } else if (name == "feederDetail") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "jam-place")
        return info(&product.feederDetailInfo, kFeederDetailInfoFields)(key, v, at);
      product.jamPlace = Unsigned(v, at);
      return true;
    };
  } else if (name == "network") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "state") return false;
      product.networkState = Unsigned(v, at);
      return true;
    };
  } else if (name == "deviceProfile") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "text") return false;
      product.deviceProfile = Text(v, at);
      return true;
    };
  } else if (name == "templates") {
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key == "infrared") {
        product.infraredFlags = Unsigned(v, at);
      } else if (key == "templates") {
        // A given list takes the place of the old one, and an empty array leaves no templates.
        product.templates.clear();
        EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
          // Starts from zeros, so a field an item does not give is 0; there is no default template
          // to fall back on.
          OrvTemplateInfo t{};
          FillRecord(&t, kTemplateInfoFields, item, itemAt);
          product.templates.push_back(t);
        });
      } else {
        return false;
      }
      return true;
    };
  } else if (name == "resCCD" || name == "resolution") {
    // One handler for both names, as the layout of "lists" is shared. The record type and the
    // field tables differ and are chosen by name further in.
    handler = [&](const std::string& key, CFTypeRef v, const std::string& at) {
      if (key != "lists") return false;
      EachKey(Dictionary(v, at), at, [&](const std::string& kind, CFTypeRef list, auto& kAt) {
        if (kind.size() != 1 || kind[0] < '0' || kind[0] > '3')
          throw ScriptError(kAt + ": a list kind is 0 to 3");
        // The key is one digit, so "2" gives list 2. The check above makes sure that k is 0 to 3.
        const std::uint32_t k = static_cast<std::uint32_t>(kind[0] - '0');
        CFDictionaryRef record = Dictionary(list, kAt);
        if (name == "resCCD") {
          // Built apart from zeros and stored when complete. A given list kind thus replaces its
          // old record whole, with a count of 0 for a part that is not named.
          IResCCDRecord r{};
          EachKey(record, kAt, [&](const std::string& part, CFTypeRef items, auto& partAt) {
            if (part == "discrete") {
              r.discreteCount = FillList(r.discrete, kResCCDDiscreteFields, items, partAt);
            } else if (part == "continuous") {
              r.continuousCount = FillList(r.continuous, kResCCDContinuousFields, items, partAt);
            } else {
              return false;
            }
            return true;
          });
          product.resCCD[k] = r;
        } else {
          IResolutionRecord r{};
          EachKey(record, kAt, [&](const std::string& part, CFTypeRef items, auto& partAt) {
            if (part == "legacy") {
              r.legacy = Unsigned(items, partAt);
            } else if (part == "discrete") {
              r.discreteCount = FillList(r.discrete, kResolutionDiscreteFields, items, partAt);
            } else if (part == "continuous") {
              r.continuousCount =
                  FillList(r.continuous, kResolutionContinuousFields, items, partAt);
            } else {
              return false;
            }
            return true;
          });
          product.resolution[k] = r;
        }
        return true;
      });
      return true;
    };
  } else if (name == "eventNotify") {
    handler = info(&product.eventsInfo, kEventsInfoFields);
  }
  // Reads the entry with the handler chosen above. An empty dictionary is accepted for every name
  // and leaves the defaults as they are.
  EachKey(dict, where, handler);
}

// Starts from the built-in defaults and changes what the dictionary names. An empty dictionary
// gives a product equal to the built-in one.
Product ReadProduct(CFTypeRef value, const std::string& where, const Reading& reading) {
  Product product;
  EachKey(Dictionary(value, where), where, [&](const std::string& key, CFTypeRef v, auto& at) {
    if (key == "device-info") {
      FillRecord(&product.deviceInfo, kDeviceInfoFields, v, at);
    } else if (key == "entries") {
      EachKey(Dictionary(v, at), at, [&](const std::string& entry, CFTypeRef e, auto& entryAt) {
        bool known = false;
        for (const char* name : kEntries) known = known || entry == name;
        if (!known) return false;
        // Naming an entry is what adds it to the set, even with an empty dictionary. The records
        // hold default values whether or not the entry is in the set.
        product.entries.insert(entry);
        ReadEntry(product, entry, e, entryAt, reading);
        return true;
      });
    } else if (key == "image") {
      product.image = ReadImage(v, at, reading);
    } else if (key == "apply-gamma") {
      product.applyGamma = Flag(v, at);
    } else if (key == "strict-locks") {
      product.strictLocks = Flag(v, at);
    } else if (key == "exclusive-sessions") {
      product.exclusiveSessions = Flag(v, at);
    } else if (key == "lock-wait-limit") {
      product.lockWaitLimit = Unsigned(v, at);
    } else if (key == "end-of-page-after") {
      product.endOfPageAfter = Unsigned(v, at);
    } else if (key == "faults") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        Fault fault;
        EachKey(Dictionary(item, itemAt), itemAt,
                [&](const std::string& f, CFTypeRef fv, auto& fAt) {
                  if (f == "operation") {
                    fault.operation = Text(fv, fAt);
                    // A misspelt operation fails at load; otherwise the fault would simply never
                    // match.
                    if (!IsOperation(fault.operation))
                      throw ScriptError(fAt + ": no operation \"" + fault.operation + "\"");
                  } else if (f == "call") {
                    fault.call = Unsigned(fv, fAt);
                  } else if (f == "terr") {
                    fault.terr = Unsigned(fv, fAt);
                  } else {
                    return false;
                  }
                  return true;
                });
        // Checked after the item's keys are read. Calls are counted from 1, and a TERR of 0 is
        // refused like one that was not given.
        if (fault.operation.empty() || fault.call == 0 || fault.terr == 0)
          throw ScriptError(itemAt + ": a fault has an operation, a call from 1 and a TERR");
        product.faults.push_back(fault);
      });
    } else if (key == "short-reads") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        ShortRead shortRead;
        EachKey(Dictionary(item, itemAt), itemAt,
                [&](const std::string& f, CFTypeRef fv, auto& fAt) {
                  if (f == "call") {
                    shortRead.call = Unsigned(fv, fAt);
                  } else if (f == "bytes") {
                    shortRead.bytes = Unsigned(fv, fAt);
                  } else {
                    return false;
                  }
                  return true;
                });
        // Calls count from 1 here too. The number of bytes is not checked, so 0 is allowed.
        if (shortRead.call == 0) throw ScriptError(itemAt + ": a short read has a call from 1");
        product.shortReads.push_back(shortRead);
      });
    } else if (key == "latency") {
      EachKey(Dictionary(v, at), at, [&](const std::string& op, CFTypeRef ms, auto& opAt) {
        // The key itself is the operation's name, in the same spelling as for faults.
        if (!IsOperation(op)) throw ScriptError(opAt + ": no operation \"" + op + "\"");
        product.latencyMs[op] = Unsigned(ms, opAt);
        return true;
      });
    } else if (key == "events") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        EventFire fire;
        EachKey(Dictionary(item, itemAt), itemAt,
                [&](const std::string& f, CFTypeRef fv, auto& fAt) {
                  if (f == "read") {
                    fire.read = Unsigned(fv, fAt);
                  } else if (f == "event") {
                    fire.event = Unsigned(fv, fAt);
                  } else if (f == "value") {
                    fire.value = Unsigned(fv, fAt);
                  } else {
                    return false;
                  }
                  return true;
                });
        if (fire.read == 0) throw ScriptError(itemAt + ": an event has a read from 1");
        product.events.push_back(fire);
      });
    } else {
      return false;
    }
    return true;
  });
  return product;
}

// The root's place is the empty string, so that messages begin with the key; "the script" appears
// just when the root is no dictionary.
Script ReadScript(CFTypeRef root, const Reading& reading) {
  Script script;
  EachKey(Dictionary(root, "the script"), "", [&](const std::string& key, CFTypeRef v, auto& at) {
    if (key == "connected") {
      EachItem(Array(v, at), at, [&](CFTypeRef item, const std::string& itemAt) {
        // Kept in the order given, and duplicates are not removed. Nothing here demands that a
        // connected id also appears under "products".
        script.connected.push_back(static_cast<std::uint16_t>(Unsigned(item, itemAt, 0xFFFF)));
      });
    } else if (key == "all-in-one") {
      // Either key may be left out and is then empty; the pair is stored as soon as "all-in-one"
      // itself is given.
      std::string uri, model;
      EachKey(Dictionary(v, at), at, [&](const std::string& f, CFTypeRef fv, auto& fAt) {
        if (f == "uri") {
          uri = Text(fv, fAt);
        } else if (f == "model") {
          model = Text(fv, fAt);
        } else {
          return false;
        }
        return true;
      });
      // The limits are in UTF-8 bytes, not characters, and leave one byte for a closing NUL in 512
      // and 128 bytes.
      if (uri.size() >= 512 || model.size() >= 128)
        throw ScriptError(at + ": the URI has at most 511 bytes, the model 127");
      script.allInOne.emplace(uri, model);
    } else if (key == "products") {
      EachKey(Dictionary(v, at), at, [&](const std::string& id, CFTypeRef p, auto& idAt) {
        char* end = nullptr;
        unsigned long number = std::strtoul(id.c_str(), &end, 10);
        // A number too large for strtoul comes back as its largest value, so it fails the same
        // upper limit. Ids are decimal: "0x10" is refused because reading stops at the x.
        if (id.empty() || *end != '\0' || number > 0xFFFF)
          throw ScriptError(idAt + ": a product id is a decimal number up to 65535");
        script.products[static_cast<std::uint32_t>(number)] = ReadProduct(p, idAt, reading);
        return true;
      });
    } else {
      return false;
    }
    return true;
  });
  return script;
}

}  // namespace

// The device a script gets when it says nothing else. A change to a value here changes each script
// that does not set it. Records are zeroed before they are filled, so a member not listed below is
// 0.
Product::Product() {
  deviceInfo = OrvDeviceInfo{};
  Set(deviceInfo.model, sizeof deviceInfo.model, "ScanSim");
  deviceInfo.opticalResolution = 1200;
  deviceInfo.maxResolutionX = 4800;
  deviceInfo.maxResolutionY = 4800;
  deviceInfo.minResolution = 12;
  deviceInfo.maxExtentX = 2550;
  deviceInfo.maxExtentY = 3508;
  deviceInfo.flags = 1 | 2 | 4;
  deviceInfo.flags2 = 1;
  deviceInfo.greyFlags = 8;
  deviceInfo.colorDepths[0] = 8;
  deviceInfo.colorDepths[1] = 16;
  deviceInfo.greyDepths[0] = 8;
  deviceInfo.greyDepths[1] = 16;
  // The three gamma values belong together: 256 entries with values up to 255, which fit in one
  // byte each. A script that changes one should look at the others, as nothing here compares them.
  deviceInfo.gammaEntries = 256;
  deviceInfo.gammaMaxValue = 255;
  deviceInfo.gammaBytesPerEntry = 1;

  feederInfo = OrvFeederInfo{};
  feederInfo.present = 1;
  feederInfo.canDetectEndOfPage = 1;
  feederInfo.maxResolutionX = 600;
  feederInfo.maxResolutionY = 600;
  feederInfo.minResolution = 50;
  feederInfo.maxExtentX = 2550;
  feederInfo.maxExtentY = 4200;
  feederInfo.flags2 = 1;
  feederInfo.colorDepths[0] = 8;
  feederInfo.greyDepths[0] = 8;

  adapterInfo = OrvAdapterInfo{};
  adapterInfo.present = 1;
  Set(adapterInfo.model, sizeof adapterInfo.model, "ScanSimXPA");
  adapterInfo.maxResolutionX = 4800;
  adapterInfo.maxResolutionY = 4800;
  adapterInfo.minResolution = 12;
  adapterInfo.maxExtentX = 600;
  adapterInfo.maxExtentY = 1500;
  adapterInfo.flags2 = 1;
  adapterInfo.depths[0] = 8;
  adapterInfo.depths[1] = 16;

  nvramBlockInfo = OrvNVRAMBlockInfo{};
  nvramBlockInfo.size = 2048;
  // Sized from the record so that block and size agree from the start, the same rule ReadEntry
  // keeps when a script changes either of them.
  nvramBlock.assign(nvramBlockInfo.size, 0);
  memoryInfo = OrvDeviceMemoryInfo{};
  memoryInfo.flags = 1 | 8;
  frontPanelInfo = OrvFrontPanelInfo{};
  frontPanelInfo.flags = 1;
  colorMatrixInfo = OrvColorMatrixInfo{};
  colorMatrixInfo.available = 1;
  // A default that lasts only until a script gives a "text" dictionary of its own, since that one
  // clears the map first.
  textProperties[PROPSTR_FWVERSION] = "1.00";
  convolutionInfo = OrvConvolutionInfo{};
  convolutionInfo.kind = 1;
  convolutionInfo.count = 9;
  ditherInfo = OrvDitherInfo{};
  ditherInfo.kind = 2;
  ditherInfo.flags = 1;
  ditherInfo.maxValue = 255;
  compressionInfo = OrvCompressionInfo{};
  // The rest of the record stays zero, so no compression other than COMPRESS_NONE is offered until
  // a script says so.
  compressionInfo.typesAvailable = COMPRESS_NONE;
  compressionInfo.defaultType = COMPRESS_NONE;
  duplexInfo = OrvDuplexInfo{};
  duplexInfo.present = 1;
  duplexInfo.controlPresent = 1;
  duplexInfo.duplexFlags = 1 | 2;
  feederDetailInfo = OrvFeederDetailInfo{};
  feederDetailInfo.present = 1;
  eventsInfo = OrvEventsInfo{};
  eventsInfo.flags = T_EVENTS_CAN_CANCEL;
  eventsInfo.eventMask = T_EVENT_PERCENT | T_EVENT_STATE_1 | T_EVENT_STATE_2 | T_EVENT_STATE_3 |
                         T_EVENT_STATE_4 | T_EVENT_STATE_5;
}

// Answers for any id: one without an entry in products gets the built-in product and no error. The
// reference to a scripted product is good while this Script lives and its products are not
// changed.
const Product& Script::ProductFor(std::uint32_t productId) const {
  // Built at the first call and shared by all scripts until the program ends. The language makes
  // this first construction happen once even when threads arrive together.
  static const Product kBuiltIn;
  auto found = products.find(productId);
  return found == products.end() ? kBuiltIn : found->second;
}

// Reports failure through result.error. When it is set, result.script is still a default Script,
// because the script is assigned only after it was read in full; nothing half-read gets out.
LoadResult LoadScriptFile(const std::string& path, bool decodeFiles) {
  LoadResult result;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = path + ": cannot be read";
    return result;
  }
  // The extra parentheses around the first iterator are needed: without them this would declare a
  // function named bytes.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // CFDataCreate copies the bytes. The holders own the created objects and release them on every
  // way out, including the early returns.
  const orv::cf::CFHolder<CFDataRef> data(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
  // No error object is asked for, so a malformed file and an empty one give the same message
  // below.
  const orv::cf::CFHolder<CFPropertyListRef> list(
      CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
  if (!list) {
    result.error = path + ": no property list";
    return result;
  }
  try {
    Reading reading;
    const std::size_t slash = path.rfind('/');
    // Keeps the slash: "sim/a.plist" gives "sim/", and "/a.plist" gives "/". A bare file name
    // leaves the folder empty.
    if (slash != std::string::npos) reading.folder = path.substr(0, slash + 1);
    reading.decodeFiles = decodeFiles;
    // The readers work on references borrowed from list, so list must stay alive until this
    // returns. What ends up in the script consists of copies.
    result.script = ReadScript(list.get(), reading);
  } catch (const ScriptError& error) {
    // Puts the file in front of the place, as in "sim/a.plist: products/4660/faults/0/call: an
    // integer is expected".
    result.error = path + ": " + error.what();
  }
  return result;
}

// Reads the variable anew at each call and keeps nothing, so a later call sees a changed variable
// or file.
LoadResult LoadScriptFromEnvironment(bool decodeFiles) {
  const char* path = std::getenv("ORV_SCANNER_SIM_SCRIPT");
  // Unset and empty mean the same: a default Script and no error, so the simulator runs on the
  // built-in product. A path that is set but cannot be read is an error.
  if (path == nullptr || *path == '\0') return LoadResult{Script{}, ""};
  return LoadScriptFile(path, decodeFiles);
}

// Used while reading to refuse faults and latencies for names that are not in the table.
bool IsOperation(const std::string& name) {
  for (const Operation& op : kOperations) {
    if (name == op.name) return true;
  }
  return false;
}

// An unknown name answers false, just like a known operation that runs unlocked. A caller who must
// tell the two apart has to ask IsOperation as well.
bool RunsLocked(const std::string& name) {
  for (const Operation& op : kOperations) {
    if (name == op.name) return op.locked;
  }
  return false;
}

}  // namespace orv_scanner_sim
