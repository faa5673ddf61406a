#include "frame/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace ov {

namespace {
struct Features {
    bool sse2 = false;
    bool avx2 = false;
};

#if defined(__i386__) || defined(__x86_64__)
Features detect() {
    Features f;
    unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    const bool leaf1 = __get_cpuid(1, &a1, &b1, &c1, &d1);
#if defined(__x86_64__)
    f.sse2 = true;
#else
    f.sse2 = leaf1 && (d1 & bit_SSE2) != 0;
#endif
    if (!f.sse2 || !leaf1 || !(c1 & bit_OSXSAVE) || !(c1 & bit_AVX) || !(c1 & bit_POPCNT)) return f;
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return f;
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    f.avx2 = __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) && (b7 & bit_AVX2) != 0;
    return f;
}
#else
Features detect() { return {}; }
#endif

// Asked once, at the first question: what the processor offers does not change while the
// module is loaded, and a look-up made at a first call serves the start-up of other files as
// well.
const Features& features() {
    static const Features f = detect();
    return f;
}
}  // namespace

bool cpu_has_sse2() { return features().sse2; }
bool cpu_has_avx2() { return features().avx2; }

}  // namespace ov
