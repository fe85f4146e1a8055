// The program's main window in a process of its own (the exit helper,
// tests/support/exit_helper.cpp), on a site address and a data folder of the
// test's choosing, driven by commands on its standard input; it answers a
// line each.
#pragma once

#include <QProcess>
#include <QString>

class HelperProgram : public QProcess
{
public:
    enum class Platform { Inherited, XWhereThereIsOne };

    HelperProgram(const QString &helper, const QString &siteBase, const QString &dataHome,
                  Platform platform = Platform::Inherited);
    ~HelperProgram() override;

    bool onX() const;
    void command(const QString &line);
    // The rest of the next line starting with tag, or a null string after 30 s.
    QString answer(const QString &tag);
    // Started and said "ready".
    bool ready();
    // Ends through the program's own 退出 and reports whether it ended in order.
    bool endNormally();
    // The value of a script run in the program's page, as a string.
    QString js(const QString &code);
};
