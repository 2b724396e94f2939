/*
 * Turns the bytes of one XML model file into trees of AAttribute nodes, one tree for each kept
 * element directly below the root element. Parse drives the work: it checks size and encoding,
 * lets pugixml build a document, counts its nodes, then has AAttributeLoaderImpl::Convert build
 * the trees recursively. Anything malformed below the root is thrown as an ALoadError, which Parse
 * catches and rethrows as an AOrvBadParameterException naming the file and, where known, line and
 * element. Until the last pass of Parse, fLine of a node holds a byte offset rather than a line
 * number.
 */
#include "platform/orvutils/attributes/AAttributeLoader.h"

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

// XML attributes that steer loading: "type" picks the value kind, "selected" marks an item of a
// pick, and the others restrict where an element applies.
const char kTypeAttribute[] = "type";
const char kCodeBasesAttribute[] = "code-bases";
const char kSelectedAttribute[] = "selected";
const char kMinOSVersionAttribute[] = "min-os-version";
const char kMaxOSVersionAttribute[] = "max-os-version";

// The reason a file is refused, with the element it was found at.
struct ALoadError {
  std::string reason;
  // Byte offset into the file, from which Parse works out the line; -1 means unknown, and the
  // message then has no line.
  std::ptrdiff_t offset = -1;
  std::string element;
};

// Strips blanks, tabs and line ends from both ends; text made only of these gives the empty
// string, which callers use as the test for a blank run.
std::string Trim(const std::string& text) {
  const std::string::size_type first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const std::string::size_type last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Accepts an optional sign, then decimal or 0x digits, with blanks around the whole. `out` is
// written only on success. Hexadecimal gives a magnitude, not a bit pattern, so "0xFFFFFFFF"
// (4294967295) is refused while "-0x10" gives -16.
bool ParseInteger(const std::string& raw, std::int32_t& out) {
  const std::string text = Trim(raw);
  const char* p = text.c_str();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  int base = 10;
  // More than two characters are required, so a bare "0x" stays decimal; parsing then stops at the
  // "x" and the text is refused.
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p == end) return false;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(p, end, magnitude, base);
  if (result.ec != std::errc() || result.ptr != end) return false;
  // The negative range reaches one further: "-2147483648" passes and "2147483648" does not. The
  // negation is done in 64 bits because 2147483648 does not fit an int32_t.
  if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                 : static_cast<std::int32_t>(magnitude);
  return true;
}

bool ParseFloat(const std::string& raw, double& out) {
  const std::string text = Trim(raw);
  if (text.empty()) return false;
  const char* begin = text.c_str();
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, text.c_str() + text.size(), out);
  // The whole text must be consumed, so "1.5pt" fails. from_chars also reads "inf" and "nan",
  // which isfinite turns away.
  return result.ec == std::errc() && result.ptr == text.c_str() + text.size() && std::isfinite(out);
}

// Exact lower-case words only: "True" and "1" are refused, and `out` then keeps its value.
bool ParseBoolean(const std::string& raw, bool& out) {
  const std::string text = Trim(raw);
  if (text == "true")
    out = true;
  else if (text == "false")
    out = false;
  else
    return false;
  return true;
}

// A system version bound: "0x1040" or decimal digits, nothing else.
bool IsVersionText(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  std::uint32_t value = 0;
  const auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // "10.5" fails because parsing stops at the point, and a number beyond 32 bits fails through
  // result.ec. The text is not trimmed, so surrounding blanks fail too.
  return !digits.empty() && result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

// A code-base list: integers separated by blanks.
bool IsCodeBaseList(const std::string& text) {
  bool any = false;
  for (std::string::size_type at = 0; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // A number must end at a blank or at the end of the text: "1 2" passes, "1,2" stops at the
    // comma and is refused.
    if (result.ec != std::errc() || (result.ptr != text.data() + text.size() && *result.ptr != ' '))
      return false;
    at = static_cast<std::string::size_type>(result.ptr - text.data());
    any = true;
  }
  // An empty or all-blank list holds no number and is refused.
  return any;
}

// The offset of the first byte that is not valid UTF-8 (strict: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF), or -1.
std::ptrdiff_t InvalidUTF8(const unsigned char* p, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = p[i];
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      value = c & 0x07;
    } else {
      return static_cast<std::ptrdiff_t>(i);
    }
    // A sequence cut off by the end of the buffer is refused here, before its continuation bytes
    // are read.
    if (i + length > size) return static_cast<std::ptrdiff_t>(i);
    for (std::size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return static_cast<std::ptrdiff_t>(i);
      value = (value << 6) | (p[i + k] & 0x3F);
    }
    // Smallest value that needs each sequence length; anything lower is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused; ED A0 80 decodes to 0xD800, a surrogate, and is
    // refused by the range test.
    static const std::uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return static_cast<std::ptrdiff_t>(i);
    i += length;
  }
  return -1;
}

