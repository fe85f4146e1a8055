// The site server's pure parts, called in process: header values, query
// strings, file lookup in a real folder, and the error page. The server
// binary itself is driven over sockets by server_test.cpp.

#include "error_page.h"
#include "http_headers.h"
#include "http_text.h"
#include "site_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Qt Test calls each X_data to fill a table of rows, then runs X once per row, with QFETCH pulling
// that row's columns. initTestCase runs before all of them and builds the folder that lookup
// reads.
class SiteTextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void acceptsGzip_data();
    void acceptsGzip();
    void etagMatches_data();
    void etagMatches();
    void httpDates_data();
    void httpDates();
    void queryParameter_data();
    void queryParameter();
    void speakableWords_data();
    void speakableWords();
    void percentDecode_data();
    void percentDecode();
    void lookup_data();
    void lookup();
    void contentTypes_data();
    void contentTypes();
    void errorPage_data();
    void errorPage();
    void logText_data();
    void logText();

private:
    void makeSite();
    // Every test function shares this folder, and only lookup reads it. QTemporaryDir deletes it
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

void SiteTextTest::acceptsGzip_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("plain") << "gzip" << true;
    QTest::newRow("browser list") << "gzip, deflate, br" << true;
    QTest::newRow("x-gzip") << "x-gzip" << true;
    QTest::newRow("upper case") << "GZIP" << true;
    // Any nonzero quality accepts gzip, even one lower than other codings.
    QTest::newRow("with quality") << "br;q=1.0, gzip;q=0.5" << true;
    QTest::newRow("refused") << "gzip;q=0" << false;
    // A zero quality refuses gzip however it is spelt, with spaces or extra zeros.
    QTest::newRow("refused, spaces") << "gzip ; q=0.000" << false;
    QTest::newRow("star") << "*" << true;
    QTest::newRow("star refused") << "*;q=0" << false;
    // An explicit gzip refusal wins over an accepting "*".
    QTest::newRow("star but gzip refused") << "*, gzip;q=0" << false;
    // A quality that is not a number from 0 to 1 is read as a refusal.
    QTest::newRow("junk quality") << "gzip;q=abc" << false;
    QTest::newRow("quality above one") << "gzip;q=2" << false;
    QTest::newRow("other codings only") << "deflate, br" << false;
    QTest::newRow("identity") << "identity" << false;
    QTest::newRow("empty") << "" << false;
    // Empty list items are skipped rather than ending the scan.
    QTest::newRow("empty items") << " , ,gzip" << true;
}

void SiteTextTest::acceptsGzip()
{
    QFETCH(QString, header);
    QFETCH(bool, gzip);
    QCOMPARE(qcy::acceptsGzip(header.toStdString()), gzip);
}

void SiteTextTest::etagMatches_data()
{
    QTest::addColumn<QString>("ifNoneMatch");
    QTest::addColumn<QString>("etag");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << "\"abc\"" << "\"abc\"" << true;
    QTest::newRow("other") << "\"abd\"" << "\"abc\"" << false;
    // Whitespace around the commas is tolerated.
    QTest::newRow("in a list") << "\"x\", \"abc\" ,\"y\"" << "\"abc\"" << true;
    // Weak and strong forms of the same tag match in either direction.
    QTest::newRow("weak request") << "W/\"abc\"" << "\"abc\"" << true;
    QTest::newRow("weak ours") << "\"abc\"" << "W/\"abc\"" << true;
    QTest::newRow("star") << "*" << "\"abc\"" << true;
    // The quotes are part of the tag, so a bare abc is a different tag.
    QTest::newRow("unquoted is another tag") << "abc" << "\"abc\"" << false;
    QTest::newRow("empty") << "" << "\"abc\"" << false;
}

void SiteTextTest::etagMatches()
{
    QFETCH(QString, ifNoneMatch);
    QFETCH(QString, etag);
    QFETCH(bool, matches);
    QCOMPARE(qcy::etagListMatches(ifNoneMatch.toStdString(), etag.toStdString()), matches);
}

void SiteTextTest::httpDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("time"); // -1: not a date
    QTest::newRow("example") << "Sun, 06 Nov 1994 08:49:37 GMT" << qint64(784111777);
    QTest::newRow("epoch") << "Thu, 01 Jan 1970 00:00:00 GMT" << qint64(0);
    QTest::newRow("leap day") << "Thu, 29 Feb 2024 12:00:00 GMT" << qint64(1709208000);
    // Only the fixed form is accepted: a short weekday, a comma, day month year, time and GMT. The
    // older dash and asctime forms are rejected.
    QTest::newRow("obsolete form") << "Sunday, 06-Nov-94 08:49:37 GMT" << qint64(-1);
    QTest::newRow("asctime form") << "Sun Nov  6 08:49:37 1994" << qint64(-1);
    QTest::newRow("trailing junk") << "Sun, 06 Nov 1994 08:49:37 GMT x" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void SiteTextTest::httpDates()
{
    QFETCH(QString, text);
    QFETCH(qint64, time);
    const auto parsed = qcy::parseHttpDate(text.toStdString());
    // nullopt maps to -1, so a single column covers both valid and invalid input.
    QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), time);
    // What we send must read back as the same moment.
    if (time >= 0)
        QCOMPARE(qcy::formatHttpDate(std::time_t(time)), text.toStdString());
}

