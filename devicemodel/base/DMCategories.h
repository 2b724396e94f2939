#pragma once
// The framework's extensions of data and strings, as functions under the
// names of the methods they stand for: Base64, hexadecimal and hash forms of
// bytes (NSData(ADMDataExtension)); the reverse conversions, file-name-safe
// keys, URL notation, dates and trimming (NSString(DMStringExtension)); and
// the path notation of the data store, where a value is addressed by a
// domain name and a chain of item keys (NSString(DMDataStoreStringExtension)).
//
// Conversions say "nothing" (std::nullopt) for failure, never an empty
// result.  Hexadecimal forms are upper case, two digits a byte.  Base64 is
// RFC 4648's alphabet with "=" padding and no line breaks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PlistValue.h"

// --- data ---

// 4 x ceil(n / 3) bytes of Base64 for n bytes.
NSData Base64Data(const NSData& data);
std::string Base64String(const NSData& data);
// "%02X" a byte, no separators; empty for empty data.
std::string HexadecimalRepresentationString(const NSData& data);
// The secure-data implementation's MD5 value of the bytes; 0 when there is
// no secure-data implementation (ADMSecureData.h).
std::uint32_t MD5Hash(const NSData& data);

// --- strings ---

// "_" for the empty key, else the hexadecimal of its UTF-8 bytes: any key
// becomes a safe file name.
std::string TreatKeyStringAsFileName(std::string_view key);
// The reverse: "" for "_", else StringFromHexadecimalRepresentation.
std::optional<std::string> TreatFileNameStringAsKey(std::string_view fileName);
// Base64 text (white space anywhere is skipped) as bytes; nothing for text
// that is not Base64: a character outside the alphabet, a last group short
// of its padding, padding after fewer than two characters of a group, "="
// alone after two, anything but white space after the padding, or unused
// low bits of the last character that are not zero.  Empty (or only white)
// text gives empty data.  The text ends at its first zero byte.
std::optional<NSData> DataDecodedWithBase64(std::string_view text);
// floor(length / 2) bytes, each from the next two characters read as a
// hexadecimal number (either case; leading white space skipped; reading
// stops at the first character that is not a digit; the low eight bits
// kept); a trailing odd character is ignored.  Nothing when a pair gives
// no number.  The length counts UTF-16 units, as the platform's strings.
std::optional<NSData> DataFromHexadecimalRepresentation(std::string_view text);
// The UTF-8 bytes of the text in hexadecimal.
std::string HexadecimalRepresentationString(std::string_view text);
// The bytes of DataFromHexadecimalRepresentation as UTF-8 text; nothing
// when they are not UTF-8.
std::optional<std::string> StringFromHexadecimalRepresentation(std::string_view text);
// RFC 3986 percent-encoding of the UTF-8 bytes: the unreserved characters
// (letters, digits, "-", ".", "_", "~") stay, every other byte becomes
// "%XX" in upper-case hexadecimal.  No limit on the length.
std::string StringByEncodingToURLNotation(std::string_view text);
// The text read with `format`'s strptime(3) conversions as local time; the
// whole text must be read.  Nothing when it cannot be.
std::optional<NSDate> DateUsingFormat(std::string_view text, std::string_view format);
// The text without its leading and trailing characters of the set.
std::string TrimCharactersInSet(std::string_view text, const NSCharacterSet& set);
// MD5Hash of the UTF-8 bytes.
std::uint32_t MD5Hash(std::string_view text);

// --- data-store paths ---

extern const char* const kDMDataStoreDomainNameFormat;  // "domain[@name=\"%@\"]"
extern const char* const kDMDataStoreItemPathFormat;    // "item[@key=\"%@\"]"
extern const char* const kDMDataStoreDomainName;        // "domain[@name=\""
extern const char* const kDMDataStoreItemKeyName;       // "item[@key=\""

std::string StringByConvertingToDataStoreDomainName(std::string_view name);
std::string StringByConvertingToDataStoreItemPath(std::string_view key);
// "<path>/item[@key="<key>"]".
std::string StringByAppendingDataStorePathComponent(std::string_view path, std::string_view key);
// The domain name of a path that begins (after white space) with a domain
// part; nothing otherwise.
std::optional<std::string> DataStoreDomainName(std::string_view path);
// The item keys of a path, in order: an optional domain part and "/", then
// item parts separated by "/".  Nothing for a malformed domain or item
// part, two item parts without "/" between them, or no item part.  Text
// after a "/" that does not begin an item part is ignored.
std::optional<std::vector<std::string>> DataStoreKeyList(std::string_view path);
