#include "call.h"

namespace ov {

OV_NOT_BUILT(ovUrlEncode)
OV_NOT_BUILT(ovUrlDecode)
OV_NOT_BUILT(ovBase64EncodeStr)
OV_NOT_BUILT(ovBase64DecodeStr)
OV_NOT_BUILT(ovBase64EncodeFile)
OV_NOT_BUILT(ovBase64DecodeFile)

}  // namespace ov