void SiteTextTest::queryParameter_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::newRow("one") << "/speech?w=apple" << true << "apple";
    QTest::newRow("among others") << "/speech?a=1&w=ice%20cream&b=2" << true << "ice cream";
    QTest::newRow("plus is a space") << "/speech?w=ice+cream" << true << "ice cream";
    QTest::newRow("encoded plus") << "/speech?w=a%2Bb" << true << "a+b";
    // The fragment is removed before the query is split.
    QTest::newRow("fragment left out") << "/speech?w=go#top" << true << "go";
    QTest::newRow("empty value") << "/speech?w=" << true << "";
    // A key with no equals sign counts as present with an empty value.
    QTest::newRow("no equals sign") << "/speech?w" << true << "";
    QTest::newRow("UTF-8") << "/speech?w=%E6%B0%B4" << true << "水";
    QTest::newRow("missing") << "/speech?word=apple" << false << "";
    QTest::newRow("no query") << "/speech" << false << "";
    // A key that appears twice counts as not found, not as either value.
    QTest::newRow("repeated") << "/speech?w=a&w=b" << false << "";
    // A malformed escape makes the parameter unavailable rather than passing its raw text through.
    QTest::newRow("bad escape") << "/speech?w=%G1" << false << "";
    QTest::newRow("cut escape") << "/speech?w=ab%2" << false << "";
}

void SiteTextTest::queryParameter()
{
    QFETCH(QString, target);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // Every row asks for the parameter "w".
    const auto got = qcy::queryParameter(target.toStdString(), "w");
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(QString::fromStdString(*got), value);
}

void SiteTextTest::speakableWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("speakable");
    QTest::newRow("word") << "apple" << true;
    QTest::newRow("capital") << "English" << true;
    QTest::newRow("phrase") << "ice cream" << true;
    QTest::newRow("apostrophe") << "don't" << true;
    QTest::newRow("hyphen") << "well-known" << true;
    QTest::newRow("abbreviation") << "a.m." << true;
    // 48 characters is the longest accepted length; the next row shows that 49 fails.
    QTest::newRow("longest") << QString(48, QLatin1Char('a')) << true;
    QTest::newRow("too long") << QString(49, QLatin1Char('a')) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("digits") << "mp3" << false;
    QTest::newRow("Chinese") << "水" << false;
    QTest::newRow("markup") << "<b>" << false;
    QTest::newRow("path") << "../x" << false;
}

void SiteTextTest::speakableWords()
{
    QFETCH(QString, word);
    QFETCH(bool, speakable);
    QCOMPARE(qcy::looksLikeAWord(word.toStdString()), speakable);
}

void SiteTextTest::percentDecode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plain") << "/a/b.html" << true << QByteArray("/a/b.html");
    QTest::newRow("space") << "a%20b" << true << QByteArray("a b");
    QTest::newRow("lower hex") << "%e6%b0%b4" << true << QByteArray("\xe6\xb0\xb4");
    // The three-argument constructor keeps the NUL and the bytes after it, which a C string would
    // cut off.
    QTest::newRow("NUL kept as a byte") << "a%00b" << true << QByteArray("a\0b", 3);
    // Unlike queryParameter, a plain percent decode leaves '+' as it is.
    QTest::newRow("plus stays") << "a+b" << true << QByteArray("a+b");
    QTest::newRow("bad digit") << "%zz" << false << QByteArray();
    QTest::newRow("cut at end") << "abc%4" << false << QByteArray();
    QTest::newRow("lone percent") << "%" << false << QByteArray();
}

void SiteTextTest::percentDecode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, decoded);
    const auto got = qcy::percentDecode(text.toStdString());
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(QByteArray::fromStdString(*got), decoded);
}

void SiteTextTest::initTestCase()
{
    makeSite();
}

