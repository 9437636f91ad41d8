/*
 * Finds the sheets of a data set folder and passes a conversion request on to run_dm2500.
 * scan_folder works in two passes over the sub-folders: the first settles the zone, the second
 * collects the sheets that agree with it. It leaves sheets_, zone_ and datum_ for sheet_rows and
 * zone_code, which therefore need a scan first; run works from the request alone.
 */
#include "convert/dm2500/dm2500_dataset.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "convert/common/line_reader.h"
#include "convert/dm2500/dm2500_format.h"
#include "convert/dm2500/dm2500_job.h"
#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {

namespace {

constexpr const char* kSheetFile = "gyousei/si_tyo.atr";

std::string folder_name(const std::filesystem::path& p) { return p.filename().string(); }

// The municipality names of a sheet's si_tyo.atr body, each once, joined.
void add_names(LineReader& in, int records, std::string& joined) {
    // Names keep the order of their first appearance: A, B, A becomes "A , B". A file with fewer
    // lines than announced simply ends the loop.
    std::unordered_set<std::string> seen;
    std::string_view line;
    for (int r = 0; r < records && in.next(line); ++r) {
        CommaFields f(trim_right(line));
        // The fields before the name are read only to step over them; the name is the fifth.
        f.next();  // letter and code
        f.next_int();
        f.next_int();
        f.next_int();
        std::string name(trim_right(f.next()));
        if (!seen.insert(name).second) continue;
        if (!joined.empty()) joined += " , ";
        joined += name;
    }
}

}  // namespace

bool Dm2500DataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    // Cleared first, so that a failed scan does not leave the sheets of an earlier folder.
    sheets_.clear();
    zone_ = datum_ = 0;
    const auto folders = list_folders(folder);
    for (const auto& sub : folders) {
        const std::string name = folder_name(sub);
        if (name.empty() || name[0] == '.' || !find_ci(sub, kSheetFile)) continue;
        // "09abc" gives zone 9 and ends the search; "20abc" gives 20, which is out of range, and
        // the next folder is tried.
        const int z = dm2500_int(std::string_view(name).substr(0, 2));
        if (z >= 1 && z <= 19) {
            zone_ = z;
            break;
        }
    }
    if (zone_ != 0) {
        char prefix[8];
        // Padded to two digits: zone 9 looks for "09*".
        std::snprintf(prefix, sizeof prefix, "%02d*", zone_);
        LineReader in;
        for (const auto& sub : folders) {
            const std::string name = folder_name(sub);
            if (name.empty() || name[0] == '.' || !match_ci(name, prefix)) continue;
            const auto file = find_ci(sub, kSheetFile);
            if (!file || !in.open(*file)) continue;
            std::string_view line;
            const Dm2500Header h = in.next(line) ? parse_dm2500_header(line) : Dm2500Header{};
            // The first nonzero datum read becomes the one that later sheets must share.
            if (datum_ == 0) datum_ = h.datum;
            if (h.zone != zone_ || h.datum != datum_) {
                host.skipped(*file, "a sheet of another zone or datum");
                continue;
            }
            Dm2500ListedSheet s;
            s.name = path_to_text(sub.filename());
            std::copy(h.box, h.box + 4, s.box);
            // The reader stands just after the header line, where the records begin.
            add_names(in, h.record_count, s.names);
            in.close();
            sheets_.push_back(std::move(s));
        }
    }
    // Reached both when no folder gave a zone and when no sheet matched it.
    if (sheets_.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    return true;
}

std::vector<SheetRow> Dm2500DataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    char box[160];
    for (const Dm2500ListedSheet& s : sheets_) {
        // West, south, east and north, rounded to whole metres for display.
        std::snprintf(box, sizeof box, "%.0lf , %.0lf  %.0lf , %.0lf", s.box[0], s.box[1], s.box[2], s.box[3]);
        rows.push_back({{s.name, s.names, box}});
    }
    return rows;
}

// Zone 9 gives 9 on datum 1 and 2009 otherwise.
int Dm2500DataSet::zone_code(const ConvertRequest&) const { return datum_ == 1 ? zone_ : zone_ + 2000; }

bool Dm2500DataSet::run(const ConvertRequest& request, Host& host) {
    Dm2500Request r;
    // The first cell is the folder name that sheet_rows put there; a row without cells is passed
    // over.
    for (const SheetRow& row : request.sheets)
        if (!row.cells.empty()) r.sheet_names.push_back(row.cells[0]);
    // The request may hold fewer layers than the conversion knows; those beyond its end keep the
    // defaults of Dm2500Request.
    for (std::size_t i = 0; i < r.layer_on.size(); ++i) {
        if (i < request.layer_on.size()) r.layer_on[i] = request.layer_on[i];
        if (i < request.layer_names.size()) r.layer_names[i] = request.layer_names[i];
    }
    r.input_folder = request.input_folder;
    r.output_folder = request.output_folder;
    r.zone = request.zone;
    return run_dm2500(r, host);
}

std::unique_ptr<DataSet> make_dm2500_dataset() { return std::make_unique<Dm2500DataSet>(); }

}  // namespace grivlet
