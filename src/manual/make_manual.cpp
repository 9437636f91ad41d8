// grivlet-manual <output folder> [<samples folder>]: writes the data-set pages
// of the HTML manual (index.html and one page per data set, dataset-<id>.html)
// from the dialog catalogue, so that layers, default names and options are
// those the program offers. With the samples folder, each page shows the files
// of samples/<id>/ as an example of the folder to choose. The hand-written
// pages (cli.html, outputs.html, manual.css) are copied beside them by the
// build.
//
// Exit status: 0 written; 1 a page could not be written; 2 usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/catalogue.h"
#include "dialogs/dataset_registry.h"

namespace {

using namespace grivlet;

// Makes text fit for HTML content and double-quoted attributes: "A<B" becomes "A&lt;B". Bytes of
// multibyte UTF-8 characters are all 0x80 or above, so they pass through the default case
// unchanged.
std::string esc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Used both for the links in index_page() and for the files main() writes, which keeps the two in
// step.
std::string page_name(const DialogSpec& d) { return "dataset-" + d.id + ".html"; }

// Takes the title as plain text and escapes it here, so callers must not escape it first. The body
// element opened here is closed by kFoot at the end of each page.
std::string head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + esc(title) +
           "</title>\n<link rel=\"stylesheet\" href=\"manual.css\">\n</head>\n<body>\n";
}

const char* const kNav =
    "<p class=\"nav\"><a href=\"index.html\">目次</a> | <a href=\"outputs.html\">出力ファイル</a> | "
    "<a href=\"cli.html\">grivlet-cli</a></p>\n";

const char* const kFoot = "</body>\n</html>\n";

// Where the data set is started from in the desktop program.
std::string how_to_start(const DialogSpec& d) {
    // Returns finished HTML, with caption and word already escaped, so dataset_page() inserts it
    // as it is. A data set with both a button and a start word gets the two joined by "、または"; one
    // with neither gets the sentence that points to the command-line program.
    std::string s;
    if (d.on_chooser) s += "形式選択画面のボタン「" + esc(d.caption) + "」";
    if (!d.word.empty()) {
        if (!s.empty()) s += "、または ";
        s += "<code>grivlet " + esc(d.word) + "</code>";
    }
    if (s.empty()) s = "デスクトップ版からは開けません。<code>grivlet-cli</code> で変換します";
    return s;
}

// The files of the bundled sample of a data set (samples/<id>/), relative to
// it, sorted; at most `limit` of them. Empty when there is no sample.
std::vector<std::string> sample_files(const std::filesystem::path& samples, const std::string& id,
                                      std::size_t limit) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path dir = samples / id;
    // The test for an empty samples path matters: joined with an empty path, dir would be just the
    // id and could match a folder in the current directory.
    if (samples.empty() || !fs::is_directory(dir, ec)) return files;
    // The error_code forms keep an unreadable folder from throwing; an error while advancing ends
    // the walk and the files found so far are kept.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().filename() == "convert-args") continue;
        files.push_back(it->path().lexically_relative(dir).generic_string());
    }
    // Directory iteration has no fixed order. Sorting before the cut makes both the choice of
    // files and their order repeatable.
    std::sort(files.begin(), files.end());
    // The ellipsis comes on top of the limit: with 10 files and a limit of 8, the result has 8
    // names and "…", nine entries in all.
    if (files.size() > limit) {
        files.resize(limit);
        files.push_back("…");
    }
    return files;
}

