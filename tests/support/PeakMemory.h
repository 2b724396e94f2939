// Rows that hold a program to a peak-memory figure measure the plain tree:
// a sanitizer's shadow memory and quarantine make every figure larger.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORV_PEAK_MEMORY_UNMEASURED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORV_PEAK_MEMORY_UNMEASURED 1
#endif
#endif

// Skips the row in a sanitizer tree, saying why.
#ifdef ORV_PEAK_MEMORY_UNMEASURED
#define ORV_SKIP_PEAK_MEMORY_IN_SANITIZER_TREES() \
  GTEST_SKIP() << "peak memory is measured in the tree without sanitizers"
#else
#define ORV_SKIP_PEAK_MEMORY_IN_SANITIZER_TREES() static_cast<void>(0)
#endif
