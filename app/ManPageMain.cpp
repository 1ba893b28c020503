// Writes the manual page of ostrel, made from the option table, to the file
// named by its argument; the build runs it.
#include <fstream>
#include <iostream>

#include "app/Environment.h"
#include "app/HelpText.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ostrel-manpage FILE\n";
        return 2;
    }
    std::ofstream page(argv[1]);
    page << ostrel::ManPage(ostrel::ReadVersionInfo());
    if (!page.flush()) {
        std::cerr << "ostrel-manpage: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
