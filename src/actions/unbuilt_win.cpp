// Actions not written yet.
#include "call.h"

namespace ov {

OV_NOT_BUILT(ovFontDialog)
OV_NOT_BUILT(ovColorDialog)
OV_NOT_BUILT(ovFolderDialog)
OV_NOT_BUILT(ovOpenFileDialog)
OV_NOT_BUILT(ovSaveFileDialog)
OV_NOT_BUILT(ovOpenImageDialog)
OV_NOT_BUILT(ovSaveImageDialog)

}  // namespace ov
