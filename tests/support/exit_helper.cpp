// The program's main window on the site address given as the argument,
// for tests that need it in a process of its own. Reads commands from
// stdin, one a line:
//   link          chooses the link-up game
//   exit          chooses Help → exit
//   tray-exit     chooses exit in the notification-area icon's menu
//   hide          hides the window in the notification area (its _ button)
//   menu NAME     triggers the menu command of that object name
//   js CODE       runs CODE in the page shown and prints "js JSON", the
//                 result as a JSON array of one value
//   dialogs       prints "dialogs NAMES": the object names of the visible
//                 print dialogs, comma-separated (empty when none)
#include "about/U_AB.h"
#include "chrome/U_Top_Frame.h"
#include "platform/Application.h"
#include "services/WebBrowser.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void runScript(const QString &code)
{
    auto *view = qobject_cast<QWebEngineView *>(F_Main->WB_Web->view());
    if (!view) {
        say("js [null]");
        return;
    }
    view->page()->runJavaScript(code, [](const QVariant &value) {
        say("js " + QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
    });
}

void listPrintDialogs()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QPrintDialog"))
            names << w->objectName();
    say("dialogs " + names.join(QLatin1Char(',')).toUtf8());
}

void perform(const QByteArray &command)
{
    if (command == "link")
        F_Main->Frame_M_Top->N_Link->trigger();
    else if (command == "exit")
        F_Main->Frame_M_Top->N_Exit->trigger();
    else if (command == "tray-exit")
        F_Main->F_Top->PM_N_Exit->trigger();
    else if (command == "hide")
        F_Main->F_Top->SB_Min->click();
    else if (command.startsWith("menu ")) {
        if (auto *action = F_Main->Frame_M_Top->findChild<QAction *>(QString::fromUtf8(command.mid(5))))
            action->trigger();
    } else if (command.startsWith("js "))
        runScript(QString::fromUtf8(command.mid(3)));
    else if (command == "dialogs")
        listPrintDialogs();
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    application.setTitle(QStringLiteral("晴川叶--轻松学英语"));
    if (argc < 2)
        return 2;
    new TF_Main(QString::fromLocal8Bit(argv[1]));

    QObject::connect(&application, &TApplication::exceptionRaised, [](const QString &message) {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    });

    // Commands may come in pieces or several at once: whole lines only.
    QByteArray pending;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        pending.append(chunk, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            perform(command);
        }
    });
    QTimer::singleShot(0, [] { say("ready"); });
    const int result = application.run();
    delete F_AB;
    delete F_Main;
    return result;
}
