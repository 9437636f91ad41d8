/*
 * Tests the progress window, the error log, the closing of shapefile sets and the frame around a
 * whole run. A RecordingHost stands in for the user interface and keeps each update, message box,
 * opened log and completion text for the checks, while a TempDir holds the files. Write failures
 * are produced by a FileSizeLimit that lasts for one inner scope.
 */
#include <gtest/gtest.h>

#include "job/close_outputs.h"
#include "job/error_log.h"
#include "job/run_frame.h"
#include "job/work_job.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;

TEST(WorkJob, PercentageIsTruncatedAndNotClamped) {
    RecordingHost host;
    CWorkJobDlg dlg(host);
    ASSERT_TRUE(dlg.create(100));
    for (int i = 0; i < 3; ++i) dlg.advance("a", 3);
    EXPECT_EQ(dlg.state().bar, 9);
    EXPECT_EQ(dlg.state().percent_text, "9%");

    dlg.total = 7;
    dlg.done = 5;
    EXPECT_EQ(host.progress_updates.size(), 3u);  // setting the members redraws nothing
    // An amount of 0 still redraws, now from the members set above: 5 of 7 is 71.4, cut to 71.
    dlg.advance("b", 0);
    EXPECT_EQ(dlg.state().percent_text, "71%");

    dlg.advance("c", 5);  // 10 of 7
    EXPECT_EQ(dlg.state().bar, 142);
    EXPECT_EQ(dlg.state().percent_text, "142%");

    // A total of 0 must give 0% and not a division by zero.
    dlg.total = 0;
    dlg.advance("d", 1);
    EXPECT_EQ(dlg.state().percent_text, "0%");
    // Three updates from the loop and one from each of the three later calls.
    EXPECT_EQ(host.progress_updates.size(), 6u);
}

TEST(WorkJob, ItemIsUpperCasedAndMessageShown) {
    RecordingHost host;
    CWorkJobDlg dlg(host);
    dlg.create(100);
    dlg.set_message(J("読み込み中"));
    // Full-width letters are raised like ASCII ones, while the katakana at the end must come
    // through unchanged.
    dlg.advance(J("/data/ab12.tem ｆｉｌｅソ"), 1);
    ASSERT_EQ(host.progress_updates.size(), 2u);
    EXPECT_EQ(host.progress_updates[0].message, J("読み込み中"));
    EXPECT_EQ(host.progress_updates[1].item, J("/DATA/AB12.TEM ＦＩＬＥソ"));
    EXPECT_EQ(host.progress_updates[1].message, J("読み込み中"));
    EXPECT_EQ(host.progress_opens, 1);
    // The second destroy must not report another close to the host.
    dlg.destroy();
    dlg.destroy();
    EXPECT_EQ(host.progress_closes, 1);
}

TEST(ErrorLog, WritesCrLfAndKeepsALogWithProblems) {
    TempDir dir;
    RecordingHost host;
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    log.log(J("入力ファイル a.csv が開けません。\n"));
    // Callers end lines with \n alone; the file read back below has \r\n.
    log.logf(J("%s の %d 行目\n").c_str(), "b.csv", 12);
    EXPECT_EQ(log.count(), 2);
    log.finish(host, completion_text_shape());
    EXPECT_EQ(test::read_file(dir / "errorlog.txt"),
              J("入力ファイル a.csv が開けません。\r\nb.csv の 12 行目\r\n"));
    // With lines in the log, finish opens it for the user and gives no completion text.
    ASSERT_EQ(host.opened_logs.size(), 1u);
    EXPECT_EQ(host.opened_logs[0], dir / "errorlog.txt");
    EXPECT_TRUE(host.completions.empty());
}

TEST(ErrorLog, CleanRunDeletesTheLogOfAnEarlierRun) {
    TempDir dir;
    {
        RecordingHost host;
        ErrorLog log;
        ASSERT_TRUE(log.open(dir.path()));
        // This one line makes the first run leave its log behind, which the second run, logging
        // nothing, must then remove.
        log.log("x\n");
        log.finish(host, completion_text_shape());
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "errorlog.txt"));
    RecordingHost host;
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    log.finish(host, completion_text_grid());
    EXPECT_FALSE(std::filesystem::exists(dir / "errorlog.txt"));
    ASSERT_EQ(host.completions.size(), 1u);
    EXPECT_EQ(host.completions[0], J("ASCIIグリッドへの変換が正常に終了しました"));
    EXPECT_TRUE(host.opened_logs.empty());
}

