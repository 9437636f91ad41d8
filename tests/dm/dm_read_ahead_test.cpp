// Reading the sheets in parts on several threads, and reading them in turn on
// the calling thread (one job), must hand the caller exactly what reading
// them one after another with the group reader gives: the same calls in the
// same order (sheet starts, groups, elements with their points, progress
// steps), the same log; with parts of every size, a sheet that cannot be
// opened, and sheets whose parts cannot simply follow one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <memory>
#include <sstream>

#include "convert/dm/dm_lines.h"
#include "convert/dm/dm_read_ahead.h"
#include "convert/dm/dm_reader.h"
#include "dm_text.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::dm {
namespace {

using grivlet::test::read_file;
using grivlet::test::TempDir;
using grivlet::test::write_file;
using namespace grivlet::dm::test;

// Every call as one line of text.
class Transcript : public SheetTarget, public ElementSink, public Progress {
public:
    std::ostringstream out;
    int stop_after_lines = -1;  // wants nothing more after that many line elements

    void sheet_begins(std::size_t index) override { out << "sheet " << index << '\n'; }
    ElementSink& sink() override { return *this; }
    void begin_group(int layer) override { out << "group " << layer << '\n'; }
    void line(const LineElement& e) override {
        ++lines_;
        out << "line " << e.type << ' ' << e.layer << ' ' << e.code << ' ' << e.line_flag << ' ' << e.value;
        for (const ShapePoint& p : *e.points) out << ' ' << p.x << ',' << p.y;
        out << '\n';
    }
    void point(const PointElement& e) override {
        out << "point " << e.layer << ' ' << e.code << ' ' << e.value << ' ' << e.x << ' ' << e.y << ' ' << e.height << '\n';
    }
    void direction(const DirectionElement& e) override {
        out << "direction " << e.x << ' ' << e.y << ' ' << e.direction << ' ' << e.angle << '\n';
    }
    void annotation(const AnnotationElement& e) override { out << "annotation [" << e.text << "] " << e.x << '\n'; }
    void advance(const std::string& item, std::int64_t steps) override { out << "advance " << item << ' ' << steps << '\n'; }
    void set_message(const std::string& text) override { out << "message " << text << '\n'; }
    bool wants_more() const override { return stop_after_lines < 0 || lines_ < stop_after_lines; }
    int lines() const { return lines_; }

private:
    int lines_ = 0;
};

// Three sheets of many elements (far more than one batch holds), some cut
// short so that the reader logs, and a listed sheet whose file is gone.
std::vector<DmSheet> make_sheets(const TempDir& in) {
    std::vector<DmSheet> sheets;
    for (int s = 0; s < 4; ++s) {
        auto v = header("09LD351" + std::to_string(s), "", 1, 0, 0, 1000, 2000, 0);
        v.push_back(group(30, {{2, 1}, {5, 1}, {7, 1}, {6, 1}}));
        for (int k = 0; k < 6000; ++k) {
            const int n = 1 + (k * 7 + s) % 23;  // points of the line
            v.push_back(element(2, 30, k % 90).num(28, 31, n).num(32, 35, (n + 5) / 6).num(50, 56, k));
            if (k % 997 == 5) continue;  // its coordinate lines missing: logged
            for (int first = 0; first < n; first += 6) {
                std::string c;
                for (int j = first; j < n && j < first + 6; ++j) c += coords({k % 1000 - j, (j * 37 + s) % 2000});
                v.push_back(c);
            }
            if (k % 50 == 0) v.push_back(element(5, 30, 1, '0').num(36, 42, k % 1000).num(43, 49, s).num(50, 56, k));
            if (k % 70 == 0) {
                v.push_back(element(7, 30, 2).num(36, 42, k % 1000).num(43, 49, 5));
                v.push_back(Rec().put(21, "TEXT" + std::to_string(k)));
            }
            if (k % 90 == 0) {
                v.push_back(element(6, 30, 3));
                v.push_back(coords({1, 2, 3, 4 + k % 5}));
            }
        }
        const auto file = in / ("s" + std::to_string(s) + ".dm");
        write_file(file, join(v));
        DmSheet sheet;
        sheet.path = file;
        sheet.number = "09LD351" + std::to_string(s);
        sheets.push_back(sheet);
    }
    std::filesystem::remove(sheets[2].path);
    return sheets;
}

const char* const kCannotOpen = "cannot open %s\n";

// The same reading on this thread, one sheet after another.
std::string read_in_turn(const std::vector<DmSheet>& sheets, ErrorLog& log) {
    Transcript t;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        t.sheet_begins(i);
        const std::string path_text = path_to_text(sheets[i].path);
        LineReader in;
        if (!in.open(sheets[i].path)) {
            log.logf(kCannotOpen, path_text.c_str());
            continue;
        }
        GroupReader reader(in, path_text, log, &t);
        int layer = 0;
        while (reader.next_group(t, layer)) {
        }
    }
    return t.out.str();
}

