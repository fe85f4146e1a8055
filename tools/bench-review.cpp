// The review page with a big word book, in Qt WebEngine, the engine the
// program shows the site in:
//   qcy_bench_review BASE_URL [ENTRIES] [LOADS] [settled]
// Fills the page's storage with ENTRIES words (default 20 000: every word
// of the data, then made-up ones; a third new, a third being learnt, a
// third in review with due dates spread over two months, some known),
// loads review/ LOADS times (default 7) and prints, for each, the ms from
// navigation to <html data-state="ready"> as the page measured it (each load
// starts as soon as the one before is ready, or, given `settled`, once the
// page before has its word data in and its main thread has gone idle: a
// learner coming from a page at rest, not from one still loading); then
// times finding today's due cards (todaysWork over the whole book) in the
// page, 200 times, and opening the book from storage, 20 times.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char *kFill = R"((async () => {
    localStorage.clear();
    const book = await import(new URL('../js/wordbook.js', location.href).href);
    const data = await (await fetch('../data/words.json')).json();
    const col = data.columns.indexOf('word');
    const words = data.rows.map((r) => r[col]);
    for (let i = 0; words.length < %1; i++) words.push(`madeup${i}`);
    const now = Date.now();
    const D = 86400000;
    const sources = ['quick', 'slow', 'llk', 'dict', 'plan'];
    const buckets = {};
    for (let i = 0; i < %1; i++) {
        const kind = i % 3;
        const card = kind === 0 ? null : {
            due: now + ((i * 7919) % (60 * D)) - 30 * D, stability: 1 + (i % 40) + i / 7, difficulty: 1 + (i % 9) + i / 13,
            elapsed: i % 20, scheduled: kind === 1 ? 0 : 1 + (i % 60), reps: 1 + (i % 12), lapses: i % 3, state: kind === 1 ? 1 : 2,
            steps: 0, last: now - (i % 30) * D,
        };
        const key = book.bucketKey(words[i]);
        (buckets[key] ||= []).push({ word: words[i], source: sources[i % 5], added: now - i * 60000, known: i % 17 === 0, card,
            first: card ? now - (i % 40) * D : null });
    }
    for (const [key, entries] of Object.entries(buckets)) localStorage.setItem(key, book.formatBucket(entries));
    localStorage.setItem(book.META_KEY, JSON.stringify({ version: book.BOOK_VERSION }));
    window.benchFilled = book.openBook(localStorage).size;
})())";

const char *kLookup = R"((async () => {
    const s = await import(new URL('../js/scheduler.js', location.href).href);
    const w = await import(new URL('../js/wordbook.js', location.href).href);
    const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const opens = [];
    let book = null;
    for (let i = 0; i < 20; i++) {
        const t = performance.now();
        book = w.openBook(localStorage);
        opens.push(performance.now() - t);
    }
    const due = [];
    let work = null;
    for (let i = 0; i < 200; i++) {
        const t = performance.now();
        work = s.todaysWork(book.entries(), Date.now(), 20);
        due.push(performance.now() - t);
    }
    window.benchLookup = { bytes: Object.keys(localStorage).reduce((n, k) => n + k.length + localStorage.getItem(k).length, 0), entries: book.size, due: work.due.length, fresh: work.fresh.length,
        dueMedian: median(due.slice()), dueMax: Math.max(...due), openMedian: median(opens.slice()), openMax: Math.max(...opens) };
})())";

class Bench : public QObject
{
public:
    Bench(const QUrl &page, int entries, int loads, bool settled)
        : m_page(page)
        , m_entries(entries)
        , m_loads(loads)
        , m_settled(settled)
        , m_view(&m_profile)
    {
        connect(&m_view, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok) {
                std::fprintf(stderr, "could not load %s\n", qPrintable(m_page.toString()));
                QCoreApplication::exit(1);
            }
        });
        QTimer::singleShot(600000, this, [] {
            std::fprintf(stderr, "gave up after 10 minutes\n");
            QCoreApplication::exit(1);
        });
    }

    void start()
    {
        m_view.load(m_page);
        waitFor(QStringLiteral("!!document.documentElement && document.documentElement.dataset.state === 'ready'"), [this] {
            m_view.runJavaScript(QString::fromUtf8(kFill).arg(m_entries));
            waitFor(QStringLiteral("window.benchFilled || 0"), [this] {
                load();
            });
        });
    }

