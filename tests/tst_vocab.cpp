// The two vocabulary tests in the real program, on the bundled site served by
// the real site server: each menu command loads its test, and answering a few
// items (by mouse-equivalent clicks and by keyboard) moves it on, also across
// a reload.

#include "support/Fixture.h"
#include "support/HelperProgram.h"
#include "support/PageScript.h"
#include "support/TestMain.h"

#include "services/WebBrowser.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <unistd.h>

class TestVocab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testAdvances_data();
    void testAdvances();
    void testPrintOpensDialog_data();
    void testPrintOpensDialog();
    void testOldKeysMove_data();
    void testOldKeysMove();

private:
    // Opens the test that the menu item names, on page, as it comes up
    // (openTest) or with nothing left in the page's storage, at its start
    // (openFreshTest); view is null when that failed.
    void openTest(const QString &item, const QString &page, QWebEngineView *&view);
    void openFreshTest(const QString &item, const QString &page, QWebEngineView *&view);
    void printAndCancelThenToPdf();
    void endWhileThePrintDialogIsOpen(const QString &ending);

    QProcess *m_server = nullptr;
    QString m_base;
};

namespace {

QString js(QWebEnginePage *page, const QString &code)
{
    return PageScript::run(page, code).toString();
}

// Guarded: between a reload and the new document there is no element yet.
const QString kState = QStringLiteral("(document.documentElement && document.documentElement.dataset.state) || ''");
const QString kAnswered = QStringLiteral("(document.documentElement && document.documentElement.dataset.answered) || ''");
const QString kWord = QStringLiteral("(document.getElementById('word') || {}).textContent || ''");

// Reloads through the engine and waits until the new document has loaded,
// rather than racing scripts against the navigation.
bool reloadAndWait(QWebEngineView *view)
{
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    view->reload();
    return loaded.wait(30000) && loaded.last().value(0).toBool();
}

// The print dialog the program shows for a page's window.print(), if up.
QDialog *visiblePrintDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QPrintDialog"))
            return qobject_cast<QDialog *>(w);
    }
    return nullptr;
}

// Answers a whole quick test, 认识 for every second word, up to its result.
const QString kAnswerWholeQuickTest = QStringLiteral(
    "document.getElementById('start').click();"
    "for (let i = 0; i < 80 && document.documentElement.dataset.state === 'testing'; ++i)"
    "  document.getElementById(i % 2 ? 'yes' : 'no').click();"
    "document.documentElement.dataset.state");

// The program's main window in a process of its own, on the X server where
// there is one, with the commands these tests add.
class Program : public HelperProgram
{
public:
    Program(const QString &siteBase, const QString &dataHome)
        : HelperProgram(QStringLiteral(QCY_EXIT_HELPER), siteBase, dataHome, Platform::XWhereThereIsOne)
    {
    }
    QString printDialogs()
    {
        command(QStringLiteral("dialogs"));
        return answer(QStringLiteral("dialogs"));
    }
    // Opens 快速测试 from the menu and waits until it is ready to start.
    bool openQuickTest()
    {
        command(QStringLiteral("menu N_2_KSCS"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (js(kState) == QStringLiteral("start"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
};

} // namespace

void TestVocab::init()
{
    m_server = new QProcess;
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_base = Fixture::startSite(*m_server, QStringLiteral(QCY_SITE_ROOT));
    QVERIFY(!m_base.isEmpty());
    QVERIFY(Fixture::createWindows(m_base));
}

void TestVocab::cleanup()
{
    Fixture::destroyWindows();
    Fixture::stopSite(m_server);
}

void TestVocab::openTest(const QString &item, const QString &page, QWebEngineView *&view)
{
    view = nullptr;
    TFrame_Menu *menu = F_Main->Frame_M_Top;
    auto *command = menu->findChild<QAction *>(item);
    QVERIFY(command);
    QVERIFY(Fixture::chooseFromMenu(menu->ToolButton2, {menu->N_DC, command}));
    auto *opened = qobject_cast<QWebEngineView *>(F_Main->WB_Web->view());
    QVERIFY(opened);
    QTRY_COMPARE_WITH_TIMEOUT(opened->url().toString(), m_base + page, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(QStringList({QStringLiteral("start"), QStringLiteral("testing"), QStringLiteral("result")})
                                 .contains(js(opened->page(), kState)), 30000);
    view = opened;
}

void TestVocab::openFreshTest(const QString &item, const QString &page, QWebEngineView *&view)
{
    openTest(item, page, view);
    if (!view)
        return;
    // Whatever an earlier run left in the page's storage, start afresh.
    QWebEnginePage *p = view->page();
    js(p, QStringLiteral("localStorage.clear(); 'ok'"));
    QVERIFY(reloadAndWait(view));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kState), QStringLiteral("start"), 30000);
}

void TestVocab::testAdvances_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("clickAnswer");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("choices");
    QTest::newRow("快速测试") << "N_2_KSCS" << "quicktest.php"
                          << "document.getElementById('yes').click()" << int(Qt::Key_Right) << 2;
    QTest::newRow("详细测试") << "N_2_XXCS" << "slowtest.php"
                          << "document.querySelector('#choices .choice').click()" << int(Qt::Key_5) << 5;
}

void TestVocab::testAdvances()
{
    QFETCH(QString, item);
    QFETCH(QString, page);
    QFETCH(QString, clickAnswer);
    QFETCH(int, key);
    QFETCH(int, choices);

    QWebEngineView *view = nullptr;
    openFreshTest(item, page, view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();

    js(p, QStringLiteral("document.getElementById('start').click(); 'ok'"));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kState), QStringLiteral("testing"), 10000);
    QCOMPARE(js(p, kAnswered), QStringLiteral("0"));
    QCOMPARE(PageScript::run(p, QStringLiteral("document.querySelectorAll('.answers .button, #choices .choice').length")).toInt(),
             choices);

    // Three answers by clicking; each shows the next, different word.
    QStringList seen{js(p, kWord)};
    QVERIFY(!seen.first().isEmpty());
    for (int i = 1; i <= 3; ++i) {
        js(p, clickAnswer + QStringLiteral("; 'ok'"));
        QTRY_COMPARE_WITH_TIMEOUT(js(p, kAnswered), QString::number(i), 10000);
        const QString word = js(p, kWord);
        QVERIFY2(!seen.contains(word), qPrintable(word));
        seen << word;
    }

    // One by keyboard, as a learner would: the page has the focus, which a
    // widget only gets once its window is the active one.
    F_Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F_Main, 15000));
    view->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy() && view->focusProxy()->hasFocus(), 10000);
    QTest::keyClick(view->focusProxy(), Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kAnswered), QStringLiteral("4"), 10000);

    // A test in progress survives a reload, on the same word.
    const QString current = js(p, kWord);
    QVERIFY(reloadAndWait(view));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kState), QStringLiteral("testing"), 30000);
    QCOMPARE(js(p, kAnswered), QStringLiteral("4"));
    QCOMPARE(js(p, kWord), current);
}

