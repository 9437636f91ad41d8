// grivlet-cli: the converters for scripts and servers. The same dialog models,
// scans and drivers as the desktop program; no settings are read or written.
//
//   grivlet-cli datasets
//   grivlet-cli describe <id>
//   grivlet-cli scan <id> <input-folder>
//   grivlet-cli convert <id> <input-folder> <output-folder> [--sheet s]... [--layer n]...
//               [--name n=base]... [--no-prj] [--set option=value]... [--quiet]
//               [--format shape|gpkg|gtiff] [--no-index] [--jobs n]
//
// Exit status: 0 converted without problems; 1 converted with problems (the
// error log's lines go to stderr); 2 refused (usage, no sheets, a failed check,
// an output folder that takes no files or that another run holds); 3 the error
// log could not be created or written.
//
// Output folder and names are paths: passed on as the bytes given. SIGINT and
// SIGTERM remove the temporary files of a run before the program ends.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/dataset_registry.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "writers/gdal_module.h"
#include "writers/output_file.h"
#include "writers/output_options.h"

namespace {

using namespace grivlet;

// Goes to stderr through usage_error() and to stdout for --help. The parsing loop in cmd_convert()
// does not read it, so a new option has to be entered in both places.
constexpr const char* kUsage =
    "usage: grivlet-cli datasets\n"
    "       grivlet-cli describe <id>\n"
    "       grivlet-cli scan <id> <input-folder>\n"
    "       grivlet-cli convert <id> <input-folder> <output-folder>\n"
    "           [--sheet <first-column text>]... [--layer <n>]... [--name <n>=<base name>]...\n"
    "           [--no-prj] [--set <option>=<value>]... [--quiet]\n"
    "           [--format shape|gpkg|gtiff]   shape: shapefiles and ASCII grids (default);\n"
    "                                         gpkg: one GeoPackage <id>.gpkg for the feature sets;\n"
    "                                         gtiff: GeoTIFF for the grid outputs\n"
    "           [--no-index]   no .qix spatial index beside the shapefile sets\n"
    "           [--jobs <n>]   sheets read in parallel (default 0: one per core; 1: one thread)\n";

// Program text (CP932) as terminal text (UTF-8).
std::string u8(std::string_view cp932) { return cp932_to_utf8(cp932); }

// Expects UTF-8. Program text has to pass through u8() first, which in this file converts from
// CP932, unlike the function of the same name in app/qt_text.h.
void say(std::FILE* f, const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), f);
    std::fputc('\n', f);
}

// Returns the exit status 2, so that a command can refuse with a single return statement. An empty
// text prints the usage alone.
int usage_error(const std::string& what) {
    if (!what.empty()) say(stderr, "grivlet-cli: " + what);
    std::fputs(kUsage, stderr);
    return 2;
}

// The user interface of a run on a terminal or in a script.
class CliHost : public Host {
public:
    // The progress line is drawn only when stderr is a terminal, so redirected output holds no
    // control sequences.
    explicit CliHost(bool quiet) : quiet_(quiet), live_(!quiet && isatty(2)) {}

