#pragma once
// Runs the munch command line in-process, standard input given, as a player at the terminal would
// run it; the assets root and the data folder it sets from its flags are put back afterwards.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "engine/Log.h"
#include "support/ProcessState.h"

namespace testsupport {

struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun RunMunch(std::vector<std::string> args, const std::string& input = "") {
    ProcessStateKept kept;
    args.insert(args.begin(), "munch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::istringstream in(input);
    std::ostringstream out, err;
    auto* oldIn = std::cin.rdbuf(in.rdbuf());
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {code, out.str(), err.str()};
}

struct Outcome {
    int code;
    std::vector<std::string> lines;
};

// What the player reads: standard error and the log's warnings and errors (without the publisher's
// start-up lines), one entry a line.
inline Outcome Munch(std::vector<std::string> args, const std::string& input = "") {
    Outcome o{0, {}};
    CliRun run{0, {}, {}};
    {
        engine::LogCapture log;
        run = RunMunch(std::move(args), input);
        for (const engine::LogLine& l : log.Lines())
            if (l.level >= engine::LogLevel::Warning && l.text.find("[Harbeck]") == std::string::npos)
                o.lines.push_back(l.text);
    }
    o.code = run.code;
    std::istringstream errLines(run.err);
    for (std::string line; std::getline(errLines, line);) o.lines.push_back(line);
    return o;
}

}  // namespace testsupport
