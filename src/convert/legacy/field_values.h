// The value texts of output fields, set record by record. Most records repeat
// a value of the record before; such a text is left as it is.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace grivlet {

inline void set_text(std::string& value, std::string_view text) {
    // Values are a few bytes long: compared here, not by a library call.
    bool same = value.size() == text.size();
    for (std::size_t i = 0; same && i < text.size(); ++i) same = value[i] == text[i];
    if (!same) value.assign(text.data(), text.size());
}

// Decimal digits of v, as std::to_string writes them.
inline void set_int(std::string& value, int v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    set_text(value, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// A whole-number field through one run of records into one set: a number
// that repeats the one before leaves the text as it is, without converting.
class IntValue {
public:
    explicit IntValue(std::string& value) : value_(value) {}
    void set(int v) {
        if (known_ && v == last_) return;
        set_int(value_, v);
        last_ = v;
        known_ = true;
    }

private:
    std::string& value_;
    int last_ = 0;
    bool known_ = false;
};

}  // namespace grivlet
