// The 1:10,000 general map: record reading, the error log lines, the folder
// scan and the run into the eight sets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/legacy/dm10000_dataset.h"
#include "convert/common/line_reader.h"
#include "convert/legacy/dm10000_job.h"
#include "job/error_log.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "support/unreadable.h"

namespace grivlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One fixed-column record: texts (program text) placed at byte offsets.
std::string rec(std::vector<std::pair<std::size_t, std::string>> fields, std::size_t width = 80) {
    // The line starts as all blanks, so any column no field covers reads as blank. Offsets count
    // bytes, and a later field overwrites an earlier one where they overlap.
    std::string line(width, ' ');
    for (auto& [o, t] : fields) {
        // A field past the width lengthens the line with blanks first, because replace throws when
        // its start lies beyond the end. As many bytes are replaced as written, so the later
        // columns keep their places.
        if (line.size() < o + t.size()) line.resize(o + t.size(), ' ');
        line.replace(o, t.size(), t);
    }
    return line;
}

// Right-justifies s in w columns: "15.0" in 7 becomes three blanks and the text. The sizes are
// unsigned, so w - s.size() would wrap for a longer s; such a text comes back whole and overruns
// its columns.
std::string rj(const std::string& s, std::size_t w) { return std::string(w > s.size() ? w - s.size() : 0, ' ') + s; }

// The three records that must stand before the first layer. In the second one the north value
// comes before the east value, first for the origin and then for the opposite corner, and the zone
// sits in columns 75 and 76.
std::vector<std::string> header(const std::string& code = "1234567", int zone = 9) {
    return {rec({{0, "M"}, {2, code}, {10, J("試験")}, {30, "10000"}}),
            rec({{0, rj("-20.0", 7)}, {7, rj("15.0", 7)}, {14, rj("2980", 7)}, {21, rj("4015", 7)},
                 {75, rj(std::to_string(zone), 2)}}),
            rec({{0, "K"}})};
}

// The count covers elements, not lines of the file: the coordinate lines of a line and the
// attribute line of an annotation are not counted. Tests pass a wrong count to provoke the count
// errors.
std::string layer(int code, int count) {
    char c[8];
    std::snprintf(c, sizeof c, "%02d", code);
    return rec({{0, "H"}, {2, c}, {18, rj(std::to_string(count), 5)}});
}

// North and east come in as text, so that the caller decides the number form. Each is set right in
// seven columns, north first.
std::string point(int layer, int code, const char* n, const char* e, int value = 0) {
    char l[8], c[8];
    std::snprintf(l, sizeof l, "%02d", layer);
    std::snprintf(c, sizeof c, "%02d", code);
    return rec({{0, "E5"}, {2, l}, {4, c}, {35, rj(n, 7)}, {42, rj(e, 7)}, {49, rj(std::to_string(value), 7)}});
}

// The number of points and the number of coordinate lines are separate fields, and nothing here
// makes them agree. Six points fit on a line, so 13 points need 3 lines.
std::string line_head(int layer, int points, int lines) {
    char l[8];
    std::snprintf(l, sizeof l, "%02d", layer);
    return rec({{0, "E2"}, {2, l}, {4, "01"}, {27, rj(std::to_string(points), 4)}, {31, rj(std::to_string(lines), 4)}});
}

// Pair k takes 14 columns and holds north k.0 and east k.5, so six pairs fill the 84 columns
// exactly. Fewer pairs leave blanks at the end.
std::string coords(int n) {
    std::vector<std::pair<std::size_t, std::string>> f;
    for (int k = 0; k < n; ++k) {
        f.push_back({14 * k, rj(std::to_string(k) + ".0", 7)});
        f.push_back({14 * k + 7, rj(std::to_string(k) + ".5", 7)});
    }
    return rec(f, 84);
}

