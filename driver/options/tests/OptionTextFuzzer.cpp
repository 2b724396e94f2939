// Fuzzes the option text: the CUPS option set's text form must read back
// as the same options, and decoding any text into the job dictionary and
// the job ticket must neither crash nor leak.  The first input byte picks
// what else runs; the decoder is also driven over one raw name and value,
// and a leaf it reads under the root is written again by the string encoder
// and must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <strings.h>

#include "driver/options/ACupsOptions.h"
#include "driver/options/OptionLog.h"
#include "driver/options/OptionTicket.h"
#include "platform/orvutils/AOrvString.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;

void RoundTrip(const std::string& text) {
  cups_option_t* parsed = nullptr;
  int count = cupsParseOptions(text.c_str(), 0, &parsed);
  ACupsOptions first;
  for (int i = 0; i < count; ++i) {
    first.Set(parsed[i].name, parsed[i].value);
  }
  // Entries the text form cannot carry are left out; every other one reads
  // back unchanged, and nothing else appears.
  AOrvString written = first.GetStringRepresentation();
  ACupsOptions again{written};
  for (int i = 0; i < count; ++i) {
    ACupsOptions single;
    single.Set(parsed[i].name, first.Get(parsed[i].name));
    const char* back = again.Get(parsed[i].name);
    bool carried = *single.GetStringRepresentation().GetCString() != '\0';
    if (carried ? back == nullptr || std::string(back) != first.Get(parsed[i].name)
                : back != nullptr) {
      std::abort();
    }
  }
  cupsFreeOptions(count, parsed);
  if (again.GetCount() > first.GetCount() ||
      !(ACupsOptions(again.GetStringRepresentation()) == again)) {
    std::abort();
  }
}

// Whether cupsParseOptions reads the key back whole as (part of) a name, and
// a marker after it stays a marker.
bool KeyIsWritable(CFStringRef key, EntityType type) {
  CFIndex length = CFStringGetLength(key);
  if (length == 0) {
    return false;
  }
  for (CFIndex i = 0; i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(key, i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '=') {
      return false;
    }
  }
  return type == kEntityTypeString || CFStringGetCharacterAtIndex(key, length - 1) != '.';
}

CFTypeRef ReadLeaf(AOptionDecoder& decoder, EntityType type) {
  return type == kEntityTypeNumber    ? static_cast<CFTypeRef>(decoder.ReadNumberValue())
         : type == kEntityTypeBoolean ? static_cast<CFTypeRef>(decoder.ReadBooleanValue())
                                      : static_cast<CFTypeRef>(decoder.ReadStringValue());
}

// A leaf under the root written by the string encoder, followed by a fixed
// sentinel leaf, reads back through cupsParseOptions and the decoder as two
// options: one with the same key, type and value (a double keeps its type;
// its digits are cut to two decimals), and the sentinel whole.
void EncodeAgain(CFStringRef key, EntityType type, CFTypeRef leaf) {
  // cupsParseOptions matches names without regard to case.
  CFStringRef sentinel =
      CFStringCompare(key, CFSTR("sentinel"), kCFCompareCaseInsensitive) == kCFCompareEqualTo
          ? CFSTR("sentinel2")
          : CFSTR("sentinel");
  const char* sentinelName = sentinel == CFSTR("sentinel") ? "sentinel" : "sentinel2";
  AToStringOptionEncoder encoder;
  encoder.WriteKey(key);
  encoder.WriteEntityType(type);
  if (type == kEntityTypeNumber) {
    encoder.WriteNumberValue(static_cast<CFNumberRef>(leaf));
  } else if (type == kEntityTypeBoolean) {
    encoder.WriteBooleanValue(static_cast<CFBooleanRef>(leaf));
  } else {
    encoder.WriteStringValue(static_cast<CFStringRef>(leaf));
  }
  encoder.WriteKey(sentinel);
  encoder.WriteEntityType(kEntityTypeString);
  encoder.WriteStringValue(CFSTR("end"));
  CFMutableStringRef text = encoder.ReleaseBuffer();
  std::string bytes(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(text),
                                                                          kCFStringEncodingUTF8)) +
                        1,
                    '\0');
  bool converted = CFStringGetCString(text, bytes.data(), static_cast<CFIndex>(bytes.size()),
                                      kCFStringEncodingUTF8);
  CFRelease(text);
  if (!converted) {
    std::abort();
  }
  cups_option_t* options = nullptr;
  int count = cupsParseOptions(bytes.c_str(), 0, &options);
  const char* end = cupsGetOption(sentinelName, count, options);
  bool same = count == 2 && end != nullptr && std::string(end) == "end";
  if (same) {
    const cups_option_t& fuzzed =
        strcasecmp(options[0].name, sentinelName) != 0 ? options[0] : options[1];
    AOptionDecoder decoder(fuzzed.name, fuzzed.value);
    CFStringRef keyBack = decoder.ReadKey();
    same = CFEqual(keyBack, key) && decoder.ReadEntityType() == type;
    CFRelease(keyBack);
    CFTypeRef back = same ? ReadLeaf(decoder, type) : nullptr;
    if (back == nullptr) {
      same = false;
    } else if (type == kEntityTypeNumber && CFNumberIsFloatType(static_cast<CFNumberRef>(leaf))) {
      same = CFNumberIsFloatType(static_cast<CFNumberRef>(back));
    } else {
      same = CFEqual(back, leaf);
    }
    if (back != nullptr) {
      CFRelease(back);
    }
  }
  cupsFreeOptions(count, options);
  if (!same) {
    std::abort();
  }
}

// Reads one option the way the tree does, down to its leaf.
void WalkDecoder(const char* name, const char* value) {
  AOptionDecoder decoder(name, value);
  try {
    for (int depth = 0;; ++depth) {
      CFStringRef key = decoder.ReadKey();
      EntityType type;
      try {
        type = decoder.ReadEntityType();
      } catch (...) {
        CFRelease(key);
        throw;
      }
      if (type == kEntityTypeArray || type == kEntityTypeDictionary) {
        CFRelease(key);
        continue;
      }
      CFTypeRef leaf = ReadLeaf(decoder, type);
      if (leaf != nullptr) {
        if (depth == 0 && KeyIsWritable(key, type)) {
          EncodeAgain(key, type, leaf);
        }
        CFRelease(leaf);
      }
      CFRelease(key);
      return;
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

// The code under test logs every refused option; the log is no finding.
static void Quiet(const char*, const std::string&) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetOptionLogSink(Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  RoundTrip(text);

  if (AOptionJobDictionary::JobDictionaryHolder tree = AOptionJobDictionary::Create(text.c_str())) {
    CFRelease(tree->GetDictionary());
  }
  if (!text.empty() && (text[0] & 1)) {
    if (AOptionJobTicket::JobTicketHolder ticket = AOptionJobTicket::Create(text.c_str())) {
      PMTicketRef ref = ticket->GetPMTicketRef();
      if (ref != nullptr) {
        PMTicketRelease(ref);
      }
    }
  }

  std::string::size_type split = text.find('=');
  std::string name = text.substr(0, split);
  std::string value = split == std::string::npos ? "" : text.substr(split + 1);
  WalkDecoder(name.c_str(), value.c_str());
  return 0;
}