private:
    // Polls code until it gives something true, then runs next.
    void waitFor(const QString &code, const std::function<void()> &next)
    {
        m_view.runJavaScript(code, [this, code, next](const QVariant &v) {
            if (v.toBool())
                next();
            else
                QTimer::singleShot(20, this, [this, code, next] { waitFor(code, next); });
        });
    }

    void load()
    {
        if (m_done == m_loads) {
            lookup();
            return;
        }
        // The new document is polled once it has loaded; until then the
        // old one would answer.
        auto *once = new QMetaObject::Connection;
        *once = connect(&m_view, &QWebEnginePage::loadFinished, this, [this, once](bool) {
            disconnect(*once);
            delete once;
            waitFor(QStringLiteral("document.documentElement && document.documentElement.dataset.readyAt"), [this] { report(); });
        });
        m_view.load(m_page);
    }

    void report()
    {
        {
            m_view.runJavaScript(QStringLiteral("JSON.stringify({ at: Number(document.documentElement.dataset.readyAt),"
                                                " script: Number(document.documentElement.dataset.readyMs), marks: document.documentElement.dataset.marks })"),
                                 [this](const QVariant &v) {
                const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
                std::printf("load %d: ready %.1f ms after navigation (%.1f ms in the page's script) (%s)\n", m_done + 1,
                            o.value(QLatin1String("at")).toDouble(), o.value(QLatin1String("script")).toDouble(), qPrintable(o.value(QLatin1String("marks")).toString()));
                m_ready.push_back(o.value(QLatin1String("at")).toDouble());
                ++m_done;
                if (!m_settled) {
                    load();
                    return;
                }
                waitFor(QStringLiteral("document.documentElement.dataset.words === 'ready'"), [this] {
                    m_view.runJavaScript(QStringLiteral("window.benchIdle = false; requestIdleCallback(() => { window.benchIdle = true; });"));
                    waitFor(QStringLiteral("window.benchIdle"), [this] { load(); });
                });
            });
        }
    }

    void lookup()
    {
        m_view.runJavaScript(QString::fromUtf8(kLookup));
        waitFor(QStringLiteral("!!window.benchLookup"), [this] {
            m_view.runJavaScript(QStringLiteral("JSON.stringify(window.benchLookup)"), [this](const QVariant &v) {
                const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
                std::vector<double> later(m_ready.begin() + 1, m_ready.end());
                std::sort(later.begin(), later.end());
                std::printf("ready after navigation: first load %.1f ms; later loads median %.1f ms, slowest %.1f ms\n",
                            m_ready.front(), later.empty() ? 0.0 : later[later.size() / 2], later.empty() ? 0.0 : later.back());
                std::printf("book of %d entries (%.1f M characters in storage): opening it median %.2f ms (slowest %.2f)\n",
                            o.value(QLatin1String("entries")).toInt(), o.value(QLatin1String("bytes")).toDouble() / 1e6,
                            o.value(QLatin1String("openMedian")).toDouble(),
                            o.value(QLatin1String("openMax")).toDouble());
                std::printf("today's due cards (%d due, %d new): median %.3f ms, slowest %.3f ms\n",
                            o.value(QLatin1String("due")).toInt(), o.value(QLatin1String("fresh")).toInt(),
                            o.value(QLatin1String("dueMedian")).toDouble(), o.value(QLatin1String("dueMax")).toDouble());
                QCoreApplication::quit();
            });
        });
    }

    QUrl m_page;
    int m_entries;
    int m_loads;
    bool m_settled;
    int m_done = 0;
    std::vector<double> m_ready;
    QWebEngineProfile m_profile; // off the record: nothing kept
    QWebEnginePage m_view;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qcy_bench_review BASE_URL [ENTRIES] [LOADS] [settled]\n");
        return 2;
    }
    const QUrl page = QUrl(QString::fromLocal8Bit(argv[1])).resolved(QUrl(QStringLiteral("review/")));
    Bench bench(page, argc > 2 ? atoi(argv[2]) : 20000, argc > 3 ? std::max(2, atoi(argv[3])) : 7,
                argc > 4 && QByteArray(argv[4]) == "settled");
    bench.start();
    return app.exec();
}
