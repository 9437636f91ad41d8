// XML access on libxml2: the small set of operations the XML-edition
// converters use.
//
//   XmlDocument      a whole file parsed into a tree (small files, tests)
//   XmlStreamReader  a file read element by element; one element at a time can
//                    be expanded into a subtree and queried in place (large files)
//   select_one / select_all / node_text / attribute_text / node_name
//                    queries on an element (of either source), evaluated in place
//   IdIndex          identifiers of an element list, sorted byte-wise, looked up
//                    by binary search; grows without limit
//   parse_position / parse_position_lines   coordinate texts
//
// Parser settings everywhere: no network access, no external entities, no DTD
// loading, no validation, ignorable white space dropped.
//
// Location paths are child steps only: names separated by "/", optionally
// starting with "/" (absolute, from the document). A step matches an element
// whose qualified name as written in the document ("jps:GM_Curve", "dataset")
// equals it byte for byte; an unprefixed step matches only an element written
// without prefix. Paths and names are UTF-8, as the document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;
struct _xmlTextReader;

namespace grivlet {

// An element of a document or of an expanded stream element; null when none.
// Valid as long as its source keeps it (the document, or the stream reader
// until it moves past the element).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(const _xmlNode* node) : node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }
    const _xmlNode* get() const { return node_; }
    bool operator==(const XmlNode&) const = default;

private:
    const _xmlNode* node_ = nullptr;
};

// One parsed file.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses the file (any earlier content released). False when it is not
    // well-formed or cannot be read; parse_error_reason() then says why.
    bool load(const std::filesystem::path& file);
    // Parses XML text from memory alike.
    bool parse_text(std::string_view xml);
    bool loaded() const { return doc_ != nullptr; }
    void release();

    // The document's root element (null when nothing is loaded).
    XmlNode root() const;
    // The parser's reason for the last failed load (UTF-8, one line).
    const std::string& parse_error_reason() const { return reason_; }

private:
    _xmlDoc* doc_ = nullptr;
    std::string reason_;
};

// First element matching path under context, in document order; null when none.
XmlNode select_one(XmlNode context, std::string_view path);
// An absolute path ("/acj:GI/dataset") from the document's root; a relative one
// from the root element as context.
XmlNode select_one(const XmlDocument& doc, std::string_view path);
// Every element matching path under context, in document order (appended to out).
void select_all(XmlNode context, std::string_view path, std::vector<XmlNode>& out);
std::vector<XmlNode> select_all(XmlNode context, std::string_view path);

// Text content (all character data of the element and its descendants) with
// leading and trailing white space removed: as UTF-8 (for identifiers and
// numbers), and as program text (CP932) for tables and messages.
std::string node_text_utf8(XmlNode node);
std::string node_text(XmlNode node);
// The attribute written with this qualified name ("id", "idref", "gml:id"):
// UTF-8 / program text; nullopt when the element has none.
std::optional<std::string> attribute_utf8(XmlNode node, std::string_view name);
std::optional<std::string> attribute_text(XmlNode node, std::string_view name);
// Qualified name as written, prefix included ("lc:CLandformClass"), UTF-8.
std::string node_name(XmlNode node);
// True when the node's qualified name equals name (no allocation).
bool name_is(XmlNode node, std::string_view name);
// Child elements in document order (text and comments passed over).
XmlNode first_child_element(XmlNode node);
XmlNode next_sibling_element(XmlNode node);

// A file read element by element (libxml2's streaming reader). Memory stays
// that of the element being read plus its ancestors.
class XmlStreamReader {
public:
    XmlStreamReader();
    ~XmlStreamReader();
    XmlStreamReader(const XmlStreamReader&) = delete;
    XmlStreamReader& operator=(const XmlStreamReader&) = delete;

    // Opens the file; false when it cannot be opened.
    bool open(const std::filesystem::path& file);
    // Reads from memory (the text must outlive the reader).
    bool open_memory(std::string_view xml);
    void close();

    // Moves to the next element start tag in document order; false at the end
    // of the document or at a parse error (failed() tells them apart).
    bool next_element();
    // Moves past the current element and its content, then to the next element
    // start tag, as next_element().
    bool skip_element();
    // The current element's depth (root element 0) and qualified name (UTF-8).
    int depth() const { return depth_; }
    std::string_view name() const { return name_; }
    // An attribute of the current element, without expanding it.
    std::optional<std::string> attribute(std::string_view name) const;
    // The current element with its whole content as a subtree, valid until the
    // reader moves; its ancestors' namespace declarations stay in scope.
    // Null at a parse error inside the element. The next move skips it.
    XmlNode expand();

    // True once the document turned out not to be well-formed (or unreadable).
    bool failed() const { return failed_; }
    // The parser's reason for the failure (UTF-8, one line).
    const std::string& error_reason() const { return reason_; }
    // Called by the parser's error handler.
    void note_error(const std::string& reason);

private:
    bool advance_to_element(int status);
    _xmlTextReader* reader_ = nullptr;
    int depth_ = -1;
    std::string name_;
    bool expanded_ = false;
    bool failed_ = false;
    std::string reason_;
};

// Identifiers of one element list: entry k holds the position of an element in
// its list and the text of its identifying attribute. Sorted byte-wise
// (unsigned, as strcmp); lookup by binary search. Identifiers of any length,
// any number of entries. Duplicates are kept; which one a lookup finds is not
// defined.
class IdIndex {
public:
    void clear();
    // Adds one entry; call sort() after the last.
    void add(std::int32_t position, std::string_view id);
    void sort();
    std::size_t size() const { return entries_.size(); }
    // Stored position of the entry whose identifier equals id, or -1.
    std::int32_t lookup(std::string_view id) const;
    // Entry k after sort() (for tests): its identifier and position.
    std::string_view id_at(std::size_t k) const;
    std::int32_t position_at(std::size_t k) const { return entries_[k].position; }

private:
    struct Entry {
        std::int32_t position;
        std::uint32_t offset;  // into pool_
        std::uint32_t length;
    };
    std::vector<Entry> entries_;
    std::string pool_;
};

// Fills index from list (list order = positions): one entry per element that
// has the attribute (an element without it gets no entry but keeps its
// position); sorted. Returns the number of entries.
std::size_t build_id_index(const std::vector<XmlNode>& list, std::string_view attribute, IdIndex& index);
// index.lookup(id): position or -1.
std::int32_t lookup_id(const IdIndex& index, std::string_view id);

// A position of a coordinate text: x = second number, y = first.
struct XmlPosition {
    double x = 0;
    double y = 0;
};

// "lat lon" (first axis first): the text before the first blank gives y, the
// text after it x; each converted as a decimal number after skipping leading
// white space, up to the first character that cannot continue it (nothing
// numeric: 0; a value that is not finite: 0). No blank: y = 0, x = the text.
XmlPosition parse_position(std::string_view text);
// A list text of one position per line ("\n"); empty lines skipped. Appended.
void parse_position_lines(std::string_view text, std::vector<XmlPosition>& out);
// The leading decimal number of text (white space skipped), 0 when none or
// when not finite.
double parse_xml_number(std::string_view text);

}  // namespace grivlet
