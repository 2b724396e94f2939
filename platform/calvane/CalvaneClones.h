// Hot loops built twice, for AVX2 and the baseline, the copy picked when the
// library loads. Under the sanitizers the pick would run before their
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
