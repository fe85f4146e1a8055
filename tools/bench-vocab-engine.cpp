// Time per answer of the vocabulary tests' logic in Qt WebEngine, the
// engine the program shows the site in: loads a page of the site, runs
// tools/vocab-bench.js there on the site's own vocab.js and word data, and
// prints what it measured.
//   qcy_bench_vocab URL-OF-A-SITE-PAGE BENCH-SCRIPT [TESTS]
// e.g. qcy_bench_vocab http://127.0.0.1:PORT/quicktest.php tools/vocab-bench.js
#include "BenchPage.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the benchmark function in the page once it has loaded; the result
// (or the error) lands in a global that the program polls.
QString benchScript(const QString &source, int tests)
{
    return QStringLiteral(R"((async () => {
  // Scripts the program runs have no base address of their own.
  const V = await import(new URL('js/vocab.js', location.href).href);
  const get = async (u) => (await fetch(new URL(u, location.href))).json();
  const bank = V.buildBank(await get('data/words.json'), await get('data/nonwords.json'));
  %1
  window.qcyVocabBench = JSON.stringify(await benchVocab(V, bank, %2));
})().catch((e) => { window.qcyVocabBench = JSON.stringify({ error: String(e) }); }); 'started')")
        .arg(source, QString::number(tests));
}

class Bench : public BenchPage {
public:
    Bench(const QUrl &url, const QString &script)
        : BenchPage(url, 300), script_(script)
    {
    }

private:
    void loaded() override
    {
        page().runJavaScript(script_, [this](const QVariant &) { poll(); });
    }

    void poll()
    {
        page().runJavaScript(QStringLiteral("window.qcyVocabBench || ''"), [this](const QVariant &v) {
            const QString text = v.toString();
            if (text.isEmpty()) {
                QTimer::singleShot(200, this, &Bench::poll);
                return;
            }
            report(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }

    void report(const QJsonObject &o)
    {
        if (o.contains(QStringLiteral("error"))) {
            std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(o.value(QStringLiteral("error")).toString()));
            QCoreApplication::exit(1);
            return;
        }
        std::printf("model tables (once, as the page loads): %.1f ms\n", o.value(QStringLiteral("prepareMs")).toDouble());
        for (const char *kind : {"quick", "slow"}) {
            const QJsonObject r = o.value(QLatin1String(kind)).toObject();
            std::printf("%s: %d answers, ms per answer median %.2f, p95 %.2f, p99 %.2f, max %.2f, over 16 ms: %d\n", kind,
                        r.value(QStringLiteral("answers")).toInt(), r.value(QStringLiteral("median")).toDouble(),
                        r.value(QStringLiteral("p95")).toDouble(), r.value(QStringLiteral("p99")).toDouble(),
                        r.value(QStringLiteral("max")).toDouble(), r.value(QStringLiteral("over16")).toInt());
        }
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QString script_;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL BENCH-SCRIPT [TESTS]\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    const int tests = argc > 3 ? std::max(2, std::atoi(argv[3])) : 12;
    Bench bench(QUrl(QString::fromLocal8Bit(argv[1])), benchScript(QString::fromUtf8(file.readAll()), tests));
    bench.start();
    return app.exec();
}
