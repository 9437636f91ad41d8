/*
 * Wraps libxml2 in two ways of reading XML: a whole tree held by a document object, and a
 * forward-only reader that can turn its current element into a subtree. Both hand out the same
 * light node handle, so the path, text and attribute queries serve either source. Parser contexts
 * and idle readers are kept per thread and reused, and failures are turned into a one-line reason
 * stored in the object that was reading. Identifiers gathered from a node list go into a sorted
 * index, which must be sorted before lookups; coordinate texts are converted by the functions at
 * the end.
 */
#include "platform/xml_access.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include "platform/cp932.h"

namespace grivlet {
namespace {

// No network, no external entities or DTD loading (no XML_PARSE_NOENT /
// XML_PARSE_DTDLOAD), ignorable blanks dropped, parser messages not printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2's generic messages (an input it cannot open) are not printed: the
// callers report failures themselves. Set per thread, as libxml2 keeps it.
// Files are parsed on several threads at once: the library's own set-up runs
// once, before the first parse of any thread (it is not safe to race).
void silent(void*, const char*, ...) {}
// Called before each parse or open in this file. C++ lets one thread run the initialiser of a
// function-local static while others wait for it, which gives the single set-up; the handler below
// is set again on each call because a new thread starts with its own.
void quiet_parser() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    xmlSetGenericErrorFunc(nullptr, silent);
}

const char* chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// The parser of documents (whole files, or a feature's text at a time), one
// per thread and kept; null when it could not be made. A new parser context
// makes a new name dictionary, and a document shares its parser's
// dictionary; libxml2 guards every dictionary's making, sharing and freeing
// with one process-wide lock, on which threads parsing thousands of small
// documents each would queue. A kept context and documents without the
// dictionary (XML_PARSE_NODICT) take that lock no more; the documents are the
// same.
class ThreadParser {
public:
    // The context may be null here; load() and parse_text() test for that and report "out of
    // memory".
    ThreadParser() : ctxt_(xmlNewParserCtxt()) {}
    ~ThreadParser() {
        if (ctxt_) xmlFreeParserCtxt(ctxt_);
    }
    ThreadParser(const ThreadParser&) = delete;
    ThreadParser& operator=(const ThreadParser&) = delete;
    xmlParserCtxtPtr context() const { return ctxt_; }

private:
    xmlParserCtxtPtr ctxt_;
};

// The context is lent, not given: it belongs to the thread and is freed when the thread ends, so
// callers must not free it. Documents parsed on one thread go through it one after another, and
// its last error is overwritten by the next parse.
xmlParserCtxtPtr thread_parser() {
    thread_local ThreadParser parser;
    return parser.context();
}

// Qualified name as written: "prefix:local" or "local".
bool qualified_name_is(const xmlNs* ns, const xmlChar* local, std::string_view name) {
    // A null name counts as empty, since a string_view must not be built from a null pointer.
    const std::string_view l = local ? chars(local) : "";
    if (ns && ns->prefix) {
        const std::string_view p = chars(ns->prefix);
        // Compared piecewise to avoid building a joined string. For prefix "gml" and local name
        // "id" the name must have 3 + 1 + 2 = 6 bytes; checking the size first keeps the index of
        // the ':' within range.
        return name.size() == p.size() + 1 + l.size() && name.substr(0, p.size()) == p &&
               name[p.size()] == ':' && name.substr(p.size() + 1) == l;
    }
    // Also reached for an element in a default namespace: it has a namespace but no prefix, so it
    // is compared by its bare name.
    return name == l;
}

// Trailing line ends and blanks go first, so that the replacement below affects only breaks inside
// the message and leaves no blank at its end.
std::string one_line(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

std::string error_text(const xmlError* e) {
    if (!e) return "not well-formed";
    return "line " + std::to_string(e->line) + ": " + one_line(e->message);
}

// The steps of a location path (at most 32; deeper paths match nothing).
struct Steps {
    // Views into the path given to split_path(), not copies: the caller's path text must outlive
    // the Steps.
    std::string_view step[32];
    int count = 0;
    bool absolute = false;
    bool ok = true;
};

// "/a/b" gives absolute with steps "a" and "b". An empty step, as in "a//b", or a 33rd step clears
// ok. A closing slash is tolerated: "a/" is the one step "a". "" and "/" leave ok true with count
// 0, so callers must test both before using step[0].
Steps split_path(std::string_view path) {
    Steps s;
    if (!path.empty() && path.front() == '/') {
        s.absolute = true;
        path.remove_prefix(1);
    }
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (s.count == 32 || part.empty()) {
            s.ok = false;
            return s;
        }
        s.step[s.count++] = part;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return s;
}

bool element(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

// Depth-first over child steps: document order. Stops at the first match when
// first_only.
bool collect(const xmlNode* context, const Steps& s, int i, bool first_only, std::vector<XmlNode>& out) {
    // i must be below s.count. The children of a matching element are searched before its next
    // sibling is looked at, which is what puts the results in document order.
    for (const xmlNode* c = context->children; c; c = c->next) {
        if (!element(c) || !qualified_name_is(c->ns, c->name, s.step[i])) continue;
        if (i + 1 == s.count) {
            out.emplace_back(c);
            if (first_only) return true;
        } else if (collect(c, s, i + 1, first_only, out) && first_only) {
            return true;
        }
    }
    return false;
}

// Backtracks: for "a/b", a first "a" without a "b" child does not end the search, the next "a" is
// tried. Taking the first match of each step alone would miss such a "b".
const xmlNode* first_match(const xmlNode* context, const Steps& s, int i) {
    for (const xmlNode* c = context->children; c; c = c->next) {
        if (!element(c) || !qualified_name_is(c->ns, c->name, s.step[i])) continue;
        if (i + 1 == s.count) return c;
        if (const xmlNode* r = first_match(c, s, i + 1)) return r;
    }
    return nullptr;
}

// A fixed set, independent of the locale. Shared by the trimming of node text and the number
// parser.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const char* s) {
    if (!s) return {};
    std::string_view v = s;
    while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
    while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
    return std::string(v);
}

const xmlAttr* find_attribute(const xmlNode* n, std::string_view name) {
    // Only element nodes carry an attribute list, so other node types and null are turned away
    // before properties is read.
    if (!element(n)) return nullptr;
    for (const xmlAttr* a = n->properties; a; a = a->next)
        if (qualified_name_is(a->ns, a->name, name)) return a;
    return nullptr;
}

}  // namespace

// --- XmlDocument -------------------------------------------------------------

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() { release(); }

void XmlDocument::release() {
    // Frees the whole tree, so XmlNode handles taken from this document dangle afterwards. The
    // pointer is cleared so that a second release, such as the destructor's, does nothing.
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
}

bool XmlDocument::load(const std::filesystem::path& file, const char* encoding) {
    // The earlier tree goes before the new one is read: after a failure the document is empty, not
    // still holding the old content.
    release();
    reason_.clear();
    quiet_parser();
    xmlParserCtxtPtr ctxt = thread_parser();
    if (!ctxt) {
        reason_ = "out of memory";
        return false;
    }
    // The context is reset by the read; the last error is this file's.
    doc_ = xmlCtxtReadFile(ctxt, file.c_str(), encoding, kParseOptions | XML_PARSE_NODICT);
    // Copied into reason_ at once, because the context is shared by the thread and the next parse
    // replaces its last error.
    if (!doc_) reason_ = error_text(xmlCtxtGetLastError(ctxt));
    return doc_ != nullptr;
}

bool XmlDocument::parse_text(std::string_view xml) {
    release();
    reason_.clear();
    // libxml2 takes the length as an int; a longer text would be cut or turn negative in the cast
    // below.
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) {
        reason_ = "text too long";
        return false;
    }
    quiet_parser();
    xmlParserCtxtPtr ctxt = thread_parser();
    if (!ctxt) {
        reason_ = "out of memory";
        return false;
    }
    // The context is reset by the read; the last error is this text's.
    doc_ = xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                             kParseOptions | XML_PARSE_NODICT);
    if (!doc_) reason_ = error_text(xmlCtxtGetLastError(ctxt));
    return doc_ != nullptr;
}

