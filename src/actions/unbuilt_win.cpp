// Actions not written yet.
#include "call.h"

namespace ov {

OV_NOT_BUILT(ovShellAbout)
OV_NOT_BUILT(ovLogOff)
OV_NOT_BUILT(ovPowerOff)
OV_NOT_BUILT(ovReboot)
OV_NOT_BUILT(ovRestart)
OV_NOT_BUILT(ovShutdown)
OV_NOT_BUILT(ovSuspend)
OV_NOT_BUILT(ovHibernate)
OV_NOT_BUILT(ovCanSuspend)
OV_NOT_BUILT(ovCanPowerOff)
OV_NOT_BUILT(ovCanHibernate)
OV_NOT_BUILT(ovErrorMessage)
OV_NOT_BUILT(ovDisableSleep)
OV_NOT_BUILT(ovEnableSleep)
OV_NOT_BUILT(ovMemoryStatus)
OV_NOT_BUILT(ovAddShortcut)
OV_NOT_BUILT(ovGetShortcut)
OV_NOT_BUILT(ovKillProgram)
OV_NOT_BUILT(ovRefreshDesktop)
OV_NOT_BUILT(ovMonitorOff)
OV_NOT_BUILT(ovMonitorOn)

}  // namespace ov
