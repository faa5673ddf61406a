#include "call.h"
#include "text.h"

namespace ov {

OV_NOT_BUILT(ovStartsStr)
OV_NOT_BUILT(ovEndsStr)
OV_NOT_BUILT(ovQuotedStr)
OV_NOT_BUILT(ovDequotedStr)
OV_NOT_BUILT(ovDupeStr)
OV_NOT_BUILT(ovReverseStr)
OV_NOT_BUILT(ovLeftStr)
OV_NOT_BUILT(ovRightStr)
OV_NOT_BUILT(ovMidStr)
OV_NOT_BUILT(ovTrimStr)
OV_NOT_BUILT(ovTrimLeftStr)
OV_NOT_BUILT(ovTrimRightStr)

bool ovGUIDStr(Call& c) {
    c.set(0, guid_text());
    return true;
}

OV_NOT_BUILT(ovRandomFromStr)
OV_NOT_BUILT(ovIfThenStr)
OV_NOT_BUILT(ovIfAppendStr)
OV_NOT_BUILT(ovIfPrependStr)
OV_NOT_BUILT(ovExtractChars)
OV_NOT_BUILT(ovExtractAlphas)
OV_NOT_BUILT(ovExtractNumber)
OV_NOT_BUILT(ovExtractAlphaNum)
OV_NOT_BUILT(ovLineNumber)
OV_NOT_BUILT(ovLineNumberEx)

}  // namespace ov