// Every line gets CR LF, the last one too, so a file that ends early in these tests ends after a
// whole record and not within one.
void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    test::write_file(p, s);
}

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A job over one file with its own log and progress window.
struct Reader {
    // The order of the members matters: progress is built from host, and job from progress and
    // log. Destruction runs the other way, so the job goes before what it was given, and the
    // folder goes last.
    TempDir dir;
    RecordingHost host;
    CWorkJobDlg progress{host};
    ErrorLog log;
    Dm10000Job job{progress, log};
    fs::path file;

    explicit Reader(const fs::path& source) : file(source) { start(); }
    // The lines are written into the same folder that receives the log. The other constructor
    // reads a file from elsewhere and uses the folder for the log alone.
    explicit Reader(const std::vector<std::string>& lines) {
        file = dir / "sheet.dat";
        write_lines(file, lines);
        start();
    }
    void start() {
        EXPECT_TRUE(log.open(dir.path()));
        progress.create(100);
        EXPECT_TRUE(job.open_file(file));
    }
    // The log as UTF-8, line ends kept.
    std::string log_text() {
        // The log is finished before it is read back, so this is the last call of a test; checks
        // of log.count() and further reads of layers come before it.
        log.finish(host, "");
        return cp932_to_utf8(test::read_file(dir / "errorlog.txt"));
    }
};

// The calls must follow the order of the layers in the file, 35, 21, 73, 11, 41, 81, as each call
// reads on from where the last one stopped. The tables hold one layer at a time, so its values are
// checked before the next call.
TEST(Dm10000Read, FixtureLayersPositionsAndValues) {
    Reader r(test::fixtures_dir() / "10000" / "relative.dat");
    ASSERT_EQ(r.job.read_general_layer(), 35);
    EXPECT_EQ(r.job.sheet_code(), "1234567");
    EXPECT_EQ(cp932_to_utf8(r.job.sheet_name()), "テスト図葉");
    ASSERT_EQ(r.job.elements().size(), 1u);
    // origin -20.0 / 15.0, body 12.5 / -5.5
    EXPECT_DOUBLE_EQ(r.job.elements()[0].x, 9.5);
    // The first coordinate of a record is north and goes to y, the second is east and goes to x:
    // -20.0 + 12.5 = -7.5 and 15.0 - 5.5 = 9.5. Swapped axes would give 27.5 for x.
    EXPECT_DOUBLE_EQ(r.job.elements()[0].y, -7.5);
    EXPECT_EQ(r.job.elements()[0].code, 7);

    ASSERT_EQ(r.job.read_general_layer(), 21);
    ASSERT_EQ(r.job.lines().size(), 1u);
    const Dm10000Line& l = r.job.lines()[0];
    EXPECT_EQ(l.coordinate_lines, 3);  // 6 + 6 + 1 points
    EXPECT_EQ(l.count, 13);
    EXPECT_EQ(r.job.points().size(), 13u);
    EXPECT_DOUBLE_EQ(r.job.points()[12].x, 15.0 + 24.0);
    EXPECT_DOUBLE_EQ(r.job.points()[12].y, -20.0 + 12.0);
    // Point 6 is the first one on the second coordinate line and point 12 the only one on the
    // third, so these checks show that the points run on across the line breaks.
    EXPECT_DOUBLE_EQ(r.job.points()[6].y, -20.0 + 6.0);

    ASSERT_EQ(r.job.read_general_layer(), 73);
    ASSERT_EQ(r.job.elements().size(), 1u);
    EXPECT_EQ(r.job.elements()[0].value, 12345);
    EXPECT_TRUE(r.job.lines().empty());  // tables are emptied per layer

    EXPECT_EQ(r.job.read_general_layer(), 11);
    EXPECT_EQ(r.job.read_general_layer(), 41);
    ASSERT_EQ(r.job.read_general_layer(), 81);
    ASSERT_EQ(r.job.elements().size(), 1u);
    const Dm10000Element& a = r.job.elements()[0];
    // Ten characters of three bytes each in UTF-8 make the 30 bytes compared. The text keeps the
    // blanks that fill its columns, so the whole string would not match.
    EXPECT_EQ(cp932_to_utf8(a.text).substr(0, 30), "日本語の注記テキスト");
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(a.angle, 45);
    EXPECT_EQ(a.height, 5);
    EXPECT_EQ(a.width, 6);
    EXPECT_EQ(r.job.read_general_layer(), 0);
    EXPECT_EQ(r.log.count(), 0);
}

