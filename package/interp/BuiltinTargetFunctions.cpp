// Built-ins that work on the target: the firmware check, the download of
// the job's extra files and the imager run.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "package/interp/BuiltinFunctionSupport.h"
#include "package/interp/PackageHost.h"

namespace ostrel::builtin {
namespace {

void AppendBigEndian(std::vector<std::uint8_t>& block, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) block.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::string> SplitAtSemicolons(const std::string& list) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = list.find(';', begin);
        pieces.push_back(list.substr(begin, end - begin));
        if (end == std::string::npos) return pieces;
        begin = end + 1;
    }
}

// Marks the job as downloading extra files for as long as it lives.
class OtherFilesMark {
public:
    explicit OtherFilesMark(PackageHost& host) : host_(host) { host_.setDownloadingOtherFiles(true); }
    ~OtherFilesMark() { host_.setDownloadingOtherFiles(false); }
    OtherFilesMark(const OtherFilesMark&) = delete;
    OtherFilesMark& operator=(const OtherFilesMark&) = delete;

private:
    PackageHost& host_;
};

}  // namespace

// Asks the target for the check value of the image that the file's header
// describes and compares it with the header's.
std::int32_t IsFirmwareInstalled(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 1);
    const std::string name = PromptText(context, args[0]);
    PackageHost& host = context.requireHost();
    const BinaryHeaderInfo header = host.readBinaryHeader(name);
    if (!header.hasCheckValue()) return 0;
    std::uint32_t size = header.size;
    if ((header.options & 1u) == 0) size += 32;  // the image carries its 32-byte extension
    RemoteCommand command{"", "GET_FWCKSUM", "", {}};
    AppendBigEndian(command.arguments, header.startAddress);
    AppendBigEndian(command.arguments, size);
    return static_cast<std::uint32_t>(host.runIntegerCommand(command)) == header.checkValue;
}

std::int32_t DownloadOtherFiles(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 0);
    const std::string list = context.set.getString("STR_OTHER_FILES");
    if (list.empty()) return 1;
    PackageHost& host = context.requireHost();
    OtherFilesMark mark(host);
    for (const std::string& name : SplitAtSemicolons(list)) {
        DebugOutput("Downloading extra file '" + name + "'");
        host.downloadFile(name);
    }
    return 1;
}

// Builds a pre-programmed flash image on the target with the imager plugin
// and writes what the target sends back into the output file.
std::int32_t SetupPreprgImage(BuiltinContext& context, const ArgumentList& args) {
    RequireCount(args, 2);
    const std::string outputName = args[0].stringValue(context.set);
    const std::string imagerName = args[1].stringValue(context.set);
    PackageHost& host = context.requireHost();
    std::ofstream output(outputName, std::ios::binary | std::ios::trunc);
    if (!output) throw cvIOException("Cannot create the image output file");

    host.runCommand({"Initiating image", "imager", "image_init", {}});
    host.downloadFile(imagerName);
    host.runDataCommand({"Retrieving image (this is a long operation: please wait)", "imager", "image_get", {}},
                        [&output](const std::uint8_t* data, std::size_t size) {
                            output.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
                        });
    output.close();
    if (!output) throw cvIOException("Cannot write the image output file " + outputName);
    return 1;
}

}  // namespace ostrel::builtin
