// Fuzzes the option text: the CUPS option set's text form must read back
// as the same options, and decoding any text into the job dictionary and
// the job ticket must neither crash nor leak.  The first input byte picks
// what else runs; the decoder is also driven over one raw name and value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/options/ACupsOptions.h"
#include "driver/options/OptionTicket.h"
#include "platform/orvutils/AOrvString.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvString;

void RoundTrip(std::string const& text) {
  cups_option_t* parsed = nullptr;
  int count = cupsParseOptions(text.c_str(), 0, &parsed);
  ACupsOptions first;
  for (int i = 0; i < count; ++i) {
    first.Set(parsed[i].name, parsed[i].value);
  }
  cupsFreeOptions(count, parsed);
  // Entries the text form cannot carry are left out; every other one reads
  // back unchanged, and nothing else appears.
  AOrvString written = first.GetStringRepresentation();
  ACupsOptions again{written};
  struct Same : ICupsOptionsFunctor {
    ACupsOptions const* original;
    void operator()(AOrvString const& name, AOrvString const& value) override {
      char const* was = original->Get(name.GetCString());
      if (was == nullptr || std::string(was) != value.GetCString()) {
        std::abort();
      }
    }
  } same;
  same.original = &first;
  again.ForEach(same);
  if (again.GetCount() > first.GetCount() ||
      !(ACupsOptions(again.GetStringRepresentation()) == again)) {
    std::abort();
  }
}

// Reads one option the way the tree does, down to its leaf.
void WalkDecoder(char const* name, char const* value) {
  AOptionDecoder decoder(name, value);
  try {
    for (;;) {
      CFRelease(decoder.ReadKey());
      EntityType type = decoder.ReadEntityType();
      if (type == kEntityTypeArray || type == kEntityTypeDictionary) {
        continue;
      }
      CFTypeRef leaf = type == kEntityTypeNumber    ? static_cast<CFTypeRef>(decoder.ReadNumberValue())
                       : type == kEntityTypeBoolean ? static_cast<CFTypeRef>(decoder.ReadBooleanValue())
                                                    : static_cast<CFTypeRef>(decoder.ReadStringValue());
      if (leaf != nullptr) {
        CFRelease(leaf);
      }
      return;
    }
  } catch (std::exception const&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string text(reinterpret_cast<char const*>(data), size);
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