TEST(Dm10000Read, HeaderErrors) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // A file that stops within or right after the header has no data, while a record that comes
    // before any layer header has its own message. Both end the reading with 0 and one log line.
    const Case cases[] = {
        {{header()[0]}, " ファイルにデータがありません。"},
        {{header()[0], header()[1], header()[2]}, " ファイルにデータがありません。"},
        {concat({header(), {point(35, 1, "1.0", "1.0")}}), " ファイルにレイヤヘッダがありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Reader r(c.lines);
        EXPECT_EQ(r.job.read_general_layer(), 0);
        EXPECT_EQ(r.log.count(), 1);
        EXPECT_EQ(r.log_text(), r.file.string() + c.message + "\r\n");
    }
}

TEST(Dm10000Read, ShortLinesAndOtherRecordsBeforeTheHeaderAreSkipped) {
    // The first line begins like a point record but is too short, and the second has full length
    // but an unknown type. Neither may be taken for the header or reported as an error.
    Reader r(concat({{"E5 short line", std::string(80, 'X')}, header(), {layer(35, 1), point(35, 1, "1.0", "2.0")}}));
    EXPECT_EQ(r.job.read_general_layer(), 35);
    EXPECT_EQ(r.job.elements().size(), 1u);
    EXPECT_EQ(r.job.read_general_layer(), 0);
    EXPECT_EQ(r.log.count(), 0);
}

TEST(Dm10000Read, CountErrorsEndTheLayerAndKeepWhatWasRead) {
    // Layer 35 declares 3 records but the next layer header follows after 2;
    // layer 73 declares 2 and the file ends after 1.
    Reader r(concat({header(),
                     {layer(35, 3), point(35, 1, "1.0", "1.0"), point(35, 2, "2.0", "2.0"), layer(73, 2),
                      point(73, 1, "3.0", "3.0", 5000)}}));
    EXPECT_EQ(r.job.read_general_layer(), 35);
    EXPECT_EQ(r.job.elements().size(), 2u);
    EXPECT_EQ(r.job.read_general_layer(), 73);  // the header line was left for this call
    EXPECT_EQ(r.job.elements().size(), 1u);
    // The end of the file is reported once, by the call that was short of records. This further
    // call returns 0 and adds nothing, which is why the log below holds two lines and not three.
    EXPECT_EQ(r.job.read_general_layer(), 0);
    const std::string p = r.file.string();
    EXPECT_EQ(r.log_text(), p + " ファイルのレコード数が足りません。\r\n" + p + " ファイルのレコード数が足りません。\r\n");
}

TEST(Dm10000Read, LineCutShortByTheEndOfTheFileIsLeftOut) {
    // 13 points announced on three coordinate lines; the file ends after two.
    Reader r(concat({header(),
                     {layer(21, 2), line_head(21, 2, 1), coords(2), line_head(21, 13, 3), coords(6), coords(6)}}));
    EXPECT_EQ(r.job.read_general_layer(), 21);
    ASSERT_EQ(r.job.lines().size(), 1u);  // only the complete line
    EXPECT_EQ(r.job.lines()[0].count, 2);
    // The second line had 12 of its 13 points read when the file ended. They must leave the table
    // again, or it would hold 14 points, 12 of them belonging to no line.
    EXPECT_EQ(r.job.points().size(), 2u);  // no point that was never read
    EXPECT_EQ(r.log_text(), r.file.string() + " ファイルのライン座標レコード数が足りません。\r\n");
}

