// Reading the sheets ahead on a second thread, and reading them in turn on
// the calling thread (one job), must hand the caller exactly what reading
// them one after another with the group reader gives: the same calls in
// the same order (sheet starts, groups, elements with their points, progress),
// the same log, across many batches, with a sheet that cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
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
    read_sheets_ahead(sheets, ahead_log, kCannotOpen, ahead);
    ahead_log.finish(host, "");

    // The run of one job: read_sheets_in_turn on this thread.
    TempDir log_three;
    ErrorLog one_job_log;
    ASSERT_TRUE(one_job_log.open(log_three.path()));
    Transcript one_job;
    read_sheets_in_turn(sheets, one_job_log, kCannotOpen, one_job);
    one_job_log.finish(host, "");

    EXPECT_GT(std::count(in_turn.begin(), in_turn.end(), '\n'), 15000);  // several batches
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
// reading thread soon after (read_sheets_ahead returns, the thread joined).
TEST(DmReadAhead, WritingSideThatStopsEndsTheReading) {
    TempDir in, logs;
    const std::vector<DmSheet> sheets = make_sheets(in);
    ErrorLog log;
    ASSERT_TRUE(log.open(logs.path()));
    Transcript ahead;
    ahead.stop_after_lines = 5000;
    read_sheets_ahead(sheets, log, kCannotOpen, ahead);
    EXPECT_EQ(ahead.lines(), 5000);
    EXPECT_EQ(ahead.out.str().find("sheet 1"), std::string::npos);  // the first sheet holds 6,000 lines

    Transcript one_job;
    one_job.stop_after_lines = 5000;
    read_sheets_in_turn(sheets, log, kCannotOpen, one_job);
    EXPECT_EQ(one_job.out.str().find("sheet 1"), std::string::npos);
}

}  // namespace
}  // namespace grivlet::dm
