// The balance lab's files: CSV timelines (written, read back and merged across shards) and the HTML
// page with its charts drawn as inline SVG.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/Balance.h"

namespace app {

namespace {

std::string Num(double v) {
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, written.ptr);
}

// A field with a comma, quote or line break is quoted, quotes doubled.
std::string Field(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Undoes Field for one line. For example a,"b,""c""" gives two cells: a and b,"c". Returns false
// when a quote is still open at the end; an empty line gives one empty cell.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, or the first of the pair
            // would end the quoted part.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last cell has no comma after it, so it is added here; "a," therefore gives two cells,
    // the second empty.
    out.push_back(cur);
    return !quoted;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
    return out;
}

// Empty text gives an empty list, not a list with one empty entry, so an empty list survives Join
// and the way back. Empty parts in between are kept: "a;;b" gives three.
std::vector<std::string> SplitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// the end test turns down "12x". Values out of range for T fail as well. `out` may already be
// changed when this returns false.
template <class T>
bool ToNumber(const std::string& s, T& out) {
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// The text of meta.csv. `set` takes one row per override, in order, while the lists share one cell
// each, joined with semicolons. MergeBalance compares these values to tell whether folders come
// from one run.
std::string MetaText(const BalanceResult& r) {
    std::vector<std::string> upgrades;
    for (const auto& [kind, top] : r.upgrades) upgrades.push_back(kind + ":" + std::to_string(top));
    std::ostringstream m;
    m << "key,value\n";
    // Num writes the shortest digits that read back as the same double, so the exact comparison of
    // minutes in MergeBalance holds after a trip through the file.
    m << "minutes," << Num(r.minutes) << "\n";
    m << "sweep," << Field(r.sweepPath) << "\n";
    for (const std::string& set : r.sets) m << "set," << Field(set) << "\n";
    m << "strategies," << Field(Join(r.strategies)) << "\n";
    m << "foods," << Field(Join(r.foods)) << "\n";
    m << "upgrades," << Field(Join(upgrades)) << "\n";
    return m.str();
}

}  // namespace

bool WriteCsv(const BalanceResult& r, const std::string& dir, std::string& why) {
    std::error_code ec;
    // A folder that already exists is no error here; files of the same names in it are
    // overwritten.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = "cannot make the folder " + dir + ": " + ec.message();
        return false;
    }
    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream file(path, std::ios::binary);
        file << text;
        // Closed before the state is tested, so that a failure in the last flush, such as a full
        // disk, is reported too.
        file.close();
        if (!file) why = "cannot write " + path;
        return static_cast<bool>(file);
    };
    std::ostringstream runs, events, samples;
    runs << "job,variant,value,strategy,player,seed\n";
    events << "job,time,kind,name,level,amount\n";
    samples << "job,time,money,weight,foods\n";
    for (const PlayerRun& run : r.runs) {
        runs << run.job << "," << run.variant << "," << Num(run.value) << "," << Field(run.strategy) << ","
             << run.player << "," << run.seed << "\n";
        for (const BalanceEvent& e : run.events)
            events << run.job << "," << Num(e.time) << "," << e.kind << "," << Field(e.name) << "," << e.level
                   << "," << Num(e.amount) << "\n";
        for (const BalanceSample& s : run.samples)
            samples << run.job << "," << Num(s.time) << "," << Num(s.money) << "," << Num(s.weight) << ","
                    << s.foods << "\n";
    }
    // The && stops at the first file that fails, which leaves `why` naming that file and the ones
    // before it already written.
    return write("meta.csv", MetaText(r)) && write("runs.csv", runs.str()) &&
           write("events.csv", events.str()) && write("samples.csv", samples.str());
}