TEST(Dm10000Read, AnnotationWithoutAttributeLine) {
    // An annotation is a pair of records, and here the file ends after the first. The layer code
    // is still returned, so only the log tells of the error.
    Reader r(concat({header(), {layer(81, 1), rec({{0, "E7"}, {2, "81"}, {4, "01"}, {35, rj("1.0", 7)}, {42, rj("2.0", 7)}})}}));
    EXPECT_EQ(r.job.read_general_layer(), 81);
    EXPECT_EQ(r.log_text(), r.file.string() + " ファイルの属性レコードが足りません。\r\n");
}

TEST(Dm10000Read, ProgressEvery200RecordsAndAtTheEndOfTheLayer) {
    std::vector<std::string> lines = header();
    lines.push_back(layer(35, 450));
    for (int i = 0; i < 450; ++i) lines.push_back(point(35, 1, "1.0", "1.0"));
    Reader r(lines);
    // The share done is measured against the size of the file in bytes, so the total must be set
    // before reading for the last update to come to 100%.
    r.progress.total = static_cast<std::int64_t>(fs::file_size(r.file));
    // Setting up the reader may already have sent updates, so only the growth from here on is
    // counted.
    const std::size_t before = r.host.progress_updates.size();
    EXPECT_EQ(r.job.read_general_layer(), 35);
    const auto& u = r.host.progress_updates;
    ASSERT_EQ(u.size() - before, 3u);  // after 200, 400 and at the end
    EXPECT_EQ(u.back().percent_text, "100%");
    EXPECT_EQ(cp932_to_utf8(u.back().item), "シェープファイルに変換中・・・");
}

// Everything read from a file, layer by layer, as text.
std::string read_described(const fs::path& file) {
    TempDir dir;
    RecordingHost host;
    CWorkJobDlg progress{host};
    ErrorLog log;
    EXPECT_TRUE(log.open(dir.path()));
    progress.create(100);
    Dm10000Job job{progress, log};
    EXPECT_TRUE(job.open_file(file));
    std::string out;
    char b[200];
    // A return of 0 ends the loop both at the proper end and after an error in the header, so the
    // log count is checked afterwards to tell the two apart.
    while (const int code = job.read_general_layer()) {
        out += "layer " + std::to_string(code) + "\n";
        for (const Dm10000Line& l : job.lines()) {
            std::snprintf(b, sizeof b, "L%d %d %d %d %d:", l.layer, l.code, l.declared_points, l.coordinate_lines, l.count);
            out += b;
            for (int k = 0; k < l.count; ++k) {
                // All lines of a layer share one table of points; a line owns the l.count entries
                // that start at l.first.
                const ShapePoint& p = job.points()[l.first + static_cast<std::size_t>(k)];
                // Seventeen significant digits are enough to tell any two different doubles apart,
                // so equal text means equal values to the last bit.
                std::snprintf(b, sizeof b, " %.17g,%.17g", p.x, p.y);
                out += b;
            }
            out += "\n";
        }
        for (const Dm10000Element& e : job.elements()) {
            std::snprintf(b, sizeof b, "E%d %d %lld %d %d %d %d %.17g %.17g ", e.layer, e.code, e.value, e.vertical,
                          e.angle, e.height, e.width, e.x, e.y);
            // The text is joined as a string and not printed into b, so its length is not bound by
            // the size of b.
            out += b + e.text + "\n";
        }
    }
    EXPECT_EQ(log.count(), 0);
    return out;
}

