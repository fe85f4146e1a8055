// 单词连连看 in the real program: the menu command loads the game from the
// real site server, and the board is played with mouse clicks on the
// embedded engine's view. Which tiles to click comes from the page's own
// read-only state (window.llk.snapshot()).

#include "support/Fixture.h"
#include "support/PageScript.h"
#include "support/TestMain.h"

#include "services/WebBrowser.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineView>

// Plays the word-matching game end to end inside the main window. initTestCase starts the site
// server once for the whole suite, init builds fresh windows and opens the game on level 1 before
// each test, and cleanup tears the windows down. The helpers run page script through the view with
// a 15-second limit, read the page's JSON snapshot, and click elements at their on-screen centre
// through the view's input widget. Each test chooses tiles from the snapshot's removable pairs,
// then checks the outcome in both the snapshot and the page's DOM, polling because the page
// updates asynchronously.
class TestGame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pairsGoAndOtherTilesStay();
    void aBoardPlayedToTheEndLeadsToTheNextLevel();
    void keyboardMovesSelectsAndHints();

private:
    QVariant run(const QString &code);
    QJsonObject snapshot();
    void openGame();
    QStringList tileIds();
    bool clickTile(const QString &id);
    bool clickElement(const QString &selector);
    QWebEngineView *view() const;

    // Site server process, started once in initTestCase and shared by every test until
    // cleanupTestCase stops it.
    QProcess m_server;
    // Base address returned by Fixture::startSite; an empty value fails the suite at once, before
    // any window is built.
    QString m_base;
};

void TestGame::initTestCase()
{
    // Forwarded error channel: the server's stderr appears in the test log.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_base = Fixture::startSite(m_server, QStringLiteral(QCY_SITE_ROOT));
    QVERIFY(!m_base.isEmpty());
}

void TestGame::cleanupTestCase()
{
    // Stop the server and wait up to 10 s; a server that does not exit in time fails the suite's
    // cleanup.
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(10000));
}

void TestGame::init()
{
    // New windows for each test keep one test's selection, score and level out of the next;
    // openGame also clears stored progress.
    QVERIFY(Fixture::createWindows(m_base));
    openGame();
}

void TestGame::cleanup()
{
    Fixture::destroyWindows();
}

QWebEngineView *TestGame::view() const
{
    // qobject_cast gives null until the browser has made its view or if the view is another type;
    // openGame checks for null right after the menu command.
    return qobject_cast<QWebEngineView *>(F_Main->WB_Web->view());
}

QVariant TestGame::run(const QString &code)
{
    return PageScript::run(view()->page(), code, 15000);
}