TEST(DmReadAhead, HandsOnWhatReadingInTurnGives) {
    TempDir in, log_one, log_two;
    const std::vector<DmSheet> sheets = make_sheets(in);

    RecordingHost host;  // finish keeps a log with messages
    ErrorLog in_turn_log;
    ASSERT_TRUE(in_turn_log.open(log_one.path()));
    const std::string in_turn = read_in_turn(sheets, in_turn_log);
    in_turn_log.finish(host, "");

    ErrorLog ahead_log;
    ASSERT_TRUE(ahead_log.open(log_two.path()));
    Transcript ahead;
    read_sheets_ahead(sheets, ahead_log, kCannotOpen, ahead, 3, 20000);
    ahead_log.finish(host, "");

    // The run of one job: read_sheets_in_turn on this thread.
    TempDir log_three;
    ErrorLog one_job_log;
    ASSERT_TRUE(one_job_log.open(log_three.path()));
    Transcript one_job;
    read_sheets_in_turn(sheets, one_job_log, kCannotOpen, one_job);
    one_job_log.finish(host, "");

    EXPECT_GT(std::count(in_turn.begin(), in_turn.end(), '\n'), 15000);  // many parts
    EXPECT_NE(in_turn.find("sheet 3"), std::string::npos);
    EXPECT_TRUE(ahead.out.str() == in_turn) << "the transcripts differ";
    EXPECT_TRUE(one_job.out.str() == in_turn) << "the transcripts of one job differ";
    const std::string log_text = read_file(log_one / ErrorLog::kFileName);
    EXPECT_NE(log_text.find("cannot open"), std::string::npos);
    EXPECT_GT(std::count(log_text.begin(), log_text.end(), '\n'), 4);
    EXPECT_EQ(read_file(log_two / ErrorLog::kFileName), log_text);
    EXPECT_EQ(read_file(log_three / ErrorLog::kFileName), log_text);
}

// A writing side that wants nothing more ends the replay at once and the
// reading soon after (read_sheets_ahead returns, the workers joined).
TEST(DmReadAhead, WritingSideThatStopsEndsTheReading) {
    TempDir in, logs;
    const std::vector<DmSheet> sheets = make_sheets(in);
    ErrorLog log;
    ASSERT_TRUE(log.open(logs.path()));
    Transcript ahead;
    ahead.stop_after_lines = 5000;
    read_sheets_ahead(sheets, log, kCannotOpen, ahead, 2, 20000);
    EXPECT_EQ(ahead.lines(), 5000);
    EXPECT_EQ(ahead.out.str().find("sheet 1"), std::string::npos);  // the first sheet holds 6,000 lines

    Transcript one_job;
    one_job.stop_after_lines = 5000;
    read_sheets_in_turn(sheets, log, kCannotOpen, one_job);
    EXPECT_EQ(one_job.out.str().find("sheet 1"), std::string::npos);
}


// Groups of line, point, annotation and direction elements.
void add_groups(std::vector<std::string>& v, int first_layer, int groups, int seed, bool junk_between) {
    for (int g = 0; g < groups; ++g) {
        v.push_back(group(first_layer + g % 5, {{2, 1}, {5, 1}, {7, 1}, {6, 1}}));
        for (int k = 0; k < 12; ++k) {
            const int n = 1 + (k * 5 + g + seed) % 13;
            v.push_back(element(2, first_layer, k % 90).num(28, 31, n).num(32, 35, (n + 5) / 6).num(50, 56, g * 100 + k));
            for (int at = 0; at < n; at += 6) {
                std::string c;
                for (int j = at; j < n && j < at + 6; ++j) c += coords({g * 10 + j + seed, k * 7 - j});
                v.push_back(c);
            }
            if (k % 4 == 0) v.push_back(element(5, first_layer, 1, '0').num(36, 42, k + seed).num(43, 49, g).num(50, 56, k));
            if (k % 5 == 0) {
                v.push_back(element(7, first_layer, 2).num(36, 42, k).num(43, 49, g));
                v.push_back(Rec().put(21, "T" + std::to_string(g * 100 + k)));
            }
            if (k % 6 == 0) {
                v.push_back(element(6, first_layer, 3));
                v.push_back(coords({g, k, g + 1, k + seed % 3}));
            }
        }
        if ((g + seed) % 3 == 0) v.push_back(element(2, first_layer, 9).num(28, 31, 20).num(32, 35, 4));  // cut short by the next group
        if (junk_between) {
            v.push_back("G end of group");
            v.push_back("X" + std::string(90, 'x'));
            v.push_back("H short");  // begins a line with "H" but no group
        }
    }
}