void TestVocab::testPrintOpensDialog_data()
{
    // How the dialog is left: "" cancels it and then prints to a PDF file;
    // the others end the program while it is open, as a learner might
    // (comma-separated commands to the program, or a signal).
    QTest::addColumn<QString>("ending");
    QTest::newRow("取消，再打印到 PDF 文件") << QString();
    QTest::newRow("托盘菜单「退出」") << QStringLiteral("tray-exit");
    QTest::newRow("最小化到托盘后「退出」") << QStringLiteral("hide,tray-exit");
    QTest::newRow("帮助菜单「退出」") << QStringLiteral("exit");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
}

// The result's "打印学习清单" asks the program to print: its print dialog
// (system printers and printing to a PDF file) comes up; cancelling it
// prints nothing and leaves the page as it was, and the program still ends
// in order when asked to while the dialog is open.
void TestVocab::testPrintOpensDialog()
{
    QFETCH(QString, ending);
    if (ending.isEmpty())
        printAndCancelThenToPdf();
    else
        endWhileThePrintDialogIsOpen(ending);
}

void TestVocab::printAndCancelThenToPdf()
{
    QWebEngineView *view = nullptr;
    openFreshTest(QStringLiteral("N_2_KSCS"), QStringLiteral("quicktest.php"), view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();

    // A whole test, answered 认识 for every second word, up to its result.
    js(p, QStringLiteral("document.getElementById('start').click(); 'ok'"));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kState), QStringLiteral("testing"), 10000);
    for (int i = 0; i < 80 && js(p, kState) == QStringLiteral("testing"); ++i) {
        const QString before = js(p, kAnswered);
        js(p, QStringLiteral("document.getElementById('%1').click(); 'ok'")
                  .arg(i % 2 ? QStringLiteral("yes") : QStringLiteral("no")));
        QTRY_VERIFY_WITH_TIMEOUT(js(p, kState) == QStringLiteral("result") || js(p, kAnswered) != before, 10000);
    }
    QCOMPARE(js(p, kState), QStringLiteral("result"));
    QCOMPARE(js(p, QStringLiteral("String(!!document.getElementById('print'))")), QStringLiteral("true"));

    QVERIFY(!visiblePrintDialog());
    js(p, QStringLiteral("document.getElementById('print').click(); 'ok'"));
    QTRY_VERIFY_WITH_TIMEOUT(visiblePrintDialog(), 30000);
    QDialog *dialog = visiblePrintDialog();
    QCOMPARE(dialog->objectName(), QStringLiteral("PrintDialog"));
    // The dialog does not hold the page: it still answers scripts.
    QCOMPARE(js(p, kState), QStringLiteral("result"));
    dialog->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!visiblePrintDialog(), 10000);
    QCOMPARE(js(p, kState), QStringLiteral("result"));

    // A second request opens it again; printing to a PDF file there writes
    // the page into the file.
    js(p, QStringLiteral("document.getElementById('print').click(); 'ok'"));
    QTRY_VERIFY_WITH_TIMEOUT(visiblePrintDialog(), 30000);
    auto *printDialog = qobject_cast<QPrintDialog *>(visiblePrintDialog());
    QVERIFY(printDialog);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("study.pdf"));
    // The file name as a user types it into the dialog's own field.
    auto *fileName = printDialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(fileName);
    QVERIFY(fileName->isEnabled());
    fileName->setText(pdf);
    QSignalSpy printed(view, &QWebEngineView::printFinished);
    printDialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(!visiblePrintDialog(), 10000);
    QVERIFY(printed.wait(60000));
    QCOMPARE(printed.first().value(0).toBool(), true);
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
}

