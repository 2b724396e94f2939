/*
 * Turns a text into a header, a table of Huffman nodes and a bit stream. The byte counts give the
 * leaves, a queue joins the two lightest nodes until one root is left, and a walk down from the
 * root gives each leaf its code. Numbers 0 to 255 are leaves and 256 upwards inner nodes, and both
 * the walk and the table rely on that split.
 */
#include "tools/spfpack/SpfEncoder.h"

#include "scanner/device/profile/Huff.h"

#include <algorithm>
#include <array>
#include <queue>
#include <tuple>

namespace orv::spfpack {

namespace {

struct Node {
  std::uint32_t zero = CHuff::kLeaf;
  std::uint32_t one = 0;
};

// Lowest byte first: 257 is written as 1, 1, 0, 0.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(word >> (8 * i)));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeProfile(std::string_view text) {
  if (text.size() > orv::scandevice::kMaxProfileText) return std::nullopt;
  std::array<std::uint64_t, 256> counts{};
  for (char c : text) ++counts[std::uint8_t(c)];
  std::vector<std::uint32_t> leaves;
  for (std::uint32_t b = 0; b < 256; ++b) {
    if (counts[b] != 0) leaves.push_back(b);
  }
  // The root may not be a leaf: a text of fewer than two distinct bytes
  // gets the lowest unused byte values as further leaves.
  for (std::uint32_t b = 0; leaves.size() < 2; ++b) {
    // "aaaaaaa" gets 0 beside 97, and an empty text gets 0 and 1.
    if (counts[b] == 0) leaves.push_back(b);
  }
  // Further leaves were added at the end, so the byte order must be restored for the table.
  std::sort(leaves.begin(), leaves.end());

  // (weight, order, node): leaves ordered by byte value, inner nodes after
  // every leaf in the order they are made.
  using Entry = std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  for (std::uint32_t b : leaves) queue.emplace(counts[b], b, b);
  std::array<Node, CHuff::kNodes> nodes{};
  std::uint32_t next = 256;
  while (queue.size() > 1) {
    const Entry zero = queue.top();
    queue.pop();
    const Entry one = queue.top();
    queue.pop();
    nodes[next] = {std::get<2>(zero), std::get<2>(one)};
    queue.emplace(std::get<0>(zero) + std::get<0>(one), next, next);
    ++next;
  }
  // Joining n leaves makes n - 1 inner nodes, the root last: 3 leaves give 256 and 257.
  const std::uint32_t root = next - 1;

  // Each byte's code, most significant bit first.
  std::array<std::vector<bool>, 256> codes;
  std::vector<std::pair<std::uint32_t, std::vector<bool>>> stack{{root, {}}};
  while (!stack.empty()) {
    auto [node, code] = stack.back();
    stack.pop_back();
    if (node < 256) {
      codes[node] = code;
      continue;
    }
    auto zero = code;
    zero.push_back(false);
    code.push_back(true);
    stack.emplace_back(nodes[node].zero, std::move(zero));
    stack.emplace_back(nodes[node].one, std::move(code));
  }

  std::vector<std::uint8_t> out = {'!', '@', '#', '$', '%', 0};
  PutWord(out, root);
  PutWord(out, std::uint32_t(leaves.size()));
  PutWord(out, std::uint32_t(text.size()));
  for (std::uint32_t b : leaves) {
    PutWord(out, b);
    PutWord(out, CHuff::kLeaf);
    PutWord(out, 0);
  }
  for (std::uint32_t n = 256; n <= root; ++n) {
    PutWord(out, n);
    PutWord(out, nodes[n].zero);
    PutWord(out, nodes[n].one);
  }
  std::uint8_t byte = 0;
  int used = 0;
  for (char c : text) {
    for (bool bit : codes[std::uint8_t(c)]) {
      byte = std::uint8_t(byte << 1 | (bit ? 1 : 0));
      if (++used == 8) {
        out.push_back(byte);
        byte = 0;
        used = 0;
      }
    }
  }
  // In "abcabc" c is 0, a is 10 and b is 11, so its ten bits give hex B5 and then 80, the last
  // byte filled with zeros on the right.
  if (used > 0) out.push_back(std::uint8_t(byte << (8 - used)));
  return out;
}

}  // namespace orv::spfpack
