#include "driver/process/FdIO.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A record that arrives in pieces is read whole; one cut short by the end
// of the pipe is reported short, so it is never taken for a record.
TEST(FdIO, ReadAllWaitsForTheWholeRecord) {
  struct Case {
    std::vector<size_t> pieces;
    bool closeEarly;
    size_t expected;
  };
  const Case cases[] = {{{12}, false, 12},
                        {{5, 7}, false, 12},
                        {{1, 1, 10}, false, 12},
                        {{7}, true, 7},
                        {{}, true, 0}};
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    std::thread writer([&] {
      const char record[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      size_t at = 0;
      for (size_t piece : c.pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(static_cast<ssize_t>(piece), ::write(ends[1], record + at, piece));
        at += piece;
      }
      ::close(ends[1]);
    });
    char record[12] = {};
    EXPECT_EQ(c.expected, FdIO::ReadAll(ends[0], record, sizeof record));
    if (c.expected == 12) {
      EXPECT_EQ(12, record[11]);
    }
    writer.join();
    ::close(ends[0]);
  }
}

}  // namespace
