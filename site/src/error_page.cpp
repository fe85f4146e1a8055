/*
 * Builds the HTML page sent in place of a file when a request fails. The page shows the status
 * number, plus a title and a sentence chosen by status. Its home link and icon link are relative
 * to the request's path, so they resolve under whatever prefix the site is served from.
 */
#include "error_page.h"

#include "http_text.h"

#include <microhttpd.h>

namespace qcy {

std::string homeLinkFor(const std::string &target)
{
    // The query and fragment are cut off first, so slashes in them do not count. Depth is the
    // number of slashes after the first character: "/a/b/c" gives 2 and "../../", "/a/" gives 1
    // and "../", while "/" and "/x" give 0 and "./".
    const std::string path = target.substr(0, target.find_first_of("?#"));
    size_t depth = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/')
            ++depth;
    }
    std::string link;
    for (size_t i = 0; i < depth; ++i)
        link += "../";
    return link.empty() ? "./" : link;
}

namespace {

struct ErrorText {
    const char *title;
    const char *text;
};

// Any status without its own entry, such as the 400 that serveSpeech sends, falls to the general
// wording.
ErrorText errorText(int status)
{
    switch (status) {
    case MHD_HTTP_NOT_FOUND:
        return {"找不到这个页面", "你要找的页面不存在，可能是地址输错了，或者页面已经搬走了。"};
    case MHD_HTTP_METHOD_NOT_ALLOWED:
        return {"不支持这种请求", "这个网站只提供浏览（GET 和 HEAD 请求）。"};
    case MHD_HTTP_CONTENT_TOO_LARGE:
        return {"请求太大", "发送的数据太多，服务器没有处理。"};
    case MHD_HTTP_SERVICE_UNAVAILABLE:
        return {"暂时无法提供", "服务器现在忙不过来，或者读音功能不可用，请稍后再试。"};
    default:
        return {"请求出错", "服务器无法处理这个请求。"};
    }
}

} // namespace

std::string errorPage(int status, const std::string &target)
{
    const ErrorText words = errorText(status);
    const std::string title = words.title;
    // The link lands in two double-quoted href attributes, so it is escaped once here. The title
    // and text come from the fixed table and are inserted as they are.
    const std::string home = htmlEscape(homeLinkFor(target));
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + title + " - 晴川叶</title>"
           "<link rel=\"icon\" href=\"" + home + "img/logo.svg\" type=\"image/svg+xml\">"
           "<style>body{font-family:\"Noto Sans CJK SC\",\"Noto Sans SC\",\"Microsoft YaHei\",sans-serif;"
           "margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
           "background:#f3f8f4;color:#24332a}main{max-width:28em;padding:1.5em;text-align:center}"
           "h1{font-size:1.4em;color:#2f7d4f;margin:.2em 0}p{line-height:1.6}"
           "a{display:inline-block;margin-top:.6em;padding:.45em 1.2em;border-radius:999px;"
           "background:#2f7d4f;color:#fff;text-decoration:none}</style></head>"
           "<body><main><p style=\"font-size:2.4em;margin:0\">" + std::to_string(status) + "</p>"
           "<h1>" + title + "</h1><p>" + words.text + "</p>"
           "<a href=\"" + home + "\">返回晴川叶首页</a></main></body></html>\n";
}

} // namespace qcy
