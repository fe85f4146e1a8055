// How long the dictionary takes to answer a key press, in the engine the
// program shows it in (Qt WebEngine), over the whole word list.
//   qcy_bench_dictionary URL-of-search.php [ROUNDS]
// Loads the page and waits until its data (and the word details, when the
// site has them) are in. Then, ROUNDS times, types each query of a fixed
// list one character at a time through the real search box: each character
// is a real key press sent to the view (Chinese words, which come from an
// input method, are committed whole, as an input method does). For every key
// the page reports the time from its input event to the result list drawn
// and laid out (<html data-search-ms>) and to the next frame painted
// (data-paint-ms), and the search alone (data-lookup-ms). Prints these per
// query (median, slowest) and over all keys (median, 95th percentile,
// slowest).
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

// Everyday words, words typed with their endings, typos, one letter, and
// Chinese of one and two characters: the cheap and the costly searches.
const QStringList kQueries = {
    QStringLiteral("apple"), QStringLiteral("table"), QStringLiteral("elephant"), QStringLiteral("went"),
    QStringLiteral("running"), QStringLiteral("tabel"), QStringLiteral("s"), QStringLiteral("c"),
    QStringLiteral("水"), QStringLiteral("老师"), QStringLiteral("人"), QStringLiteral("医院"),
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

class Bench : public QObject {
public:
    Bench(const QUrl &url, int rounds)
        : rounds_(rounds)
    {
        view_.resize(671, 391);
        view_.show();
        connect(view_.page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok) { std::fprintf(stderr, "could not load the page\n"); QCoreApplication::exit(1); return; }
            until(QStringLiteral("document.documentElement.dataset.state === 'ready' && "
                                 "!!document.documentElement.dataset.details"), [this] { nextQuery(); });
        });
        QTimer::singleShot(600000, this, [] { std::fprintf(stderr, "gave up after 10 minutes\n"); QCoreApplication::exit(1); });
        view_.load(url);
    }

private:
    void until(const QString &condition, std::function<void()> then)
    {
        view_.page()->runJavaScript(QStringLiteral("!!(%1)").arg(condition), [this, condition, then](const QVariant &v) {
            if (v.toBool()) then();
            else QTimer::singleShot(20, this, [this, condition, then] { until(condition, then); });
        });
    }

    QWidget *target() { return view_.focusProxy() ? view_.focusProxy() : &view_; }

    void nextQuery()
    {
        if (query_ == kQueries.size()) { query_ = 0; ++round_; }
        if (round_ == rounds_) { report(); return; }
        // Start from an empty box with the keyboard in it.
        view_.page()->runJavaScript(QStringLiteral("(() => { const b = document.getElementById('q'); b.value = ''; "
                                                   "document.documentElement.dataset.paintMs = ''; "
                                                   "b.dispatchEvent(new Event('input')); b.focus(); return 0; })()"),
                                    [this](const QVariant &) {
                                        // Its own frame must be painted first, or its figures
                                        // would be taken for the first key's.
                                        until(QStringLiteral("!!document.documentElement.dataset.paintMs"), [this] {
                                            typed_ = 0;
                                            nextKey();
                                        });
                                    });
    }

    void nextKey()
    {
        const QString &q = kQueries.at(query_);
        const bool chinese = q.at(0).unicode() > 0x2e80;
        if (typed_ == (chinese ? 1 : q.size())) { ++query_; nextQuery(); return; }
        view_.page()->runJavaScript(QStringLiteral("(() => { const d = document.documentElement.dataset; "
                                                   "d.searchMs = ''; d.paintMs = ''; return 0; })()"), [this, q, chinese](const QVariant &) {
            view_.activateWindow();
            target()->setFocus();
            if (chinese) {
                QInputMethodEvent commit;
                commit.setCommitString(q);
                QCoreApplication::sendEvent(target(), &commit);
            } else {
                const QString ch = q.mid(typed_, 1);
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
                QCoreApplication::sendEvent(target(), &press);
                QCoreApplication::sendEvent(target(), &release);
            }
            ++typed_;
            collect();
        });
    }

    void collect()
    {
        view_.page()->runJavaScript(QStringLiteral("(() => { const d = document.documentElement.dataset; "
                                                   "return d.paintMs ? [d.searchMs, d.lookupMs, d.paintMs].join(' ') : ''; })()"), [this](const QVariant &v) {
            if (v.toString().isEmpty()) { QTimer::singleShot(5, this, &Bench::collect); return; }
            const QStringList parts = v.toString().split(QLatin1Char(' '));
            const double ms = parts.value(0).toDouble();
            perQuery_[query_].push_back(ms);
            lookup_[query_].push_back(parts.value(1).toDouble());
            paint_[query_].push_back(parts.value(2).toDouble());
            all_.push_back(ms);
            allPaint_.push_back(parts.value(2).toDouble());
            nextKey();
        });
    }

    void report()
    {
        auto max = [](const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
        std::printf("%-10s %5s %14s %14s %14s\n", "query", "keys", "search ms", "drawn ms", "painted ms");
        std::printf("%-10s %5s %14s %14s %14s\n", "", "", "median", "median / max", "median / max");
        for (int i = 0; i < kQueries.size(); ++i) {
            std::printf("%-10s %5zu %14.2f %6.2f / %5.2f %6.2f / %5.2f\n", qPrintable(kQueries.at(i)), perQuery_[i].size(),
                        percentile(lookup_[i], 0.5), percentile(perQuery_[i], 0.5), max(perQuery_[i]),
                        percentile(paint_[i], 0.5), max(paint_[i]));
        }
        std::printf("all %zu keys, drawn: median %.2f ms, p95 %.2f ms, max %.2f ms\n", all_.size(), percentile(all_, 0.5),
                    percentile(all_, 0.95), max(all_));
        std::printf("all %zu keys, painted: median %.2f ms, p95 %.2f ms, max %.2f ms\n", allPaint_.size(),
                    percentile(allPaint_, 0.5), percentile(allPaint_, 0.95), max(allPaint_));
        QCoreApplication::quit();
    }

    QWebEngineView view_;
    int rounds_;
    int round_ = 0;
    int query_ = 0;
    int typed_ = 0;
    std::map<int, std::vector<double>> perQuery_;
    std::map<int, std::vector<double>> lookup_; // the search alone, without drawing
    std::map<int, std::vector<double>> paint_; // to the next frame painted
    std::vector<double> allPaint_;
    std::vector<double> all_;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL-of-search.php [ROUNDS]\n", argv[0]);
        return 2;
    }
    Bench bench(QUrl(QString::fromLocal8Bit(argv[1])), argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    return app.exec();
}
