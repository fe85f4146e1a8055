// Pictures of a site page as the program's engine draws it, for checking a
// layout by eye at the program's sizes.
//   qcy_page_shot URL WIDTHxHEIGHT OUT.png [SCRIPT [WAIT]]
// Loads URL in a view of that size, waits for <html data-state="ready"> (or
// no data-state), runs SCRIPT if given, waits until the expression WAIT is
// true (default: at once), lets the page paint and saves the view as PNG.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

class Shot : public QObject {
public:
    Shot(const QUrl &url, QSize size, QString out, QString script, QString wait)
        : out_(std::move(out))
        , script_(std::move(script))
        , wait_(wait.isEmpty() ? QStringLiteral("true") : std::move(wait))
    {
        view_.resize(size);
        view_.show();
        connect(view_.page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok) fail("could not load the page");
            else until(QStringLiteral("(document.documentElement.dataset.state || 'ready') === 'ready'"), [this] {
                view_.page()->runJavaScript(script_.isEmpty() ? QStringLiteral("0") : script_, [this](const QVariant &) {
                    until(wait_, [this] { QTimer::singleShot(400, this, &Shot::save); });
                });
            });
        });
        QTimer::singleShot(60000, this, [this] { fail("the page did not get there within 60 s"); });
        view_.load(url);
    }

private:
    void until(const QString &condition, std::function<void()> then)
    {
        view_.page()->runJavaScript(QStringLiteral("!!(%1)").arg(condition), [this, condition, then](const QVariant &v) {
            if (v.toBool()) then();
            else QTimer::singleShot(50, this, [this, condition, then] { until(condition, then); });
        });
    }

    void save()
    {
        if (!view_.grab().save(out_)) fail("could not write the picture");
        else QCoreApplication::quit();
    }

    void fail(const char *why)
    {
        std::fprintf(stderr, "%s\n", why);
        QCoreApplication::exit(1);
    }

    QWebEngineView view_;
    QString out_;
    QString script_;
    QString wait_;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s URL WIDTHxHEIGHT OUT.png [SCRIPT [WAIT]]\n", argv[0]);
        return 2;
    }
    const QStringList wh = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (size.isEmpty()) {
        std::fprintf(stderr, "bad size %s\n", argv[2]);
        return 2;
    }
    Shot shot(QUrl(QString::fromLocal8Bit(argv[1])), size, QString::fromLocal8Bit(argv[3]),
              argc > 4 ? QString::fromUtf8(argv[4]) : QString(), argc > 5 ? QString::fromUtf8(argv[5]) : QString());
    return app.exec();
}