XmlNode XmlDocument::root() const { return XmlNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr); }

// --- queries -----------------------------------------------------------------

XmlNode select_one(XmlNode context, std::string_view path) {
    // Null context, malformed path and path without steps all give a null node, so calls can be
    // chained without tests in between.
    if (!context) return {};
    const Steps s = split_path(path);
    if (!s.ok || s.count == 0) return {};
    const xmlNode* n = context.get();
    // For an absolute path the context only tells which document is meant. With "/acj:GI/dataset"
    // the root must be named "acj:GI"; that step is then used up and "dataset" is searched among
    // the root's children.
    if (s.absolute) {
        // From the document: the first step names the root element.
        const xmlNode* root = xmlDocGetRootElement(n->doc);
        if (!root || !qualified_name_is(root->ns, root->name, s.step[0])) return {};
        if (s.count == 1) return XmlNode(root);
        // The steps are shifted down by one because the search is started at index 0, now standing
        // for the root's children.
        Steps rest = s;
        for (int i = 1; i < s.count; ++i) rest.step[i - 1] = s.step[i];
        rest.count = s.count - 1;
        return XmlNode(first_match(root, rest, 0));
    }
    return XmlNode(first_match(n, s, 0));
}

XmlNode select_one(const XmlDocument& doc, std::string_view path) { return select_one(doc.root(), path); }

