#include "call.h"

namespace ov {

OV_NOT_BUILT(ovColorUnderCursor)

}  // namespace ov
