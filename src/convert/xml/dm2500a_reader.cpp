/*
 * Cuts a map file into single features and wraps each as an XML document of its own, so the file
 * never has to be parsed whole. The calls go in order: open, read_header, then next until it
 * returns false. read_back takes offsets that next gave, as long as the file is open; it has its
 * own handle and buffers and so does not disturb the pass. Both clean invalid UTF-8 through
 * append_lenient_utf8 and finish in wrap_feature.
 */
#include "convert/xml/dm2500a_reader.h"

namespace grivlet::xml {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<GI version=\"1.0\" timeStamp=\"2005-01-28T09:00:00\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"2500_jp.xsd\">\n";
constexpr std::string_view kTail = "</GI>\n";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of s, 0 when none.
std::size_t sequence_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned cp = 0;
    unsigned min = 0;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1Fu; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0Fu; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07u; min = 0x10000; }
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3Fu);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The bytes E3 81 82
    // give 3, then 193, then 12354 (0x3042) and pass.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void wrap_feature(std::string& doc, Dm2500aFeature& f) {
    doc += kTail;
    f.document = doc;
    // Head and tail have fixed lengths, so the feature's own lines can be cut out again; the job
    // logs them when parsing fails.
    f.text = f.document.substr(kHead.size(), doc.size() - kHead.size() - kTail.size());
}

}  // namespace

void append_lenient_utf8(std::string& out, std::string_view line) {
    std::size_t clean = 0;  // start of the bytes not yet appended
    std::size_t i = 0;
    while (i < line.size()) {
        if (static_cast<unsigned char>(line[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = sequence_length(line.substr(i));
        if (n > 0) {
            i += n;
            continue;
        }
        // Only the one bad byte is replaced, and the scan goes on at the next. If a character is
        // cut short after E3 81 and a tag follows, the two bytes become two replacement characters
        // and the tag stays whole.
        out.append(line.substr(clean, i - clean));
        out.append(kReplacement);
        clean = ++i;
    }
    out.append(line.substr(clean));
}

int dm2500a_category(std::string_view line) {
    static constexpr std::string_view kGroups[] = {"行政界", "街区界", "鉄道", "道路線",
                                                   "場地界", "水部界", "公共建物界", "三角点"};
    if (line.find("<title>数値地図2500") == std::string_view::npos) return 0;
    // The place in the table gives the bit: 街区界 at 1 gives 2, 三角点 at 7 gives 128. The job's
    // kCategories uses the same values, so the order must not change. The first match in table
    // order wins.
    for (int k = 0; k < 8; ++k)
        if (line.find(kGroups[k]) != std::string_view::npos) return 1 << k;
    return 0;
}

std::string_view dm2500a_document_head() { return kHead; }
std::string_view dm2500a_document_tail() { return kTail; }

Dm2500aFeatureReader::Dm2500aFeatureReader() = default;
Dm2500aFeatureReader::~Dm2500aFeatureReader() { close(); }

bool Dm2500aFeatureReader::open(const std::filesystem::path& file) {
    close();
    if (!lines_.open(file)) return false;
    back_ = std::fopen(file.c_str(), "rb");
    // The pass and read_back need both handles, so a failure of the second closes the first as
    // well.
    if (!back_) {
        lines_.close();
        return false;
    }
    body_start_ = 0;
    return true;
}

void Dm2500aFeatureReader::close() {
    lines_.close();
    if (back_) std::fclose(back_);
    back_ = nullptr;
}

int Dm2500aFeatureReader::read_header() {
    int category = 0;
    std::string_view line;
    while (lines_.next(line)) {
        // This closing line is consumed, so body_start_ is the offset just after it. Without it
        // the header takes the whole file, and next finds no feature.
        if (line.starts_with("</データ範囲>")) break;
        if (category == 0) category = dm2500a_category(line);
    }
    body_start_ = lines_.position();
    return category;
}

bool Dm2500aFeatureReader::next(Dm2500aFeature& f) {
    std::string_view line;
    for (;;) {
        // Taken before the line is read, so the span includes the opening line; f.end is taken
        // after the closing one.
        const std::uint64_t before = lines_.position();
        if (!lines_.next(line)) return false;
        const std::size_t p = line.find(" id=");
        if (p == std::string_view::npos || p < 1) continue;
        // "<tag" in column 0, the blank before "id=" ends it.
        tag_.assign(line.substr(1, p - 1));
        current_.assign(kHead);
        append_lenient_utf8(current_, line);
        current_ += '\n';
        f.start = before;
        break;
    }
    // A feature written on one line (or an empty element) ends on it; it would
    // otherwise take the features after it up to the next closing tag of its kind.
    bool closed = (line.ends_with("/>") && line.find('<', 1) == std::string_view::npos) ||
                  (line.ends_with(">") && line.size() > tag_.size() + 3 &&
                   line.substr(line.size() - tag_.size() - 3, 2) == "</" &&
                   line.substr(line.size() - tag_.size() - 1, tag_.size()) == tag_);
    while (!closed && lines_.next(line)) {
        append_lenient_utf8(current_, line);
        current_ += '\n';
        // Only a closing tag in column 0 ends the feature; lines in between belong to it even if
        // they carry an id.
        closed = line.size() >= 2 + tag_.size() && line.starts_with("</") && line.substr(2, tag_.size()) == tag_;
    }
    // A feature still open at the end of the file is dropped, and the caller sees the same false
    // as at a normal end.
    if (!closed) return false;
    f.end = lines_.position();
    f.tag = tag_;
    wrap_feature(current_, f);
    return true;
}

bool Dm2500aFeatureReader::read_back(std::uint64_t start, std::uint64_t end, Dm2500aFeature& f) {
    // Reversed spans and spans past the end of the file are refused before the buffer is sized
    // from them.
    if (!back_ || end < start || end > lines_.size()) return false;
    raw_.resize(static_cast<std::size_t>(end - start));
    if (std::fseek(back_, static_cast<long>(start), SEEK_SET) != 0) return false;
    if (!raw_.empty() && std::fread(raw_.data(), 1, raw_.size(), back_) != raw_.size()) return false;
    again_.assign(kHead);
    // Line by line as the first reading, carriage returns dropped alike.
    std::string_view rest = raw_;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        append_lenient_utf8(again_, line);
        again_ += '\n';
    }
    f.start = start;
    f.end = end;
    f.tag = {};
    wrap_feature(again_, f);
    return true;
}

}  // namespace grivlet::xml