void TestVocab::testOldKeysMove_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("test");
    QTest::newRow("快速测试") << "N_2_KSCS" << "quicktest.php" << "quick";
    QTest::newRow("详细测试") << "N_2_XXCS" << "slowtest.php" << "slow";
}

// A learner's last result, kept by an earlier version under the old key, is
// still shown after the update, and is then kept under the new key only.
void TestVocab::testOldKeysMove()
{
    QFETCH(QString, item);
    QFETCH(QString, page);
    QFETCH(QString, test);
    QWebEngineView *view = nullptr;
    openTest(item, page, view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();

    const QString oldKey = QStringLiteral("qcy.vocab.%1.last").arg(test);
    const QString newKey = QStringLiteral("qcy.v1.vocab.%1.last").arg(test);
    js(p, QStringLiteral("localStorage.clear();"
                         "localStorage.setItem('%1', JSON.stringify({ time: Date.UTC(2026, 10, 3, 9), words: 3456,"
                         " low: 3000, high: 4000, asked: 50, bands: [], levels: [], missed: [] })); 'ok'").arg(oldKey));
    QVERIFY(reloadAndWait(view));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kState), QStringLiteral("start"), 30000);
    QCOMPARE(js(p, QStringLiteral("String(document.getElementById('last').hidden)")), QStringLiteral("false"));
    QVERIFY2(js(p, QStringLiteral("document.getElementById('last').textContent")).contains(QStringLiteral("3\u2009500")),
             qPrintable(js(p, QStringLiteral("document.getElementById('last').textContent"))));
    QCOMPARE(js(p, QStringLiteral("String(localStorage.getItem('%1'))").arg(oldKey)), QStringLiteral("null"));
    QCOMPARE(js(p, QStringLiteral("String(JSON.parse(localStorage.getItem('%1')).words)").arg(newKey)), QStringLiteral("3456"));
}

// The program in a process of its own: a whole quick test, the print
// dialog opened from its result, then the program asked to end. It must
// end in order (exit code 0) within a generous limit, and what the page
// stored, up to a value written just before, must be there for the next
// run on the same data folder.
void TestVocab::endWhileThePrintDialogIsOpen(const QString &ending)
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QString marker;
    QString estimate;
    {
        Program program(m_base, data.path());
        QVERIFY(program.ready());
        if (ending.startsWith(QStringLiteral("hide")) && !program.onX())
            QSKIP("the notification area needs the X server");
        QVERIFY(program.openQuickTest());
        QCOMPARE(program.js(kAnswerWholeQuickTest), QStringLiteral("result"));
        estimate = program.js(QStringLiteral("String(JSON.parse(localStorage.getItem('qcy.v1.vocab.quick.last')).words)"));
        QVERIFY2(estimate.toInt() > 0, qPrintable(estimate));

        QCOMPARE(program.printDialogs(), QString());
        QCOMPARE(program.js(QStringLiteral("document.getElementById('print').click(); 'clicked'")), QStringLiteral("clicked"));
        QTRY_COMPARE_WITH_TIMEOUT(program.printDialogs(), QStringLiteral("PrintDialog"), 30000);
        marker = program.js(QStringLiteral("localStorage.setItem('qcy.v1.test.marker', 'kept-' + Date.now());"
                                           " localStorage.getItem('qcy.v1.test.marker')"));
        QVERIFY(marker.startsWith(QStringLiteral("kept-")));

        for (const QString &step : ending.split(QLatin1Char(','))) {
            if (step == QStringLiteral("SIGTERM"))
                QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
            else
                program.command(step);
        }
        QVERIFY2(program.waitForFinished(60000), "the program did not end with its print dialog open");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    Program again(m_base, data.path());
    QVERIFY(again.ready());
    QVERIFY(again.openQuickTest());
    QCOMPARE(again.js(QStringLiteral("localStorage.getItem('qcy.v1.test.marker')")), marker);
    QCOMPARE(again.js(QStringLiteral("String(JSON.parse(localStorage.getItem('qcy.v1.vocab.quick.last')).words)")), estimate);
    // No print dialog is left over: the new run starts without one.
    QCOMPARE(again.printDialogs(), QString());
    again.command(QStringLiteral("exit"));
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitCode(), 0);
}

QCY_TEST_MAIN(TestVocab)
#include "tst_vocab.moc"