// Names from the top-level element down to `node`, joined by blanks, with the root element left
// out: c in b in a gives "a b c". A text node gives the empty string, so the error message then
// names no element.
std::string ElementPath(pugi::xml_node node) {
  std::string path;
  for (; node && node.type() == pugi::node_element; node = node.parent()) {
    if (std::strcmp(node.name(), "orv-attributes") == 0) break;
    path = path.empty() ? std::string(node.name()) : std::string(node.name()) + " " + path;
  }
  return path;
}

}  // namespace

// Works on the pugixml document for one Parse call. It holds the loader by reference and reports
// failures by throwing ALoadError, so its methods must run inside the try block of Parse.
struct AAttributeLoaderImpl {
  const AAttributeLoader& loader;

  // Counts the nodes of the parsed document before any is built (elements,
  // and text runs that stand beside other children; the text of a leaf is
  // its value, not a node), failing at the first one beyond the limit.
  void CheckNodeCount(pugi::xml_node top) const {
    std::size_t count = 0;
    // Walks the document without recursion, since the depth limit is only checked later, in
    // Convert. Elements the policy will leave out and the items of picks count as well, so the
    // limit applies to what the file holds, not to what is kept.
    pugi::xml_node node = top.first_child();
    while (node && node != top) {
      const pugi::xml_node_type type = node.type();
      const bool isText = type == pugi::node_pcdata || type == pugi::node_cdata;
      if (type == pugi::node_element ||
          (isText && (node.previous_sibling() || node.next_sibling()) &&
           !Trim(node.value()).empty()))
        if (++count > loader.fMaxNodes)
          Fail(node, "more than " + std::to_string(loader.fMaxNodes) + " nodes");
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
      while (node && node != top && !node.next_sibling()) node = node.parent();
      // After the climb, `node` is either `top`, which ends the walk, or a node with a next
      // sibling still to visit.
      if (node && node != top) node = node.next_sibling();
    }
  }

  [[noreturn]] void Fail(pugi::xml_node node, const std::string& reason) const {
    ALoadError error;
    error.reason = reason;
    error.offset = node.offset_debug();
    error.element = ElementPath(node);
    throw error;
  }

  // Character references can stand for what UTF-8 cannot hold (a lone
  // surrogate); such text is refused like invalid bytes.
  void CheckText(pugi::xml_node node, const std::string& text) const {
    if (InvalidUTF8(reinterpret_cast<const unsigned char*>(text.data()), text.size()) >= 0)
      Fail(node, "a character reference that is not a valid character");
  }

  // Converts raw text by the "type" attribute. A missing type means string, and strings and bytes
  // keep their surrounding blanks; the other kinds are trimmed while parsing. An empty element of
  // type int, float or bool therefore fails, while an untyped one holds the empty string.
  AAttribVal TypedValue(pugi::xml_node node, const std::string& type,
                        const std::string& raw) const {
    CheckText(node, raw);
    if (type.empty() || type == "string") return AAttribVal(raw.c_str());
    if (type == "int") {
      std::int32_t value = 0;
      if (!ParseInteger(raw, value)) Fail(node, "\"" + Trim(raw) + "\" is not a 32-bit integer");
      return AAttribVal(value);
    }
    if (type == "float") {
      double value = 0.0;
      if (!ParseFloat(raw, value)) Fail(node, "\"" + Trim(raw) + "\" is not a finite number");
      return AAttribVal(value);
    }
    if (type == "bool") {
      bool value = false;
      if (!ParseBoolean(raw, value)) Fail(node, "\"" + Trim(raw) + "\" is not true or false");
      return AAttribVal(value);
    }
    if (type == "bytes") {
      std::vector<unsigned char> bytes;
      std::string reason;
      if (!AAttributeLoader::DecodeBytes(raw, bytes, reason)) Fail(node, reason);
      return AAttribVal::FromBytes(ABuffer(bytes.data(), bytes.size()));
    }
    Fail(node, "unknown value type \"" + type + "\"");
  }

