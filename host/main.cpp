// gamecore-host: loads the gameplay module with dlopen, exactly as an engine would, and
// drives it. Everything is in runtime/HostApp; see HostUsage() for the command line.

#include <iostream>
#include <string>
#include <vector>

#include "runtime/HostApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    // Without --module: the module beside this program, or the one built with it.
    hooks.defaultModule = gchost::FindModuleBeside(gchost::ExecutablePath(), GAMECORE_BUILT_MODULE);
    return gchost::RunHost(arguments, std::cout, std::cerr, hooks);
}
