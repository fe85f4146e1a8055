// The dictionary in the real program, on the bundled site served by the real
// site server, used by keyboard as a learner would: / to the search box,
// typing (letters as key presses, Chinese committed by an input method),
// arrow down to the first word, Enter to open it, Enter on 🔊 to hear it
// (the server answers the sound request), Escape back to the list.

#include "support/Fixture.h"
#include "support/PageScript.h"
#include "support/TestMain.h"

#include "services/WebBrowser.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchOpenAndHear_data();
    void searchOpenAndHear();
    void browseByKeyboard();
    void labelsClearOfPictures_data();
    void labelsClearOfPictures();

private:
    // Opens the dictionary from its menu and waits until it is ready;
    // view is null when that failed.
    void openDictionary(QWebEngineView *&view);

    QString serverLog();

    QProcess *m_server = nullptr;
    QByteArray m_log;
    QString m_base;
};

namespace {

QString js(QWebEnginePage *page, const QString &code)
{
    return PageScript::run(page, code).toString();
}

QString quoted(const QString &s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

const QString kView = QStringLiteral("(document.documentElement && document.documentElement.dataset.view) || ''");
const QString kFocused = QStringLiteral("(() => { const a = document.activeElement; "
                                        "return a ? (a.id || a.dataset.word || a.tagName) : ''; })()");

} // namespace

QString TestDictionary::serverLog()
{
    m_log += m_server->readAllStandardError();
    return QString::fromUtf8(m_log);
}

void TestDictionary::init()
{
    m_log.clear();
    m_server = new QProcess;
    m_base = Fixture::startSite(*m_server, QStringLiteral(QCY_SITE_ROOT));
    QVERIFY(!m_base.isEmpty());
    QVERIFY(Fixture::createWindows(m_base));
}

void TestDictionary::cleanup()
{
    Fixture::destroyWindows();
    Fixture::stopSite(m_server);
}

void TestDictionary::openDictionary(QWebEngineView *&view)
{
    view = nullptr;
    TFrame_Menu *menu = F_Main->Frame_M_Top;
    QVERIFY(Fixture::chooseFromMenu(menu->ToolButton2, {menu->N_ZD}));
    auto *opened = qobject_cast<QWebEngineView *>(F_Main->WB_Web->view());
    QVERIFY(opened);
    QTRY_COMPARE_WITH_TIMEOUT(opened->url().toString(), m_base + QStringLiteral("search.php"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(js(opened->page(), QStringLiteral("document.documentElement.dataset.state")),
                              QStringLiteral("ready"), 30000);
    view = opened;
}

void TestDictionary::searchOpenAndHear_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byInputMethod");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("English word") << "apple" << false << "apple" << "苹果";
    QTest::newRow("English form") << "cats" << false << "cat" << "猫";
    QTest::newRow("Chinese") << "老师" << true << "teacher" << "老师";
}

void TestDictionary::searchOpenAndHear()
{
    QFETCH(QString, typed);
    QFETCH(bool, byInputMethod);
    QFETCH(QString, word);
    QFETCH(QString, meaning);

    QWebEngineView *view = nullptr;
    openDictionary(view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();
    QCOMPARE(js(p, kView), QStringLiteral("browse"));

    // The keyboard goes to the page once its window is the active one.
    F_Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F_Main, 15000));
    // The engine may swap the widget that takes the keys while the page
    // settles, so the focus is asked for again until the current one has it.
    QTRY_VERIFY_WITH_TIMEOUT((view->setFocus(), view->focusProxy() && view->focusProxy()->hasFocus()), 20000);
    QWidget *keys = view->focusProxy();

    // Away from the box first, so that / has something to do.
    js(p, QStringLiteral("document.querySelector('[data-nav]').focus(); 0"));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral("document.activeElement.id")), QString(), 10000);
    QTest::keyClick(keys, Qt::Key_Slash);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral("document.activeElement.id")), QStringLiteral("q"), 10000);

    if (byInputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QCoreApplication::sendEvent(keys, &commit);
    } else {
        QTest::keyClicks(keys, typed);
    }
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral("document.getElementById('q').value")), typed, 10000);
    QCOMPARE(js(p, kView), QStringLiteral("results"));
    const QString firstWord = QStringLiteral("(document.querySelector('#results .entry') || {dataset: {}}).dataset.word || ''");
    QTRY_COMPARE_WITH_TIMEOUT(js(p, firstWord), word, 10000);
    // The row has the headword, its IPA and meanings, and a place for actions.
    QCOMPARE(js(p, QStringLiteral("document.querySelector('#results .entry .en').textContent")), word);
    QVERIFY(js(p, QStringLiteral("document.querySelector('#results .entry .ipa').textContent")).startsWith(QLatin1Char('/')));
    QVERIFY(js(p, QStringLiteral("document.querySelector('#results .entry .zh').textContent")).contains(meaning));
    QVERIFY(PageScript::run(p, QStringLiteral("!!document.querySelector('#results .entry .entry-actions')")).toBool());

    // Down to the first word, Enter opens it and puts the keyboard on 🔊.
    QTest::keyClick(keys, Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kFocused), word, 10000);
    QTest::keyClick(keys, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("entry"), 10000);
    QCOMPARE(js(p, QStringLiteral("document.getElementById('entry').dataset.word")), word);
    QCOMPARE(js(p, QStringLiteral("document.querySelector('#entry .headword').textContent")), word);
    QVERIFY(js(p, QStringLiteral("document.querySelector('#entry .senses').textContent")).contains(meaning));
    QVERIFY(js(p, QStringLiteral("document.querySelector('#entry .band').textContent")).contains(QStringLiteral("第")));
    QCOMPARE(PageScript::run(p, QStringLiteral("document.querySelectorAll('#entry .entry-actions').length")).toInt(), 1);
    QCOMPARE(js(p, QStringLiteral("document.querySelector('#entry .entry-actions').dataset.word")), word);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kFocused), QStringLiteral("speak"), 10000);

    // Enter on 🔊: the word is asked of the server, which answers it, and
    // the page plays it.
    const QString request = QStringLiteral("GET /speech?w=%1 200").arg(word);
    QVERIFY(!serverLog().contains(request));
    QTest::keyClick(keys, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(serverLog().contains(request), 30000);
    const QString sound = QStringLiteral("document.getElementById('speak').dataset.state");
    QTRY_VERIFY_WITH_TIMEOUT(QStringList({QStringLiteral("playing"), QStringLiteral("done")}).contains(js(p, sound)), 30000);

    // 加入生词本 on the entry, clicked: the word is in the word book's own
    // storage (one packed line per word, in the bucket the word hashes to).
    const QString addButton = QStringLiteral("document.querySelector('#entry .entry-actions .add-book')");
    QTRY_VERIFY_WITH_TIMEOUT(PageScript::run(p, addButton + QStringLiteral(" !== null")).toBool(), 10000);
    const QVariantList at = PageScript::run(p, QStringLiteral(
        "(() => { const b = %1; b.scrollIntoView({block: 'center'}); const r = b.getBoundingClientRect();"
        " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()").arg(addButton)).toList();
    QCOMPARE(at.size(), 2);
    QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(at.at(0).toInt(), at.at(1).toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, addButton + QStringLiteral(".getAttribute('aria-pressed')")), QStringLiteral("true"), 10000);
    const QString stored = QStringLiteral(
        "Object.keys(localStorage).filter((k) => k.startsWith('qcy.v1.book.b.'))"
        ".some((k) => localStorage.getItem(k).includes(JSON.stringify(%1) + ',\"dict\"'))").arg(QStringLiteral("'%1'").arg(word));
    QTRY_VERIFY_WITH_TIMEOUT(PageScript::run(p, stored).toBool(), 10000);
    // Escape: back to the list, on the word it came from.
    QTest::keyClick(keys, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("results"), 10000);
    QCOMPARE(js(p, QStringLiteral("document.getElementById('q').value")), typed);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kFocused), word, 10000);
    // And Escape again, from the list to the first view.
    QTest::keyClick(keys, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("browse"), 10000);
    QCOMPARE(js(p, QStringLiteral("document.getElementById('q').value")), QString());
}