  // Builds the node for `element` and, recursively, its subtree. A null result means the policy
  // left the element out, and callers must skip it; errors are thrown. Top-level elements have
  // depth 1 and a null parent.
  std::unique_ptr<AAttribute> Convert(pugi::xml_node element, AAttribute* parent, int depth) const {
    if (depth > AAttributeLoader::kMaxDepth)
      Fail(element, "elements nested deeper than " + std::to_string(AAttributeLoader::kMaxDepth));
    // The restricting attributes are checked before the policy is asked, so a malformed list is an
    // error whether or not there is a policy. The version bounds are only checked for form here;
    // they leave nothing out during loading.
    const pugi::xml_attribute codeBases = element.attribute(kCodeBasesAttribute);
    if (codeBases && !IsCodeBaseList(codeBases.value()))
      Fail(element,
           "code-bases \"" + std::string(codeBases.value()) + "\" is not a list of numbers");
    for (const char* bound : {kMinOSVersionAttribute, kMaxOSVersionAttribute}) {
      const pugi::xml_attribute version = element.attribute(bound);
      if (version && !IsVersionText(version.value()))
        Fail(element, std::string(bound) + " \"" + version.value() + "\" is not a system version");
    }
    // Returning here drops the whole subtree unconverted, so errors in the values below a left-out
    // element are not reported. Without a policy every element is kept.
    if (codeBases && loader.fPolicy && !loader.fPolicy->AcceptsCodeBases(codeBases.value())) {
      if (loader.fDebug)
        std::fprintf(stderr, "DEBUG: %s: left out \"%s\" (code bases %s)\n",
                     loader.fFileName.c_str(), ElementPath(element).c_str(), codeBases.value());
      return nullptr;
    }

    // The constructor is private and open to this struct only as a friend, so std::make_unique
    // could not call it.
    std::unique_ptr<AAttribute> node(new AAttribute());
    node->fNameUTF8 = element.name();
    node->fName = AOrvString(element.name());
    node->fParent = parent;
    node->fManager = loader.fManager;
    node->fFile = loader.fFileIndex;
    node->fLine = static_cast<std::uint32_t>(element.offset_debug());  // turned into a line later
    for (pugi::xml_attribute attribute : element.attributes()) {
      CheckText(element, attribute.value());
      node->fXMLAttributes.emplace_back(attribute.name(), attribute.value());
    }
    const std::string type = element.attribute(kTypeAttribute).value();

    bool hasElements = false;
    for (pugi::xml_node child : element.children())
      hasElements = hasElements || child.type() == pugi::node_element;

    // Must come before the test for child elements: a pick has both a type and child elements,
    // which that branch refuses. The items become values of the pick, not child nodes, and the
    // node's raw text stays empty.
    if (type == "pick") {
      ValuePick<AAttribVal> pick;
      bool selected = false;
      for (pugi::xml_node item : element.children()) {
        if (item.type() != pugi::node_element) continue;
        if (item.first_child().type() == pugi::node_element)
          Fail(item, "a pick item holds a value, not elements");
        // Each item carries its own type, so the items of one pick may differ in kind.
        const AAttribVal value =
            TypedValue(item, item.attribute(kTypeAttribute).value(), item.text().get());
        pick.values.push_back(value);
        if (item.attribute(kSelectedAttribute).as_bool()) {
          if (selected) Fail(item, "a pick has more than one selected item");
          selected = true;
          pick.value = value;
        }
      }
      if (pick.values.empty()) Fail(element, "a pick without items");
      node->fValue = AAttribVal(pick);
      return node;
    }

    if (hasElements) {
      if (!type.empty())
        Fail(element, "an element with child elements has no value of type \"" + type + "\"");
      // Document order is kept: elements and non-blank text runs go into the same child list as
      // they are met. A run keeps its blanks, while runs of blanks alone, such as indentation, are
      // dropped.
      for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element) {
          if (std::unique_ptr<AAttribute> converted = Convert(child, node.get(), depth + 1))
            node->fChildren.push_back(std::move(converted));
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
          const std::string text = child.value();
          CheckText(element, text);
          if (Trim(text).empty()) continue;
          std::unique_ptr<AAttribute> run(new AAttribute());
          run->fIsElement = false;
          run->fParent = node.get();
          run->fManager = loader.fManager;
          run->fFile = loader.fFileIndex;
          run->fLine = static_cast<std::uint32_t>(child.offset_debug());
          run->fRawText = text;
          run->fValue = AAttribVal(text.c_str());
          node->fChildren.push_back(std::move(run));
        }
      }
      const pugi::xml_attribute axes = element.attribute(kMatrixAxesAttribute);
      if (axes) {
        const std::string axisText = axes.value();
        std::size_t count = 0;
        // Counts the names between blanks; repeated blanks add nothing because `stop` then equals
        // `at`. "A  B" gives the pieces "A", "" and "B", hence 2 axes.
        for (std::string::size_type at = 0; at < axisText.size();) {
          const std::string::size_type next = axisText.find(' ', at);
          const std::string::size_type stop = next == std::string::npos ? axisText.size() : next;
          count += stop > at ? 1 : 0;
          at = stop + 1;
        }
        if (count == 0) Fail(element, "a matrix without axes");
        // Goes through the XML elements, not the built children, so cells the policy left out must
        // fit the axes too. With 2 axes, "x.y" has one point and so 2 parts and passes; "x" fails.
        for (pugi::xml_node cell : element.children()) {
          if (cell.type() != pugi::node_element) continue;
          const std::string name = cell.name();
          const std::size_t parts =
              1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), '.'));
          if (parts != count)
            Fail(cell, "matrix cell \"" + name + "\" has " + std::to_string(parts) +
                           " key parts for " + std::to_string(count) + " axes");
        }
      }
      return node;
    }

    // Only a leaf gets here. Its text may come in several pieces, which are joined: "ab" followed
    // by a CDATA section "cd" gives "abcd".
    for (pugi::xml_node piece : element.children())
      if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
        node->fRawText += piece.value();
    CheckText(element, node->fRawText);
    node->fValue = TypedValue(element, type, node->fRawText);
    return node;
  }
};

