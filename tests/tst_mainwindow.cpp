// The main window as it starts, its menu bar, the cursor over the entry
// picture, Help → visit, and the default error handler.

#include "support/Fixture.h"
#include "support/TestMain.h"

#include "about/U_AB.h"
#include "chrome/U_Top_Frame.h"
#include "platform/Image.h"
#include "platform/Types.h"
#include "services/WebBrowser.h"
#include "shell/LearningPages.h"
#include "services/SiteLauncher.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QTimer>
#include <QFontInfo>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

// Checks the main window as it starts and the controls around it. Each test gets new windows from
// Fixture with a fixed local site address. Data-driven tests set out fonts, toolbar positions,
// menu contents, menu drop points and page addresses as tables. Other tests move the mouse over
// the entry picture to watch the window's cursor, click the picture to show that nothing opens,
// and use Help to reach a recording program that stands in for the desktop opener on PATH. Two
// tests rebuild the windows with their own site address before going on: one points at an outside
// site, and one uses an address that fails so the error handler has to report it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // The base address is only stored at this point; the Help menu's visit caption in menuTable is
    // built from it.
    void init() { QVERIFY(Fixture::createWindows(QStringLiteral("http://127.0.0.1:8470/"))); }
    void cleanup() { Fixture::destroyWindows(); }

    void startState();
    void captionsAreReadable_data();
    void captionsAreReadable();
    void toolBarLayout_data();
    void toolBarLayout();
    void menuTable_data();
    void menuTable();
    void menuDropsBelowItsButton_data();
    void menuDropsBelowItsButton();
    void pageAddresses_data();
    void pageAddresses();
    void cursorFollowsThePicture();
    void pictureClickDoesNothing();
    void visitOpensHomeInTheDesktopBrowser();
    void errorInHandlerIsReportedAndProgramGoesOn();
};

void TestMainWindow::startState()
{
    QVERIFY(F_Main->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(F_Main->size(), QSize(671, 446));
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen with integer division: a 1920x1080 screen gives (624, 317).
    QCOMPARE(F_Main->pos(), QPoint((desktop.width() - 671) / 2, (desktop.height() - 446) / 2));
    QCOMPARE(F_Main->palette().color(QPalette::Window), QColor(Qt::white));

    // The desktop names the program by the application title; the window's
    // own caption has a single hyphen.
    QCOMPARE(F_Main->caption(), QStringLiteral("晴川叶-轻松学英语"));
    QCOMPARE(F_Main->windowTitle(), QStringLiteral("晴川叶--轻松学英语"));
    // The native window's title is checked as well as the widget's, because the desktop reads the
    // native one.
    QCOMPARE(F_Main->windowHandle()->title(), QStringLiteral("晴川叶--轻松学英语"));

    // The title bar, menu bar and panel stack to the full height: 30 + 25 + 391 = 446.
    QCOMPARE(F_Main->F_Top->geometry(), QRect(0, 0, 671, 30));
    QCOMPARE(F_Main->F_Top->palette().color(QPalette::Window), toQColor(16740721));
    // Pins the converted colour value, so the title bar and the menu bar are compared against the
    // same colour.
    QCOMPARE(toQColor(16740721), QColor(113, 113, 255));
    QCOMPARE(F_Main->Frame_M_Top->geometry(), QRect(0, 30, 671, 25));
    QCOMPARE(F_Main->Frame_M_Top->TB_Menu->palette().color(QPalette::Window), QColor(113, 113, 255));
    QCOMPARE(F_Main->P_Main->geometry(), QRect(0, 55, 671, 391));
    QCOMPARE(F_Main->P_Main->palette().color(QPalette::Window), QColor(230, 216, 245));
    QCOMPARE(F_Main->Img_bg->geometry(), QRect(112, 144, 422, 126));
    QCOMPARE(F_Main->Img_bg->picture().size(), QSize(420, 125));
    // The 420x125 picture sits unstretched in a frame of 422x126.
    QVERIFY(!F_Main->Img_bg->stretch());
    QCOMPARE(F_Main->Img_bg->toolTip(), QStringLiteral("点击进入晴川叶"));
    QCOMPARE(F_Main->F_Top->L_Title->text(), QStringLiteral("晴川叶--轻松学英语"));
    QVERIFY(!F_Main->F_Top->isDragging());

    // Nothing of the browser before a page is asked for.
    QVERIFY(!F_Main->P_Main->isVisible());
    QVERIFY(!F_Main->WB_Web->engineCreated());
    QVERIFY(F_Main->WB_Web->view() == nullptr);
    // The browser is made lazily: no engine, no view and no view widget exist until a page is
    // asked for.
    QVERIFY(F_Main->findChildren<QWidget *>(QStringLiteral("WebEngineView")).isEmpty());

    // Nor the About box: it is made when first asked for.
    QVERIFY(!F_AB);
}

void TestMainWindow::captionsAreReadable_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("main window") << "F_Main" << 11 << false;
    QTest::newRow("menu bar") << "TB_Menu" << 14 << false;
    QTest::newRow("title") << "L_Title" << 13 << true;
}

