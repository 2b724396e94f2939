// The calls that several threads use at once: the clock's time and Sleep
// (the scan thread), traces into one sink, the per-thread conversion
// buffers, last errors and thread ids.
#include <gtest/gtest.h>

#include "platform/win32compat/Win32Misc.h"
#include "platform/win32compat/Win32Text.h"
#include "platform/win32compat/Win32Time.h"
#include "tests/support/scan/FakeClock.h"

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LockedLines : orv::win32::TraceSink {
  void Trace(const char* text) override {
    // Trace runs on the tracing thread, so the vector needs the lock; without it, simultaneous
    // appends would corrupt it.
    std::lock_guard<std::mutex> hold(lock);
    lines.emplace_back(text);
  }
  std::mutex lock;
  std::vector<std::string> lines;
};

TEST(Win32ThreadTest, ThreadsSleepTraceConvertAndKeepTheirOwnErrors) {
  orv_test::FakeClock clock;
  LockedLines sink;
  orv::win32::InstallTraceSink(&sink);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // These are ints because vector<bool> packs its elements into shared bytes, and threads writing
  // neighbouring ones would race.
  std::vector<int> ok(kThreads, 1);
  std::vector<DWORD> ids(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ok, &ids] {
      ids[t] = GetCurrentThreadId();
      const std::string mine = "thread " + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        const DWORD before = GetTickCount();
        Sleep(16);
        // The other threads' sleeps move the same clock, so at least 16 ms must have passed, not
        // exactly 16.
        if (GetTickCount() < before + 16) ok[t] = 0;
        SetLastError(DWORD(t + 1));
        // With one buffer shared by all threads, another thread's number could turn up here.
        if (std::string(W2A(A2W(mine.c_str()))) != mine) ok[t] = 0;
        ATLTRACE("%s round %d\n", mine.c_str(), i);
        // Reading resets the error, so each round sets it anew; the conversions and the trace in
        // between must not touch it.
        if (GetLastError() != DWORD(t + 1)) ok[t] = 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The sink is a local variable, so it is taken out only after the joins and before it is
  // destroyed.
  orv::win32::InstallTraceSink(nullptr);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ok[t], 1) << t;
  EXPECT_EQ(std::set<DWORD>(ids.begin(), ids.end()).size(), std::size_t(kThreads));
  EXPECT_EQ(sink.lines.size(), std::size_t(kThreads * kRounds));
}

}  // namespace