// A generated sheet of about 2.5 MiB (lines of 1-13 points in the number forms
// of the format, points, annotations) reads the same through buffers whose
// refills fall at many different offsets, and gives the values worked out by
// hand from the generated fields.
TEST(Dm10000Read, LargeFileReadsTheSameThroughBuffersOfManySizes) {
    std::vector<std::string> lines = header();
    const char* forms[] = {"%7.1f", "%7.2f", "%7.0f", "%7.3f"};
    char n[16], e[16];
    for (int layer_index = 0; layer_index < 12; ++layer_index) {
        lines.push_back(layer(30 + layer_index, 1500));
        for (int r = 0; r < 1500; ++r) {
            const int i = layer_index * 1500 + r;
            // The ranges keep every number within seven columns. The largest north is 899.9 + 12 =
            // 911.9, which "%7.3f" prints as "911.900", just seven characters; one more would
            // shift all the fields after it.
            const double north = (i % 9000) / 10.0, east = (i % 7000) / 10.0 + 1;
            switch (i % 3) {
                case 0: {
                    const int count = 1 + i % 13;
                    // The division rounds up: 1 to 6 points give 1 line, 7 to 12 give 2 and 13
                    // give 3.
                    lines.push_back(line_head(30 + layer_index, count, (count + 5) / 6));
                    std::string c;
                    for (int k = 0; k < count; ++k) {
                        // The form changes from pair to pair, so one coordinate line mixes them.
                        // "%7.0f" rounds to a whole number and prints no point at all.
                        std::snprintf(n, sizeof n, forms[(i + k) % 4], north + k);
                        std::snprintf(e, sizeof e, forms[(i + k) % 4], east);
                        c += std::string(n) + e;
                        // A line is written after every sixth pair and after the last one: for 13
                        // points at k = 5, 11 and 12. It is not filled up with blanks, so a line
                        // with one pair has only 14 bytes.
                        if (k % 6 == 5 || k + 1 == count) {
                            lines.push_back(c);
                            c.clear();
                        }
                    }
                    break;
                }
                case 1:
                    std::snprintf(n, sizeof n, "%.1f", north);
                    std::snprintf(e, sizeof e, "%.1f", east);
                    lines.push_back(point(30 + layer_index, 2, n, e, i));
                    break;
                default:
                    std::snprintf(n, sizeof n, "%.1f", north);
                    std::snprintf(e, sizeof e, "%.1f", east);
                    lines.push_back(rec({{0, "E7"}, {2, std::to_string(30 + layer_index)}, {4, "03"}, {35, rj(n, 7)}, {42, rj(e, 7)}}));
                    // The attribute line belongs to the E7 record before it and does not count
                    // towards the 1500. Its text starts at column 20 and runs to the end of the
                    // record.
                    lines.push_back(rec({{0, "1"}, {1, rj(std::to_string(i % 3600), 7)}, {20, "T" + std::to_string(i)}}));
            }
        }
    }
    TempDir dir;
    write_lines(dir / "big.dat", lines);
    ASSERT_GT(fs::file_size(dir / "big.dat"), 2u << 20);

    const std::string normal = read_described(dir / "big.dat");
    // By hand: origin north -20, east 15. Record 1 is point i = 1: north 0.1,
    // east 1.1, value 1; record 2 the annotation i = 2 with angle 2, "T2".
    EXPECT_EQ(normal.substr(0, 9), "layer 30\n");
    char want[200];
    // The sums are worked out in doubles as the reader does it, so their rounding shows in the
    // digits too. A point has no text, which leaves the blank before the line end.
    std::snprintf(want, sizeof want, "E30 2 1 0 0 0 0 %.17g %.17g \n", 15 + 1.1, -20 + 0.1);
    EXPECT_NE(normal.find(want), std::string::npos) << want;
    std::snprintf(want, sizeof want, "E30 3 0 1 2 0 0 %.17g %.17g T2", 15 + 1.2, -20 + 0.2);
    // The text fills columns 20 to 79, 60 bytes in all: "T2" and 58 blanks.
    EXPECT_NE(normal.find(want + std::string(58, ' ') + "\n"), std::string::npos) << want;  // the text as it stands
    // Record 0: one point "    0.0" north, "    1.0" east, in the form %7.1f.
    std::snprintf(want, sizeof want, "L30 1 1 1 1: %.17g,%.17g\n", 15 + 1.0, -20 + 0.0);
    EXPECT_NE(normal.find(want), std::string::npos) << want;

    // The sizes run from less than one record to about a megabyte, still smaller than the file, so
    // every size needs refills, and they cut records at changing places.
    for (std::size_t buffer : {7, 100, 4093, 65521, 1000003}) {
        set_line_buffer_size(buffer);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both whole texts. The loop
        // also goes on after a failure, so the reset below is reached.
        EXPECT_TRUE(read_described(dir / "big.dat") == normal) << "buffer " << buffer;
    }
    // The size is a setting outside any job and would stay in force for the tests that follow.
    set_line_buffer_size(0);
}