// Everything is gathered in a local result and moved out at the end, so `into` is untouched when
// this returns false.
bool ReadCsv(const std::string& dir, BalanceResult& into, std::string& why) {
    // Reads one file into rows of exactly `columns` cells. The header line is skipped without a
    // look at its names, so the cells are known by position alone and must keep the order WriteCsv
    // uses.
    auto rows = [&](const std::string& name, std::vector<std::vector<std::string>>& out, size_t columns) {
        const std::string path = dir + "/" + name;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            why = "cannot read " + path;
            return false;
        }
        std::string line;
        std::vector<std::string> cells;
        bool header = true;
        int number = 0;
        while (std::getline(file, line)) {
            // Counts the header and blank lines too, so the number in the message is the one an
            // editor shows.
            ++number;
            // The file is opened as binary, so one saved with CRLF keeps its \r; left on, it would
            // end up in the last cell and make ToNumber fail.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (header) {
                header = false;
                continue;
            }
            if (line.empty()) continue;
            if (!SplitCsvLine(line, cells) || cells.size() != columns) {
                why =
                    path + ":" + std::to_string(number) + ": expected " + std::to_string(columns) + " fields";
                return false;
            }
            out.push_back(cells);
        }
        return true;
    };
    std::vector<std::vector<std::string>> meta, runs, events, samples;
    if (!rows("meta.csv", meta, 2) || !rows("runs.csv", runs, 6) || !rows("events.csv", events, 6) ||
        !rows("samples.csv", samples, 5))
        return false;
    BalanceResult r;
    // Keys not known here are passed over, and a missing key leaves the default of BalanceResult,
    // such as 60 minutes.
    for (auto& m : meta) {
        if (m[0] == "minutes" && !ToNumber(m[1], r.minutes)) {
            why = dir + "/meta.csv: bad minutes";
            return false;
        }
        if (m[0] == "sweep") r.sweepPath = m[1];
        if (m[0] == "set") r.sets.push_back(m[1]);
        if (m[0] == "strategies") r.strategies = SplitOn(m[1], ';');
        if (m[0] == "foods") r.foods = SplitOn(m[1], ';');
        if (m[0] == "upgrades")
            for (const std::string& u : SplitOn(m[1], ';')) {
                // Searched from the right, so a kind may hold a colon itself: "a:b:3" is kind
                // "a:b" with top level 3.
                size_t colon = u.rfind(':');
                int top = 0;
                if (colon == std::string::npos || !ToNumber(u.substr(colon + 1), top)) {
                    why = dir + "/meta.csv: bad upgrades";
                    return false;
                }
                r.upgrades.emplace_back(u.substr(0, colon), top);
            }
    }
    // Maps a job to its index in r.runs. An index stays good while the vector grows, where a
    // pointer would not. Runs have to be read before events and samples, which look their job up
    // here.
    std::map<int, size_t> byJob;
    for (auto& c : runs) {
        PlayerRun run;
        run.strategy = c[3];
        if (!ToNumber(c[0], run.job) || !ToNumber(c[1], run.variant) || !ToNumber(c[2], run.value) ||
            !ToNumber(c[4], run.player) || !ToNumber(c[5], run.seed)) {
            why = dir + "/runs.csv: a bad number";
            return false;
        }
        byJob[run.job] = r.runs.size();
        r.runs.push_back(std::move(run));
    }
    for (auto& c : events) {
        int job = 0;
        BalanceEvent e;
        e.kind = c[2];
        e.name = c[3];
        // The job must be known before byJob[job] is used below: the operator would add a missing
        // job with index 0 and give its event to the first run.
        if (!ToNumber(c[0], job) || !ToNumber(c[1], e.time) || !ToNumber(c[4], e.level) ||
            !ToNumber(c[5], e.amount) || !byJob.count(job)) {
            why = dir + "/events.csv: a bad number or an unknown job";
            return false;
        }
        r.runs[byJob[job]].events.push_back(e);
    }
    for (auto& c : samples) {
        int job = 0;
        BalanceSample s;
        if (!ToNumber(c[0], job) || !ToNumber(c[1], s.time) || !ToNumber(c[2], s.money) ||
            !ToNumber(c[3], s.weight) || !ToNumber(c[4], s.foods) || !byJob.count(job)) {
            why = dir + "/samples.csv: a bad number or an unknown job";
            return false;
        }
        r.runs[byJob[job]].samples.push_back(s);
    }
    into = std::move(r);
    return true;
}

