/*
 * Starts the site server as a child process and reads its address back, builds and tears down the
 * main windows, and drives the program's menus and error boxes with timers that fire inside the
 * modal loops those widgets run. It can also write a shell script that records its arguments, and
 * it asks the X server who holds the system tray selection. startSite() comes first, since its
 * address is what createWindows() needs. The only shared state is the program's F_Main and F_AB,
 * which destroyWindows() deletes.
 */
#include "Fixture.h"

#include "about/U_AB.h"
#include "platform/XAtom.h"
#include "shell/U_Main.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace Fixture {

QString startSite(QProcess &server, const QString &root)
{
    // Port 0 lets the system pick a free port, so the real address is known only from the server's
    // first line of output.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"),
                          QStringLiteral("127.0.0.1")};
    if (!root.isEmpty())
        arguments << QStringLiteral("--root") << root;
    server.start(QStringLiteral(QCY_SITE_SERVER), arguments);
    if (!server.waitForStarted()) {
        qWarning("qingchuanye-site did not start: %s", qPrintable(server.errorString()));
        return QString();
    }
    // A cold, busy machine may take seconds to load the site's data.
    const QDeadlineTimer deadline(30000);
    // Waits in 100 ms slices and stops at a whole line, at the process's end, or after 30 s,
    // whichever comes first.
    while (!server.canReadLine() && server.state() == QProcess::Running && !deadline.hasExpired())
        server.waitForReadyRead(100);
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QString prefix = QStringLiteral("listening on ");
    if (!line.startsWith(prefix)) {
        qWarning("qingchuanye-site did not say it listens: '%s'", qPrintable(line));
        return QString();
    }
    return line.mid(prefix.size());
}

// The pointer is taken by reference so the caller's copy becomes null, which makes a second call
// do nothing.
void stopSite(QProcess *&server)
{
    if (!server)
        return;
    server->terminate();
    server->waitForFinished(5000);
    delete server;
    server = nullptr;
}

bool createWindows(const QString &siteBase)
{
    // The new object is not kept here; the next line reaches the window through F_Main.
    new TF_Main(siteBase);
    F_Main->show();
    return QTest::qWaitForWindowExposed(F_Main);
}

void destroyWindows()
{
    delete F_AB;
    delete F_Main;
    QCoreApplication::processEvents();
}

// step counts the items already clicked. The timer fires inside the menu's own loop, and it clicks
// only when the active popup holds the next item. For a path {A, B} where A opens a submenu, one
// tick clicks A (step 1), later ticks wait until the submenu is the active popup, and the tick
// that clicks B makes step 2.
bool chooseFromMenu(QToolButton *button, const QList<QAction *> &path)
{
    int step = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || step >= path.size() || !menu->actions().contains(path[step]))
            return;
        QAction *action = path[step++];
        // Stopped before the click, so no tick runs once the last item is taken.
        if (step == path.size())
            timer.stop();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    timer.start();
    // The press opens the menu, whose loop runs until the last click.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    QElapsedTimer wait;
    wait.start();
    // Waits until every item is clicked and every popup has closed, or until 5 s pass.
    while ((step < path.size() || QApplication::activePopupWidget()) && wait.elapsed() < 5000)
        QTest::qWait(20);
    return step == path.size();
}

// When the box is shown modally, action() does not return until the timer has accepted it. The
// loop below covers a box that shows up later, until timeoutMs runs out.
QString errorBoxText(const std::function<void()> &action, int timeoutMs)
{
    QString text;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            // Only the box with this object name counts, so other message boxes are left open.
            if (box && box->isVisible() && box->objectName() == QLatin1String("TApplicationErrorBox")) {
                text = box->text();
                box->accept();
                timer.stop();
            }
        }
    });
    timer.start();
    action();
    QElapsedTimer wait;
    wait.start();
    while (text.isEmpty() && wait.elapsed() < timeoutMs)
        QTest::qWait(20);
    return text;
}

QString makeRecordingProgram(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Each argument is appended on a line of its own, so calling it with -a "b c" adds the two
    // lines "-a" and "b c".
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + recordFile(dir).toUtf8()
               + "\"\n");
    file.close();
    // Only the owner may read, write and run it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The script and the tests that read the arguments back both use this one path.
QString recordFile(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("recorded-arguments"));
}

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null when the application is not on X11.
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t trayOwner(xcb_connection_t *connection)
{
    // Only screen 0's selection is asked for, and an atom that cannot be had counts as no owner.
    const xcb_atom_t selection = InternAtom(connection, "_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE)
        return XCB_NONE;
    // An error gives a null reply, which counts as no owner; the reply is freed with free() as xcb
    // requires.
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : XCB_NONE;
    free(owner);
    return window;
}

QByteArray windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                          xcb_atom_t type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 256), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

} // namespace

bool waitForTrayHost(int timeoutMs)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    QElapsedTimer wait;
    wait.start();
    // Checked once before waiting, so a tray that is already owned returns at once; after that it
    // polls every 50 ms.
    bool found = trayOwner(connection) != XCB_NONE;
    while (!found && wait.elapsed() < timeoutMs) {
        QTest::qWait(50);
        found = trayOwner(connection) != XCB_NONE;
    }
    return found;
}

QString trayHostName()
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t owner = connection ? trayOwner(connection) : XCB_NONE;
    if (owner == XCB_NONE)
        return {};
    // WM_CLASS is "instance\0class\0"; the instance names the program.
    const QByteArray wmClass = windowProperty(connection, owner, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // Takes the text up to the first NUL. With no NUL, left(-1) gives an empty name, and the
    // fallbacks below are used.
    QString name = QString::fromLocal8Bit(wmClass.left(wmClass.indexOf('\0')));
    const QByteArray pid = windowProperty(connection, owner, InternAtom(connection, "_NET_WM_PID"),
                                          XCB_ATOM_CARDINAL);
    // The process id is used only when the property is exactly one 32-bit value in host byte
    // order; 0 means unknown.
    const quint32 process = pid.size() == 4 ? *reinterpret_cast<const quint32 *>(pid.constData()) : 0;
    // trayer's selection window has no class, but names its process.
    if (name.isEmpty() && process) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(process));
        if (comm.open(QIODevice::ReadOnly))
            name = QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    if (name.isEmpty())
        name = QStringLiteral("window 0x%1").arg(owner, 0, 16);
    if (process)
        name += QStringLiteral(" (process %1)").arg(process);
    return name;
}

} // namespace Fixture