// ---- scan -----------------------------------------------------------------------------

TEST(Dm10000Scan, ListsSheetsOnlyWithTheirColumnsAndZone) {
    TempDir dir;
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", dir / "b.dat");
    fs::copy_file(test::fixtures_dir() / "10000" / "scale25000.dat", dir / "a.dat");
    write_lines(dir / "c.dat", concat({header("0000001", 12), {layer(35, 0)}}));
    test::write_file(dir / "empty", "");
    fs::create_directory(dir / "sub");
    RecordingHost host;
    Dm10000DataSet ds;
    ASSERT_TRUE(ds.scan_folder(dir.path(), host));
    const auto rows = ds.sheet_rows();
    ASSERT_EQ(rows.size(), 2u);  // the 25000 file is not listed
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"1234567", J("テスト図葉"), "15 , -20  4015 , 2980", "000000"}));
    EXPECT_EQ(rows[1].cells[0], "0000001");
    // The number counts listed sheets from zero, so a.dat, which was passed over, uses none up.
    EXPECT_EQ(rows[1].cells[3], "000001");
    EXPECT_EQ(ds.zone_code({}), 12);  // the last listed sheet's zone
    EXPECT_TRUE(host.message_boxes.empty());
    // The sheet of another scale is named to the host (the dialog says
    // nothing); other files of the folder are not.
    EXPECT_EQ(host.skipped_files, (std::vector<fs::path>{dir / "a.dat"}));

    TempDir none;
    fs::copy_file(test::fixtures_dir() / "10000" / "scale25000.dat", none / "a.dat");
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", none / "b.dat");
    test::make_unreadable(none / "b.dat");
    host.skipped_files.clear();
    {
        // File permissions may not hold back a privileged account, so the scan runs with fewer
        // rights. The block gives them back before the checks.
        test::AsUnprivileged unprivileged;
        EXPECT_FALSE(ds.scan_folder(none.path(), host));
    }
    EXPECT_EQ(host.skipped_files, (std::vector<fs::path>{none / "a.dat", none / "b.dat"}));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0], J("数値地図が見つかりません。正しいフォルダーを選択してください。"));
}

// ---- run --------------------------------------------------------------------------------

int dbf_records(const fs::path& p) {
    const std::string b = test::read_file(p);
    if (b.size() < 8) return -1;
    // The record count of a dBASE header is four bytes from offset 4, lowest first. Without the
    // casts a byte from 0x80 up could be negative and spoil the bits above it.
    return static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8 |
           static_cast<unsigned char>(b[6]) << 16 | static_cast<unsigned char>(b[7]) << 24;
}

ConvertRequest request_all(const Dm10000DataSet& ds, const fs::path& out) {
    ConvertRequest r;
    r.sheets = ds.sheet_rows();
    // Flags and names go by the same index: 0 is the set of all lines, 1 to 4 the line themes, 5
    // to 7 the point sets.
    r.layer_on.assign(8, 1);
    r.layer_names = {"all", "gyosei", "road", "tetsudo", "suibu", "tatemono", "kijun", "chuki"};
    r.output_folder = out;
    r.zone = 9;
    return r;
}

