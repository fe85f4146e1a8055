/*
 * Stateless text helpers for request handling. They pick a single parameter out of a query string,
 * screen the word /speech is asked to say, keep request text to one log line, and escape text for
 * HTML.
 */
#include "http_text.h"

#include "site_files.h"

#include <cstdio>

namespace qcy {

namespace {

// Words of the site are short; anything longer is not a word of it.
constexpr size_t kMaxWordBytes = 48;

} // namespace

std::optional<std::string> queryParameter(const std::string &target, const std::string &name)
{
    const size_t q = target.find('?');
    if (q == std::string::npos)
        return std::nullopt;
    // The query runs to the first '#' after the '?'. When there is none, find returns npos, the
    // length arithmetic wraps to a huge value, and substr simply takes the rest of the target.
    std::string query = target.substr(q + 1, target.find('#', q) - q - 1);
    std::optional<std::string> found;
    size_t pos = 0;
    // The comparison is `<=` so that the piece after the last '&' is examined, and an empty query
    // is examined once. For "w=cat&x" the loop looks at "w=cat", then "x", and stops with pos at
    // 8.
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        std::string item = query.substr(pos, amp - pos);
        const size_t eq = item.find('=');
        // Keys are compared undecoded. A bare "w" with no '=' counts as present with an empty
        // value, which looksLikeAWord later rejects.
        if (item.substr(0, eq) == name) {
            // A second occurrence fails the whole lookup rather than picking one of the values.
            if (found)
                return std::nullopt;
            std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
            for (char &c : value) {
                // '+' becomes a space before percent-decoding, so "%2B" still yields a literal
                // '+'.
                if (c == '+')
                    c = ' ';
            }
            auto decoded = percentDecode(value);
            if (!decoded)
                return std::nullopt;
            found = std::move(*decoded);
        }
        pos = amp + 1;
    }
    return found;
}

bool looksLikeAWord(const std::string &w)
{
    if (w.empty() || w.size() > kMaxWordBytes)
        return false;
    for (unsigned char c : w) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '\'' && c != '-' && c != ' ' && c != '.')
            return false;
    }
    return true;
}

std::string printable(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        // Control bytes and DEL are written as %XX, so a newline (0x0A) becomes "%0A" and cannot
        // start a forged log line; bytes of 0x80 and above pass through unchanged.
        if (c < 0x20 || c == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string htmlEscape(const std::string &s)
{
    // The single quote is left as it is; the only HTML built here puts escaped text between tags
    // or inside double-quoted attributes.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

} // namespace qcy
