// Text the server reads from a request or writes about one: the query
// string, the words /speech accepts, what goes into the access log and
// into an HTML page.
#pragma once

#include <optional>
#include <string>

namespace qcy {

// The value of the one `name` parameter of a request target's query
// string ("+" read as a space, %XX decoded); nullopt when it is missing,
// repeated or badly encoded.
std::optional<std::string> queryParameter(const std::string &target, const std::string &name);

// Whether /speech may be asked to say `w`: a short run of Latin letters,
// apostrophes, hyphens, spaces and dots, as the site's words are.
bool looksLikeAWord(const std::string &w);

// Request targets go to the log verbatim apart from bytes that could forge
// log lines or confuse a terminal, which are written as %XX.
std::string printable(const std::string &s);

std::string htmlEscape(const std::string &s);

} // namespace qcy