void TestMainWindow::captionsAreReadable()
{
    QFETCH(QString, widget);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    // The row "F_Main" means the window itself; every other row is found by object name among its
    // children.
    QWidget *w = widget == QLatin1String("F_Main") ? F_Main : F_Main->findChild<QWidget *>(widget);
    QVERIFY(w);
    const QFont font = w->font();
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    // The face actually used must cover Chinese, or captions show boxes.
    const QString used = QFontInfo(font).family();
    QVERIFY2(QFontDatabase::writingSystems(used).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(used));
}

void TestMainWindow::toolBarLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("caption");
    // 8-pixel spacers alternate with 91-pixel buttons; each left edge is the previous left plus
    // its width, e.g. 8 + 91 = 99 and 99 + 8 = 107.
    QTest::newRow("ToolButton3") << "ToolButton3" << 0 << 8 << QString();
    QTest::newRow("TB_Game") << "TB_Game" << 8 << 91 << "小游戏（&G）";
    QTest::newRow("ToolButton5") << "ToolButton5" << 99 << 8 << QString();
    QTest::newRow("ToolButton2") << "ToolButton2" << 107 << 91 << "小工具（&C）";
    QTest::newRow("ToolButton4") << "ToolButton4" << 198 << 8 << QString();
    QTest::newRow("TB_Help") << "TB_Help" << 206 << 91 << "帮助（&H）";
}

void TestMainWindow::toolBarLayout()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(QString, caption);
    auto *item = F_Main->Frame_M_Top->TB_Menu->findChild<QWidget *>(name);
    QVERIFY(item);
    QCOMPARE(item->x(), left);
    QCOMPARE(item->width(), width);
    // A tool button must show the caption from the table and open its menu on press; any other
    // kind of item must have an empty caption in the table.
    if (auto *button = qobject_cast<QToolButton *>(item)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(button->autoRaise());
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    } else {
        QVERIFY(caption.isEmpty());
    }
}

void TestMainWindow::menuTable_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // "-" is a separator, "name:caption>" an item with a submenu.
    QTest::newRow("PM_Game") << "PM_Game" << QStringList{"N_Link:单词连连看"};
    QTest::newRow("PM_Control") << "PM_Control" << QStringList{"N_DC:词汇量测试>", "N_ZD:图文字典"};
    // The submenu is looked up under its own object name, N_DC_Menu.
    QTest::newRow("N_DC") << "N_DC_Menu" << QStringList{"N_2_KSCS:快速测试", "N_2_XXCS:详细测试"};
    // The visit caption carries the display name of the base given in init.
    QTest::newRow("PM_Help") << "PM_Help"
                             << QStringList{"N_AB:关于", "-", "lumaferncom1:访问127.0.0.1:8470", "-", "N_Exit:退出"};
}

void TestMainWindow::menuTable()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    auto *m = F_Main->Frame_M_Top->findChild<QMenu *>(menu);
    QVERIFY(m);
    const QList<QAction *> actions = m->actions();
    QCOMPARE(actions.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == QLatin1String("-")) {
            QVERIFY(actions[i]->isSeparator());
            continue;
        }
        // Each row is compared as "objectName:text" once the trailing '>' is removed:
        // "N_DC:词汇量测试>" expects "N_DC:词汇量测试" with a submenu.
        QString expected = items[i];
        const bool submenu = expected.endsWith(QLatin1Char('>'));
        expected.chop(submenu ? 1 : 0);
        QCOMPARE(actions[i]->objectName() + QLatin1Char(':') + actions[i]->text(), expected);
        QCOMPARE(actions[i]->menu() != nullptr, submenu);
    }
    // The buttons drop down these menus.
    QCOMPARE(F_Main->Frame_M_Top->TB_Game->menu(), F_Main->Frame_M_Top->PM_Game);
    QCOMPARE(F_Main->Frame_M_Top->ToolButton2->menu(), F_Main->Frame_M_Top->PM_Control);
    QCOMPARE(F_Main->Frame_M_Top->TB_Help->menu(), F_Main->Frame_M_Top->PM_Help);
}