// A policy can silence debug output but not switch it on: `debug` must be true and, if there is a
// policy, its IsDebug() as well.
AAttributeLoader::AAttributeLoader(const AAttributeMgr* manager, std::uint32_t fileIndex,
                                   std::string fileName, const ASundraAttribLoadPolicy* policy,
                                   bool debug, std::size_t maxNodes)
    : fManager(manager),
      fFileIndex(fileIndex),
      fFileName(std::move(fileName)),
      fPolicy(policy),
      fDebug(debug && (!policy || policy->IsDebug())),
      fMaxNodes(maxNodes) {}

// Replaces `out` with the decoded bytes. On failure it returns false with `reason` set, and `out`
// holds what was decoded before the error. Unescaped characters are copied as their UTF-8 bytes,
// so a literal é gives C3 A9, while \xE9 gives the single byte E9.
bool AAttributeLoader::DecodeBytes(const std::string& text, std::vector<unsigned char>& out,
                                   std::string& reason) {
  out.clear();
  // Decoding never makes the text longer, so this one reservation is enough.
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == text.size()) {
      reason = "a byte value ends in a lone backslash";
      return false;
    }
    switch (text[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'e':
        out.push_back(0x1b);
        break;
      // A single zero byte, not the start of an octal number: \033 gives 00 followed by the
      // characters "33".
      case '0':
        out.push_back(0x00);
        break;
      case 'x': {
        unsigned value = 0;
        if (i + 2 >= text.size()) {
          reason = "\\x needs two hex digits";
          return false;
        }
        // Both digits must be used up, so \x1g is refused. For \x1bE, `i` stands on the x, the
        // digits 1b give one byte, and adding 2 leaves `i` on the b, so the loop goes on with E.
        const auto result = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (result.ec != std::errc() || result.ptr != text.data() + i + 3) {
          reason = "\\x needs two hex digits";
          return false;
        }
        out.push_back(static_cast<unsigned char>(value));
        i += 2;
        break;
      }
      default:
        reason = std::string("unknown escape \\") + text[i];
        return false;
    }
  }
  return true;
}

