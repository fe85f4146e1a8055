#include "WebBrowser.h"

#include "ProgramFiles.h"
#include "WebViewFactory.h"

#include "platform/Exception.h"
#include "platform/Shell.h"

#include <QEvent>
#include <QPluginLoader>
#include <QUrl>
#include <QVBoxLayout>

TWebBrowser::TWebBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QStringList TWebBrowser::moduleCandidates()
{
    const QString name = QStringLiteral(QINGCHUANYE_WEBVIEW_MODULE_NAME);
    // Installed in the library folder beside bin/; built in the build
    // tree's modules/.
    return ProgramFiles::candidates(QStringLiteral(QINGCHUANYE_WEBVIEW_MODULE_RELDIR "/") + name,
                                    QStringLiteral("modules/") + name);
}

void TWebBrowser::createView()
{
    QStringList errors;
    for (const QString &candidate : moduleCandidates()) {
        QPluginLoader loader(candidate);
        QObject *instance = loader.instance();
        if (auto *factory = qobject_cast<TWebViewFactory *>(instance)) {
            m_factory = factory;
            break;
        }
        errors << loader.errorString();
    }
    if (!m_factory)
        throw Exception(tr("无法启动网页浏览组件：%1").arg(errors.join(QStringLiteral("；"))));
    TWebViewSite site;
    site.base = QUrl(m_siteBase, QUrl::StrictMode);
    site.openOutside = [](const QUrl &url) { OpenInDesktopBrowser(url); };
    m_view = m_factory->createView(this, site);
    layout()->addWidget(m_view);
    m_view->show();
    m_view->installEventFilter(this);
}

// The view is the window's only place for keys; nothing else of it takes
// the focus, so the view may have it whenever no widget of the window does.
bool TWebBrowser::focusIsFree() const
{
    const QWidget *current = window()->focusWidget();
    return !current || current == this || (m_view && (current == m_view || m_view->isAncestorOf(current)));
}

void TWebBrowser::focusView()
{
    if (m_view && focusIsFree())
        m_view->setFocus(Qt::OtherFocusReason);
}

// The engine replaces the widget inside the view that takes the keys while
// a page loads, and deletes the old one later; focus given in between goes
// to the old one and is lost with it, leaving the window with no focus at
// all. So the view takes the focus again once a new one has come and once
// an old one has gone.
bool TWebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildRemoved))
        QMetaObject::invokeMethod(this, &TWebBrowser::focusView, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

bool TWebBrowser::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        focusView();
    return QWidget::event(event);
}

void TWebBrowser::navigate(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        throw Exception(tr("无法打开地址“%1”。").arg(url));
    if (!m_view)
        createView();
    m_factory->navigate(m_view, address);
    // A page opened by a command takes the keyboard at once: without this
    // the first page after the start ignores keys until it is clicked.
    focusView();
    emit navigated(url);
}