TEST(Dm10000Run, LinesGoToAllAndTheirThemeUnknownLayersNowhere) {
    TempDir in, out;
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", in / "s.dat");
    RecordingHost host;
    Dm10000DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in.path(), host));
    ASSERT_TRUE(ds.run(request_all(ds, out.path()), host));
    EXPECT_EQ(dbf_records(out / "all.dbf"), 2);     // layer 11 and layer 21; not 41
    EXPECT_EQ(dbf_records(out / "gyosei.dbf"), 1);  // the same layer-11 line
    EXPECT_EQ(dbf_records(out / "road.dbf"), 1);
    EXPECT_FALSE(fs::exists(out / "tetsudo.shp"));  // no record: no set
    EXPECT_FALSE(fs::exists(out / "suibu.dbf"));
    EXPECT_EQ(dbf_records(out / "tatemono.dbf"), 1);
    EXPECT_EQ(dbf_records(out / "kijun.dbf"), 1);
    EXPECT_EQ(dbf_records(out / "chuki.dbf"), 1);
    EXPECT_TRUE(fs::exists(out / "all.prj"));
    EXPECT_FALSE(fs::exists(out / "errorlog.txt"));
    ASSERT_EQ(host.completions.size(), 1u);
    EXPECT_EQ(host.completions[0], J("シェープファイルへの変換が正常に終了しました"));
    // These counts belong to the first run alone; the second run below uses the same host and
    // would add to them.
    EXPECT_EQ(host.progress_opens, 1);
    EXPECT_EQ(host.progress_closes, 1);
    EXPECT_EQ(host.progress_updates.at(0).message, J("変換するための情報を読み込んでいます。"));
    EXPECT_EQ(host.progress_updates.at(1).message, J("図郭 1234567 [テスト図葉] を処理しています。"));
    EXPECT_EQ(host.progress_updates.back().percent_text, "100%");

    // Only the themes ticked; unticked sets leave nothing.
    TempDir out2;
    ConvertRequest r = request_all(ds, out2.path());
    r.layer_on = {0, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(ds.run(r, host));
    EXPECT_EQ(dbf_records(out2 / "gyosei.dbf"), 1);
    EXPECT_FALSE(fs::exists(out2 / "all.dbf"));
    EXPECT_FALSE(fs::exists(out2 / "chuki.dbf"));
}

TEST(Dm10000Run, UnreadableSheetIsLoggedAndTheOthersConverted) {
    TempDir in, out;
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", in / "a.dat");
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", in / "b.dat");
    RecordingHost host;
    Dm10000DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in.path(), host));
    // The file goes after the scan, so the sheet is still listed and the run fails on opening it.
    // The two records in all.dbf then come from a.dat alone; both sheets would give four.
    fs::remove(in / "b.dat");
    ASSERT_TRUE(ds.run(request_all(ds, out.path()), host));
    EXPECT_EQ(dbf_records(out / "all.dbf"), 2);
    EXPECT_EQ(cp932_to_utf8(test::read_file(out / "errorlog.txt")),
              "入力ファイル " + (in / "b.dat").string() + " が開けません。\r\n");
    ASSERT_EQ(host.opened_logs.size(), 1u);
    EXPECT_TRUE(host.completions.empty());
}

TEST(Dm10000Run, SetThatCannotBeCreatedStopsBeforeAnySheet) {
    TempDir in;
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", in / "a.dat");
    RecordingHost host;
    Dm10000DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in.path(), host));
    // Each set by its label; the line sets share one text.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "シェープファイル（ライン）が作成できません。\r\n"},
        {4, "シェープファイル（ライン）が作成できません。\r\n"},
        {5, "シェープファイル 建物記号（ポイント）が作成できません。\r\n"},
        {6, "シェープファイル 基準点（ポイント）が作成できません。\r\n"},
        {7, "シェープファイル 注記（ポイント）が作成できません。\r\n"}};
    for (const auto& [set, message] : cases) {
        SCOPED_TRACE(set);
        TempDir run_out;
        ConvertRequest r = request_all(ds, run_out.path());
        // The folder in this name does not exist, so creating just this set fails while the others
        // could be made.
        r.layer_names[set] = "no/such/folder/set";
        // The run returns true although nothing was converted, since the failure is in the log. It
        // returns false when the log itself cannot be created.
        ASSERT_TRUE(ds.run(r, host));
        EXPECT_EQ(cp932_to_utf8(test::read_file(run_out / "errorlog.txt")), message);
        for (const auto& e : fs::directory_iterator(run_out.path()))
            EXPECT_EQ(e.path().filename(), "errorlog.txt");  // the sets made before are empty and gone
    }
}