void TestMainWindow::menuDropsBelowItsButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("mouse 小游戏") << "TB_Game" << 0 << "PM_Game";
    QTest::newRow("mouse 小工具") << "ToolButton2" << 0 << "PM_Control";
    QTest::newRow("mouse 帮助") << "TB_Help" << 0 << "PM_Help";
    QTest::newRow("Alt+G") << "TB_Game" << int(Qt::Key_G) << "PM_Game";
    QTest::newRow("Alt+C") << "ToolButton2" << int(Qt::Key_C) << "PM_Control";
    QTest::newRow("Alt+H") << "TB_Help" << int(Qt::Key_H) << "PM_Help";
}

void TestMainWindow::menuDropsBelowItsButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, menu);
    auto *b = F_Main->Frame_M_Top->findChild<QToolButton *>(button);
    QVERIFY(b);
    F_Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F_Main));

    QMenu *shown = nullptr;
    QPoint where;
    // While the menu is open it can run its own event loop, so a 20 ms timer, which still fires
    // inside that loop, records the popup's position and closes it.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = m;
            where = m->pos();
            m->close();
            poll.stop();
        }
    });
    poll.start();
    // A key of 0 marks a mouse row; any other value is pressed with Alt.
    if (key)
        QTest::keyClick(F_Main, Qt::Key(key), Qt::AltModifier);
    else
        QTest::mousePress(b, Qt::LeftButton);
    QTRY_VERIFY(shown);
    if (!key)
        QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(shown->objectName(), menu);
    // The menu's top-left must sit at the button's bottom-left, in screen coordinates.
    QCOMPARE(where, b->mapToGlobal(QPoint(0, b->height())));
    // The popup must be closed before the next row runs.
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainWindow::pageAddresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("visitCaption");
    // The rows show that a folder in the base is kept, an explicit port 80 stays in the address
    // but not in the display name, and a port such as 8080 appears in both.
    QTest::newRow("local game") << "http://127.0.0.1:8470/" << LinkGamePath
                                << "http://127.0.0.1:8470/llk/" << "127.0.0.1:8470";
    QTest::newRow("quick test") << "http://example.org/" << QuickTestPath
                                << "http://example.org/quicktest.php" << "example.org";
    QTest::newRow("detailed test, port 80") << "http://example.org:80/" << DetailedTestPath
                                            << "http://example.org:80/slowtest.php" << "example.org";
    QTest::newRow("dictionary under a folder") << "http://learn.example.org:8080/en/" << DictionaryPath
                                               << "http://learn.example.org:8080/en/search.php"
                                               << "learn.example.org:8080";
}

void TestMainWindow::pageAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, address);
    QFETCH(QString, visitCaption);
    // pageAddress takes the path as a Latin-1 C string.
    QCOMPARE(pageAddress(base, path.toLatin1().constData()), address);
    QCOMPARE(siteDisplayName(base), visitCaption);
}

