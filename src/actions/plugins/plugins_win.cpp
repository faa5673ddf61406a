// Inspection of another plug-in module of the host: its name, hint, author and actions.
#include <string>

#include "actions/plugins/nbp_file_win.h"
#include "frame/call.h"
#include "frame/host.h"
#include "frame/paths.h"
#include "frame/text.h"

namespace ov {

namespace {

// Parameters: path, result variable.
bool nbp_text(Call& call, const std::string& (TNbpFile::*read)() const) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    TNbpFile file(path);
    if (const auto failure = file.load()) return call.fail(*failure);
    call.set(1, (file.*read)());
    return true;
}

}  // namespace

bool ovNbpName(Call& call) { return nbp_text(call, &TNbpFile::name); }
bool ovNbpHint(Call& call) { return nbp_text(call, &TNbpFile::hint); }
bool ovNbpAuthor(Call& call) { return nbp_text(call, &TNbpFile::author); }

// Parameters: path, actions base name, count variable, status variable. Action n goes into
// <n><base>0 .. <n><base>3: the position stands before the base name.
bool ovNbpActions(Call& call) {
    call.set(2, "0");
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path, 3);
    TNbpFile file(path);
    if (const auto failure = file.load()) return call.fail(*failure, 3);
    const std::string base(call.arg(1));
    std::int64_t n = 0;
    for (const TNbpAction& action : file.actions().items) {
        const std::string prefix = decimal(n) + base;
        host::set_variable(prefix + "0", action.name);
        host::set_variable(prefix + "1", action.hint);
        host::set_variable(prefix + "2", action.category);
        host::set_variable(prefix + "3", decimal(action.parameter_count));
        ++n;
    }
    if (n > 0) call.set_int(2, n);
    return true;
}

}  // namespace ov
