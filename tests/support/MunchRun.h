#pragma once
// Runs the munch command line in-process, standard input given, and collects what a player at the
// terminal would read: standard error and the log's warnings and errors (without the publisher's
// start-up lines), one entry a line.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace testsupport {

struct Outcome {
    int code;
    std::vector<std::string> lines;
};

inline Outcome Munch(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "munch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::istringstream in(input);
    std::ostringstream out, err;
    auto* oldIn = std::cin.rdbuf(in.rdbuf());
    auto* oldOut = std::cout.rdbuf(out.rdbuf());
    auto* oldErr = std::cerr.rdbuf(err.rdbuf());
    Outcome o{0, {}};
    {
        engine::LogCapture log;
        o.code = app::RunCommandLine(static_cast<int>(argv.size()), argv.data());
        for (const engine::LogLine& l : log.Lines())
            if (l.level >= engine::LogLevel::Warning && l.text.find("[Harbeck]") == std::string::npos)
                o.lines.push_back(l.text);
    }
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    std::istringstream errLines(err.str());
    for (std::string line; std::getline(errLines, line);) o.lines.push_back(line);
    engine::Resources::SetRoot("");
    return o;
}

}  // namespace testsupport