TEST(Dm10000Run, LogThatCannotBeCreated) {
    TempDir in;
    fs::copy_file(test::fixtures_dir() / "10000" / "relative.dat", in / "a.dat");
    RecordingHost host;
    Dm10000DataSet ds;
    ASSERT_TRUE(ds.scan_folder(in.path(), host));
    EXPECT_FALSE(ds.run(request_all(ds, in / "missing"), host));
    // The progress window must be closed on this early way out as well.
    EXPECT_EQ(host.progress_closes, 1);
    EXPECT_TRUE(host.completions.empty());
}

TEST(Dm10000Fields, FixedColumnsAndNumbers) {
    // A field that starts past the end of the line is empty, and one that runs over the end is cut
    // short. Neither is an error.
    EXPECT_EQ(dm10000_field("abc", 5, 2), "");
    EXPECT_EQ(dm10000_field("abcdef", 4, 5), "ef");
    EXPECT_DOUBLE_EQ(dm10000_real("  -5.5"), -5.5);
    EXPECT_DOUBLE_EQ(dm10000_real("   12."), 12.0);
    EXPECT_DOUBLE_EQ(dm10000_real("  .25"), 0.25);
    // Only plain decimals are read, so words such as "nan" give 0 like blanks do.
    EXPECT_DOUBLE_EQ(dm10000_real("nan"), 0.0);
    EXPECT_DOUBLE_EQ(dm10000_real("       "), 0.0);
    EXPECT_EQ(dm10000_int("  -12x"), -12);
    EXPECT_EQ(dm10000_int(""), 0);
}

// A coordinate pair gives the very doubles of the general reading of each
// field, sign of zero included, whether both fields have the usual form (read
// at once) or not. Each case is read with two more columns after the pair, as
// a line of its own, and as the last fourteen columns of a longer line.
TEST(Dm10000Fields, CoordinatePairsReadLikeRealFields) {
    const struct {
        std::string_view pair;
        double north, east;
    } cases[] = {
        {"  123.4 3782.3", 123.4, 3782.3},  {"99999.9    0.0", 99999.9, 0.0},   {"     .5    1.0", 0.5, 1.0},
        {"  -12.5   -0.0", -12.5, -0.0},    {" 12 3.4    1.0", 12.0, 1.0},     {"  12.25   1.0 ", 12.25, 1.0},
        {"  +1.5    2.5 ", 1.5, 2.5},       {"   12.    34.5", 12.0, 34.5},    {"12345.x 2345.6", 12345.0, 2345.6},
        {"       1e3.0  ", 0.0, 1.0},       {" 1 2.3    45.6", 1.0, 45.6},      {"\t  12.3   45.6", 12.3, 45.6},
    };
    // The bytes are compared because == takes -0.0 and 0.0 for equal.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pair));
        const std::string padded = std::string(c.pair) + "  ", at_end = "x." + std::string(c.pair);
        // The bare pair has just 14 bytes, so a reader that takes 16 at once must not do so here.
        // The third form checks that the offset is used and that the line may end with the pair.
        const std::pair<std::string_view, std::size_t> reads[] = {{padded, 0}, {c.pair, 0}, {at_end, 2}};
        for (const auto& [line, offset] : reads) {
            const ShapePoint p = dm10000_pair(line, offset);
            EXPECT_TRUE(same(p.y, c.north)) << p.y;
            EXPECT_TRUE(same(p.x, c.east)) << p.x;
            EXPECT_TRUE(same(p.y, dm10000_real(dm10000_field(line, offset, 7))));
            EXPECT_TRUE(same(p.x, dm10000_real(dm10000_field(line, offset + 7, 7))));
        }
    }
}

}  // namespace
}  // namespace grivlet
