#include "call.h"

namespace ov {

OV_NOT_BUILT(ovSetVar)
OV_NOT_BUILT(ovExecAction)
OV_NOT_BUILT(ovExecActions)
OV_NOT_BUILT(ovClearVariables)
OV_NOT_BUILT(ovSaveVariables)

}  // namespace ov
