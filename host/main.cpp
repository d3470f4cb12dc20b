// gamecore-host: loads the gameplay module with dlopen, exactly as an engine would, and
// drives it. Everything is in runtime/HostApp; see HostUsage() for the command line.

#include <iostream>
#include <string>
#include <vector>

#include "runtime/HostApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return gchost::RunHost(arguments, std::cout, std::cerr);
}