// The first view: everyday topics, each its commonest words first, the
// picture groups last; arrows move by where the cards are drawn; Enter opens
// and Escape comes back to the same card.
void TestDictionary::browseByKeyboard()
{
    QWebEngineView *view = nullptr;
    openDictionary(view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();

    const QStringList sections = PageScript::run(p, QStringLiteral(
        "[...document.querySelectorAll('#browse section h2')].map((h) => h.textContent.trim())")).toStringList();
    QVERIFY2(sections.size() >= 11, qPrintable(sections.join(QLatin1Char('|'))));
    const QStringList everyday = {QStringLiteral("动物"), QStringLiteral("食物"), QStringLiteral("交通"), QStringLiteral("家庭"),
                                  QStringLiteral("学校"), QStringLiteral("身体"), QStringLiteral("颜色"), QStringLiteral("数字"),
                                  QStringLiteral("天气"), QStringLiteral("衣服")};
    for (int i = 0; i < everyday.size(); ++i)
        QVERIFY2(sections.at(i).contains(everyday.at(i)), qPrintable(sections.at(i)));
    QCOMPARE(sections.last(), QStringLiteral("更多图片"));
    // Topics below the window get their cards once the view is on screen,
    // each showing some and hiding those past its first rows.
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral(
        "String([...document.querySelectorAll('#browse .topic .results')].filter((g) => "
        "!g.children.length || ![...g.children].some((c) => !c.hidden)).length)")), QStringLiteral("0"), 20000);

    // Each topic's words, as its own view draws them, go from the commonest
    // (the word list's own order) down.
    const QString order = QStringLiteral(R"((async () => {
        const data = await (await fetch('data/words.json')).json();
        const at = new Map(data.rows.map((r, i) => [r[data.columns.indexOf('word')], i]));
        const out = [];
        for (const b of document.querySelectorAll('#topics button[data-topic]')) {
            if (b.dataset.topic === 'all' || b.dataset.topic === 'more') continue;
            b.click();
            const ranks = [...document.querySelectorAll('#results .entry')].map((c) => at.get(c.dataset.word));
            const sorted = ranks.every((r, i) => r !== undefined && (i === 0 || ranks[i - 1] < r));
            out.push(b.dataset.topic + ':' + ranks.length + ':' + sorted);
        }
        document.querySelector('#topics [data-topic=all]').click();
        document.title = out.join(' ');
    })(), 0)");
    js(p, order);
    QTRY_VERIFY_WITH_TIMEOUT(js(p, QStringLiteral("document.title")).contains(QStringLiteral(":")), 30000);
    const QStringList topics = js(p, QStringLiteral("document.title")).split(QLatin1Char(' '));
    QVERIFY(topics.size() >= 10);
    for (const QString &t : topics) QVERIFY2(t.endsWith(QStringLiteral(":true")) && !t.contains(QStringLiteral(":0:")), qPrintable(t));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("browse"), 10000);

    F_Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F_Main, 15000));
    QTRY_VERIFY_WITH_TIMEOUT((view->setFocus(), view->focusProxy() && view->focusProxy()->hasFocus()), 20000);
    QWidget *keys = view->focusProxy();
    js(p, QStringLiteral("document.getElementById('q').focus(); 0"));
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral("document.activeElement.id")), QStringLiteral("q"), 10000);

    const QString at = QStringLiteral("(() => { const r = document.activeElement.getBoundingClientRect(); "
                                      "return [Math.round(r.left), Math.round(r.top)].join(','); })()");
    auto place = [&] {
        const QStringList xy = js(p, at).split(QLatin1Char(','));
        return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    };
    QTest::keyClick(keys, Qt::Key_Down);
    const QString first = QStringLiteral("document.querySelector('#browse .entry').dataset.word");
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kFocused), js(p, first), 10000);
    const QPoint a = place();
    QTest::keyClick(keys, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(place().x() > a.x(), 10000);
    QCOMPARE(place().y(), a.y());
    QTest::keyClick(keys, Qt::Key_Left);
    QTRY_COMPARE_WITH_TIMEOUT(place(), a, 10000);
    QTest::keyClick(keys, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(place().y() > a.y(), 10000);
    QCOMPARE(place().x(), a.x());
    const QString word = js(p, kFocused);

    QTest::keyClick(keys, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("entry"), 10000);
    QCOMPARE(js(p, QStringLiteral("document.getElementById('entry').dataset.word")), word);
    QTest::keyClick(keys, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kView), QStringLiteral("browse"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, kFocused), word, 10000);
    // Up from the first row goes back to the search box.
    QTest::keyClick(keys, Qt::Key_Up);
    QTest::keyClick(keys, Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(js(p, QStringLiteral("document.activeElement.id")), QStringLiteral("q"), 10000);
}

void TestDictionary::labelsClearOfPictures_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QString>("show"); // script that brings up the view to check
    QTest::addColumn<int>("atLeast"); // cards expected on screen
    const QString search = QStringLiteral("const q = document.getElementById('q'); q.value = '%1'; "
                                          "q.dispatchEvent(new Event('input'));");
    const QString group = QStringLiteral("document.querySelector('#topics [data-topic=more]').click(); "
                                         "document.querySelector('[data-group=%1]').click();");
    for (const bool maximised : {false, true}) {
        const char *size = maximised ? "maximised" : "671 × 391";
        QTest::addRow("%s, first view", size) << maximised << QString() << 6;
        // service dog, guide dog: pictures drawn from several glyphs
        QTest::addRow("%s, dog", size) << maximised << search.arg(QStringLiteral("dog")) << 6;
        QTest::addRow("%s, 水", size) << maximised << search.arg(QStringLiteral("水")) << 6;
        QTest::addRow("%s, people", size) << maximised << group.arg(QStringLiteral("people")) << 6;
        QTest::addRow("%s, flags", size) << maximised << group.arg(QStringLiteral("flags")) << 6;
    }
}

