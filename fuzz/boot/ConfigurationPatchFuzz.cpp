// Arbitrary customization data patched into a UART-mode downloader image:
// the image keeps its size and only its configuration block may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/Diagnostics.h"
#include "link/boot/BootEnvironment.h"
#include "link/install/UdmImages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    Bytes image(400, 0x5A);
    PatchConfiguration(image, data, size, BootEnvironment::system());
    if (image.size() != 400) std::abort();
    for (std::size_t i = 276; i < image.size(); ++i)
        if (image[i] != 0x5A) std::abort();
    return 0;
}
