#pragma once
// Small text helpers of the command server and the PPD generator: the
// argument reader of every command and the driver-version number.

#include <cstdint>
#include <istream>
#include <string>

#include "platform/orvutils/AOrvString.h"

// Reads one argument: after blanks (spaces, tabs and the stream's usual
// white space), either a text between double quotes (may hold blanks; the
// quotes are dropped; "" gives an empty string) or one blank-delimited word.
// Throws std::runtime_error "Missing argument" when the stream ends first
// and "Unclosed quote in argument" when the closing quote is missing.
void ReadBracketedString(std::istream& in, std::string& out);
void ReadBracketedString(std::istream& in, com_orv_cups_tessel1_util_1_0::AOrvString& out);

// The packed version number (NumVersion layout: major in two BCD digits,
// minor and bug-fix digits, stage 0x20 "d" / 0x40 "a" / 0x60 "b" / 0x80 "f",
// pre-release revision) of a text "M[M][.m[.b]][stage[rrr]]" of at most 10
// characters, the revision below 256.  Without a stage: final, revision 0.
// Anything else, an empty text included, gives 0.  Never throws.
std::uint32_t ConvertToVersionNumber(const char* text) noexcept;
std::uint32_t ConvertToVersionNumber(
    const com_orv_cups_tessel1_util_1_0::AOrvString& text) noexcept;
