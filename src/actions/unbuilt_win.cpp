// Actions not written yet.
#include "call.h"

namespace ov {


}  // namespace ov
