#include "package/interp/TargetVariables.h"

#include "core/Exceptions.h"
#include "package/interp/PackageHost.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel {

void ReadTargetVariables(PackageHost& host, cvParameterSet& variables) {
    const RemoteCommand detect{"", "HWDETECT", "", {}};
    for (;;) {
        const std::string entry = host.runStringCommand(detect);
        if (entry.empty()) return;
        const std::string name = entry.substr(1);
        if (entry[0] == 'i')
            variables.assignInteger(name, host.runIntegerCommand(detect));
        else if (entry[0] == 's')
            variables.assignString(name, host.runStringCommand(detect));
        else
            throw cvPortGarbageException();
    }
}

}  // namespace ostrel
