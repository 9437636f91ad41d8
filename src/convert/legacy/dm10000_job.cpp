#include "convert/common/sheet_totals.h"
#include "convert/legacy/dm10000_job.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/field_number.h"
#include "convert/common/sheet_pipeline.h"
#include "convert/legacy/field_values.h"
#include "job/close_sets.h"
#include "job/run_frame.h"
#include "platform/cp932.h"
#include "writers/output_options.h"

namespace grivlet {

// ---- fields -----------------------------------------------------------------------

std::string_view dm10000_field(std::string_view line, std::size_t offset, std::size_t length) {
    if (offset >= line.size()) return {};
    return line.substr(offset, length);
}

long long dm10000_int(std::string_view f) { return field_number(f); }

namespace {

// The careful reading of a real: leading blanks, a sign, digits with at most
// one decimal point; the first other character ends the number.
double real_general(std::string_view f) {
    std::size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
    if (i < f.size() && f[i] == '+') ++i;
    const std::size_t start = i;
    if (i < f.size() && f[i] == '-') ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    double d = 0;
    auto r = std::from_chars(f.data() + start, f.data() + i, d, std::chars_format::fixed);
    return r.ec == std::errc() ? d : 0.0;
}

}  // namespace

double dm10000_real(std::string_view f) {
    // Leading blanks, a sign, digits with at most one decimal point; the first
    // other character ends the number. mantissa / 10^decimals is exact to the
    // last bit while both fit a double (up to 15 digits, as in every field of
    // this format), so the value is that of a decimal conversion; longer
    // numbers take the general conversion.
    std::size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
    if (i < f.size() && f[i] == '+') ++i;
    bool negative = false;
    if (i < f.size() && f[i] == '-') negative = true, ++i;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') mantissa = mantissa * 10 + (f[i++] - '0'), ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            mantissa = mantissa * 10 + (f[i++] - '0'), ++digits, ++decimals;
    }
    if (digits == 0) return 0.0;
    if (digits > 15) return real_general(f);
    static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(mantissa) / kPow10[decimals];
    return negative ? -v : v;
}