QJsonObject TestGame::snapshot()
{
    // The snapshot is stringified in the page so it arrives as one string. Without window.llk the
    // JSON is "null", which is not an object, so .object() is empty and every lookup reads as
    // missing (0, empty string, null).
    const QString json = run(QStringLiteral("JSON.stringify(window.llk ? window.llk.snapshot() : null)")).toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QStringList TestGame::tileIds()
{
    QStringList ids;
    // Ids keep the order of the snapshot's tiles array; the tests compare whole lists, so an
    // unchanged list means no tile was removed.
    for (const QJsonValue &t : snapshot().value(QLatin1String("tiles")).toArray())
        ids << t.toObject().value(QLatin1String("id")).toString();
    return ids;
}

// 小游戏 → 单词连连看, then a fresh start: progress an earlier run left in
// the engine's storage is cleared, so the game opens on level 1.
void TestGame::openGame()
{
    TFrame_Menu *menu = F_Main->Frame_M_Top;
    QVERIFY(Fixture::chooseFromMenu(menu->TB_Game, {menu->N_Link}));
    QVERIFY(view());
    // The page marks itself ready through a data-state attribute on the root element.
    const auto ready = [this] {
        return run(QStringLiteral("document.documentElement.dataset.state")).toString() == QLatin1String("ready");
    };
    // The first load goes through the server and the browser engine, so it gets 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(ready(), 30000);
    // Clearing and reloading happen in one script; its result is ignored because the page
    // navigates away.
    run(QStringLiteral("localStorage.clear(); location.reload()"));
    // Waiting for level 1 as well as ready keeps the old page, which is still marked ready, from
    // passing before the reload takes effect.
    QTRY_VERIFY_WITH_TIMEOUT(ready() && snapshot().value(QLatin1String("level")).toInt() == 1, 30000);
}

// A real mouse click on the middle of an element, through the view's
// input widget as the learner's mouse would.
bool TestGame::clickElement(const QString &selector)
{
    // The script returns [x, y, fullyInView], or null when nothing matches. The selector goes in
    // as a JSON string literal: QJsonArray{selector} serialises as ["#tile-7"], and
    // mid(1).chopped(1) leaves the quoted, escaped "#tile-7".
    const QVariantList centre = run(QStringLiteral(
        "(() => { const e = document.querySelector(%1); if (!e) return null;"
        " const r = e.getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2, r.left >= 0 && r.top >= 0"
        " && r.right <= innerWidth && r.bottom <= innerHeight]; })()")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
        .toList();
    // Refuse when the element is absent or not wholly in the viewport, instead of clicking a point
    // that may miss it.
    if (centre.size() != 3 || !centre[2].toBool())
        return false;
    // Mouse events go to the view's focus proxy; without one there is nothing to click.
    QWidget *input = view()->focusProxy();
    if (!input)
        return false;
    // Page coordinates are scaled by the zoom factor into widget pixels: a centre of (100.4, 50)
    // at zoom 1.25 gives (125.5, 62.5), which rounds to (126, 63).
    const qreal zoom = view()->zoomFactor();
    const QPoint at(qRound(centre[0].toDouble() * zoom), qRound(centre[1].toDouble() * zoom));
    // Moving first gives the page a hover before the press, as with a real mouse.
    QTest::mouseMove(input, at);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    return true;
}

bool TestGame::clickTile(const QString &id)
{
    // Each tile's element id is "tile-" followed by its snapshot id.
    return clickElement(QStringLiteral("#tile-") + id);
}

void TestGame::pairsGoAndOtherTilesStay()
{
    // One snapshot supplies the board size, tiles and removable pairs, so they all describe the
    // same moment.
    QJsonObject state = snapshot();
    const int rows = state.value(QLatin1String("rows")).toInt();
    const int cols = state.value(QLatin1String("cols")).toInt();
    QVERIFY(rows >= 2 && cols >= 2);
    QStringList ids = tileIds();
    // A full board has one tile per cell.
    QCOMPARE(ids.size(), rows * cols);
    // Every tile is drawn, with its text as its accessible name, and the
    // page fits the program's view without scrolling.
    QVERIFY(run(QStringLiteral(
        "Array.from(document.querySelectorAll('#board .tile')).every(t => t.textContent.trim().length > 0"
        " && t.getBoundingClientRect().width > 20 && t.getBoundingClientRect().bottom <= innerHeight)"
        " && document.querySelectorAll('#board .tile').length === %1"
        " && document.documentElement.scrollHeight <= innerHeight"
        " && document.documentElement.scrollWidth <= innerWidth").arg(rows * cols)).toBool());

    // A pair the page says can go now, kept for the end; then a word and
    // the meaning of another word, neither of that pair: both stay.
    const QJsonArray removable = state.value(QLatin1String("removable")).toArray();
    QVERIFY(!removable.isEmpty());
    // Both tiles come from the first removable pair; they are kept untouched until the last step.
    const QString first = removable.at(0).toArray().at(0).toString();
    const QString second = removable.at(0).toArray().at(1).toString();
    QString word;
    QString otherMeaning;
    const QJsonArray tiles = state.value(QLatin1String("tiles")).toArray();
    // Scans every ordered pair of tiles. The word.isEmpty() guard keeps the first match: a word
    // and a meaning from different pairs, neither of them one of the kept pair's tiles.
    for (const QJsonValue &a : tiles) {
        for (const QJsonValue &b : tiles) {
            const QJsonObject x = a.toObject();
            const QJsonObject y = b.toObject();
            const QString xId = x.value(QLatin1String("id")).toString();
            const QString yId = y.value(QLatin1String("id")).toString();
            if (word.isEmpty() && x.value(QLatin1String("kind")) == QLatin1String("word")
                && y.value(QLatin1String("kind")) == QLatin1String("meaning")
                && x.value(QLatin1String("pair")) != y.value(QLatin1String("pair"))
                && !QStringList{first, second}.contains(xId) && !QStringList{first, second}.contains(yId)) {
                word = xId;
                otherMeaning = yId;
            }
        }
    }
    // A board that has no such word and meaning fails here.
    QVERIFY(!word.isEmpty());
    QVERIFY(clickTile(word));
    // Waiting for the selection makes sure the first click has landed before the second one is
    // sent.
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).toString(), word, 15000);
    QVERIFY(clickTile(otherMeaning));
    // A wrong second click clears the selection rather than moving it to the meaning.
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).isNull(), 15000);
    // Same ids in the same order: no tile was removed.
    QCOMPARE(tileIds(), ids);
    QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("document.getElementById('message').textContent")).toString().isEmpty(), 15000);

    // The same tile twice: selected, then not, and it stays.
    QVERIFY(clickTile(word));
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).toString(), word, 15000);
    // The selected tile is also announced as pressed through aria-pressed.
    QCOMPARE(run(QStringLiteral("document.getElementById('tile-%1').getAttribute('aria-pressed')").arg(word)).toString(),
             QStringLiteral("true"));
    QVERIFY(clickTile(word));
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).isNull(), 15000);
    QCOMPARE(tileIds(), ids);

    // The removable pair: both tiles go, the score rises.
    QVERIFY(clickTile(first));
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).toString(), first, 15000);
    QVERIFY(clickTile(second));
    // The pair is gone once the count drops by exactly two.
    QTRY_COMPARE_WITH_TIMEOUT(tileIds().size(), rows * cols - 2, 15000);
    ids = tileIds();
    QVERIFY(!ids.contains(first) && !ids.contains(second));
    QVERIFY(ids.contains(word) && ids.contains(otherMeaning));
    // openGame starts every test from cleared storage on level 1, so one removed pair must give
    // exactly 10.
    QCOMPARE(snapshot().value(QLatin1String("score")).toInt(), 10);
    // Polled separately, because the elements can leave the DOM later than the snapshot changes.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("!document.getElementById('tile-%1') && !document.getElementById('tile-%2')")
                                     .arg(first, second)).toBool(), 15000);
}

