// A page of the site in Qt WebEngine (an off-the-record profile, so the
// first load starts from an empty cache), for the benchmark tools: loads
// it, hands over once it has loaded, and ends the program with a message
// when it does not load or the tool has no result within its limit.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>

class BenchPage : public QObject
{
public:
    BenchPage(const QUrl &url, int limitSeconds)
        : url_(url), page_(&profile_)
    {
        connect(&page_, &QWebEnginePage::loadFinished, this, &BenchPage::onLoadFinished);
        QTimer::singleShot(limitSeconds * 1000, this, [limitSeconds] {
            std::fprintf(stderr, "no result within %d s\n", limitSeconds);
            QCoreApplication::exit(1);
        });
    }

    void start() { page_.load(url_); }

protected:
    // The page has loaded (again, after a later start()).
    virtual void loaded() = 0;

    QWebEnginePage &page() { return page_; }
    const QUrl &url() const { return url_; }

private:
    void onLoadFinished(bool ok)
    {
        if (!ok) {
            std::fprintf(stderr, "could not load %s\n", qPrintable(url_.toString()));
            QCoreApplication::exit(1);
            return;
        }
        loaded();
    }

    QUrl url_;
    QWebEngineProfile profile_;
    QWebEnginePage page_;
};
