// Actions not written yet.
#include "call.h"

namespace ov {

OV_NOT_BUILT(ovOpenHelpToc)
OV_NOT_BUILT(ovOpenHelpIndex)
OV_NOT_BUILT(ovOpenHelpSearch)
OV_NOT_BUILT(ovOpenHelpTheme)
OV_NOT_BUILT(ovCloseHelpFile)
OV_NOT_BUILT(ovFontDialog)
OV_NOT_BUILT(ovColorDialog)
OV_NOT_BUILT(ovFolderDialog)
OV_NOT_BUILT(ovOpenFileDialog)
OV_NOT_BUILT(ovSaveFileDialog)
OV_NOT_BUILT(ovOpenImageDialog)
OV_NOT_BUILT(ovSaveImageDialog)
OV_NOT_BUILT(ovScreenAreaShot)
OV_NOT_BUILT(ovIsHostAlive)

}  // namespace ov