TEST(ErrorLog, LogThatCannotBeWrittenIsSaidAndLeavesNoFile) {
    TempDir dir;
    RecordingHost host;
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    {
        // Ten bytes are fewer than the message needs, so its write fails. The limit is gone again
        // before finish, which must still return false because the log remembers the failure.
        test::FileSizeLimit full_disk(10);
        log.log(J("入力ファイル a.csv が開けません。\n"));
    }
    EXPECT_TRUE(log.failed());
    EXPECT_FALSE(log.finish(host, completion_text_shape()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(host.opened_logs.empty());
    EXPECT_TRUE(host.completions.empty());
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_NE(host.message_boxes[0].find(J(" の書き込みに失敗しました。")), std::string::npos);
}

TEST(CloseOutputs, OverflowsAndFailuresAreLoggedAndCounted) {
    TempDir dir;
    ErrorLog log;
    ASSERT_TRUE(log.open(dir.path()));
    ShapeWriter w;
    w.clear_fields(3);
    w.define_field("A", 'N', 2, 0);
    w.define_field("B", 'N', 3, 0);
    w.define_field("C", 'N', 2, 0);
    ASSERT_TRUE(w.create(dir / "道路", kShapePoint));
    // Field A is two wide, so "100" and "-99" overflow it: 2 values. B fits each time, and "1000"
    // overflows C in all three records: 3 values.
    for (const char* a : {"1", "100", "-99"}) {
        w.fields[0].value = a;
        w.fields[1].value = "5";
        w.fields[2].value = "1000";
        w.write_point(0, 0);
    }
    EXPECT_TRUE(close_set(w, -1, log));
    // One line per overflowing field, not per value; B adds none.
    EXPECT_EQ(log.count(), 2);

    ShapeWriter big;
    big.clear_fields(1);
    big.define_field("T", 'C', 200, 0);
    ASSERT_TRUE(big.create(dir / "big", kShapePoint));
    for (int i = 0; i < 100; ++i) big.write_point(i, i);
    {
        // The limit starts after the points are written, so close_set has to be the call that
        // reports the failure. A hundred records with a 200-character field need about 20,000
        // bytes of attribute table, far past 4096.
        test::FileSizeLimit full_disk(4096);
        EXPECT_FALSE(close_set(big, -1, log));
    }
    EXPECT_EQ(log.count(), 3);
    RecordingHost host;
    // True here means the log itself was written, even though it lists problems.
    EXPECT_TRUE(log.finish(host, completion_text_shape()));
    EXPECT_EQ(test::read_file(dir / "errorlog.txt"),
              J("道路: 2 values did not fit field A\r\n道路: 3 values did not fit field C\r\n"
                "big の書き込みに失敗しました。\r\n"));
}

TEST(RunFrame, BeginAndFinish) {
    TempDir dir;
    RecordingHost host;
    RunFrame frame(host, dir.path());
    ASSERT_TRUE(frame.begin());
    ASSERT_EQ(host.progress_updates.size(), 1u);
    EXPECT_EQ(host.progress_updates[0].message, J("変換するための情報を読み込んでいます。"));
    EXPECT_EQ(frame.progress().total, 100);
    // The log is written under a temporary name until the run ends.
    EXPECT_FALSE(std::filesystem::exists(dir / "errorlog.txt"));
    EXPECT_FALSE(std::filesystem::is_empty(dir.path()));
    // With nothing logged, finish closes the window, leaves no log and gives the completion text.
    EXPECT_TRUE(frame.finish());
    EXPECT_EQ(host.progress_closes, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "errorlog.txt"));
    ASSERT_EQ(host.completions.size(), 1u);
    EXPECT_EQ(host.completions[0], J("シェープファイルへの変換が正常に終了しました"));
}

TEST(RunFrame, MissingOutputFolderEndsTheRun) {
    TempDir dir;
    RecordingHost host;
    RunFrame frame(host, dir / "missing");
    // When begin fails it has already closed the window it opened, so no finish call is needed to
    // balance the two counts.
    EXPECT_FALSE(frame.begin());
    EXPECT_EQ(host.progress_opens, 1);
    EXPECT_EQ(host.progress_closes, 1);
    EXPECT_TRUE(host.completions.empty());
    EXPECT_TRUE(host.opened_logs.empty());
}

}  // namespace
}  // namespace grivlet