void select_all(XmlNode context, std::string_view path, std::vector<XmlNode>& out) {
    if (!context) return;
    Steps s = split_path(path);
    if (!s.ok || s.count == 0) return;
    const xmlNode* n = context.get();
    if (s.absolute) {
        const xmlNode* root = xmlDocGetRootElement(n->doc);
        if (!root || !qualified_name_is(root->ns, root->name, s.step[0])) return;
        // The path named the root alone, so there is no step left to search for.
        if (s.count == 1) {
            out.emplace_back(root);
            return;
        }
        for (int i = 1; i < s.count; ++i) s.step[i - 1] = s.step[i];
        s.count -= 1;
        n = root;
    }
    // Results are appended; what the caller already had in out stays.
    collect(n, s, 0, false, out);
}

std::vector<XmlNode> select_all(XmlNode context, std::string_view path) {
    std::vector<XmlNode> out;
    select_all(context, path, out);
    return out;
}

std::string node_text_utf8(XmlNode node) {
    if (!node) return {};
    // A single text child is read in place; anything else through libxml2.
    const xmlNode* n = node.get();
    if (n->children && !n->children->next && n->children->type == XML_TEXT_NODE)
        return trimmed(chars(n->children->content));
    if (!n->children) return {};
    // Joins the character data of nested elements, CDATA sections and entity references into a
    // newly allocated string, which must be released with xmlFree.
    xmlChar* content = xmlNodeGetContent(n);
    std::string s = trimmed(chars(content));
    xmlFree(content);
    return s;
}

std::string node_text(XmlNode node) { return utf8_to_cp932(node_text_utf8(node)); }

// An absent attribute gives nullopt, while id="" has no child nodes and gives an empty string.
// Unlike node text, the value is not trimmed.
std::optional<std::string> attribute_utf8(XmlNode node, std::string_view name) {
    const xmlAttr* a = find_attribute(node.get(), name);
    if (!a) return std::nullopt;
    const xmlNode* c = a->children;
    if (!c) return std::string();
    if (!c->next && c->type == XML_TEXT_NODE) return std::string(c->content ? chars(c->content) : "");
    // The value is in several pieces, or is not plain text; the 1 asks libxml2 to replace entity
    // references by their content.
    xmlChar* v = xmlNodeListGetString(a->doc, c, 1);
    std::string s = v ? chars(v) : "";
    xmlFree(v);
    return s;
}

