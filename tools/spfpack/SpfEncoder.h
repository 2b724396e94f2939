#pragma once
// The encoder of compressed scanner profiles (docs/scanner-profile.md): a
// Huffman code over the text's byte counts, ties broken by byte value, so
// that one text always gives the same file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::spfpack {

// The ".spf" bytes of `text`, or none for a text longer than the decoder
// accepts (kMaxProfileText).
std::optional<std::vector<std::uint8_t>> EncodeProfile(std::string_view text);

}  // namespace orv::spfpack
