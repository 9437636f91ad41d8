/*
 * Finds the bundled samples, runs the command-line converter on one of them and maps the opening
 * of a .prj text to an EPSG code. The name, id and arguments that samples() collects are what
 * convert() puts on the command line.
 */
#include "formats_gdal/formats_support.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace grivlet::test::formats {

namespace fs = std::filesystem;

std::vector<Sample> samples() {
    std::vector<Sample> out;
    for (const auto& e : fs::directory_iterator(source_dir() / "samples")) {
        if (!e.is_directory()) continue;
        Sample s;
        s.name = e.path().filename().string();
        // A name without a dot makes find return npos, so substr keeps it whole: "5m" stays "5m",
        // "5000tx.1" gives "5000tx".
        s.id = s.name.substr(0, s.name.find('.'));
        if (fs::exists(e.path() / "convert-args")) {
            std::istringstream in(read_file(e.path() / "convert-args"));
            std::string word;
            while (in >> word) s.args.push_back(word);
        }
        out.push_back(std::move(s));
    }
    // directory_iterator promises no order; sorting keeps runs repeatable.
    std::sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return out;
}

CommandResult convert(const Sample& s, const fs::path& out, const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {cli_path().string(), "convert", s.id,
                                     (source_dir() / "samples" / s.name).string(), out.string(), "--quiet"};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    return run_command(argv);
}

int epsg_of_prj(const std::string& prj) {
    std::smatch m;
    if (std::regex_search(prj, m, std::regex("^PROJCS\\[\"JGD_2000_Japan_Zone_(\\d+)\"")))
        return 2442 + std::stoi(m[1]);
    // Zone 9 gives 30169 here, and 2451 in the JGD_2000 branch above.
    if (std::regex_search(prj, m, std::regex("^PROJCS\\[\"Japan_Zone_(\\d+)\""))) return 30160 + std::stoi(m[1]);
    // Searching backwards from position 0 can match just there, which makes this a prefix test.
    if (prj.rfind("GEOGCS[\"GCS_JGD_2000\"", 0) == 0) return 4612;
    if (prj.rfind("GEOGCS[\"GCS_Tokyo\"", 0) == 0) return 4301;
    return 0;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace grivlet::test::formats
