#include "call.h"

namespace ov {

OV_NOT_BUILT(ovFileDate)
OV_NOT_BUILT(ovGetFileIcon)
OV_NOT_BUILT(ovIcoFileToBmp)

}  // namespace ov