// Returns 2 when the folders cannot be read or do not fit together, 1 when the output cannot be
// written. Nothing goes to `out` until the checks have passed.
int MergeBalance(const std::vector<std::string>& dirs, const std::string& outDir,
                 const std::string& reportFile, std::ostream& out, std::ostream& err) {
    BalanceResult merged;
    std::set<int> jobs;
    for (size_t i = 0; i < dirs.size(); ++i) {
        BalanceResult part;
        std::string why;
        if (!ReadCsv(dirs[i], part, why)) {
            err << "munch: " << why << "\n";
            return 2;
        }
        // The first folder sets what the run is; each later one must match it in every value of
        // meta.csv.
        if (i == 0) {
            merged.minutes = part.minutes;
            merged.sweepPath = part.sweepPath;
            merged.sets = part.sets;
            merged.strategies = part.strategies;
            merged.foods = part.foods;
            merged.upgrades = part.upgrades;
        } else if (part.minutes != merged.minutes || part.sweepPath != merged.sweepPath ||
                   part.sets != merged.sets || part.strategies != merged.strategies ||
                   part.foods != merged.foods || part.upgrades != merged.upgrades) {
            err << "munch: " << dirs[i] << " is from another run than " << dirs[0] << " (meta.csv differs)\n";
            return 2;
        }
        for (PlayerRun& run : part.runs) {
            // insert reports false for a job already seen. Counting a player twice would skew the
            // medians.
            if (!jobs.insert(run.job).second) {
                err << "munch: player " << run.job << " is in two of the folders (the same shard twice?)\n";
                return 2;
            }
            merged.runs.push_back(std::move(run));
        }
    }
    // Folders may come in any order. Sorting by job gives the order BalanceResult asks for and
    // lets the gap check compare each job with its index: with jobs 0, 1, 3 the test stops at
    // index 2 and names player 2.
    std::sort(merged.runs.begin(), merged.runs.end(),
              [](const PlayerRun& a, const PlayerRun& b) { return a.job < b.job; });
    // The jobs are numbered 0..N-1 over the whole run: a gap is a missing shard.
    for (size_t i = 0; i < merged.runs.size(); ++i)
        if (merged.runs[i].job != static_cast<int>(i)) {
            err << "munch: player " << i << " of the run is in none of the folders (a shard is missing)\n";
            return 2;
        }
    // Printed before the files are written, so the table is there even if the CSV or the page then
    // fails.
    PrintTable(merged, out);
    std::string why;
    if (!outDir.empty() && !WriteCsv(merged, outDir, why)) {
        err << "munch: " << why << "\n";
        return 1;
    }
    if (!reportFile.empty() && !WriteReport(merged, reportFile, why)) {
        err << "munch: " << why << "\n";
        return 1;
    }
    return 0;
}

// ---- The page ----

namespace {

// Chart picks from these with `i % 10`, so the length and that number must change together. An
// eleventh series gets the first colour again.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Works one character at a time on the input, so the ampersands it puts in are not escaped again.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// One line of a chart with its legend name. Points must be in ascending x, since YAt and the drawn
// line rely on it; markers use the same x unit.
struct Series {
    std::string name;
    std::vector<std::pair<double, double>> points;
    std::vector<std::pair<double, std::string>> markers;  // x and label, drawn on the line
};

// Takes a copy to sort, so the caller's order stays. With an even count it takes the lower middle,
// not an average: of four values it returns the second. The result is thus a value that was really
// given, and an infinite entry does not spoil a finite one.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) / 2];
}