std::optional<std::string> attribute_text(XmlNode node, std::string_view name) {
    auto v = attribute_utf8(node, name);
    if (!v) return std::nullopt;
    return utf8_to_cp932(*v);
}

std::string node_name(XmlNode node) {
    const xmlNode* n = node.get();
    if (!n) return {};
    std::string s;
    if (n->ns && n->ns->prefix) {
        s = chars(n->ns->prefix);
        s += ':';
    }
    if (n->name) s += chars(n->name);
    return s;
}

bool name_is(XmlNode node, std::string_view name) {
    const xmlNode* n = node.get();
    return n && qualified_name_is(n->ns, n->name, name);
}

XmlNode first_child_element(XmlNode node) {
    if (!node) return {};
    for (const xmlNode* c = node.get()->children; c; c = c->next)
        if (element(c)) return XmlNode(c);
    return {};
}

XmlNode next_sibling_element(XmlNode node) {
    if (!node) return {};
    for (const xmlNode* c = node.get()->next; c; c = c->next)
        if (element(c)) return XmlNode(c);
    return {};
}

// --- XmlStreamReader ---------------------------------------------------------

namespace {

// Errors of the document (not warnings) make the reader fail, wherever the
// reader is when libxml2 reports them.
void stream_error(void* arg, xmlErrorPtr error) {
    // Ends the reading for errors and fatal errors alike; warnings lie below this level and are
    // passed over.
    if (!error || error->level < XML_ERR_ERROR) return;
    // arg is the XmlStreamReader that open() or open_memory() registered.
    static_cast<XmlStreamReader*>(arg)->note_error(error_text(error));
}

}  // namespace

namespace {

// Text readers kept for the next document read on the thread: a new reader
// makes a new parser and name dictionary, under the process-wide lock of
// libxml2's dictionaries (see ThreadParser); a kept one is set to the next
// document with xmlReaderNewFile / xmlReaderNewMemory.
class ReaderPool {
public:
    ReaderPool() = default;
    ~ReaderPool() {
        for (xmlTextReaderPtr r : kept_) xmlFreeTextReader(r);
    }
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // A kept reader that cannot be set to the new document is freed, not put back, and the caller
    // gets null just as when a new reader cannot be made.
    xmlTextReaderPtr for_file(const char* path) {
        if (xmlTextReaderPtr r = take(); r) {
            if (xmlReaderNewFile(r, path, nullptr, kParseOptions) == 0) return r;
            xmlFreeTextReader(r);
            return nullptr;
        }
        return xmlReaderForFile(path, nullptr, kParseOptions);
    }
    xmlTextReaderPtr for_memory(const char* data, int size) {
        if (xmlTextReaderPtr r = take(); r) {
            if (xmlReaderNewMemory(r, data, size, nullptr, nullptr, kParseOptions) == 0) return r;
            xmlFreeTextReader(r);
            return nullptr;
        }
        return xmlReaderForMemory(data, size, nullptr, nullptr, kParseOptions);
    }
    // A reader done with; kept while a few are (a thread reads one or two
    // documents at once).
    void give_back(xmlTextReaderPtr r) {
        // Closing ends the work on the current document while keeping the reader object for reuse.
        // Nodes expanded from it are no longer valid.
        xmlTextReaderClose(r);
        if (kept_.size() < kKept)
            kept_.push_back(r);
        else
            xmlFreeTextReader(r);
    }

private:
    static constexpr std::size_t kKept = 4;
    // The reader leaves the pool while in use, so two documents open at once on a thread never
    // share one.
    xmlTextReaderPtr take() {
        if (kept_.empty()) return nullptr;
        xmlTextReaderPtr r = kept_.back();
        kept_.pop_back();
        return r;
    }
    // Owned, idle readers only, at most kKept of them; a fifth one given back is freed.
    std::vector<xmlTextReaderPtr> kept_;
};

ReaderPool& reader_pool() {
    thread_local ReaderPool pool;
    return pool;
}

}  // namespace

