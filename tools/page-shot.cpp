// Takes a picture of a site page as the program's engine draws it, at a
// given size, for looking at layouts (671 × 391 is the program's view).
//   qcy_page_shot URL WIDTH HEIGHT OUT.png [PREPARE [SCRIPT]]
// Waits for <html data-state="ready"> (or "start", "testing", "result").
// With PREPARE, runs it (to put things in the page's storage, say) and
// loads the page again. Then runs SCRIPT when given, waits for the page to
// settle and saves the view.
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: qcy_page_shot URL WIDTH HEIGHT OUT.png [SCRIPT]\n");
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const QSize size(atoi(argv[2]), atoi(argv[3]));
    const QString out = QString::fromLocal8Bit(argv[4]);
    QString prepare = argc > 5 ? QString::fromUtf8(argv[5]) : QString();
    const QString script = argc > 6 ? QString::fromUtf8(argv[6]) : QString();

    QWebEngineView view;
    view.resize(size);
    view.show();
    view.load(url);
    int polls = 0;
    bool scripted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++polls > 300) {
            std::fprintf(stderr, "page did not get ready\n");
            QCoreApplication::exit(1);
        }
        view.page()->runJavaScript(QStringLiteral(
            "(() => { const h = document.documentElement; if (!h) return '';"
            " return h.dataset.state || (document.readyState === 'complete' && !h.hasAttribute('data-state') ? 'ready' : ''); })()"),
                                   [&](const QVariant &v) {
            const QString state = v.toString();
            if (state != QLatin1String("ready") && state != QLatin1String("start") && state != QLatin1String("result")
                && state != QLatin1String("testing"))
                return;
            if (!poll.isActive())
                return;
            if (!prepare.isEmpty()) {
                view.page()->runJavaScript(prepare + QStringLiteral(";document.documentElement.dataset.state='prepared'"));
                prepare.clear();
                QTimer::singleShot(300, [&] { view.load(url); });
                return;
            }
            poll.stop();
            if (!script.isEmpty() && !scripted) {
                scripted = true;
                view.page()->runJavaScript(script);
            }
            QTimer::singleShot(1200, [&] {
                view.grab().save(out);
                QCoreApplication::quit();
            });
        });
    });
    poll.start(100);
    return app.exec();
}
