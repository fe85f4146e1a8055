#include "Application.h"

#include "Exception.h"
#include "Form.h"

#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signals that ask a program to end: the desktop session's end (and
// `kill`), Ctrl+C, the terminal going away.
constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal may arrive anywhere, also inside malloc or Qt's own locks: its
// handler only writes the signal's number into this pipe, and the message
// loop reads it and ends the program from there.
int stopPipe[2] = {-1, -1};

extern "C" void onStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to end: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(prepare(argc), argv)
{
    setQuitOnLastWindowClosed(false);
    // Names the user's data folder (~/.local/share/qingchuanye), also for
    // the tests and tools that run the program's windows.
    setApplicationName(QStringLiteral("qingchuanye"));
}

TApplication::~TApplication() = default;

int &TApplication::prepare(int &argc)
{
    // Chromium refuses to start its sandbox as root (containers, CI). A
    // normal user keeps the sandbox.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return argc;
}

TApplication *TApplication::instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    // Not Qt's display name: Qt would append it to every other window's
    // title ("关于 — …").
    if (m_mainForm)
        m_mainForm->updateWindowTitle();
}

void TApplication::registerForm(TForm *form)
{
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::unregisterForm(TForm *form)
{
    if (m_mainForm == form)
        m_mainForm = nullptr;
}

int TApplication::run()
{
    if (!m_mainForm)
        return 0;
    watchStopSignals();
    connect(m_mainForm, &TForm::formClose, this, [this] { m_mainFormClosed = true; });
    // Whoever ends the message loop (the session manager's "die", a quit
    // from elsewhere), the main form closes as it does for the exit command.
    connect(this, &QCoreApplication::aboutToQuit, this, &TApplication::endInOrder);
#ifndef QT_NO_SESSIONMANAGER
    connect(this, &QGuiApplication::commitDataRequest, this, &TApplication::onCommitDataRequest);
#endif
    m_mainForm->show();
    return exec();
}

void TApplication::endInOrder()
{
    // Also when the main form is hidden in the notification area: closing
    // it ends the program all the same.
    if (m_mainForm && !m_mainFormClosed)
        m_mainForm->close();
    else
        quit();
}

void TApplication::watchStopSignals()
{
    if (m_stopSignals || ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_stopSignals = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, this);
    connect(m_stopSignals, &QSocketNotifier::activated, this, &TApplication::readStopSignals);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : StopSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void TApplication::readStopSignals()
{
    unsigned char numbers[16];
    while (::read(stopPipe[0], numbers, sizeof numbers) > 0) {
    }
    endInOrder();
}

#ifndef QT_NO_SESSIONMANAGER
void TApplication::onCommitDataRequest(QSessionManager &manager)
{
    // The desktop session is ending. What the pages stored is written as
    // the web engine shuts down, and a session manager may end the program
    // soon after this request without asking again: end it in order now.
    // Nothing needs the user, so the log-out is never held up.
    manager.setRestartHint(QSessionManager::RestartNever);
    endInOrder();
}
#endif

void TApplication::handleException(const QString &message)
{
    emit exceptionRaised(message);
    // An error raised while the box is up (a paint, a timer) must not stack
    // a second box on the first.
    if (m_reporting)
        return;
    m_reporting = true;
    QWidget *owner = activeWindow();
    if (!owner && m_mainForm && m_mainForm->isVisible())
        owner = m_mainForm;
    QMessageBox box(QMessageBox::Critical, m_title.isEmpty() ? applicationName() : m_title,
                    message, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("TApplicationErrorBox"));
    box.exec();
    m_reporting = false;
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        handleException(e.message());
    } catch (const std::exception &e) {
        handleException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleException(tr("发生未知错误。"));
    }
    return false;
}
