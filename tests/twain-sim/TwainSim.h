#pragma once
// The harness that plays the TWAIN data source (README.md: the script's
// format and what is recorded).

#include "platform/twain/TwainWire.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::twainsim {

struct Expectation {
  std::optional<TW_UINT16> result;
  std::optional<TW_UINT32> dataSize;
  std::optional<twain::Bytes> answer;
  std::optional<std::uint32_t> imageCount;
  std::optional<twain::Bytes> image;
};

struct Step {
  TW_UINT32 dg = 0;
  TW_UINT16 dat = 0;
  TW_UINT16 msg = 0;
  twain::Bytes data;
  TW_UINT32 dataSize = twain::kGenericDataSize;
  Expectation expect;
};

struct Script {
  std::string clientName = "twain-sim";
  long timeoutTicks = 600;
  std::vector<Step> steps;
};

struct Outcome {
  short sent = 0;  // AESend's result
  twain::TwainEventRec record{};
  twain::Bytes answer;
  std::uint32_t imageCount = 0;
  twain::Bytes image;
  std::vector<std::int32_t> portMessages;  // all received so far
  std::vector<std::string> failures;
};

// The script of a property list file; nullopt with `error` set when it
// cannot be read or breaks the format.
std::optional<Script> ReadScript(const std::string& path, std::string& error);
// Plays the script against the application of this user ('ovSc'), its
// own port "orvswds" served between triplets.
std::vector<Outcome> Play(const Script& script);
// The same, each step's outcome handed to `each` (with the step's index)
// instead of kept: one outcome's storage serves every step.
void Play(const Script& script, const std::function<void(std::size_t, const Outcome&)>& each);

}  // namespace orv::twainsim
