/*
 * Lists the map sheets of a folder from the first two lines of its files, presents them as rows
 * and converts the rows that come back in a request. The scan fills sheets_, sheet_rows() writes
 * each sheet's index into the fourth cell, and run() reads that index to find the sheet again.
 * Rows therefore match only the scan they were made from, since a new scan rebuilds the list.
 */
#include "convert/legacy/dm10000_dataset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp932.h"
#include "platform/file_lookup.h"

namespace grivlet {
namespace {

// One line of at most 127 characters, without its line end; false at the end
// of the file. The rest of a longer line is skipped.
bool read_short_line(std::FILE* fp, std::string& line) {
    char buf[128];
    if (!std::fgets(buf, sizeof buf, fp)) return false;
    std::size_t n = std::strlen(buf);
    const bool whole = n > 0 && buf[n - 1] == '\n';
    // Without a newline in the buffer the line was longer, or the file ended. A line of exactly
    // 127 characters also comes here, and the loop takes its newline so the next read starts on
    // the next line.
    if (!whole) {
        int c;
        while ((c = std::fgetc(fp)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) --n;
    line.assign(buf, n);
    return true;
}

// Strips blanks only, at both ends; a field of nothing but blanks becomes empty.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

bool Dm10000DataSet::scan_folder(const std::filesystem::path& folder, Host& host) {
    sheets_.clear();
    for (const auto& file : list_files(folder)) {
        std::FILE* fp = std::fopen(file.c_str(), "rb");
        if (!fp) {
            host.skipped(file, "cannot be read");
            continue;
        }
        std::string first, second;
        // The tests run in this order so that first[0] is looked at only when the line has a
        // character. After a failed read first is still empty, so an empty file is passed over
        // without a message.
        if (!read_short_line(fp, first) || first.empty() || first[0] != 'M' ||
            dm10000_field(first, 30, 5) != "10000") {
            // Other files of the folder are not listed, nor are sheets of other
            // scales; the host hears of those and of files that cannot be read.
            if (std::ferror(fp))
                host.skipped(file, "cannot be read");
            else if (!first.empty() && first[0] == 'M')
                host.skipped(file, "not a sheet of the 1:10,000 map");
        } else {
            Dm10000Sheet s;
            s.code = trimmed(dm10000_field(first, 2, 7));
            s.name = trimmed(dm10000_field(first, 10, 20));
            s.path = file;
            // A sheet without a second line is still listed, with the box and zone it was
            // constructed with.
            if (read_short_line(fp, second)) {
                const double origin_north = dm10000_real(dm10000_field(second, 0, 7));
                const double origin_east = dm10000_real(dm10000_field(second, 7, 7));
                const double upper_north = dm10000_real(dm10000_field(second, 14, 7));
                const double upper_east = dm10000_real(dm10000_field(second, 21, 7));
                // The file gives north before east, while box holds x before y, so each pair is
                // swapped.
                s.box[0] = origin_east;
                s.box[1] = origin_north;
                s.box[2] = upper_east;
                s.box[3] = upper_north;
                s.zone = static_cast<int>(dm10000_int(dm10000_field(second, 75, 2)));
            }
            // Overwritten by each listed sheet, so the order of list_files() decides the zone when
            // sheets differ.
            zone_ = s.zone;
            sheets_.push_back(std::move(s));
        }
        std::fclose(fp);
    }
    if (sheets_.empty()) {
        host.message_box(J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
        return false;
    }
    return true;
}

std::vector<SheetRow> Dm10000DataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    char box[160], index[16];
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const Dm10000Sheet& s = sheets_[i];
        std::snprintf(box, sizeof box, "%.0lf , %.0lf  %.0lf , %.0lf", s.box[0], s.box[1], s.box[2],
                      s.box[3]);
        // The index is what run() relies on; the other cells are for display and are not read
        // back.
        std::snprintf(index, sizeof index, "%06d", static_cast<int>(i));
        rows.push_back({{s.code, s.name, box, index}});
    }
    return rows;
}

int Dm10000DataSet::zone_code(const ConvertRequest&) const { return zone_; }

bool Dm10000DataSet::run(const ConvertRequest& request, Host& host) {
    std::vector<Dm10000Sheet> chosen;
    for (const SheetRow& row : request.sheets) {
        if (row.cells.size() < 4) continue;
        // Base 10 is stated because of the leading zeros: "000012" must give 12, not an octal
        // value.
        const long index = std::strtol(row.cells[3].c_str(), nullptr, 10);
        // Rows with an index outside the list are passed over; the negative test precedes the
        // cast, which would turn -1 into a huge number.
        if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) continue;
        chosen.push_back(sheets_[static_cast<std::size_t>(index)]);
    }
    // Both arrays start out empty, so a request with fewer entries than sets leaves the remaining
    // sets off and unnamed.
    std::array<int, kDm10000Sets> on{};
    std::array<std::string, kDm10000Sets> names;
    for (std::size_t i = 0; i < on.size(); ++i) {
        if (i < request.layer_on.size()) on[i] = request.layer_on[i];
        if (i < request.layer_names.size()) names[i] = request.layer_names[i];
    }
    return run_dm10000(chosen, on, names, request.output_folder, request.zone, host);
}

std::unique_ptr<DataSet> make_dm10000_dataset() { return std::make_unique<Dm10000DataSet>(); }

}  // namespace grivlet