XmlStreamReader::XmlStreamReader() = default;
XmlStreamReader::~XmlStreamReader() { close(); }

// failed_ and reason_ are left as they are, so the outcome of a reading can still be asked for
// after closing. open() and open_memory() clear them.
void XmlStreamReader::close() {
    if (reader_) reader_pool().give_back(reader_);
    reader_ = nullptr;
    depth_ = -1;
    name_.clear();
    expanded_ = false;
}

bool XmlStreamReader::open(const std::filesystem::path& file) {
    close();
    failed_ = false;
    reason_.clear();
    quiet_parser();
    reader_ = reader_pool().for_file(file.c_str());
    if (!reader_) {
        failed_ = true;
        reason_ = "cannot be opened";
        return false;
    }
    // Registers this object's address with the parser. True means only that the input was opened;
    // malformed content shows up later, while moving through it.
    xmlTextReaderSetStructuredErrorHandler(reader_, stream_error, this);
    return true;
}

bool XmlStreamReader::open_memory(std::string_view xml) {
    close();
    failed_ = false;
    reason_.clear();
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) {
        failed_ = true;
        reason_ = "text too long";
        return false;
    }
    quiet_parser();
    reader_ = reader_pool().for_memory(xml.data(), static_cast<int>(xml.size()));
    if (!reader_) {
        failed_ = true;
        reason_ = "cannot be read";
        return false;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_, stream_error, this);
    return true;
}

// status is what libxml2's read calls return: 1 for a node, 0 at the end, negative on failure.
// Text, comments and end tags are read past until a start tag comes. At the end depth_ and name_
// keep the values of the last element.
bool XmlStreamReader::advance_to_element(int status) {
    for (;;) {
        if (status < 0) {
            failed_ = true;
            // The error handler has usually noted a reason during the read; the general last error
            // is only a fallback.
            if (reason_.empty()) {
                const xmlError* e = xmlGetLastError();
                reason_ = error_text(e);
            }
            return false;
        }
        if (status == 0) {
            return false;
        }
        if (xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT) {
            depth_ = xmlTextReaderDepth(reader_);
            const xmlChar* n = xmlTextReaderConstName(reader_);
            name_.assign(n ? chars(n) : "");
            return true;
        }
        status = xmlTextReaderRead(reader_);
    }
}

void XmlStreamReader::note_error(const std::string& reason) {
    // The first error is kept, since later ones are often only its consequences. The move in
    // progress may still return an element; the next one returns false because failed_ is set.
    if (!failed_) reason_ = reason;
    failed_ = true;
}

bool XmlStreamReader::next_element() {
    if (!reader_ || failed_) return false;
    // After expand() the content has already been seen as a subtree, so the whole element is
    // stepped over. In <a><b><c/></b><d/></a>, standing on b, the next element is d after an
    // expand and c without one.
    const int status = expanded_ ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_);
    expanded_ = false;
    return advance_to_element(status);
}

bool XmlStreamReader::skip_element() {
    if (!reader_ || failed_) return false;
    expanded_ = false;
    return advance_to_element(xmlTextReaderNext(reader_));
}

std::optional<std::string> XmlStreamReader::attribute(std::string_view name) const {
    if (!reader_) return std::nullopt;
    // libxml2 needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string n(name);
    xmlChar* v = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(n.c_str()));
    if (!v) return std::nullopt;
    std::string s = chars(v);
    xmlFree(v);
    return s;
}

XmlNode XmlStreamReader::expand() {
    if (!reader_ || failed_) return {};
    // The subtree belongs to the reader and must not be freed by the caller.
    xmlNodePtr n = xmlTextReaderExpand(reader_);
    if (!n) {
        failed_ = true;
        if (reason_.empty()) reason_ = error_text(xmlGetLastError());
        return {};
    }
    // Set only on success; it makes the next next_element() step over this element.
    expanded_ = true;
    return XmlNode(n);
}

