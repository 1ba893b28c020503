// Saves the two large settings records into the file named on the command
// line, one after the other, until it is killed; 1 when a save fails. A
// line on standard output says that the saving begins.
#include <iostream>

#include "tests/support/LargeSettings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: settings_writer FILE\n";
        return 2;
    }
    const ostrel::AppSettings versions[] = {ostrel::test::LargeSettings(0), ostrel::test::LargeSettings(1)};
    std::cout << "saving" << std::endl;
    for (int round = 0;; round ^= 1) {
        std::string error;
        if (!versions[round].Save(argv[1], &error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
}
