#include "call.h"

namespace ov {

OV_NOT_BUILT(ovDecimalToBin)
OV_NOT_BUILT(ovBinToDecimal)
OV_NOT_BUILT(ovDecimalToHex)
OV_NOT_BUILT(ovHexToDecimal)
OV_NOT_BUILT(ovDecimalToRoman)
OV_NOT_BUILT(ovRomanToDecimal)

}  // namespace ov
