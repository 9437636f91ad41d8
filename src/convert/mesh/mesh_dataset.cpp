/*
 * Turns the rows picked in a request back into entries of the sheet table, and supplies the text
 * helpers declared for the mesh drivers. Rows are matched by an index in their last cell or else
 * by their first column, and the matching sheets then pass a caller's check that either keeps them
 * or logs a line. The helpers build log messages, output names and number texts, with a fast path
 * for elevations in tenths.
 */
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "convert/mesh/mesh_common.h"
#include "convert/mesh/mesh_datasets.h"
#include "platform/cp932.h"
#include "writers/ascii_grid.h"

namespace grivlet {

std::vector<SheetRow> MeshDataSet::sheet_rows() const {
    std::vector<SheetRow> rows;
    rows.reserve(sheets_.size());
    for (int i = 0; i < static_cast<int>(sheets_.size()); ++i) rows.push_back(row_for(i));
    return rows;
}

// Results follow the order of the request, not of the table. A row without cells or without a
// match adds nothing, and a row given twice yields its index twice.
std::vector<int> MeshDataSet::selected_indexes(const ConvertRequest& request) const {
    std::vector<int> out;
    const long n = static_cast<long>(sheets_.size());
    for (const SheetRow& row : request.sheets) {
        if (row.cells.empty()) continue;
        // The hidden last column: "%06d" of the table index.
        const std::string& last = row.cells.back();
        // Nine digits at most keep the value within a 32-bit long, so strtol cannot overflow.
        bool digits = !last.empty() && last.size() <= 9;
        for (char c : last) digits = digits && c >= '0' && c <= '9';
        if (digits) {
            const long i = std::strtol(last.c_str(), nullptr, 10);
            // The index counts only if the row rebuilt from it equals the given one in every cell;
            // a stale or foreign index falls through to the first-column search.
            if (i >= 0 && i < n && row_for(static_cast<int>(i)).cells == row.cells) {
                out.push_back(static_cast<int>(i));
                continue;
            }
        }
        // A row built elsewhere: the first entry showing the same first column.
        for (int i = 0; i < n; ++i) {
            const SheetRow r = row_for(i);
            if (!r.cells.empty() && r.cells.front() == row.cells.front()) {
                out.push_back(i);
                break;
            }
        }
    }
    return out;
}

// problem returns an empty string to accept a sheet; any other text is logged and the sheet is
// left out.
std::vector<MeshSheet> MeshDataSet::chosen_sheets(
    const ConvertRequest& request, ErrorLog& log,
    const std::function<std::string(const MeshSheet&)>& problem) const {
    std::vector<MeshSheet> sel;
    for (int i : selected_indexes(request)) {
        const MeshSheet& e = sheets_[static_cast<std::size_t>(i)];
        const std::string line = problem(e);
        if (line.empty())
            sel.push_back(e);
        else
            log.log(line);
    }
    return sel;
}

namespace mesh {

int option(const ConvertRequest& request, std::size_t i) {
    return i < request.options.size() ? request.options[i] : 0;
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring call uses up ap, so the writing call needs its own copy.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s;
    if (n > 0) {
        // One extra char holds the terminator vsnprintf writes; the second resize drops it. A
        // failed or empty result gives an empty string.
        s.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(s.data(), s.size(), fmt, ap2);
        s.resize(static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return s;
}

void log_cannot_open(LogSink& log, const std::filesystem::path& p) {
    log.log(path_to_text(p) + J(" がオープン出来ません。\n"));
}

void log_too_few_records(LogSink& log, const std::filesystem::path& p) {
    log.log(path_to_text(p) + J(" のレコード数が足りません。\n"));
}

void log_short_record(LogSink& log, const std::filesystem::path& p, long long record) {
    log.log(path_to_text(p) + J(format(" の %lld 番目のレコードが途中で切れています。\n", record)));
}

void log_cannot_create_shape(LogSink& log) { log.log(J("シェープファイルが作成できません。\n")); }

std::string output_name(const ConvertRequest& request) {
    return request.layer_names.empty() ? std::string() : utf8_to_cp932(request.layer_names.front());
}

std::filesystem::path output_base(const ConvertRequest& request) {
    return request.output_folder / (request.layer_names.empty() ? std::string() : request.layer_names.front());
}

// Tenths of magnitude up to 800000 survive the division and the rounding of
// printf unchanged (see format_tenths); larger ones go through printf.
constexpr int kFastTenths = 800000;

int format_tenths_lf(int v, char* out) {
    if (v > kFastTenths || v < -kFastTenths) return std::snprintf(out, 40, "%lf", v / 10.0);
    int n = format_tenths(v, out);
    // "%lf" prints six decimals and the tenths text has one, so five zeros complete it: 1234
    // becomes 123.4, then 123.400000.
    for (int i = 0; i < 5; ++i) out[n++] = '0';
    out[n] = 0;
    return n;
}

int format_tenths_6_1(int v, char* out) {
    if (v > kFastTenths || v < -kFastTenths)
        return std::snprintf(out, 40, "%6.1f", static_cast<double>(static_cast<float>(v) / 10.0f));
    char digits[24];
    const int len = format_tenths(v, digits);
    int n = 0;
    // Pads on the left to width 6: -5 gives -0.5, four characters, so two spaces go first. Longer
    // texts get no padding and are not cut.
    for (; n < 6 - len; ++n) out[n] = ' ';
    for (int i = 0; i < len; ++i) out[n++] = digits[i];
    out[n] = 0;
    return n;
}

int format_int(int v, char* out) {
    // to_chars writes no terminator, so it is added afterwards. The longest int, -2147483648,
    // takes 11 characters, so out needs 12 bytes.
    const auto r = std::to_chars(out, out + 15, v);
    *r.ptr = 0;
    return static_cast<int>(r.ptr - out);
}

// Spaces count as blank too, and an empty line is blank; a tab or a line feed is not.
bool is_blank_line(std::string_view line) {
    for (char c : line)
        if (c != '\r' && c != ' ') return false;
    return true;
}

}  // namespace mesh
}  // namespace grivlet