void layers_section(std::ostringstream& o, const DialogSpec& d) {
    o << "<h2 id=\"layers\">レイヤー</h2>\n";
    // An item-list data set gets the explanatory paragraph, and the table follows only if it also
    // has fixed layers. Other data sets get the table alone.
    if (d.item_list) {
        o << "<p>変換項目はフォルダーの読み込みで見つかったものが一覧に並びます。"
             "<code>--layer</code> にはレイヤーコード×100＋データタイプ（例: 3001）を指定します。"
             "出力名は一覧の項目ごとに付けます（<code>--name 既定の出力名は項目ごとに一覧で付けられます。lt;コード既定の出力名は項目ごとに一覧で付けられます。gt;=既定の出力名は項目ごとに一覧で付けられます。lt;名前既定の出力名は項目ごとに一覧で付けられます。gt;</code>）。</p>\n";
        if (d.layers.empty()) return;
    }
    o << "<table class=\"layers\">\n<tr><th>番号 (<code>--layer</code>)</th><th>画面の表示</th>"
         "<th>既定の出力名 (<code>--name</code>)</th><th>備考</th></tr>\n";
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        const LayerSpec& l = d.layers[i];
        // Three cases are kept apart: a layer that takes no name, one whose default name is empty,
        // and one with a default name. Only the last comes from the catalogue and needs escaping.
        std::string name = !l.has_name ? "（名前なし）" : l.default_name.empty() ? "（空）" : esc(l.default_name);
        std::string note;
        if (l.table_only) note = "表（.dbf）のみ";
        // The separator is added only after an earlier note, so a table-only layer without a check
        // box reads "表（.dbf）のみ、常に変換".
        if (!l.has_check) note += std::string(note.empty() ? "" : "、") + "常に変換";
        // Layer numbers start at 1 on the page, matching the "--layer 1 --name 1=" example that
        // dataset_page() prints for layers[0].
        o << "<tr><td>" << i + 1 << "</td><td>" << esc(l.caption) << "</td><td><code>" << name
          << "</code></td><td>" << note << "</td></tr>\n";
    }
    o << "</table>\n";
}

void options_section(std::ostringstream& o, const DialogSpec& d) {
    o << "<h2 id=\"options\">オプション</h2>\n<table class=\"options\">\n"
         "<tr><th>画面の表示</th><th><code>--set</code></th><th>選択肢（先頭が既定）</th></tr>\n";
    for (const OptionSpec& opt : d.options) {
        // The table documents --set, so an option without a command-line name has nothing to show
        // here.
        if (opt.cli_name.empty()) continue;
        o << "<tr><td>" << esc(opt.caption) << "</td><td><code>" << esc(opt.cli_name) << "</code></td><td>";
        // Choices keep their catalogue order, because the column heading says that the first one
        // is the default.
        for (std::size_t c = 0; c < opt.choices.size(); ++c) {
            const ChoiceSpec& ch = opt.choices[c];
            if (c) o << "<br>";
            o << "<code>" << esc(opt.cli_name) << "=" << esc(ch.cli_value) << "</code>";
            // The caption is added only where it says more than the value itself.
            if (ch.caption != ch.cli_value) o << " … " << esc(ch.caption);
        }
        o << "</td></tr>\n";
    }
    // The projection row does not come from d.options; it closes the table on each page, even when
    // no option was listed. A default_projection of 0 means that projection output is on unless
    // --no-prj is given.
    o << "<tr><td>投影情報</td><td><code>--no-prj</code></td><td>"
      << (d.default_projection == 0 ? "出力する（既定）／ <code>--no-prj</code> で 出力しない"
                                    : "出力しない（既定）")
      << "</td></tr>\n</table>\n";
}

