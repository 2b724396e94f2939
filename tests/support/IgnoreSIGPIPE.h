#pragma once
// Included by a test of a peer that may close its end first: SIGPIPE is
// ignored in the whole test executable, once, before its first test, so a
// write to a closed pipe or socket fails with EPIPE instead of ending the
// test.  Children the driver's process frame starts get the default action
// back.

#include <gtest/gtest.h>

#include <csignal>

namespace orv_test {

class AIgnoreSIGPIPE : public testing::Environment {
 public:
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
};

inline testing::Environment* const kIgnoreSIGPIPE =
    testing::AddGlobalTestEnvironment(new AIgnoreSIGPIPE);

}  // namespace orv_test
