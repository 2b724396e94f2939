// Hot loops built twice, for AVX2 and the baseline: the copy picked when the
// library loads (ORV_CALVANE_CLONES), or, where the two copies differ in
// their code, an AVX2 function (ORV_CALVANE_AVX2) beside the baseline's,
// called where HaveAVX2(). Under the sanitizers the pick would run before their
// run-time is ready (ThreadSanitizer crashes in it), so those trees build
// the baseline alone and their rows run it.
#pragma once

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ORV_CALVANE_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ORV_CALVANE_NO_CLONES 1
#endif
#endif

#if defined(ORV_CALVANE_NO_CLONES)
#define ORV_CALVANE_CLONES
#else
#define ORV_CALVANE_CLONES [[gnu::target_clones("avx2", "default")]]
#endif

#if defined(ORV_CALVANE_NO_CLONES)
#define ORV_CALVANE_AVX2
#else
#define ORV_CALVANE_AVX2 [[gnu::target("avx2")]]
#endif

namespace calvane {

// Whether the processor runs the ORV_CALVANE_AVX2 functions; false where
// the tree builds the baseline alone (they are baseline code there).
inline bool HaveAVX2() {
#if defined(ORV_CALVANE_NO_CLONES)
  return false;
#else
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
#endif
}

}  // namespace calvane
