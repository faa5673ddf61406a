#include "call.h"

namespace ov {

OV_NOT_BUILT(ovWipeFile)
OV_NOT_BUILT(ovFileSize)
OV_NOT_BUILT(ovFileOperation)
OV_NOT_BUILT(ovTempFilePath)
OV_NOT_BUILT(ovFileLongPath)
OV_NOT_BUILT(ovFileShortPath)
OV_NOT_BUILT(ovFileTypeName)
OV_NOT_BUILT(ovFileSystem)
OV_NOT_BUILT(ovParentDir)
OV_NOT_BUILT(ovDirIsEmpty)

}  // namespace ov
