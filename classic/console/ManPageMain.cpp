// Writes the manual page of ostrel-classic, made from its option table, to
// the file named by its argument; the build runs it.
#include <fstream>
#include <iostream>

#include "app/Environment.h"
#include "app/HelpText.h"
#include "classic/app/ClassicOptionTable.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ostrel-classic-manpage FILE\n";
        return 2;
    }
    ostrel::VersionInfo version = ostrel::ReadVersionInfo();
    version.productName += " Classic";
    std::ofstream page(argv[1]);
    page << ostrel::ManPage(ostrel::classic::ClassicUsage(), version);
    if (!page.flush()) {
        std::cerr << "ostrel-classic-manpage: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
