#include "call.h"

namespace ov {

OV_NOT_BUILT(ovEncodeDate)
OV_NOT_BUILT(ovDecodeDate)
OV_NOT_BUILT(ovIsValidDate)
OV_NOT_BUILT(ovIsValidTime)
OV_NOT_BUILT(ovIncrementDate)
OV_NOT_BUILT(ovDaysBetween)
OV_NOT_BUILT(ovDaysBetweenEx)
OV_NOT_BUILT(ovWeeksInAYear)
OV_NOT_BUILT(ovWeekOfTheYear)
OV_NOT_BUILT(ovWeeksBetween)
OV_NOT_BUILT(ovDayOfTheWeek)

}  // namespace ov
