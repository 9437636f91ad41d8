// Folder scan of the 1:25,000 spatial data framework, JPGIS edition: which
// files are sheets, their titles, the sub-folders, and the tiny line buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/common/line_reader.h"
#include "convert/xml/sdf25k_scan.h"
#include "platform/cp932.h"
#include "support/test_support.h"
#include "writers/output_options.h"

namespace grivlet::xml {
namespace {

using test::TempDir;
using test::write_file;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kRoot = "<sdf25k:GI xmlns:sdf25k=\"urn:x\" xmlns:jps=\"urn:y\">\n";

std::string title_line(const std::string& text) {
    return "<jps:CI_Citation.title>" + text + "</jps:CI_Citation.title>\n";
}

std::string sheet(const std::string& title) {
    return kHead + kRoot + "<exchangeMetadata>\n" + title_line("数値地図25000（空間データ基盤）（" + title + "）") +
           "</exchangeMetadata>\n<dataset/>\n</sdf25k:GI>\n";
}

TEST(Sdf25kTitle, SecondOpeningParenthesisAfterTheTag) {
    const struct {
        const char* line;
        const char* title;
    } cases[] = {
        {"<jps:CI_Citation.title>数値地図25000（空間データ基盤）（東京）</jps:CI_Citation.title>", "東京"},
        {"  <jps:CI_Citation.title>数値地図25000（空間データ基盤）（大阪（北部））</jps:CI_Citation.title>", "大阪（北部"},
        {"（前）<jps:CI_Citation.title>（一）（二）</jps:CI_Citation.title>", "二"},  // only after the tag
        {"<jps:CI_Citation.title>数値地図25000（空間データ基盤）</jps:CI_Citation.title>", ""},
        {"<jps:CI_Citation.title>数値地図25000（空間データ基盤）（東京</jps:CI_Citation.title>", ""},
        {"<jps:title>（空間データ基盤）（東京）</jps:title>", ""},
        {"<jps:CI_Citation.title>(a)(b)</jps:CI_Citation.title>", ""},  // half-width parentheses count not
    };
    for (const auto& c : cases) EXPECT_EQ(sdf25k_title_of(J(c.line)), J(c.title)) << c.line;
}

// Which files of a folder are sheets; run once with the default buffer and
// once with a 7-byte one (a refill on every line).
void expect_listed_sheets() {
    TempDir dir;
    write_file(dir / "B.XML", sheet("東京"));
    write_file(dir / "a.xml", sheet("横浜"));
    write_file(dir / "sheet.txt", sheet("テキスト"));                             // not *.xml
    write_file(dir / "nohead.xml", kRoot + title_line("（空間データ基盤）（無宣言）"));  // no "xml version"
    write_file(dir / "other.xml", kHead + "<lc:GI>\n" + title_line("（土地条件）（他）"));
    write_file(dir / "untitled.xml", kHead + kRoot + "<dataset/>\n</sdf25k:GI>\n");
    // The title on line 202 is beyond the 200 lines after the first.
    write_file(dir / "late.xml", kHead + kRoot + std::string(199, '\n') + title_line("（空間データ基盤）（遅い）"));
    // On line 201 it is just in reach.
    write_file(dir / "edge.xml", kHead + kRoot + std::string(198, '\n') + title_line("（空間データ基盤）（境）"));
    std::filesystem::create_directories(dir / "sub");
    write_file(dir / "sub" / "c.Xml", sheet("千葉"));
    std::filesystem::create_directories(dir / ".hidden");
    write_file(dir / ".hidden" / "d.xml", sheet("隠れ"));

    RecordingHost host;
    const auto sheets = scan_sdf25k_folder(dir.path(), host);
    ASSERT_EQ(sheets.size(), 4u);
    // Byte order of names within a folder (upper case first), then sub-folders.
    EXPECT_EQ(sheets[0].name, "B.XML");
    EXPECT_EQ(sheets[0].title, J("東京"));
    EXPECT_EQ(sheets[1].name, "a.xml");
    EXPECT_EQ(sheets[1].title, J("横浜"));
    EXPECT_EQ(sheets[2].name, "edge.xml");
    EXPECT_EQ(sheets[2].title, J("境"));
    EXPECT_EQ(sheets[3].name, "c.Xml");
    EXPECT_EQ(sheets[3].path, dir / "sub" / "c.Xml");
    EXPECT_EQ(sheets[3].title, J("千葉"));
    // The four *.xml files that are no sheet are told to the host.
    EXPECT_EQ(host.skipped_files.size(), 4u);
}

TEST(Sdf25kScan, ListsMarkedAndTitledXmlFilesOfTheFolderAndItsSubFolders) { expect_listed_sheets(); }

TEST(Sdf25kScan, SameSheetsThroughATinyLineBuffer) {
    set_line_buffer_size(7);
    expect_listed_sheets();
    set_line_buffer_size(0);
}

// The heads are read on several threads: the sheets and the files passed
// over come in file order whatever the jobs.
TEST(Sdf25kScan, ManyFilesOnSeveralThreadsInFileOrder) {
    TempDir dir;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "s%03d.xml", i);
        write_file(dir / name, i % 7 == 3 ? kHead + "<lc:GI>\n" : sheet("図" + std::to_string(i)));
    }
    const auto scan = [&](int jobs) {
        OutputOptions options;
        options.jobs = jobs;
        const ScopedOutputOptions scoped(options);
        RecordingHost host;
        std::vector<std::string> seen;
        for (const XmlSheet& s : scan_sdf25k_folder(dir.path(), host)) seen.push_back(s.name + " " + s.title);
        for (const auto& f : host.skipped_files) seen.push_back("skipped " + f.filename().string());
        return seen;
    };
    const std::vector<std::string> one = scan(1);
    ASSERT_EQ(one.size(), 300u);
    EXPECT_EQ(one.front(), "s000.xml " + J("図0"));
    EXPECT_EQ(one[299], "skipped s297.xml");
    for (const int jobs : {2, 8}) EXPECT_EQ(scan(jobs), one) << jobs;
}

TEST(Sdf25kScan, EmptyFolderListsNothing) {
    TempDir dir;
    RecordingHost host;
    EXPECT_TRUE(scan_sdf25k_folder(dir.path(), host).empty());
    EXPECT_TRUE(scan_sdf25k_folder(dir / "missing", host).empty());
}

}  // namespace
}  // namespace grivlet::xml