// Ticks at 1, 2 or 5 times a power of ten.
double TickStep(double range) {
    // Written as a negation so that NaN lands here too. A step of 1 avoids the logarithm of zero.
    if (!(range > 0)) return 1;
    // Aims at about five steps and rounds up to a neat one. For a range of 60, raw is 12 and p is
    // 10; 10 is too small, so the step is 20.
    double raw = range / 5;
    double p = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

// An axis label as a designer writes it: 600 000, not 6e+05.
std::string Tick(double v) {
    // From 1000 up the fraction is rounded away: 1234.5 becomes "1 235". Smaller fractions such as
    // 0.25 go through the stream below.
    if (std::abs(v) >= 1000 || v == std::round(v)) {
        const std::string digits = std::to_string(std::llround(std::abs(v)));
        std::string out = v < 0 ? "-" : "";
        for (size_t i = 0; i < digits.size(); ++i) {
            // A space goes in where the digits left are a multiple of three. The sign is kept out
            // of `digits`, so it does not upset the count.
            if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
            out.push_back(digits[i]);
        }
        return out;
    }
    std::ostringstream o;
    o << v;
    return o.str();
}

// The y of the last point at or before x, without interpolation, and 0 before the first point.
// With points (1, 10) and (2, 30), x = 1.7 gives 10.
double YAt(const Series& s, double x) {
    double y = 0;
    for (const auto& [px, py] : s.points)
        if (px <= x) y = py;
    return y;
}

std::string Chart(const std::string& title, const std::string& xLabel, const std::string& yLabel,
                  const std::vector<Series>& series, bool lines) {
    const double w = 760, h = 360, left = 70, right = 150, top = 30, bottom = 45;
    // The x bounds start inside out, so they are still crossed after the loop only if no finite
    // point was found; the axis then falls back to 0 to 1.
    double x0 = 1e300, x1 = -1e300, y1 = 0;
    for (const Series& s : series)
        for (const auto& [x, y] : s.points) {
            // WriteReport passes infinity for a food the median player never bought; one such
            // value would stretch the axis past use.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x0 > x1) x0 = 0, x1 = 1;
    // A single x would make the scale in X divide by zero.
    if (x1 == x0) x1 = x0 + 1;
    if (y1 <= 0) y1 = 1;
    const double yStep = TickStep(y1);
    // Rounded up to a whole step so the top grid line meets the top of the plot: a maximum of 470
    // has step 100 and an axis to 500.
    y1 = std::ceil(y1 / yStep) * yStep;
    // Maps x0 to the left margin at 70 and x1 to 610, which leaves 150 on the right for the
    // legend.
    auto X = [&](double x) { return left + (x - x0) / (x1 - x0) * (w - left - right); };
    // SVG counts y downwards, hence the subtraction: 0 lands at 315 and y1 at 30.
    auto Y = [&](double y) { return h - bottom - y / y1 * (h - top - bottom); };
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" viewBox=\"0 0 " << w << " " << h << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    o << "<text x=\"" << left << "\" y=\"18\" font-size=\"14\" font-weight=\"bold\">" << Escape(title)
      << "</text>\n";
    // The small slack keeps the top line when repeated adding of a fractional step ends a hair
    // above y1.
    for (double y = 0; y <= y1 + 1e-9; y += yStep) {
        o << "<line x1=\"" << left << "\" x2=\"" << w - right << "\" y1=\"" << Y(y) << "\" y2=\"" << Y(y)
          << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << Y(y) + 4
          << "\" text-anchor=\"end\">" << Tick(y) << "</text>\n";
    }
    const double xStep = TickStep(x1 - x0);
    // Starts at the first multiple of the step not below x0, so labels stay round: from 12 with
    // step 5 the first is 15.
    for (double x = std::ceil(x0 / xStep) * xStep; x <= x1 + 1e-9; x += xStep)
        o << "<text x=\"" << X(x) << "\" y=\"" << h - bottom + 16 << "\" text-anchor=\"middle\">" << Tick(x)
          << "</text>\n";
    o << "<line x1=\"" << left << "\" x2=\"" << w - right << "\" y1=\"" << Y(0) << "\" y2=\"" << Y(0)
      << "\" stroke=\"#333\"/><line x1=\"" << left << "\" x2=\"" << left << "\" y1=\"" << top << "\" y2=\""
      << Y(0) << "\" stroke=\"#333\"/>\n";
    o << "<text x=\"" << (left + w - right) / 2 << "\" y=\"" << h - 8 << "\" text-anchor=\"middle\">"
      << Escape(xLabel) << "</text><text transform=\"translate(16," << (top + h - bottom) / 2
      << ") rotate(-90)\" text-anchor=\"middle\">" << Escape(yLabel) << "</text>\n";
    for (size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        const char* colour = kColours[i % 10];
        std::ostringstream path;
        // Points that are not finite are left out, and the line joins their neighbours directly.
        // tellp tells whether a point was written already and so needs a space before the next.
        for (const auto& [x, y] : s.points)
            if (std::isfinite(x) && std::isfinite(y))
                path << (path.tellp() > 0 ? " " : "") << X(x) << "," << Y(y);
        if (lines)
            o << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\""
              << path.str() << "\"/>\n";
        // Dots show the measured points on short lines, such as those of a sweep; with 30 points
        // or more they would run together, so only the line is drawn.
        for (const auto& [x, y] : s.points)
            if (std::isfinite(x) && std::isfinite(y) && (!lines || s.points.size() < 30))
                o << "<circle cx=\"" << X(x) << "\" cy=\"" << Y(y) << "\" r=\"3\" fill=\"" << colour
                  << "\"/>\n";
        // The title inside the circle is the browser's tooltip, naming the series as well as the
        // label.
        for (const auto& [x, label] : s.markers) {
            if (!std::isfinite(x)) continue;
            o << "<circle cx=\"" << X(x) << "\" cy=\"" << Y(YAt(s, x))
              << "\" r=\"4\" fill=\"white\" stroke=\"" << colour << "\" stroke-width=\"2\"><title>"
              << Escape(s.name + ": " + label) << "</title></circle>\n";
            o << "<text x=\"" << X(x) + 5 << "\" y=\"" << Y(YAt(s, x)) - 6 << "\" font-size=\"10\" fill=\""
              << colour << "\">" << Escape(label) << "</text>\n";
        }
        // The legend: one row of 18 pixels per series, in the right margin.
        o << "<rect x=\"" << w - right + 12 << "\" y=\"" << top + 18 * i
          << "\" width=\"12\" height=\"12\" fill=\"" << colour << "\"/><text x=\"" << w - right + 30
          << "\" y=\"" << top + 18 * i + 10 << "\">" << Escape(s.name) << "</text>\n";
    }
    o << "</svg>\n";
    return o.str();
}

}  // namespace

bool WriteReport(const BalanceResult& r, const std::string& file, std::string& why) {
    std::ostringstream page;
    // The page names what it was played with: a report opened beside another must say which is which.
    std::string title = "Munch balance";
    for (size_t i = 0; i < r.sets.size(); ++i) title += (i ? ", " : ": ") + r.sets[i];
    if (!r.sweepPath.empty()) title += (r.sets.empty() ? ": sweep of " : ", sweep of ") + r.sweepPath;
    page
        << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << Escape(title) << "</title>\n"
        << "<style>body{font-family:sans-serif;margin:2em;max-width:820px}pre{background:#f6f6f6;padding:1em;"
           "overflow:auto}h1{font-size:1.6em}</style></head><body>\n<h1>"
        << Escape(title) << "</h1>\n";
    // The same PrintTable as on the command line, so the page and the terminal show the same
    // figures.
    std::ostringstream table;
    PrintTable(r, table);
    page << "<pre>" << Escape(table.str()) << "</pre>\n";

    // Money and foods over time: the median player of each strategy (of the first swept value).
    std::map<std::string, std::vector<const PlayerRun*>> byStrategy;
    // Only variant 0 is used, since mixing swept values in one median would describe no real
    // setup. Without a sweep every run has variant 0.
    for (const PlayerRun& run : r.runs)
        if (run.variant == 0) byStrategy[run.strategy].push_back(&run);
    std::vector<Series> money, foods;
    for (const std::string& strategy : r.strategies) {
        auto& runs = byStrategy[strategy];
        // The lookup above makes an empty entry for a strategy without such runs, as a shard may
        // have; runs.front() below needs at least one.
        if (runs.empty()) continue;
        Series m{strategy, {}, {}}, f{strategy, {}, {}};
        // The first player's samples set the time axis, and sample i of the others is taken to be
        // of the same moment, so the players must be sampled at the same times. A player with
        // fewer samples drops out of the later medians.
        for (size_t i = 0; i < runs.front()->samples.size(); ++i) {
            std::vector<double> ms, fs;
            for (const PlayerRun* run : runs)
                if (i < run->samples.size()) {
                    ms.push_back(run->samples[i].money);
                    fs.push_back(run->samples[i].foods);
                }
            const double minute = runs.front()->samples[i].time / 60;
            m.points.emplace_back(minute, Median(ms));
            f.points.emplace_back(minute, Median(fs));
        }
        // Purchase markers: the median time each food is bought (among the players who bought it).
        for (size_t k = 1; k < r.foods.size(); ++k) {
            std::vector<double> t;
            for (const PlayerRun* run : runs)
                for (const BalanceEvent& e : run->events)
                    if (e.kind == "food" && e.name == r.foods[k]) {
                        t.push_back(e.time / 60);
                        // Only a player's first purchase of the food counts, so each player adds
                        // at most one time.
                        break;
                    }
            // A food is marked when at least half the players bought it: of 10 players, 5 are
            // enough and 4 are not. As `runs` is not empty, this also keeps Median from getting an
            // empty list.
            if (t.size() * 2 >= runs.size()) m.markers.emplace_back(Median(t), r.foods[k]);
        }
        money.push_back(m);
        foods.push_back(f);
    }
    std::string suffix = r.sweepPath.empty() ? "" : " (" + r.sweepPath + " = first swept value)";
    page << Chart(
        "Money over time (median of the players), foods bought marked at their median time" + suffix,
        "minutes", "money", money, true);
    // The first purchases come within minutes: on the whole run's scale their markers are one blot.
    if (r.minutes > 10) {
        // Filtered on a copy, and Chart then fits its axes to what is left, which spreads the
        // early purchases out.
        std::vector<Series> early = money;
        for (Series& m : early) {
            std::erase_if(m.points, [](const auto& p) { return p.first > 10; });
            std::erase_if(m.markers, [](const auto& k) { return !(k.first <= 10); });
        }
        page << Chart("Money in the first ten minutes, foods bought marked" + suffix, "minutes", "money",
                      early, true);
    }
    page << Chart("Foods owned over time (median of the players)" + suffix, "minutes", "foods owned", foods,
                  true);

    if (!r.sweepPath.empty()) {
        for (const std::string& strategy : r.strategies) {
            std::vector<Series> lines;
            for (size_t k = 1; k < r.foods.size(); ++k) {
                Series s{r.foods[k], {}, {}};
                std::map<int, std::pair<double, std::vector<double>>> byVariant;
                for (const PlayerRun& run : r.runs) {
                    if (run.strategy != strategy) continue;
                    // A player who never bought the food counts as infinitely late instead of
                    // being left out, so the median is not drawn from the quick buyers alone. With
                    // 10 players the fifth value decides: 5 buyers give a finite time, 4 give
                    // infinity, and Chart skips that point.
                    double first = std::numeric_limits<double>::infinity();
                    for (const BalanceEvent& e : run.events)
                        if (e.kind == "food" && e.name == r.foods[k]) {
                            first = e.time / 60;
                            break;
                        }
                    // Keyed by the variant's index, so the map hands the points on in sweep order;
                    // every run of a variant stores the same swept value.
                    auto& slot = byVariant[run.variant];
                    slot.first = run.value;
                    slot.second.push_back(first);
                }
                for (auto& [variant, slot] : byVariant)
                    s.points.emplace_back(slot.first, Median(slot.second));
                // A food with no finite median at any swept value would only add an empty name to
                // the legend.
                bool any = false;
                for (auto& [x, y] : s.points) any = any || std::isfinite(y);
                if (any) lines.push_back(s);
            }
            page << Chart(strategy + ": median minutes to each food against " + r.sweepPath, r.sweepPath,
                          "minutes", lines, true);
        }
    }
    page << "</body></html>\n";
    // The file is opened only once the whole page is built, and closed before the test so that a
    // failed last flush is noticed.
    std::ofstream out(file, std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        why = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace app
