#include "app/Cli.h"
#include "game/economy/AmountText.h"

int main(int argc, char** argv) {
    // The amount texts follow the player's locale; the process keeps the C locale for its readers.
    AmountText::UseEnvironmentLocale();
    return app::RunCommandLine(argc, argv);
}