// A small site with the kinds of entries a lookup must tell apart: pages,
// a folder with and without an index, hidden files, and links that lead
// inside and outside the folder.
void SiteTextTest::makeSite()
{
    // A failing QVERIFY returns from makeSite only, but the failure is still recorded against
    // initTestCase.
    QVERIFY(m_dir.isValid());
    const fs::path base(m_dir.path().toStdString());
    const fs::path root = base / "www";
    // "secret" sits beside www, outside the served root, so that links can point out of it.
    for (const char *folder : {"www/llk", "www/empty", "www/css", "www/.git", "secret"})
        fs::create_directories(base / folder);
    for (const char *file : {"www/index.html", "www/search.html", "www/llk/index.html", "www/css/site.css",
                             "www/.hidden", "www/.git/config", "www/a b.html", "secret/key.txt"}) {
        // Each file holds its own relative path as content.
        std::ofstream(base / file) << file;
    }
    // The link targets are absolute paths: one file outside the root, one file inside, and one
    // folder outside.
    fs::create_symlink(base / "secret" / "key.txt", root / "outside.txt");
    fs::create_symlink(root / "css" / "site.css", root / "inside.css");
    fs::create_symlink(base / "secret", root / "outdir");
}

void SiteTextTest::lookup_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind"); // file, redirect, none
    QTest::addColumn<QString>("result"); // the file under www/, or the Location
    QTest::newRow("home") << "/" << "file" << "index.html";
    QTest::newRow("page") << "/search.html" << "file" << "search.html";
    // A .php name is served by the .html page of the same stem.
    QTest::newRow("old page name") << "/search.php" << "file" << "search.html";
    QTest::newRow("query and fragment") << "/search.php?q=apple#x" << "file" << "search.html";
    QTest::newRow("folder index") << "/llk/" << "file" << "llk/index.html";
    // The redirect Location is relative ("llk/"), and the next row shows that the query is not
    // carried into it.
    QTest::newRow("folder without slash") << "/llk" << "redirect" << "llk/";
    QTest::newRow("folder with query") << "/llk?x=1" << "redirect" << "llk/";
    QTest::newRow("folder without index") << "/empty/" << "none" << "";
    QTest::newRow("encoded space") << "/a%20b.html" << "file" << "a b.html";
    // Repeated slashes collapse to one.
    QTest::newRow("double slash") << "//css//site.css" << "file" << "css/site.css";
    QTest::newRow("file with slash") << "/search.html/" << "none" << "";
    QTest::newRow("missing") << "/nothing.html" << "none" << "";
    QTest::newRow("dot-dot") << "/../secret/key.txt" << "none" << "";
    // The .. check applies after decoding, so escaped dots are caught as well.
    QTest::newRow("encoded dot-dot") << "/%2e%2e/secret/key.txt" << "none" << "";
    // An encoded slash or backslash is never treated as a path separator.
    QTest::newRow("encoded slash") << "/css%2fsite.css" << "none" << "";
    QTest::newRow("encoded backslash") << "/css%5csite.css" << "none" << "";
    QTest::newRow("encoded NUL") << "/index.html%00.css" << "none" << "";
    QTest::newRow("control byte") << "/index%0a.html" << "none" << "";
    QTest::newRow("bad escape") << "/index%zz.html" << "none" << "";
    QTest::newRow("hidden file") << "/.hidden" << "none" << "";
    QTest::newRow("hidden folder") << "/.git/config" << "none" << "";
    QTest::newRow("link leading out") << "/outside.txt" << "none" << "";
    QTest::newRow("folder link leading out") << "/outdir/key.txt" << "none" << "";
    // A link that stays inside resolves to the real file's path, not the link's own path.
    QTest::newRow("link inside") << "/inside.css" << "file" << "css/site.css";
    // Only targets that begin with '/' are looked up; the absolute form, "*" and empty targets
    // find nothing.
    QTest::newRow("absolute form") << "http://127.0.0.1/index.html" << "none" << "";
    QTest::newRow("asterisk form") << "*" << "none" << "";
    QTest::newRow("empty") << "" << "none" << "";
}

void SiteTextTest::lookup()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);
    QFETCH(QString, result);
    // The root is made canonical because results are compared as strings with root / result, and
    // resolved paths such as that of inside.css would not match a root that still contains links.
    const fs::path root = fs::canonical(fs::path(m_dir.path().toStdString()) / "www");
    const qcy::SiteFolder site(root);
    const qcy::Lookup found = site.lookup(target.toStdString());
    // The enum is turned into text so that a failing QCOMPARE prints readable values.
    const QString gotKind = found.kind == qcy::Lookup::Kind::File ? QStringLiteral("file")
        : found.kind == qcy::Lookup::Kind::Redirect              ? QStringLiteral("redirect")
                                                                  : QStringLiteral("none");
    QCOMPARE(gotKind, kind);
    if (kind == QLatin1String("file"))
        QCOMPARE(QString::fromStdString(found.file.string()), QString::fromStdString((root / result.toStdString()).string()));
    else if (kind == QLatin1String("redirect"))
        QCOMPARE(QString::fromStdString(found.location), result);
}