// Every card on screen: its picture's box meets none of its words, what the
// picture draws stays in that box, and no word runs out of its card.
void TestDictionary::labelsClearOfPictures()
{
    QFETCH(bool, maximised);
    QFETCH(QString, show);
    QFETCH(int, atLeast);

    QWebEngineView *view = nullptr;
    openDictionary(view);
    QVERIFY(view);
    QWebEnginePage *p = view->page();
    const QSize normal = view->size();
    if (maximised) {
        F_Main->setFormWindowState(TWindowState::wsMaximized);
        QTRY_VERIFY_WITH_TIMEOUT(view->width() > normal.width() && view->height() > normal.height(), 10000);
        // The page has seen the new size.
        QTRY_COMPARE_WITH_TIMEOUT(PageScript::run(p, QStringLiteral("innerWidth")).toInt(), view->width(), 10000);
    } else {
        QCOMPARE(view->size(), QSize(671, 391));
    }
    if (!show.isEmpty()) js(p, QStringLiteral("(() => { %1 return 0; })()").arg(show));

    const QString check = QStringLiteral(R"((() => {
        const cards = [...document.querySelectorAll('#main .entry[data-nav]')].filter((c) => {
            const r = c.getBoundingClientRect();
            return c.offsetParent && r.bottom > 0 && r.top < innerHeight;
        });
        const bad = [];
        const meets = (a, b) => a.right > b.left + 0.5 && a.left < b.right - 0.5 && a.bottom > b.top + 0.5 && a.top < b.bottom - 0.5;
        for (const c of cards) {
            const name = c.dataset.word || c.dataset.emoji;
            const picture = c.querySelector('.pic');
            const pic = picture.getBoundingClientRect();
            // A glyph wider than its box (a sequence the font draws as two)
            // must be clipped to it, not spill over the words.
            if (getComputedStyle(picture).overflowX === 'visible' && picture.scrollWidth > picture.clientWidth + 1)
                bad.push(name + ': picture wider than its box');
            const card = c.getBoundingClientRect();
            for (const t of c.querySelectorAll('.en, .ipa, .zh, .kw, .note')) {
                const r = t.getBoundingClientRect();
                if (!r.width) continue;
                if (meets(pic, r)) bad.push(name + ': picture over ' + t.className);
                if (r.right > card.right + 0.5 || r.left < card.left - 0.5) bad.push(name + ': ' + t.className + ' out of its card');
            }
            if (pic.right > card.right || pic.bottom > card.bottom + 0.5) bad.push(name + ': picture out of its card');
        }
        return JSON.stringify({ cards: cards.length, bad });
    })())");
    QJsonObject result;
    QTRY_VERIFY_WITH_TIMEOUT((result = QJsonDocument::fromJson(js(p, check).toUtf8()).object())
                                 .value(QStringLiteral("cards")).toInt() >= atLeast, 10000);
    const QJsonArray bad = result.value(QStringLiteral("bad")).toArray();
    QVERIFY2(bad.isEmpty(), qPrintable(QJsonDocument(bad).toJson(QJsonDocument::Compact)));
}

QCY_TEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
