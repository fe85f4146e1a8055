/*
 * Runs the helper program as a child process that is started as soon as it is constructed, with
 * the site address as its only argument and the test's data folder as XDG_DATA_HOME. Tests wait
 * for ready(), then send command lines. answer() scans standard output for the line that starts
 * with a given tag, and js() and endNormally() are built on these two calls.
 */
#include "support/HelperProgram.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QVariant>

HelperProgram::HelperProgram(const QString &helper, const QString &siteBase, const QString &dataHome,
                             Platform platform)
{
    // The helper's stderr goes straight to the test's stderr, so only stdout is left for answer()
    // to scan.
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // On the X server where there is one: the notification area and the
    // window manager take part in how the program ends.
    if (platform == Platform::XWhereThereIsOne && !env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    setProcessEnvironment(env);
    start(helper, {siteBase});
}

HelperProgram::~HelperProgram()
{
    // kill() rather than terminate(), so the helper does not outlive the test; the destructor
    // waits up to 10 s for it.
    if (state() != NotRunning) {
        kill();
        waitForFinished(10000);
    }
}

bool HelperProgram::onX() const
{
    // Also true when the inherited environment already chose xcb.
    return processEnvironment().value(QStringLiteral("QT_QPA_PLATFORM")) == QStringLiteral("xcb");
}

void HelperProgram::command(const QString &line)
{
    write(line.toUtf8() + '\n');
}

// Lines that do not match are thrown away. With tag "js", the line "js [1]" gives "[1]", while
// "jsx 1" is skipped. A bare tag gives an empty string that is not null, whereas a timeout or the
// helper's exit gives a null string, which is the case ready() tests for.
QString HelperProgram::answer(const QString &tag)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && state() == Running) {
        while (canReadLine()) {
            const QString line = QString::fromUtf8(readLine()).trimmed();
            if (line == tag || line.startsWith(tag + QLatin1Char(' ')))
                return line.mid(tag.size()).trimmed();
        }
        waitForReadyRead(100);
    }
    return QString();
}

bool HelperProgram::ready()
{
    return waitForStarted(30000) && !answer(QStringLiteral("ready")).isNull();
}

bool HelperProgram::endNormally()
{
    command(QStringLiteral("exit"));
    return waitForFinished(30000) && exitStatus() == NormalExit && exitCode() == 0;
}

QString HelperProgram::js(const QString &code)
{
    command(QStringLiteral("js ") + code);
    // A timeout or a bad answer parses to an empty array, which gives a null string; "js [42]"
    // gives "42".
    const QJsonArray value = QJsonDocument::fromJson(answer(QStringLiteral("js")).toUtf8()).array();
    return value.isEmpty() ? QString() : value.first().toVariant().toString();
}
