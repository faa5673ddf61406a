#include "frame/cpu.h"

#if defined(__i386__)
#include <cpuid.h>
#endif

namespace ov {

namespace {
struct Features {
    bool sse2 = false;
};

#if defined(__i386__)
Features detect() {
    Features f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    f.sse2 = __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2) != 0;
    return f;
}
#elif defined(__x86_64__)
Features detect() { return {.sse2 = true}; }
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

}  // namespace ov
