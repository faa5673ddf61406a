// What the processor offers the vector loops, asked of it once for the whole module: the
// loops that take 16 or 32 bytes a step ask here which of them may run.
#pragma once

namespace ov {

// Whether the processor has SSE2: every one that runs a current Windows does; older ones take
// the plain loops.
bool cpu_has_sse2();
// Whether it has AVX2 and POPCNT, and the system keeps the wide registers across thread
// switches.
bool cpu_has_avx2();

}  // namespace ov
