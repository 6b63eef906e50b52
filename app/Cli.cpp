/*
 * Turns the command line into either one tool run or one game run, and its result into the process
 * exit code. Options are first bound to local variables, then parsed; a parsed subcommand returns
 * before the game's own options are checked. For a game run, the text options are converted and
 * range-checked into RunOptions and WindowOptions, and the save folder is set only after that. The
 * window is tried first unless --headless is given, and the headless run also serves as the
 * fallback when no window can open.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/Balance.h"
#include "app/HeadlessRun.h"
#include "app/ThemesTool.h"
#include "app/WindowRun.h"
#include "engine/Numbers.h"
#include "engine/Paths.h"
#include "engine/Resources.h"
#include "game/persistence/SaveTool.h"

namespace app {
namespace {

// Returns the exit code as well as printing, so a caller can refuse and leave in one statement.
int Refuse(const char* option, const std::string& why) {
    std::cerr << "munch: " << option << ": " << why << "\n";
    return 2;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App cli{"Munch: an idle feeding game"};
    RunOptions run;
    bool headless = false;
    // Kept as text so that the checks after parsing decide what counts as a number and word the
    // refusal themselves.
    std::string dataDir, secondsText, seedText;
    cli.add_flag("--headless", headless, "Run without a window");
    cli.add_option("--scene", run.scene, "Scene to load (a file in assets/scenes, without .json)");
    cli.add_option("--scene-file", run.sceneFile, "Scene file to load from anywhere, in place of --scene");
    // The option handle is kept because its count() later tells a given value from a default one.
    auto* secondsOption =
        cli.add_option("--seconds", secondsText,
                       "Seconds of game time to run, 0 to " + std::to_string(static_cast<long>(kMaxSeconds)) +
                           " (headless: 60)")
            ->type_name("SECONDS");
    cli.add_option("--script", run.scriptPath, "Player actions to replay")->check(CLI::ExistingFile);
    cli.add_flag("--json", run.json, "Print the summary as one JSON object");
    auto* dataDirOption =
        cli.add_option("--data-dir", dataDir, "Folder for the save file and preferences (not empty)")
            ->type_name("DIR");
    auto* startValueOption =
        cli.add_option("--seed", seedText, "Start value of the random generator, 0 to 18446744073709551615")
            ->type_name("N");
    cli.add_option("--assets", run.assetsDir, "Folder with scenes/ and resources/");
    WindowOptions window;
    std::string sizeText;
    cli.add_option("--size", sizeText,
                   "Screen size WIDTHxHEIGHT in pixels: the window's, and the one the headless run lays "
                   "the interface out for (window: 540x960)");
    std::vector<std::string> screenshots;
    cli.add_flag("--fixed-step", window.fixedStep,
                 "Window: 1/60 s of game time per step, as fast as frames draw");
    cli.add_option("--steps-per-frame", window.stepsPerFrame,
                   "Window with --fixed-step: steps between drawn frames")
        ->check(CLI::Range(1, 600));
    cli.add_option("--screenshot", screenshots,
                   "Window: SECONDS:FILE writes a PNG of the first frame at or after SECONDS (0 to " +
                       std::to_string(static_cast<long>(kMaxSeconds)) + ")");

    // Tools: each subcommand runs instead of the game.
    auto* save = cli.add_subcommand("save", "Read or write a save file as JSON")->require_subcommand(1);
    // Both save subcommands can share this variable because require_subcommand(1) lets exactly one
    // of them be chosen.
    std::string saveFile;
    auto* saveDump = save->add_subcommand("dump", "Print the save file as one JSON object");
    saveDump->add_option("FILE", saveFile, "Save file")->required();
    auto* saveWrite =
        save->add_subcommand("write", "Write the save file from a JSON object on standard input");
    saveWrite->add_option("FILE", saveFile, "Save file")->required();
    auto* themes =
        cli.add_subcommand("themes", "Print or read the text form of the themes")->require_subcommand(1);
    std::string themesFile;
    auto* themesSave = themes->add_subcommand("save", "Print the text of all themes, one line each");
    auto* themesLoad =
        themes->add_subcommand("load", "Read a themes text into the themes by position and print the result");
    themesLoad->add_option("FILE", themesFile, "Themes text")->required();

    BalanceCommand balance = AddBalanceCommand(cli);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // Success derives from ParseError in CLI11, so this handler has to come first; otherwise
        // asking for help would be reported as an error with code 2.
        return cli.exit(e);  // --help
    } catch (const CLI::ParseError& e) {
        // One line, like every other refusal of the command line; it may quote the arguments.
        std::string what = e.what();
        // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be
        // negative, compare below 0x20 and turn into question marks.
        for (char& c : what)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        // A message of 500 bytes is printed as its first 300 followed by the dots.
        if (what.size() > 300) what = what.substr(0, 300) + "...";
        std::cerr << "munch: " << what << "\n";
        return 2;
    }

    if (saveDump->parsed())
        return ZPEngine::Scripts::Managers::Helpers::SaveDump(saveFile, std::cout, std::cerr);
    if (saveWrite->parsed())
        return ZPEngine::Scripts::Managers::Helpers::SaveWrite(saveFile, std::cin, std::cerr);
    // Gets the folder as typed, possibly empty; the default is filled in only below.
    if (balance.parsed()) return RunBalanceCommand(balance, run.assetsDir, std::cout, std::cerr);
    const std::string assets = run.assetsDir.empty() ? DefaultAssetsDir() : run.assetsDir;
    if (themesSave->parsed()) return ThemesSave(assets, std::cout, std::cerr);
    if (themesLoad->parsed()) return ThemesLoad(assets, themesFile, std::cout, std::cerr);

    // Every option is checked before anything runs, whichever mode runs: a bad one is one line and
    // exit code 2, with nothing written.
    if (secondsOption->count() > 0) {
        std::string why = engine::Numbers::ParseDouble(secondsText, run.seconds);
        // The range test is negated on purpose: NaN fails both comparisons and so is refused,
        // whereas testing for below 0 or above the maximum would let it through.
        if (why.empty() && !(run.seconds >= 0 && run.seconds <= kMaxSeconds))
            why = engine::Numbers::Quote(secondsText) + " is out of range (0 to " +
                  std::to_string(static_cast<long>(kMaxSeconds)) + ")";
        if (!why.empty()) return Refuse("--seconds", why);
    }
    if (startValueOption->count() > 0) {
        uint64_t seed = 0;
        std::string why = engine::Numbers::ParseUInt64(seedText, UINT64_MAX, seed);
        if (!why.empty()) return Refuse("--seed", why);
        // Set only when a seed was given, so 0 is a usable seed; HeadlessSession::Load leaves the
        // generator alone when this is unset.
        run.randomStart = seed;
    }
    // Further down an empty dataDir means the option was left out, so an explicit empty name has
    // to be stopped here or the usual folder would be used silently.
    if (dataDirOption->count() > 0 && dataDir.empty())
        return Refuse("--data-dir",
                      "an empty folder name is not a folder (leave the option out for the usual one)");
    for (const std::string& text : screenshots) {
        std::pair<double, std::string> shot;
        if (!ParseScreenshotOption(text, shot) || shot.first > kMaxSeconds)
            return Refuse("--screenshot", "takes SECONDS:FILE with SECONDS from 0 to " +
                                              std::to_string(static_cast<long>(kMaxSeconds)) + ", not " +
                                              engine::Numbers::Quote(text));
        window.screenshots.push_back(shot);
    }

    if (!sizeText.empty()) {
        std::pair<int, int> size;
        // ParseSizeOption may fill the first number before failing on the second, as with 540x0,
        // so it writes to a local pair that is copied only on success.
        if (!ParseSizeOption(sizeText, size)) {
            std::cerr << "munch: --size takes WIDTHxHEIGHT in pixels (1 to 16384 each), not "
                      << engine::Numbers::Quote(sizeText) << "\n";
            return 2;
        }
        // Both option sets get the size, because a run meant for a window can still end up
        // headless.
        run.size = size;
        window.width = size.first;
        window.height = size.second;
    }
    // Has to precede both modes, since the save file's path is built from this folder.
    if (!dataDir.empty()) engine::SetPersistentDataPath(dataDir);
    if (!headless) {
        std::string why;
        if (CanOpenWindow(why)) {
            // The window takes a duration only when one was typed; otherwise the default in
            // run.seconds, meant for headless runs, would be imposed on it.
            if (secondsOption->count() > 0) window.seconds = run.seconds;
            return RunWindowed(run, window, std::cout, std::cerr);
        }
        std::cerr << "munch: " << why << "; running headless.\n";
    }
    // The scene's data assets (the themes) come from the same folder as the scene.
    engine::Resources::SetRoot(assets);
    // Load derives the same folder from run.assetsDir, and skips setting the root again when it
    // already matches. The result is 0, 2 when loading is refused, or kExitNotSaved when progress
    // could not be saved.
    return RunHeadless(run, std::cout, std::cerr);
}

}  // namespace app