void SiteTextTest::contentTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    QTest::newRow("page") << "index.html" << "text/html; charset=utf-8";
    QTest::newRow("module") << "js/site.js" << "text/javascript; charset=utf-8";
    QTest::newRow("data") << "data/words.json" << "application/json";
    QTest::newRow("picture") << "img/logo.svg" << "image/svg+xml";
    // Extensions are matched regardless of case.
    QTest::newRow("upper-case extension") << "img/A.PNG" << "image/png";
    QTest::newRow("speech") << "a.wav" << "audio/wav";
    QTest::newRow("unknown") << "notes.xyz" << "application/octet-stream";
    // A name with no extension falls back to the generic binary type, as an unknown extension
    // does.
    QTest::newRow("none") << "LICENSE" << "application/octet-stream";
}

void SiteTextTest::contentTypes()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QCOMPARE(QString::fromStdString(qcy::contentTypeFor(file.toStdString())), type);
}

void SiteTextTest::errorPage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("home");
    QTest::newRow("not found, top") << 404 << "/nothing.html" << "找不到这个页面" << "./";
    // The home link climbs one level per folder in the path: "/a/b/c.html" sits two folders deep,
    // giving "../../". Slashes in the query are not counted.
    QTest::newRow("not found, deep") << 404 << "/a/b/c.html?x=/y/z" << "找不到这个页面" << "../../";
    QTest::newRow("method") << 405 << "/" << "不支持这种请求" << "./";
    // "/llk/" sits one folder deep, giving "../".
    QTest::newRow("too large") << 413 << "/llk/" << "请求太大" << "../";
    QTest::newRow("busy") << 503 << "/speech?w=a" << "暂时无法提供" << "./";
    QTest::newRow("bad request") << 400 << "/speech?w=1" << "请求出错" << "./";
}

void SiteTextTest::errorPage()
{
    QFETCH(int, status);
    QFETCH(QString, target);
    QFETCH(QString, title);
    QFETCH(QString, home);
    const QString page = QString::fromStdString(qcy::errorPage(status, target.toStdString()));
    QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html>")));
    QVERIFY(page.contains(QLatin1String("<html lang=\"zh-CN\">")));
    QVERIFY(page.contains(QStringLiteral("<title>%1 - 晴川叶</title>").arg(title)));
    QVERIFY(page.contains(QStringLiteral("<h1>%1</h1>").arg(title)));
    // The status number must appear as the text that ends a paragraph.
    QVERIFY(page.contains(QStringLiteral(">%1</p>").arg(status)));
    QVERIFY(page.contains(QStringLiteral("<a href=\"%1\">返回晴川叶首页</a>").arg(home)));
    // The logo link uses the same relative prefix as the home link, so the page still works at any
    // depth.
    QVERIFY(page.contains(QStringLiteral("href=\"%1img/logo.svg\"").arg(home)));
    QCOMPARE(QString::fromStdString(qcy::homeLinkFor(target.toStdString())), home);
}

void SiteTextTest::logText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << QByteArray("/index.html") << "/index.html" << "/index.html";
    // CR and LF are escaped in the log text, so a target cannot start a forged log line. The HTML
    // form keeps them, because there escaping markup is what matters.
    QTest::newRow("forged line") << QByteArray("/a\r\n1.2.3.4 GET /") << "/a%0D%0A1.2.3.4 GET /"
                                 << "/a\r\n1.2.3.4 GET /";
    QTest::newRow("escape sequence") << QByteArray("/\x1b[2J") << "/%1B[2J" << "/\x1b[2J";
    QTest::newRow("delete") << QByteArray("/\x7f") << "/%7F" << "/\x7f";
    // Markup passes through the log text unchanged but is entity-escaped for HTML, ampersands and
    // quotes included.
    QTest::newRow("markup") << QByteArray("/<a href=\"x\">&") << "/<a href=\"x\">&"
                            << "/&lt;a href=&quot;x&quot;&gt;&amp;";
    // Bytes of 0x80 and above are left alone in both forms, so UTF-8 text survives.
    QTest::newRow("UTF-8 kept") << QByteArray("/水") << "/水" << "/水";
}

void SiteTextTest::logText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, logged);
    QFETCH(QString, html);
    QCOMPARE(QString::fromStdString(qcy::printable(raw.toStdString())), logged);
    QCOMPARE(QString::fromStdString(qcy::htmlEscape(raw.toStdString())), html);
}

// This supplies main with a QCoreApplication and no GUI. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(SiteTextTest)
#include "tst_sitetext.moc"
