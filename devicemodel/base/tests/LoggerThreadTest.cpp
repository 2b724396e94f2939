// Logging from many threads at once (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>

#include "tests/support/DMTestSupport.h"

namespace dmbase_test {
namespace {

class LoggerThreadTest : public DMTest {};

TEST_F(LoggerThreadTest, LinesOfManyThreadsStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 1000;
  SetLevel("warnings");  // passes warnings and info
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Lengths run from 40 to 40 + 6 * 30 = 220 characters, so a line cut short or mixed with
        // another thread's does not match the length its number calls for.
        ZMFLog(i % 2 ? "info" : "warnings", "thread %d line %d %@", t, i,
               std::string(40 + (i % 7) * 30, 'x'));
      }
    });
  }
  // The log is read after the last thread has ended, so no line can still be on its way.
  for (std::thread& t : threads) t.join();
  std::istringstream lines(LogText());
  std::set<std::pair<int, int>> seen;
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) {
    std::string message;
    ASSERT_TRUE(IsLogLine(l, &message)) << l;
    ASSERT_TRUE(l[0] == 'W' || l[0] == 'I') << l;
    int t = -1, i = -1, used = 0;
    // "%n" stores the position reached but is not counted in the result, hence 2; the blank before
    // it skips to the first "x".
    ASSERT_EQ(std::sscanf(message.c_str(), "thread %d line %d %n", &t, &i, &used), 2) << l;
    EXPECT_EQ(message.substr(std::size_t(used)), std::string(40 + (i % 7) * 30, 'x')) << l;
    seen.emplace(t, i);
  }
  EXPECT_EQ(count, kThreads * kLines);
  // Together with the count this shows that no line is lost or written twice: 8 * 1000 different
  // pairs.
  EXPECT_EQ(seen.size(), std::size_t(kThreads * kLines));
}

}  // namespace
}  // namespace dmbase_test