void TestMainWindow::cursorFollowsThePicture()
{
    QCOMPARE(F_Main->cursor().shape(), Qt::ArrowCursor);
    // A point inside the picture: the window switches to the hand cursor and records it as its
    // form cursor.
    QTest::mouseMove(F_Main->Img_bg, QPoint(200, 60));
    QTRY_COMPARE(F_Main->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(F_Main->formCursor(), crHandPoint);
    // The picture's own cursor stays the default; the hand is the window's.
    QVERIFY(!F_Main->Img_bg->testAttribute(Qt::WA_SetCursor));

    // Window coordinates away from the picture bring back the arrow.
    QTest::mouseMove(F_Main, QPoint(40, 380));
    QTRY_COMPARE(F_Main->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(F_Main->formCursor(), crDefault);

    // A point near the picture's corner still counts as over it.
    QTest::mouseMove(F_Main->Img_bg, QPoint(5, 5));
    QTRY_COMPARE(F_Main->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(F_Main, QPoint(100, 140));
    QTRY_COMPARE(F_Main->cursor().shape(), Qt::ArrowCursor);
}

void TestMainWindow::pictureClickDoesNothing()
{
    const QRect before = F_Main->geometry();
    // A single and a double click, then a short wait for any queued reaction; nothing may open,
    // hide or move.
    QTest::mouseClick(F_Main->Img_bg, Qt::LeftButton, {}, QPoint(200, 60));
    QTest::mouseDClick(F_Main->Img_bg, Qt::LeftButton, {}, QPoint(200, 60));
    QTest::qWait(100);
    QVERIFY(!F_Main->P_Main->isVisible());
    QVERIFY(!F_Main->WB_Web->engineCreated());
    QVERIFY(!F_AB || !F_AB->isVisible());
    QVERIFY(F_Main->isVisible());
    QCOMPARE(F_Main->geometry(), before);
}

void TestMainWindow::visitOpensHomeInTheDesktopBrowser()
{
    // A site elsewhere: the program serves none itself (the bundled site
    // for a local address is the site-start suite's).
    Fixture::destroyWindows();
    // Windows are rebuilt with an outside base address so the visit has no local server to start.
    QVERIFY(Fixture::createWindows(QStringLiteral("http://learn.example.org/")));
    // No "iexplore.exe" here, so the desktop's opener gets the address.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // The recording program records the arguments it gets in the file that Fixture::recordFile
    // names.
    QVERIFY(!Fixture::makeRecordingProgram(bin.path(), QStringLiteral("xdg-open")).isEmpty());
    const QByteArray oldPath = qgetenv("PATH");
    // Prepended so this xdg-open is found before the system's own; the ':' separator is the POSIX
    // PATH form.
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    QVERIFY(Fixture::chooseFromMenu(F_Main->Frame_M_Top->TB_Help, {F_Main->Frame_M_Top->lumaferncom1}));
    QFile record(Fixture::recordFile(bin.path()));
    QTRY_VERIFY_WITH_TIMEOUT(record.exists() && record.size() > 0, 5000);
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The opener receives the site's base address unchanged.
    QCOMPARE(QString::fromUtf8(record.readAll()).trimmed(), QStringLiteral("http://learn.example.org/"));
    qputenv("PATH", oldPath);
    // Process id 0: no server process was started for this outside site.
    QCOMPARE(F_Main->siteLauncher()->processId(), 0);

    // Opening an outside browser leaves the window as it was.
    QVERIFY(!F_Main->P_Main->isVisible());
    QVERIFY(!F_Main->WB_Web->engineCreated());
}

void TestMainWindow::errorInHandlerIsReportedAndProgramGoesOn()
{
    // A main window whose site address the browser refuses: the page
    // command raises, the error handler reports it, the panel stays shown.
    Fixture::destroyWindows();
    // An address with an unclosed bracket, so the page built from it (base plus "llk/") appears in
    // the reported error.
    QVERIFY(Fixture::createWindows(QStringLiteral("http://[::1/")));
    // errorBoxText runs the command and returns the text of the error box it raised.
    const QString text = Fixture::errorBoxText([] {
        Fixture::chooseFromMenu(F_Main->Frame_M_Top->TB_Game, {F_Main->Frame_M_Top->N_Link});
    });
    QVERIFY2(text.contains(QStringLiteral("http://[::1/llk/")), qPrintable(text));
    QVERIFY(F_Main->P_Main->isVisible());
    QVERIFY(F_Main->isVisible());

    // Events are still handled: the next command runs, and raises again.
    const QString again = Fixture::errorBoxText([] {
        Fixture::chooseFromMenu(F_Main->Frame_M_Top->ToolButton2, {F_Main->Frame_M_Top->N_ZD});
    });
    // The dictionary command fails the same way, this time with its search.php page.
    QVERIFY2(again.contains(QStringLiteral("search.php")), qPrintable(again));
    QVERIFY(Fixture::chooseFromMenu(F_Main->Frame_M_Top->TB_Help, {F_Main->Frame_M_Top->N_AB}));
    // The About box still opens after the errors, and the main window is left enabled.
    QTRY_VERIFY(F_AB && F_AB->isVisible());
    F_AB->close();
    QVERIFY(F_Main->isEnabled());
}

QCY_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
