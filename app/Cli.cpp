#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace app {

int RunCommandLine(int argc, char** argv) {
    CLI::App cli{"Munch: an idle feeding game"};
    CLI11_PARSE(cli, argc, argv);
    std::cout << "munch: no window yet; running the headless world.\n";
    return 0;
}

}  // namespace app