// Sheets that take every way through the parts: junk and short "H" lines
// between groups, a second sheet header, the end-of-file mark, no header at
// all, a header with no group header after it, a run longer than 64 KiB whose
// second piece begins like a group header, a header longer than a part.
std::vector<DmSheet> tricky_sheets(const TempDir& in) {
    std::vector<std::string> contents;
    auto head = [](int n, int unit) { return header("09LD35" + std::to_string(10 + n), "", 1, n * 1000, n * 2000, n * 1000 + 500, n * 2000 + 700, unit); };
    {
        auto v = head(0, 0);
        add_groups(v, 10, 30, 0, true);
        contents.push_back(join(v));
    }
    {
        auto v = head(1, 0);
        add_groups(v, 20, 10, 1, false);
        for (const auto& l : head(2, 1)) v.push_back(l);  // another scale from here on
        add_groups(v, 30, 10, 2, false);
        contents.push_back(join(v));
    }
    {
        auto v = head(3, 0);
        add_groups(v, 40, 20, 3, false);
        std::string text = join(v) + "\x1A";
        v.clear();
        add_groups(v, 50, 10, 4, false);  // after the mark: never read
        contents.push_back(text + join(v));
    }
    {
        std::vector<std::string> v;
        add_groups(v, 60, 15, 5, true);
        contents.push_back(join(v));
    }
    {
        auto v = head(4, 0);
        add_groups(v, 70, 8, 6, false);
        v.push_back(head(5, 0)[0]);
        for (int i = 0; i < 70; ++i) v.push_back("0000000000");  // no group header: the file ends here
        add_groups(v, 80, 8, 7, false);
        contents.push_back(join(v));
    }
    {
        auto v = head(6, 0);
        add_groups(v, 90, 6, 8, false);
        std::vector<std::string> rest;
        add_groups(rest, 91, 6, 9, false);
        v.push_back("Z" + std::string(65535, 'z') + rest[0]);  // the second piece: a group header
        rest.erase(rest.begin());
        for (const auto& l : rest) v.push_back(l);
        contents.push_back(join(v));
    }
    {
        auto v = head(7, 0);
        for (int i = 0; i < 50; ++i) v.push_back("0000000000");  // 4 KB of header
        add_groups(v, 95, 10, 10, true);
        contents.push_back(join(v));
    }
    std::vector<DmSheet> sheets;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        DmSheet sheet;
        sheet.path = in / ("t" + std::to_string(i) + ".dm");
        write_file(sheet.path, contents[i]);
        sheets.push_back(sheet);
    }
    return sheets;
}

TEST(DmReadAhead, PartsOfEverySizeGiveWhatReadingInTurnGives) {
    TempDir in;
    const std::vector<DmSheet> sheets = tricky_sheets(in);
    RecordingHost host;
    TempDir reference_log;
    ErrorLog log;
    ASSERT_TRUE(log.open(reference_log.path()));
    const std::string in_turn = read_in_turn(sheets, log);
    log.finish(host, "");
    const std::string log_text = read_file(reference_log / ErrorLog::kFileName);
    EXPECT_NE(log_text.find("t4.dm"), std::string::npos);  // the header without a group header
    EXPECT_EQ(in_turn.find("group 50\n"), std::string::npos);  // behind the end-of-file mark
    EXPECT_NE(in_turn.find("group 30\n"), std::string::npos);  // behind the second header

    for (const std::uint64_t part : {std::uint64_t{97}, std::uint64_t{1500}, std::uint64_t{9000}, kDmPartBytes}) {
        for (const int jobs : {1, 2, 4}) {
            SCOPED_TRACE("parts of " + std::to_string(part) + " bytes, " + std::to_string(jobs) + " jobs");
            TempDir logs;
            ErrorLog parts_log;
            ASSERT_TRUE(parts_log.open(logs.path()));
            Transcript t;
            read_sheets_ahead(sheets, parts_log, kCannotOpen, t, jobs, part);
            parts_log.finish(host, "");
            EXPECT_TRUE(t.out.str() == in_turn) << "the transcripts differ";
            EXPECT_EQ(read_file(logs / ErrorLog::kFileName), log_text);
        }
    }
}

TEST(DmReadAhead, GroupLineFoundAcrossWindows) {
    TempDir dir;
    const auto file = dir / "f.dm";
    // A line feed as the last byte of the first 64 KiB window, its "H" the
    // first of the next.
    std::string text = "Hfirst\nxx\nHb\n" + std::string(65535 - 13, 'y') + "\nHlate\nz";
    write_file(file, text);
    ASSERT_EQ(text[65535], '\n');
    struct Case {
        std::uint64_t from, found;
    };
    for (const Case c : {Case{0, 0}, Case{1, 10}, Case{10, 10}, Case{11, 65536}, Case{65536, 65536},
                         Case{65537, text.size()}, Case{text.size() + 5, text.size()}}) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        EXPECT_EQ(group_line_at_or_after(file, c.from), c.found);
    }
    EXPECT_EQ(group_line_at_or_after(dir / "missing.dm", 0), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace grivlet::dm