    void message_box(const std::string& text) override { say(stderr, u8(text)); }
    void notice(const std::string& text) override { say(stderr, u8(text)); }
    void progress_open() override {}
    void progress_update(const ProgressState& s) override {
        if (!live_) return;
        // Redrawn when the status changes, else at most ten times a second.
        const auto now = std::chrono::steady_clock::now();
        // The first state and a new message are drawn at once. With an unchanged message, states
        // at 0, 40 and 120 ms give drawings at 0 and 120 ms; the one at 40 ms is dropped.
        if (drawn_ && s.message == last_message_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
        last_message_ = s.message;
        last_draw_ = now;
        std::string line = u8(s.message);
        if (!s.item.empty()) line += "  " + u8(s.item);
        if (!s.percent_text.empty()) line += "  " + s.percent_text;
        // Returns to the start of the line and clears it before writing. There is no newline, so
        // that the next state overwrites this one.
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    void progress_close() override {
        // Clears the line only if one stands there, so that later output starts in an empty line.
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }
    // Only remembers the file. cmd_convert() prints it after the run, and takes its presence as
    // the sign of a run with problems.
    void open_log(const std::filesystem::path& log_file) override { log_ = log_file; }
    void completion(const std::string& text) override { completion_ = text; }
    // Also with --quiet: a file passed over is never left unsaid.
    void skipped(const std::filesystem::path& path, const std::string& reason) override {
        // Removes the progress line so that the message does not run into it. With drawn_ reset,
        // the next progress_update() draws again without waiting for the 100 ms.
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
        say(stderr, "grivlet-cli: skipped " + path.string() + ": " + u8(reason));
    }

    bool quiet() const { return quiet_; }
    const std::optional<std::filesystem::path>& log() const { return log_; }
    const std::string& completion_text() const { return completion_; }

private:
    bool quiet_;
    bool live_;
    bool drawn_ = false;
    std::string last_message_;
    std::chrono::steady_clock::time_point last_draw_{};
    std::optional<std::filesystem::path> log_;
    std::string completion_;
};

std::string lower_ascii(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed: std::tolower is undefined for the negative values that
    // bytes above 0x7F have where char is signed.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Gives nullptr both for an unknown id and for a data set that is not offered here, so the callers
// report the two alike. Capitals in the id do not matter.
const DialogSpec* cli_spec(std::string_view id) {
    const DialogSpec* def = find_dialog_spec(lower_ascii(id));
    return def && def->cli ? def : nullptr;
}

// Takes decimal digits alone, so a sign or a space is refused. The limit of nine digits keeps the
// largest value, 999999999, within a 32-bit int. On failure value is left untouched.
bool parse_int(std::string_view text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::atoi(std::string(text).c_str());
    return true;
}

// ---- datasets / describe / scan ----------------------------------------------------

int cmd_datasets() {
    for (const DialogSpec& d : dialog_catalogue()) {
        if (!d.cli) continue;
        // The catalogue's captions are UTF-8 already and are written without u8().
        std::string line = d.id + "\t" + d.caption;
        if (!dataset_available(d.id)) line += "\t(not implemented yet)";
        say(stdout, line);
    }
    return 0;
}

int cmd_describe(std::string_view id) {
    const DialogSpec* def = cli_spec(id);
    if (!def) return usage_error("unknown data set: " + std::string(id));
    say(stdout, "id\t" + def->id);
    say(stdout, "caption\t" + def->caption);
    say(stdout, std::string("converter\t") + (dataset_available(def->id) ? "built" : "not implemented yet"));
    say(stdout, "layers (--layer <n>, --name <n>=<base name>):");
    // These data sets get their layer numbers from the scan, so only the rule is printed: 3001 is
    // layer code 30 with data type 1.
    if (def->item_list) {
        say(stdout, "  the conversion items found by the scan: layer code x 100 + data type, such as 3001");
    }
    for (std::size_t i = 0; i < def->layers.size(); ++i) {
        const LayerSpec& l = def->layers[i];
        // Layer numbers are shown from 1, while the catalogue's index starts at 0.
        std::string line = "  " + std::to_string(i + 1) + "\t" + l.caption + "\t" +
                           (l.has_name ? (l.default_name.empty() ? "(empty)" : l.default_name)
                                       : "(no name)");
        if (!l.has_check) line += "\t(always converted)";
        say(stdout, line);
    }
    say(stdout, "options (--set <option>=<value>; the first value is the default):");
    for (const OptionSpec& o : def->options) {
        // An option without a command-line name cannot be reached by --set and is left out.
        if (o.cli_name.empty()) continue;
        std::string line = "  " + o.cli_name + "\t" + o.caption + "\t";
        for (std::size_t c = 0; c < o.choices.size(); ++c) {
            if (c) line += ", ";
            line += o.choices[c].cli_value;
            // The caption is added only where it says more than the value itself.
            if (o.choices[c].caption != o.choices[c].cli_value) line += "=" + o.choices[c].caption;
        }
        say(stdout, line);
    }
    say(stdout, std::string("projection\t投影情報\t") +
                    (def->default_projection == 0 ? "出力する (--no-prj: 出力しない)" : "出力しない"));
    std::string formats = "format\t出力形式 (--format)\t";
    for (const OutputFormat f : output_formats_of(*def)) {
        // The comma goes before every format but shape, which relies on shape being the first in
        // the list.
        if (f != OutputFormat::shape) formats += ", ";
        formats += std::string(output_format_word(f)) + "=" + u8(output_format_caption(f));
    }
    say(stdout, formats);
    return 0;
}

int cmd_scan(std::string_view id, const std::filesystem::path& folder) {
    const DialogSpec* def = cli_spec(id);
    if (!def) return usage_error("unknown data set: " + std::string(id));
    // Quiet, so no progress line is drawn; messages of a refused scan still reach stderr.
    CliHost host(true);
    auto dlg = make_dialog(def->id, host);
    dlg->set_settings(std::nullopt);
    if (!dlg->scan_folder(folder)) return 2;
    std::size_t shown = def->columns.size();
    // The hidden column is the last one: of five columns the first four are printed. The test for
    // zero keeps the unsigned count from wrapping round.
    if (def->hidden_column && shown > 0) --shown;
    std::string head;
    for (std::size_t c = 0; c < shown; ++c) head += (c ? "\t" : "") + def->columns[c].heading;
    say(stdout, head);
    for (const SheetRow& row : dlg->data_rows()) {
        std::string line;
        for (std::size_t c = 0; c < shown && c < row.cells.size(); ++c)
            line += (c ? "\t" : "") + u8(row.cells[c]);
        // A row with fewer cells than there are columns gives a shorter line, without padding.
        // Cells are program text, unlike the headings.
        say(stdout, line);
    }
    return 0;
}

// ---- convert -------------------------------------------------------------------------

struct ConvertArgs {
    std::vector<std::string> sheets;  // UTF-8
    std::vector<int> layers;
    // Layer number and base name. A list, not a map: entries are applied in the order given.
    std::vector<std::pair<int, std::string>> names;
    std::vector<std::pair<std::string, std::string>> sets;
    bool no_prj = false;
    bool quiet = false;
    OutputFormat format = OutputFormat::shape;
};

// Splits at the first equals sign, so the value may hold more of them: k=a=b gives k and a=b. An
// empty key is refused, an empty value is accepted.
bool split_pair(std::string_view text, std::string& a, std::string& b) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    a = std::string(text.substr(0, eq));
    b = std::string(text.substr(eq + 1));
    return true;
}

// Does nothing if the file cannot be opened; the exit status still tells of the problems.
void print_log(const std::filesystem::path& file) {
    std::FILE* fp = std::fopen(file.c_str(), "rb");
    if (!fp) return;
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    // The whole file is gathered before it is converted, because a two-byte character may lie
    // across two reads.
    std::fclose(fp);
    std::string text;
    text.reserve(bytes.size());
    // Turns CR LF into LF and keeps a lone CR. Working on bytes cannot damage a character, as the
    // second byte of a CP932 pair is never below 0x40.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    const std::string utf8 = u8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

int cmd_convert(int argc, char** argv) {
    // argv: <id> <input-folder> <output-folder> [options]
    if (argc < 3) return usage_error("convert needs <id> <input-folder> <output-folder>");
    const DialogSpec* def = cli_spec(argv[0]);
    if (!def) return usage_error("unknown data set: " + std::string(argv[0]));
    const std::filesystem::path input(argv[1]);
    const std::string output(argv[2]);

    ConvertArgs a;
    OutputOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string_view opt(argv[i]);
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (opt == "--quiet") {
            a.quiet = true;
        } else if (opt == "--no-prj") {
            a.no_prj = true;
        } else if (opt == "--no-index") {
            options.spatial_index = false;
        } else if (opt == "--format") {
            if (!value(v) || !parse_output_format(v, a.format)) return usage_error("--format needs shape, gpkg or gtiff");
        } else if (opt == "--sheet") {
            if (!value(v)) return usage_error("--sheet needs a value");
            a.sheets.push_back(v);
        } else if (opt == "--layer") {
            int n;
            if (!value(v) || !parse_int(v, n)) return usage_error("--layer needs a layer number");
            a.layers.push_back(n);
        } else if (opt == "--name") {
            std::string k, base;
            int n;
            if (!value(v) || !split_pair(v, k, base) || !parse_int(k, n))
                return usage_error("--name needs <n>=<base name>");
            a.names.emplace_back(n, base);
        } else if (opt == "--jobs") {
            if (!value(v) || !parse_int(v, options.jobs) || options.jobs < 0)
                return usage_error("--jobs needs a number of sheets read at once (0: one per core)");
        } else if (opt == "--set") {
            std::string k, val;
            if (!value(v) || !split_pair(v, k, val)) return usage_error("--set needs <option>=<value>");
            a.sets.emplace_back(k, val);
        } else {
            return usage_error("unknown argument: " + std::string(opt));
        }
    }

    CliHost host(a.quiet);
    auto dlg = make_dialog(def->id, host);
    dlg->set_settings(std::nullopt);
    {
        // The folder's files are read on as many threads as the run's.
        OutputOptions scan_options;
        scan_options.jobs = options.jobs;
        const ScopedOutputOptions scan_jobs(scan_options);
        if (!dlg->scan_folder(input)) return 2;
    }
    dlg->input_folder = input;

    // Sheets: the named ones (by their first column), else every listed sheet.
    const std::size_t listed = dlg->data_rows().size();
    std::size_t wanted = listed;
    if (!a.sheets.empty()) {
        std::vector<int> picked;
        for (const std::string& s : a.sheets) {
            const std::string key = utf8_to_cp932(s);
            bool found = false;
            for (std::size_t r = 0; r < dlg->data_rows().size(); ++r) {
                const auto& cells = dlg->data_rows()[r].cells;
                if (!cells.empty() && cells[0] == key) {
                    if (std::find(picked.begin(), picked.end(), static_cast<int>(r)) == picked.end())
                        picked.push_back(static_cast<int>(r));
                    found = true;
                }
            }
            if (!found) {
                say(stderr, "grivlet-cli: no sheet \"" + s + "\" in " + input.string());
                return 2;
            }
        }
        wanted = picked.size();
        dlg->add(picked);
    } else if (def->add_all) {
        dlg->add_all();
    } else {
        std::vector<int> all(listed);
        for (std::size_t r = 0; r < listed; ++r) all[r] = static_cast<int>(r);
        dlg->add(all);
    }
    if (static_cast<std::size_t>(dlg->selection_count()) != wanted) {
        say(stderr, "grivlet-cli: not every chosen sheet could be added to the target list");
        return 2;
    }

    if (!a.layers.empty()) {
        for (int n : a.layers)
            if (dlg->layer_index(n) < 0)
                return usage_error("no layer " + std::to_string(n) + " in data set " + def->id);
        dlg->clear_all_layers();
        for (int n : a.layers) dlg->set_layer_on(dlg->layer_index(n), true);
    }
    for (const auto& [n, base] : a.names) {
        const int index = dlg->layer_index(n);
        if (index < 0) return usage_error("no layer " + std::to_string(n) + " in data set " + def->id);
        if (!dlg->layers()[static_cast<std::size_t>(index)].has_name)
            return usage_error("layer " + std::to_string(n) + " has no output name");
        dlg->set_layer_name(index, base);
    }
    for (const auto& [k, val] : a.sets) {
        if (dlg->set_option_by_cli(k, val)) continue;
        // A group the scan made unavailable (the dialog disables its choices).
        const int g = dlg->option_group_by_cli(k);
        if (g >= 0 && !dlg->option_available(g)) {
            say(stderr, "grivlet-cli: option " + k + " (" +
                            def->options[static_cast<std::size_t>(g)].caption +
                            ") is unavailable for the sheets found in " + input.string() +
                            "; leave out --set " + k + "=" + val);
            return 2;
        }
        return usage_error("unknown option or value: " + k + "=" + val + " (see describe " + def->id + ")");
    }
    // Naming the zone or datum of a data set whose projection otherwise starts
    // on 出力しない (dm) is choosing to write projection files.
    const bool names_coordinate_system = std::any_of(a.sets.begin(), a.sets.end(), [](const auto& kv) {
        return kv.first == "zone" || kv.first == "datum";
    });
    if (names_coordinate_system && !a.no_prj) dlg->set_projection(0);
    if (a.no_prj) dlg->set_projection(1);
    dlg->output_folder = output;
    {
        const auto offered = dlg->output_formats();
        if (std::find(offered.begin(), offered.end(), a.format) == offered.end())
            return usage_error(std::string("--format ") + output_format_word(a.format) + ": data set " + def->id +
                               " writes no grids");
    }
    // GDAL, loaded only for these formats, must be there before anything is written.
    if (a.format != OutputFormat::shape && !gdal_available()) {
        say(stderr, std::string("grivlet-cli: --format ") + output_format_word(a.format) +
                        " needs GDAL, which could not be loaded: " + gdal_load_error());
        return 2;
    }
    options.format = a.format;
    const ScopedOutputOptions run_options(options);
    switch (dlg->convert()) {
    case ConvertOutcome::kRefused:
        return 2;
    case ConvertOutcome::kNotRun:
        say(stderr, "grivlet-cli: the error log could not be created or written in " + output);
        return 3;
    case ConvertOutcome::kConverted:
        break;
    }
    if (host.log()) {
        print_log(*host.log());
        if (!a.quiet) say(stdout, "converted with problems: " + host.log()->string());
        return 1;
    }
    if (!a.quiet) say(stdout, u8(host.completion_text()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any command, so that the cleanup is in place before a run creates temporary
    // files.
    install_output_cleanup();
    if (argc < 2) return usage_error("");
    const std::string_view cmd(argv[1]);
    if (cmd == "--version") {
        std::puts("grivlet-cli 10.4.0");
        return 0;
    }
    if (cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The counts include the program name and the command. A wrong count falls through to the
    // usage text at the end; convert checks its own arguments, which start at the id.
    if (cmd == "datasets" && argc == 2) return cmd_datasets();
    if (cmd == "describe" && argc == 3) return cmd_describe(argv[2]);
    if (cmd == "scan" && argc == 4) return cmd_scan(argv[2], argv[3]);
    if (cmd == "convert") return cmd_convert(argc - 2, argv + 2);
    return usage_error("");
}