namespace {

int int_field(std::string_view line, std::size_t o, std::size_t n) {
    return field_number(dm10000_field(line, o, n));
}

double real_field(std::string_view line, std::size_t o, std::size_t n) {
    return dm10000_real(dm10000_field(line, o, n));
}

#if defined(__SSE2__)
// Whether both seven-column fields at p + lead are in the usual unsigned form:
// blanks, digits, '.' in the sixth column, a digit in the seventh. The 16 bytes
// at p are read (lead 0 to 2: the two fields and 2 - lead more). One
// comparison per character class over all 14 columns at once; bit k of each
// mask stands for column k of the pair.
inline bool usual_unsigned_pair(const char* p, unsigned lead) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto columns = [lead](__m128i equal) {
        return static_cast<unsigned>(_mm_movemask_epi8(equal)) >> lead & 0x3FFF;
    };
    const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const unsigned digit = columns(_mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value));
    const unsigned blank = columns(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
    const unsigned point = columns(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    constexpr unsigned kPoints = 1u << 5 | 1u << 12, kLastDigits = 1u << 6 | 1u << 13;
    constexpr unsigned kNotFieldStart = 0x3FFF & ~(1u << 0 | 1u << 7);
    return point == kPoints && (digit & kLastDigits) == kLastDigits && (blank | digit | point) == 0x3FFF &&
           ((digit << 1) & blank & kNotFieldStart) == 0;  // no blank after a digit
}

// The value of a seven-column field of the usual unsigned form: its digits as
// one number of tenths (a blank's low four bits are 0, a digit's its value).
inline double usual_unsigned_value(const char* f) {
    int tenths = 0;
    for (int k = 0; k < 5; ++k) tenths = tenths * 10 + (f[k] & 0x0F);
    return (tenths * 10 + (f[6] & 0x0F)) / 10.0;
}
#endif

// {east, north} of the seven-column fields at o (north) and o + 7 (east).
inline ShapePoint coordinate_pair(std::string_view line, std::size_t o) {
#if defined(__SSE2__)
    // The coordinate fields are most of the bytes of a 1:10,000 file: taking
    // the usual form of both at once takes a quarter off a whole conversion.
    // The 16 bytes read lie inside the line: a pair at its end is read
    // together with the bytes before it.
    if (line.size() >= 16 && o + 14 <= line.size()) {
        const std::size_t from = std::min(o, line.size() - 16);
        const char* pair = line.data() + o;
        if (usual_unsigned_pair(line.data() + from, static_cast<unsigned>(o - from)))
            return {usual_unsigned_value(pair + 7), usual_unsigned_value(pair)};
    }
#endif
    return {real_field(line, o + 7, 7), real_field(line, o, 7)};
}

// The point of a pair of coordinate fields of seven columns, north at column
// o and east at o + 7, the origin added.
ShapePoint sheet_point(std::string_view line, std::size_t o, double origin_east, double origin_north) {
    const ShapePoint p = coordinate_pair(line, o);
    return {origin_east + p.x, origin_north + p.y};
}

bool starts_with(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

ShapePoint dm10000_pair(std::string_view line, std::size_t offset) { return coordinate_pair(line, offset); }

// ---- reading ---------------------------------------------------------------------------

bool Dm10000Job::open_file(const std::filesystem::path& path) {
    path_text_ = path_to_text(path);
    advanced_ = 0;
    return reader_.open(path);
}

void Dm10000Job::log_problem(const char* suffix) { log_.log(path_text_ + J(suffix) + "\n"); }

void Dm10000Job::advance_read() {
    if (progress_text_.empty()) progress_text_ = J("シェープファイルに変換中・・・");
    const auto now = static_cast<std::int64_t>(reader_.position());
    progress_.advance(progress_text_, now - advanced_);
    advanced_ = now;
}

int Dm10000Job::read_general_layer() {
    lines_.clear();
    points_.clear();
    elements_.clear();

    std::string_view line;
    for (;;) {
        if (!reader_.next(line)) return 0;
        if (line.size() > 70 && (line[0] == 'M' || line[0] == 'H')) break;
    }
    if (line[0] == 'M') {
        sheet_code_ = trimmed(dm10000_field(line, 2, 7));
        sheet_name_ = trimmed(dm10000_field(line, 10, 20));
        std::string_view l2, l3;
        if (!reader_.next(l2)) {
            log_problem(" ファイルにデータがありません。");
            return 0;
        }
        origin_north_ = real_field(l2, 0, 7);
        origin_east_ = real_field(l2, 7, 7);
        if (!reader_.next(l3) || !reader_.next(line)) {
            log_problem(" ファイルにデータがありません。");
            return 0;
        }
    }
    if (line.empty() || line[0] != 'H') {
        log_problem(" ファイルにレイヤヘッダがありません。");
        return 0;
    }
    const int layer_code = int_field(line, 2, 2);
    const int records = int_field(line, 18, 5);

    for (int n = 0; n < records;) {
        if (!reader_.next(line)) {
            log_problem(" ファイルのレコード数が足りません。");
            break;
        }
        if (!line.empty() && (line[0] == 'M' || line[0] == 'H')) {
            log_problem(" ファイルのレコード数が足りません。");
            reader_.unread();
            break;
        }
        ++n;
        if (starts_with(line, "E2")) {
            Dm10000Line l;
            l.layer = int_field(line, 2, 2);
            l.code = int_field(line, 4, 2);
            l.declared_points = int_field(line, 27, 4);
            l.coordinate_lines = int_field(line, 31, 4);
            l.first = points_.size();
            bool cut_short = false;
            for (int c = 0; c < l.coordinate_lines; ++c) {
                std::string_view coords;
                if (!reader_.next(coords)) {
                    cut_short = true;
                    break;
                }
                for (int k = 0; k < 6 && l.count < l.declared_points; ++k) {
                    points_.push_back(sheet_point(coords, 14 * static_cast<std::size_t>(k), origin_east_,
                                                  origin_north_));
                    ++l.count;
                }
            }
            if (cut_short) {
                // The end of the file came first: the points that were never
                // read are not made up, the line is left out.
                log_problem(" ファイルのライン座標レコード数が足りません。");
                points_.resize(l.first);
            } else if (l.count > 0) {
                lines_.push_back(l);
            }
        } else if (starts_with(line, "E5") || starts_with(line, "E7")) {
            Dm10000Element e;
            e.layer = int_field(line, 2, 2);
            e.code = int_field(line, 4, 2);
            const ShapePoint at = sheet_point(line, 35, origin_east_, origin_north_);
            e.x = at.x;
            e.y = at.y;
            if (line[1] == '5') {
                e.value = dm10000_int(dm10000_field(line, 49, 7));
            } else {
                std::string_view attr;
                if (!reader_.next(attr)) {
                    log_problem(" ファイルの属性レコードが足りません。");
                } else {
                    e.vertical = int_field(attr, 0, 1);
                    e.angle = int_field(attr, 1, 7);
                    e.height = int_field(attr, 8, 5);
                    e.width = int_field(attr, 13, 5);
                    e.text = std::string(drop_half_character(dm10000_field(attr, 20, 64)));
                }
            }
            elements_.push_back(std::move(e));
        }
        if (n % 200 == 0) advance_read();
    }
    advance_read();
    return layer_code;
}

// ---- writing ------------------------------------------------------------------------------

Dm10000Layer Dm10000Job::take_layer(int code) {
    Dm10000Layer layer;
    layer.code = code;
    layer.sheet_code = sheet_code_;
    layer.line_headers.reserve(lines_.size());
    for (const Dm10000Line& l : lines_)
        layer.line_headers.push_back(header_for(points_.data() + l.first, l.count, kShapePolyline));
    layer.lines = std::move(lines_);
    layer.points = std::move(points_);
    layer.elements = std::move(elements_);
    lines_.clear();
    points_.clear();
    elements_.clear();
    return layer;
}

Dm10000SheetRead read_dm10000_sheet(const std::filesystem::path& path) {
    Dm10000SheetRead read;
    Dm10000Job job(read.notes, read.notes);
    if (!job.open_file(path)) {
        read.notes.log(J("入力ファイル ") + path_to_text(path) + J(" が開けません。\n"));
        return read;
    }
    while (const int code = job.read_general_layer()) read.layers.push_back(job.take_layer(code));
    job.close_file();
    return read;
}

void write_dm10000_lines(const Dm10000Layer& layer, ShapeWriter& set) {
    set_text(set.fields[0].value, layer.sheet_code);  // the same for every line of the layer
    IntValue layer_field(set.fields[1].value), code(set.fields[2].value);
    for (std::size_t i = 0; i < layer.lines.size(); ++i) {
        const Dm10000Line& l = layer.lines[i];
        layer_field.set(l.layer);
        code.set(l.code);
        set.write_line(layer.line_headers[i], layer.points.data() + l.first);
    }
}

void write_dm10000_points(const Dm10000Layer& layer, ShapeWriter& set) {
    // The reference-point set carries ELEV (4 fields), the annotation set the
    // five annotation fields (8 fields); building symbols only the first three.
    const int fields = set.declared_field_count();
    char buf[64];
    for (const Dm10000Element& e : layer.elements) {
        set_text(set.fields[0].value, layer.sheet_code);
        set_int(set.fields[1].value, e.layer);
        set_int(set.fields[2].value, e.code);
        if (fields == 4) {
            if (e.layer == 73) {
                // Six decimals, as printf's %lf writes them, whatever the
                // locale's decimal point.
                const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(e.value) / 1000.0,
                                             std::chars_format::fixed, 6);
                if (r.ec == std::errc())
                    set.fields[3].value.assign(buf, r.ptr);
                else
                    set_text(set.fields[3].value, std::to_string(static_cast<double>(e.value) / 1000.0));
            } else {
                set.fields[3].value.clear();
            }
        } else if (fields == 8) {
            if (e.layer == 81) {
                set_int(set.fields[3].value, e.vertical);
                set_int(set.fields[4].value, e.height);
                set_int(set.fields[5].value, e.width);
                set_int(set.fields[6].value, e.angle);
                set_text(set.fields[7].value, e.text);
            } else {
                for (int i = 3; i < 8; ++i) set.fields[i].value.clear();
            }
        }
        set.write_point(e.x, e.y);
    }
}

// ---- the run --------------------------------------------------------------------------------

namespace {

struct SetDef {
    int shape_type;
    const char* failure;  // log line when the set cannot be created
};

const SetDef kSets[kDm10000Sets] = {
    {kShapePolyline, "シェープファイル（ライン）が作成できません。\n"},
    {kShapePolyline, "シェープファイル（ライン）が作成できません。\n"},
    {kShapePolyline, "シェープファイル（ライン）が作成できません。\n"},
    {kShapePolyline, "シェープファイル（ライン）が作成できません。\n"},
    {kShapePolyline, "シェープファイル（ライン）が作成できません。\n"},
    {kShapePoint, "シェープファイル 建物記号（ポイント）が作成できません。\n"},
    {kShapePoint, "シェープファイル 基準点（ポイント）が作成できません。\n"},
    {kShapePoint, "シェープファイル 注記（ポイント）が作成できません。\n"},
};

void define_fields(ShapeWriter& w, int set) {
    const int n = set == 6 ? 4 : set == 7 ? 8 : 3;
    w.clear_fields(n);
    w.define_field("FILEID", 'N', 8, 0);
    w.define_field("LAYER", 'N', 2, 0);
    w.define_field("CODE", 'N', 2, 0);
    if (set == 6) w.define_field("ELEV", 'N', 12, 3);
    if (set == 7) {
        w.define_field("TATEGAKI", 'N', 2, 0);
        w.define_field("HEIGHT", 'N', 2, 0);
        w.define_field("WIDTH", 'N', 2, 0);
        w.define_field("ANGLE", 'N', 5, 0);
        w.define_field("ANNO", 'C', 64, 0);
    }
}

// The set a line layer code writes into besides set 0, or -1.
int line_theme(int code) {
    switch (code) {
    case 11: return 1;
    case 21: return 2;
    case 23: return 3;
    case 51: return 4;
    default: return -1;
    }
}

int point_set(int code) {
    switch (code) {
    case 35: return 5;
    case 73: return 6;
    case 81: return 7;
    default: return -1;
    }
}

}  // namespace

bool run_dm10000(const std::vector<Dm10000Sheet>& sheets, const std::array<int, kDm10000Sets>& on,
                 const std::array<std::string, kDm10000Sets>& names,
                 const std::filesystem::path& output_folder, int zone, Host& host) {
    RunFrame frame(host, output_folder);
    if (!frame.begin()) return false;
    CWorkJobDlg& progress = frame.progress();
    ErrorLog& log = frame.log();

    const SheetTotals totals = sheet_totals(sheets);
    const double* box = totals.box;
    progress.total = totals.bytes;

    std::array<ShapeWriter, kDm10000Sets> sets;
    bool created_all = true;
    for (int i = 0; i < kDm10000Sets && created_all; ++i) {
        if (!on[static_cast<std::size_t>(i)]) continue;
        ShapeWriter& w = sets[static_cast<std::size_t>(i)];
        std::copy(box, box + 4, w.extent);
        define_fields(w, i);
        if (!w.create(output_folder / names[static_cast<std::size_t>(i)],
                      kSets[i].shape_type)) {
            log.log(J(kSets[i].failure));
            created_all = false;
        }
    }

    if (created_all) {
        // Sheets are read ahead on worker threads; the layers are written, the
        // log lines written and the progress moved here, in sheet order.
        const std::string working = J("シェープファイルに変換中・・・");
        char status[512];
        const auto read = [&](std::size_t i) { return read_dm10000_sheet(sheets[i].path); };
        const auto use = [&](std::size_t i, Dm10000SheetRead& r) {
            const Dm10000Sheet& s = sheets[i];
            std::snprintf(status, sizeof status, J("図郭 %s [%s] を処理しています。").c_str(), s.code.c_str(),
                          s.name.c_str());
            progress.set_message(status);
            progress.advance(working, 0);
            r.notes.replay(progress, log);
            for (const Dm10000Layer& layer : r.layers) {
                const int theme = line_theme(layer.code);
                if (theme >= 0) {
                    if (on[0]) write_dm10000_lines(layer, sets[0]);
                    if (on[static_cast<std::size_t>(theme)])
                        write_dm10000_lines(layer, sets[static_cast<std::size_t>(theme)]);
                } else if (const int p = point_set(layer.code); p >= 0 && on[static_cast<std::size_t>(p)]) {
                    write_dm10000_points(layer, sets[static_cast<std::size_t>(p)]);
                }
            }
            return true;
        };
        const int jobs = effective_jobs(output_options());
        run_sheets_in_order<Dm10000SheetRead>(sheets.size(), jobs, read, use, sheet_file_window(sheets, jobs));
    }

    std::vector<ClosingSet> closing;
    for (int i = 0; i < kDm10000Sets; ++i)
        if (on[static_cast<std::size_t>(i)])
            closing.push_back(ClosingSet::set(sets[static_cast<std::size_t>(i)], created_all ? zone : -1));
    close_sets(closing, log);
    return frame.finish();
}

}  // namespace grivlet
