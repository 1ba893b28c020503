#include "link/steps/DownloadStep.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/steps/BinaryFileStep.h"
#include "link/steps/EepromStep.h"
#include "link/steps/PluginStep.h"

namespace ostrel {
namespace {

using StepMaker = std::function<std::unique_ptr<DownloadStep>(StepEnvironment&, const std::string&)>;

struct FileKind {
    const char* extension;  // lower case
    StepMaker make;
};

const FileKind kFileKinds[] = {
    {"bin",
     [](StepEnvironment& env, const std::string& name) -> std::unique_ptr<DownloadStep> {
         return std::make_unique<BinaryFileStep>(env, name, BinaryFileStep::Kind::RawBinary);
     }},
    {"qpb",
     [](StepEnvironment& env, const std::string& name) -> std::unique_ptr<DownloadStep> {
         return std::make_unique<BinaryFileStep>(env, name, BinaryFileStep::Kind::WithHeader);
     }},
    {"cus",
     [](StepEnvironment& env, const std::string& name) -> std::unique_ptr<DownloadStep> {
         return std::make_unique<BinaryFileStep>(env, name, BinaryFileStep::Kind::WithHeader);
     }},
    {"plg",
     [](StepEnvironment& env, const std::string& name) -> std::unique_ptr<DownloadStep> {
         return std::make_unique<PluginStep>(env, name);
     }},
    {"e2p",
     [](StepEnvironment& env, const std::string& name) -> std::unique_ptr<DownloadStep> {
         return std::make_unique<EepromStep>(env, std::vector<std::string>{name});
     }},
};

std::string LowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::unique_ptr<DownloadStep> CreateFileStep(StepEnvironment& env, const std::string& name) {
    const std::string extension = LowerCase(ExtensionOf(name));
    for (const auto& kind : kFileKinds)
        if (extension == kind.extension) return kind.make(env, name);
    // Reached when no table entry matched.
    throw cvIOException("Unknown file type " + name);
}

std::unique_ptr<DownloadStep> CreateEepromStep(StepEnvironment& env, std::vector<std::string> names) {
    return std::make_unique<EepromStep>(env, std::move(names));
}

}  // namespace ostrel