// --- IdIndex -----------------------------------------------------------------

void IdIndex::clear() {
    entries_.clear();
    pool_.clear();
}

void IdIndex::add(std::int32_t position, std::string_view id) {
    // Identifiers lie end to end in one string: "a1" then "b22" give the pool "a1b22" with
    // (offset, length) of (0, 2) and (2, 3). Offsets are stored, not views, because the pool may
    // move as it grows. The entry must be pushed before the append, while the pool's size is still
    // this identifier's offset.
    entries_.push_back({position, static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(id.size())});
    pool_.append(id);
}

// The view points into the pool and holds until the next add() or clear().
std::string_view IdIndex::id_at(std::size_t k) const {
    const Entry& e = entries_[k];
    return std::string_view(pool_).substr(e.offset, e.length);
}

namespace {
// Byte-wise unsigned comparison, as strcmp (std::string_view compares chars
// through char_traits<char>, which compares as unsigned char).
int compare_ids(std::string_view a, std::string_view b) { return a.compare(b); }
}  // namespace

// Only the small entries are moved; the pool stays in the order of adding, so the offsets remain
// right.
void IdIndex::sort() {
    const std::string_view pool = pool_;
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        return compare_ids(pool.substr(a.offset, a.length), pool.substr(b.offset, b.length)) < 0;
    });
}

// Needs sort() first, and uses the same comparison. The candidates are [low, high): among "a",
// "c", "e" a search for "d" looks at "c" (low becomes 2), then "e" (high becomes 2), and ends with
// -1. An empty index gives -1 at once.
std::int32_t IdIndex::lookup(std::string_view id) const {
    std::size_t low = 0;
    std::size_t high = entries_.size();
    while (high > low) {
        const std::size_t mid = low + (high - low) / 2;
        const int c = compare_ids(id_at(mid), id);
        // The position in the original list, not the slot in the sorted entries.
        if (c == 0) return entries_[mid].position;
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

std::size_t build_id_index(const std::vector<XmlNode>& list, std::string_view attribute, IdIndex& index) {
    index.clear();
    for (std::size_t k = 0; k < list.size(); ++k) {
        const xmlAttr* a = find_attribute(list[k].get(), attribute);
        if (!a) continue;
        const auto v = attribute_utf8(list[k], attribute);
        // k counts the elements without the attribute too: of three elements where the second has
        // none, the entries hold positions 0 and 2 and the count returned is 2. The value is
        // present here, as the attribute was just found.
        index.add(static_cast<std::int32_t>(k), *v);
    }
    index.sort();
    return index.size();
}

std::int32_t lookup_id(const IdIndex& index, std::string_view id) { return index.lookup(id); }

// --- coordinates -------------------------------------------------------------

double parse_xml_number(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    // from_chars accepts no leading '+', so one is dropped: "+35.5" gives 35.5. Before another
    // sign it stays, so "+-3" fails to convert and gives 0 instead of -3.
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Overflow such as "1e999" arrives as an error code, while "inf" and "nan" convert without one
    // and need the finite test. Text after the number is ignored: "35.5abc" gives 35.5.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

XmlPosition parse_position(std::string_view text) {
    XmlPosition p;
    // Only a space separates, not a tab. "35.5 139.25" gives y = 35.5 and x = 139.25; a text that
    // starts with a space has an empty first part, so y is 0.
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        p.x = parse_xml_number(text);
        return p;
    }
    p.y = parse_xml_number(text.substr(0, blank));
    p.x = parse_xml_number(text.substr(blank + 1));
    return p;
}

void parse_position_lines(std::string_view text, std::vector<XmlPosition>& out) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        // Only a line of no length is skipped; one holding just blanks still adds a position of 0,
        // 0. A last line without a line feed counts as well.
        if (!line.empty()) out.push_back(parse_position(line));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
}

}  // namespace grivlet
