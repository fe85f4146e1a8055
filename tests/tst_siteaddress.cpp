// Which addresses the embedded view shows, sends to the desktop's browser
// or refuses: plain rules on addresses, checked without an engine.

#include "services/webview/SiteAddress.h"

#include <QUrl>
#include <QtTest>

// One data-driven test checks classifyAddress against a base address, with no application object
// and no engine.
class TestSiteAddress : public QObject
{
    Q_OBJECT

private slots:
    void siteAddresses_data();
    void siteAddresses();
};

void TestSiteAddress::siteAddresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("verdict");
    // Verdicts are kept as ints so the table can use a plain column type, and the test casts the
    // result the same way.
    const int show = int(SiteVerdict::Show);
    const int outside = int(SiteVerdict::OpenOutside);
    const int refuse = int(SiteVerdict::Refuse);
    const QString site = QStringLiteral("http://learn.example.org/site/");
    QTest::newRow("a page") << site << "http://learn.example.org/site/llk/" << show;
    QTest::newRow("the base itself") << site << "http://learn.example.org/site/" << show;
    // The base folder without its slash is expected to be shown, while "/sitemap/" below, which
    // shares the prefix "/site", goes outside: a match must cover whole path segments.
    QTest::newRow("the folder without its slash") << site << "http://learn.example.org/site" << show;
    QTest::newRow("host in capitals") << site << "HTTP://LEARN.example.org/site/a" << show;
    QTest::newRow("default port written out") << site << "http://learn.example.org:80/site/a" << show;
    QTest::newRow("another port") << site << "http://learn.example.org:8080/site/a" << outside;
    QTest::newRow("https") << site << "https://learn.example.org/site/a" << outside;
    QTest::newRow("a folder that starts alike") << site << "http://learn.example.org/sitemap/" << outside;
    // ".." is expected to be resolved before the check, so this address leaves the base folder.
    QTest::newRow("out by ..") << site << "http://learn.example.org/site/../admin/" << outside;
    // The host here is evil.example; the text before "@" is only a user name.
    QTest::newRow("a user name") << site << "http://learn.example.org@evil.example/site/" << outside;
    QTest::newRow("user name on the host") << site << "http://someone@learn.example.org/site/" << outside;
    QTest::newRow("a host that ends alike") << site << "http://evil-learn.example.org/site/" << outside;
    QTest::newRow("file") << site << "file:///site/a" << refuse;
    QTest::newRow("data") << site << "data:text/html,x" << refuse;
    QTest::newRow("javascript") << site << "javascript:alert(1)" << refuse;
    QTest::newRow("about:blank") << site << "about:blank" << refuse;
    QTest::newRow("http without a host") << site << "http:///site/" << refuse;
    // With "/" as the base, any path on that host and port is shown, but another port, or another
    // name for the same machine, goes outside.
    QTest::newRow("root site, any path") << "http://127.0.0.1:8470/" << "http://127.0.0.1:8470/x/y" << show;
    QTest::newRow("root site, other port") << "http://127.0.0.1:8470/" << "http://127.0.0.1:8471/" << outside;
    QTest::newRow("root site, localhost by name") << "http://127.0.0.1:8470/" << "http://localhost:8470/" << outside;
}

void TestSiteAddress::siteAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, url);
    QFETCH(int, verdict);
    // Both strings are parsed by QUrl before classifyAddress sees them.
    QCOMPARE(int(classifyAddress(QUrl(url), QUrl(base))), verdict);
}

QTEST_APPLESS_MAIN(TestSiteAddress)
#include "tst_siteaddress.moc"
