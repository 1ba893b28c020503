#include <iostream>

#include "package/archive/pack/QpfPack.h"

int main(int argc, char** argv) { return ostrel::QpfPack(std::vector<std::string>(argv + 1, argv + argc), std::cerr); }
