/*
 * Prepares a job's options for an automation start and copies their extra variables into the job's
 * store. Both functions leave the client's record unchanged.
 */
#include "core/DownloadOptions.h"

#include "core/Exceptions.h"
#include "core/VariableStore.h"

namespace ostrel {

DownloadOptions FillFromAutomation(const DownloadOptions& perPort, const std::string& port) {
    DownloadOptions o = perPort;
    o.port = port;
    o.guiMode = false;
    // Stale upload fields must not reach the job: a start address of 256 and size of 64 both
    // become 0 for a download or a whole upload, but a partial upload keeps them.
    if (!o.upload) {
        o.uploadDirectory.clear();
        o.uploadFileName.clear();
        o.uploadStartAddress = 0;
        o.uploadSize = 0;
    } else if (o.uploadWhole) {
        o.uploadStartAddress = 0;
        o.uploadSize = 0;
    }
    o.tryNumber = 20;
    return o;
}

// An entry that the store refuses (its name taken by the other type) is
// skipped; the others still go in.
void ForEachParam(const DownloadOptions& options, VariableStore& store) {
    for (const auto& [name, value] : options.strParams) {
        // The try block sits inside the loop so that a refusal ends only this entry.
        try {
            if (store.hasString(name)) {
                store.setString(name, value);
            } else {
                store.declareString(name, value);
            }
        } catch (const cvPackageEvalException&) {
        }
    }
    for (const auto& [name, value] : options.intParams) {
        try {
            if (store.hasInteger(name)) {
                store.setInteger(name, value);
            } else {
                store.declareInteger(name, value);
            }
        } catch (const cvPackageEvalException&) {
        }
    }
}

}  // namespace ostrel
