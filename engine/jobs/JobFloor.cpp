/*
 * Builds the default floor: its host factory makes a new CommandHost on the given session, and its
 * upload step throws with code 1.
 */
#include "engine/jobs/JobFloor.h"

#include "engine/base/Exceptions.h"
#include "engine/jobs/CommandHost.h"

namespace ostrel {

JobFloor JobFloor::Default() {
    JobFloor floor;
    floor.makeHost = [](JobSession& session) -> std::unique_ptr<PackageHost> {
        return std::make_unique<CommandHost>(session);
    };
    floor.upload = [](JobSession&) {
        throw cvVerboseRuntimeException(1, "The memory upload is not part of this build");
    };
    return floor;
}

}  // namespace ostrel
