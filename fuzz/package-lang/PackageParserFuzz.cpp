// Feeds arbitrary bytes to the package lexer and parser, then scans them
// (which also runs the shared declarations of a package that parses).
#include <cstddef>
#include <cstdint>
#include <string>

#include "package/interp/cvPackageRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        ostrel::cvPackageLexer lexer(text);
        ostrel::cvPackageParser parser(lexer);
        const ostrel::PackageNodePtr tree = parser.parse();
        if (tree) tree->dump();
    }
    ostrel::ScanPackage(text);
    return 0;
}
