// Everything one download or upload job is asked to do. A fresh record is
// filled for every start, from the settings or from the record that an
// automation client prepared for the port; the job works on its own copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CpuFamily.h"
#include "core/StationPrompts.h"
#include "core/JobOptions.h"

namespace ostrel {

class VariableStore;

struct DownloadOptions : JobOptions {
    std::string workingDir;             // holds the files of the three lists
    std::string port;                   // "COM" followed by the port number
    std::string rate;                   // bits per second, in decimal
    std::vector<std::string> binFiles;  // .bin, .qpb, .qpk, relative to workingDir
    std::vector<std::string> eepromFiles;
    std::vector<std::string> cusFiles;
    CpuFamily cpuFamily = kCpuAutoDetect;
    int tryNumber = 20;  // attempts to reach the target
    // Extra package variables that automation clients set.
    std::map<std::string, std::string> strParams;
    std::map<std::string, std::int32_t> intParams;
    bool startPlugin = false;  // run a start-up plugin before the package
    std::string startPluginPath;
    bool waitAfterSuccess = false;  // keep the port after success until told to stop
    // One job of a station: wait for the module without a limit, and end
    // only once it is gone.
    bool station = false;
    std::string operatorPrompt = station_prompt::kConsole;  // its status while it waits for the operator
    int resetDelay = 0;                                     // ms after the final reset; 0 or less means 7000
    bool guiMode = false;
};

// The record of an automation start from the client's record for the port
// (or the default record): uploads only as the client asked, and always the
// standard number of attempts.
DownloadOptions FillFromAutomation(const DownloadOptions& perPort, const std::string& port);

// Hands the extra variables to the job's store, strings first, each in key
// order: an existing variable of the same type is assigned, any other name
// is declared. An entry that the store refuses is skipped.
void ForEachParam(const DownloadOptions& options, VariableStore& store);

}  // namespace ostrel
