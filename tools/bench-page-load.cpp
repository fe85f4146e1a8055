// Loads one page of the site in Qt WebEngine, the engine the program
// shows the site in, and prints how long each resource took as the page
// itself measured it (performance.getEntriesByType('resource')).
//   qcy_bench_page_load URL [LOADS]
// The first load starts from an empty cache; later loads of the same URL
// revalidate what it kept. Waits for the page to leave <html
// data-state="loading"> when it starts so: the site's pages do once their
// data is fetched and parsed. Output, one line a resource: load, ms, bytes
// over the wire, resource path; then one line a load: load, ms from
// navigation until the page was ready, "ready"; before it, one line a
// performance mark the page set on its way (load, ms since navigation,
// "mark", name), so a slow start shows which step took the time.
#include "BenchPage.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Notes the moment the page leaves the "loading" state, in ms since the
// navigation started (performance.now()'s origin), before any page script runs.
const char *kWatchReady = R"((() => {
    const check = () => {
        const root = document.documentElement;
        if (root && window.qcyReadyAt === undefined && root.dataset.state !== 'loading') window.qcyReadyAt = performance.now();
    };
    // The document has no element yet: watch it whole.
    new MutationObserver(check).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-state'] });
    document.addEventListener('DOMContentLoaded', check);
})())";

const char *kCollect = R"(JSON.stringify({
    state: document.documentElement.dataset.state || 'ready',
    readyAt: window.qcyReadyAt === undefined ? -1 : window.qcyReadyAt,
    marks: performance.getEntriesByType('mark').map(m => ({ name: m.name, at: m.startTime })),
    resources: performance.getEntriesByType('resource').map(e => ({
        name: e.name, duration: e.duration, transfer: e.transferSize }))
}))";

class PageTimer : public BenchPage {
public:
    PageTimer(const QUrl &url, int loads)
        : BenchPage(url, 60)
        , loadsLeft_(loads)
    {
        QWebEngineScript watch;
        watch.setName(QStringLiteral("qcy-watch-ready"));
        watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
        watch.setWorldId(QWebEngineScript::MainWorld);
        watch.setSourceCode(QString::fromUtf8(kWatchReady));
        page().scripts().insert(watch);
    }

private:
    void loaded() override { poll(); }

    void poll()
    {
        page().runJavaScript(QString::fromUtf8(kCollect), [this](const QVariant &v) {
            const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("loading")) {
                QTimer::singleShot(20, this, &PageTimer::poll);
                return;
            }
            report(o.value(QStringLiteral("resources")).toArray(), o.value(QStringLiteral("marks")).toArray(),
                   o.value(QStringLiteral("readyAt")).toDouble());
        });
    }

    void report(const QJsonArray &resources, const QJsonArray &marks, double readyAt)
    {
        ++loadNumber_;
        for (const auto &r : resources) {
            const QJsonObject e = r.toObject();
            const QUrl name(e.value(QStringLiteral("name")).toString());
            std::printf("%d %.2f %d %s\n", loadNumber_, e.value(QStringLiteral("duration")).toDouble(),
                        e.value(QStringLiteral("transfer")).toInt(), qPrintable(name.path()));
        }
        for (const auto &m : marks) {
            const QJsonObject e = m.toObject();
            std::printf("%d %.2f mark %s\n", loadNumber_, e.value(QStringLiteral("at")).toDouble(),
                        qPrintable(e.value(QStringLiteral("name")).toString()));
        }
        std::printf("%d %.2f ready\n", loadNumber_, readyAt);
        std::fflush(stdout);
        if (--loadsLeft_ > 0)
            start(); // a new document, so fresh timing entries
        else
            QCoreApplication::quit();
    }

    int loadsLeft_;
    int loadNumber_ = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [LOADS]\n", argv[0]);
        return 2;
    }
    PageTimer timer(QUrl(QString::fromLocal8Bit(argv[1])), argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    timer.start();
    return app.exec();
}