void TestGame::aBoardPlayedToTheEndLeadsToTheNextLevel()
{
    QJsonObject state = snapshot();
    // One pair for every two tiles; a 16-tile board gives 8.
    const int pairs = state.value(QLatin1String("tiles")).toArray().size() / 2;
    // At least two levels, or there is no next level to reach.
    QVERIFY(state.value(QLatin1String("levels")).toInt() >= 2);
    // left counts the pairs still on the board. After each pass 2 * (left - 1) tiles must remain;
    // with 8 pairs the first pass waits for 14.
    for (int left = pairs; left > 0; --left) {
        // A fresh snapshot on each pass, because every removal changes which pairs can go.
        const QJsonArray removable = snapshot().value(QLatin1String("removable")).toArray();
        QVERIFY2(!removable.isEmpty(), "a dealt board got stuck");
        const QJsonArray two = removable.at(0).toArray();
        QVERIFY(clickTile(two.at(0).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).toString(), two.at(0).toString(), 15000);
        QVERIFY(clickTile(two.at(1).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(tileIds().size(), 2 * (left - 1), 15000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(QLatin1String("finished")).toBool(), 15000);
    // The finish screen lists the board's words and offers the next level.
    QTRY_VERIFY_WITH_TIMEOUT(!run(QStringLiteral("document.getElementById('finish').hidden")).toBool(), 15000);
    // The finish list has one entry per pair removed.
    QCOMPARE(run(QStringLiteral("document.querySelectorAll('#finish-words li').length")).toInt(), pairs);
    QVERIFY(run(QStringLiteral("document.getElementById('finish-stats').textContent")).toString().contains(QStringLiteral("用时")));
    QVERIFY(clickElement(QStringLiteral("#next")));
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("level")).toInt(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("document.getElementById('finish').hidden")).toBool(), 15000);
    state = snapshot();
    QVERIFY(!state.value(QLatin1String("finished")).toBool());
    // The next level's board is at least as large as the first one.
    QVERIFY(state.value(QLatin1String("tiles")).toArray().size() >= 2 * pairs);
    // The level reached is kept for the next visit.
    QCOMPARE(run(QStringLiteral("JSON.parse(localStorage.getItem('qingchuanye.llk')).highest")).toInt(), 2);
}

void TestGame::keyboardMovesSelectsAndHints()
{
    // Returns the id of the tile holding tabindex 0 only when that tile also has page focus;
    // otherwise it returns an empty string, so the check covers both the cursor and the focus.
    const auto cursor = [this] {
        return run(QStringLiteral("(() => { const t = document.querySelector('#board .tile[tabindex=\"0\"]');"
                                  " return t && t === document.activeElement ? t.id : ''; })()")).toString();
    };
    // Key clicks reach the page only while the window is active and the view's input widget has
    // focus.
    F_Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F_Main));
    QWidget *input = view()->focusProxy();
    QVERIFY(input);
    input->setFocus();
    // Focus is placed on the board's tab stop directly, so the arrow keys start from a known tile.
    run(QStringLiteral("document.querySelector('#board .tile[tabindex=\"0\"]').focus()"));
    QTRY_VERIFY_WITH_TIMEOUT(!cursor().isEmpty(), 15000);
    const QString start = cursor();

    // Right moves the cursor to another tile; Enter selects it, Space
    // on it again deselects it.
    QTest::keyClick(input, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(!cursor().isEmpty() && cursor() != start, 15000);
    // Drops the "tile-" prefix to get the snapshot id.
    const QString moved = cursor().mid(int(qstrlen("tile-")));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).toString(), moved, 15000);
    QTest::keyClick(input, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(snapshot().value(QLatin1String("selected")).isNull(), 15000);

    // H marks a pair that can go now, and the word is kept as one the
    // learner needed help with.
    QTest::keyClick(input, Qt::Key_H);
    // A hint marks exactly two tiles.
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.querySelectorAll('#board .tile.hint').length")).toInt(), 2, 15000);
    // slice(5) removes "tile-" from each element id.
    const QStringList marked = run(QStringLiteral(
        "Array.from(document.querySelectorAll('#board .tile.hint')).map(t => t.id.slice(5))")).toStringList();
    bool removable = false;
    // The marked tiles must form one of the removable pairs, in either order.
    for (const QJsonValue &two : snapshot().value(QLatin1String("removable")).toArray()) {
        const QStringList ids{two.toArray().at(0).toString(), two.toArray().at(1).toString()};
        removable = removable || (ids.contains(marked.value(0)) && ids.contains(marked.value(1)));
    }
    QVERIFY2(removable, qPrintable(marked.join(QLatin1Char(' '))));
    // Storage was cleared in openGame, so one hint leaves exactly one word in the hinted list.
    QCOMPARE(run(QStringLiteral("JSON.parse(localStorage.getItem('qingchuanye.llk')).hinted.length")).toInt(), 1);
}

QCY_TEST_MAIN(TestGame)
#include "tst_game.moc"