// Either returns all kept top-level trees or throws; no partial result gets out. The order of the
// checks matters: the size limit comes before any scan of the data, and the node limit before any
// node is built.
std::vector<std::unique_ptr<AAttribute>> AAttributeLoader::Parse(const char* data,
                                                                 std::size_t size) {
  // Throws on every call, so the code after a call relies on the check having passed. The line is
  // one more than the number of line feeds before `offset`; an offset equal to `size` is allowed,
  // for errors at the very end.
  auto fail = [&](const std::string& reason, std::ptrdiff_t offset,
                  const std::string& element) -> void {
    std::string message = "Malformed model file " + fFileName + ": " + reason;
    if (offset >= 0 && static_cast<std::size_t>(offset) <= size)
      message += " (line " + std::to_string(1 + std::count(data, data + offset, '\n')) + ")";
    if (!element.empty()) message += " at element \"" + element + "\"";
    throw AOrvBadParameterException(message, 0, nullptr);
  };

  if (size > kMaxFileSize)
    fail("larger than " + std::to_string(kMaxFileSize) + " bytes", -1, std::string());

  const std::ptrdiff_t invalid = InvalidUTF8(reinterpret_cast<const unsigned char*>(data), size);
  if (invalid >= 0) fail("the text is not valid UTF-8", invalid, std::string());

  pugi::xml_document document;
  // parse_ws_pcdata_single keeps blank text when it is the only content of an element, so a string
  // value of just blanks survives, while indentation between elements is mostly dropped by the
  // parser.
  const pugi::xml_parse_result parsed = document.load_buffer(
      data, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  if (!parsed) fail(parsed.description(), parsed.offset, std::string());

  const pugi::xml_node top = document.document_element();
  if (std::strcmp(top.name(), "orv-attributes") != 0)
    fail("the root element is <" + std::string(top.name()) + ">, not <orv-attributes>",
         top.offset_debug(), std::string());

  std::vector<std::unique_ptr<AAttribute>> nodes;
  AAttributeLoaderImpl impl{*this};
  try {
    impl.CheckNodeCount(top);
    for (pugi::xml_node child : top.children()) {
      if (child.type() == pugi::node_element) {
        if (std::unique_ptr<AAttribute> node = impl.Convert(child, nullptr, 1))
          nodes.push_back(std::move(node));
      } else if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
                 !Trim(child.value()).empty()) {
        impl.Fail(child, "text outside the top-level elements");
      }
    }
  } catch (const ALoadError& error) {
    fail(error.reason, error.offset, error.element);
  }

  // Offsets to lines, in one pass over the buffer per file.
  std::vector<std::size_t> lineStarts{0};
  // Start offset of each line, ascending as upper_bound needs.
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] == '\n') lineStarts.push_back(i + 1);
  // An explicit stack visits each node once. That matters because fLine is overwritten in place: a
  // second visit would take a line number for an offset.
  std::vector<AAttribute*> pending;
  for (auto& node : nodes) pending.push_back(node.get());
  while (!pending.empty()) {
    AAttribute* node = pending.back();
    pending.pop_back();
    // The number of line starts at or before the offset is the 1-based line. With starts {0, 4},
    // offset 5 gives 2 and offset 3 gives 1.
    const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(),
                                     static_cast<std::size_t>(node->fLine));
    node->fLine = static_cast<std::uint32_t>(it - lineStarts.begin());
    for (auto& child : node->fChildren) pending.push_back(child.get());
  }
  if (fDebug) std::fprintf(stderr, "DEBUG: loaded model file %s\n", fFileName.c_str());
  return nodes;
}

}  // namespace com_orv_cups_tessel1_util_1_0
