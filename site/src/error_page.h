// The page a visitor sees instead of a file: in Chinese, in the site's
// colours, with a way back home that works under any base address.
#pragma once

#include <string>

namespace qcy {

// The way back to the home page from a request target, relative so that
// it works under every base address: "/a/b/c" is two folders deep, so
// "../../".
std::string homeLinkFor(const std::string &target);

// A whole HTML page for `status`, answering `target` (as it arrived).
std::string errorPage(int status, const std::string &target);

} // namespace qcy