std::string dataset_page(const DialogSpec& d, const std::filesystem::path& samples) {
    std::ostringstream o;
    o << head(d.caption) << kNav << "<h1>" << esc(d.caption) << "</h1>\n";
    // The page is written in full even for a data set that cannot be converted yet; only this note
    // is added.
    if (!dataset_available(d.id)) o << "<p class=\"note\">この形式の変換はまだ実装されていません。</p>\n";
    o << "<table class=\"facts\">\n"
      << "<tr><th>開き方</th><td>" << how_to_start(d) << "</td></tr>\n"
      << "<tr><th><code>grivlet-cli</code> の ID</th><td><code>" << esc(d.id) << "</code></td></tr>\n"
      << "</table>\n";

    o << "<h2 id=\"folder\">入力フォルダー</h2>\n<p>フォルダー選択画面の案内:</p>\n<blockquote class=\"prompt\">"
      << esc(d.prompt) << "</blockquote>\n"
      << "<p>データの入っているフォルダーを選ぶと、見つかった図葉が一覧に並びます";
    // Collected first so that the brackets can be left out when no column has a heading. Headings
    // A and B give "（列: A・B）".
    std::string headings;
    for (const ColumnSpec& c : d.columns) {
        if (c.heading.empty()) continue;
        headings += (headings.empty() ? "" : "・") + esc(c.heading);
    }
    if (!headings.empty()) o << "（列: " << headings << "）";
    o << "。変換する図葉を「変換対象データ」に移して「変換」を押します。"
         "<code>grivlet-cli scan " << esc(d.id) << " &lt;フォルダー&gt;</code> は同じ一覧を表示します。</p>\n";
    const std::vector<std::string> files = sample_files(samples, d.id, 8);
    // Without a samples folder, or without files for this id, the whole example block is dropped.
    if (!files.empty()) {
        o << "<p>例（グリヴレットのソースにあるサンプル <code>samples/" << esc(d.id) << "/</code> のファイル）:</p>\n<pre class=\"files\">";
        for (const std::string& f : files) o << esc(f) << "\n";
        o << "</pre>\n";
    }

    layers_section(o, d);
    options_section(o, d);

    o << "<h2 id=\"example\">例</h2>\n<pre>grivlet-cli describe " << esc(d.id) << "\ngrivlet-cli convert "
      << esc(d.id) << " /media/cdrom ./out";
    // The second command needs a fixed first layer with a default name to build on. A default name
    // of "road" gives "--layer 1 --name 1=road_1".
    if (!d.layers.empty() && !d.item_list && d.layers[0].has_name && !d.layers[0].default_name.empty())
        o << "\ngrivlet-cli convert " << esc(d.id) << " /media/cdrom ./out --layer 1 --name 1="
          << esc(d.layers[0].default_name) << "_1";
    o << "</pre>\n" << kFoot;
    return o.str();
}

std::string index_page() {
    std::ostringstream o;
    o << head("グリヴレット マニュアル") << "<h1>グリヴレット マニュアル</h1>\n"
      << "<p>グリヴレットは、CD-ROM などで配布された数値地図などの地図データを、シェープファイル、"
         "ASCII グリッド、位置情報付き TIFF 画像に変換します。デスクトップ版 <code>grivlet</code> と"
         "コマンド版 <code>grivlet-cli</code> は同じ変換を行います。</p>\n"
      << "<h2>使い方</h2>\n<ol>\n"
         "<li>形式選択画面で変換するデータのボタンを押します（<code>grivlet &lt;ID&gt;</code> でも開けます）。</li>\n"
         "<li>データの入っているフォルダーを選びます。</li>\n"
         "<li>変換画面で図葉を「変換対象データ」に移し、レイヤーにチェックを付けて出力名と出力フォルダーを"
         "決め、「変換」を押します。</li>\n"
         "<li>問題があった場合は出力フォルダーの <code>errorlog.txt</code> が開きます。</li>\n</ol>\n"
      << "<p><a href=\"outputs.html\">出力ファイルとその項目</a> | <a href=\"cli.html\">コマンド版 "
         "grivlet-cli</a></p>\n"
      << "<h2>データ形式</h2>\n<table class=\"datasets\">\n<tr><th>データ</th><th>ID</th><th>形式選択画面</th></tr>\n";
    for (const DialogSpec& d : dialog_catalogue()) {
        // The same condition as in main(), so each data set linked here also gets its page.
        if (!d.cli) continue;
        o << "<tr><td><a href=\"" << page_name(d) << "\">" << esc(d.caption) << "</a></td><td><code>"
          << esc(d.id) << "</code></td><td>" << (d.on_chooser ? "ボタン" : "—") << "</td></tr>\n";
    }
    o << "</table>\n" << kFoot;
    return o.str();
}

bool write_file(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    // Binary mode keeps the line ends as "\n", and trunc replaces a page from an earlier run. The
    // folder must already exist, since nothing here creates it.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Closing before the test flushes the buffer, so a write that fails only at that point, as on
    // a full disk, is also reported.
    f.close();
    if (!f) {
        std::fprintf(stderr, "grivlet-manual: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: grivlet-manual <output folder> [<samples folder>]\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::filesystem::path samples = argc == 3 ? argv[2] : "";
    bool ok = write_file(folder, "index.html", index_page());
    // write_file() stands to the left of "&& ok" so that it runs for each page even after a
    // failure; with the operands swapped, the first failure would stop all later pages. One failed
    // page is enough for exit status 1.
    for (const DialogSpec& d : dialog_catalogue())
        if (d.cli) ok = write_file(folder, page_name(d), dataset_page(d, samples)) && ok;
    return ok ? 0 : 1;
}
