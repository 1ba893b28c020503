// Writes the manual page of tamsic to the file named by its argument; the
// build runs it.
#include <fstream>
#include <iostream>

#include "ostrel/Version.h"
#include "tester/TamsicUsage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tamsic-manpage FILE\n";
        return 2;
    }
    std::ofstream page(argv[1]);
    page << ostrel::tamsic::ManPage(ostrel::version::productVersion);
    if (!page.flush()) {
        std::cerr << "tamsic-manpage: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
