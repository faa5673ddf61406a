#include "call.h"

namespace ov {

OV_NOT_BUILT(ovNeoColorToRgb)
OV_NOT_BUILT(ovRgbToNeoColor)

}  // namespace ov
