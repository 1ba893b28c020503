// Writes the manual page of ostrel-sim, made from its help text, to the file
// named by its argument; the build runs it.
#include <fstream>
#include <iostream>

#include "ostrel/Version.h"
#include "sim/core/Options.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ostrel-sim-manpage FILE\n";
        return 2;
    }
    std::ofstream page(argv[1]);
    page << ostrel::sim::manPage(ostrel::version::productVersion);
    if (!page.flush()) {
        std::cerr << "ostrel-sim-manpage: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
