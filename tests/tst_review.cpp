// The learning loop in the real program against the real site server: the
// learner misses words in 详细测试, adds them to the word book from the
// result page, opens the review page from the header, reviews them by
// keyboard, and after a restart of the program finds them scheduled for a
// later day.
//
// A restart is a new process: this suite runs each half in a process of its
// own (this same program, asked for one test function), both on one data
// folder, so what the second finds is what the engine kept on disk.

#include "support/Fixture.h"
#include "support/PageScript.h"

#include "platform/Application.h"
#include "services/WebBrowser.h"
#include "shell/U_Main.h"
#include "shell/U_Menu.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

// Runs a step that checks with QVERIFY, and stops the test where it failed.
#define STEP(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

namespace {

// Set for the two halves, run as processes of their own.
const char kSiteVariable[] = "QCY_REVIEW_SITE";

QString childSite()
{
    return qEnvironmentVariable(kSiteVariable);
}

} // namespace

class TestReview : public QObject
{
    Q_OBJECT

private slots:
    void learnThenRestart();
    void missAddAndReview();
    void scheduledAfterRestart();

private:
    QWebEngineView *view() const;
    QVariant run(const QString &code);
    QJsonObject json(const QString &code);
    void clickElement(const QString &selector);
    void waitForPage(const QString &path);
    void openFromMenu(QToolButton *button, const QList<QAction *> &path);
    QWidget *keyTarget();
    void reviewByKeyboard(QWidget *keys, int *answers);
    QJsonObject cards();
};

QWebEngineView *TestReview::view() const
{
    return qobject_cast<QWebEngineView *>(F_Main->WB_Web->view());
}

QVariant TestReview::run(const QString &code)
{
    return PageScript::run(view()->page(), code, 15000);
}

QJsonObject TestReview::json(const QString &code)
{
    return QJsonDocument::fromJson(run(QStringLiteral("JSON.stringify(%1)").arg(code)).toString().toUtf8()).object();
}

// A real mouse click on the middle of an element, scrolled into view
// first, through the view's input widget as the learner's mouse would.
void TestReview::clickElement(const QString &selector)
{
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    run(QStringLiteral("(() => { const e = document.querySelector(%1); if (e) e.scrollIntoView({block: 'center'}); })()").arg(quoted));
    QVariantList centre;
    QTRY_VERIFY_WITH_TIMEOUT((centre = run(QStringLiteral(
        "(() => { const e = document.querySelector(%1); if (!e) return null;"
        " const r = e.getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2, r.width > 0 && r.left >= 0 && r.top >= 0"
        " && r.right <= innerWidth && r.bottom <= innerHeight]; })()").arg(quoted)).toList()).size() == 3
        && centre[2].toBool(), 15000);
    QWidget *input = view()->focusProxy();
    QVERIFY(input);
    const qreal zoom = view()->zoomFactor();
    const QPoint at(qRound(centre[0].toDouble() * zoom), qRound(centre[1].toDouble() * zoom));
    QTest::mouseMove(input, at);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
}

// Waits until the view shows path under the site and the page is ready.
void TestReview::waitForPage(const QString &path)
{
    const QString wanted = childSite() + path;
    // Generous: a program just restarted under the sanitizers, on a machine
    // busy with other builds, has been seen to take over 30 s here.
    QTRY_COMPARE_WITH_TIMEOUT(view()->url().toString(), wanted, 90000);
    QTRY_VERIFY_WITH_TIMEOUT(QStringList({QStringLiteral("ready"), QStringLiteral("start")})
                                 .contains(run(QStringLiteral("(document.documentElement && document.documentElement.dataset.state) || ''"))
                                               .toString()), 90000);
}

void TestReview::openFromMenu(QToolButton *button, const QList<QAction *> &path)
{
    QVERIFY(Fixture::chooseFromMenu(button, path));
    QTRY_VERIFY_WITH_TIMEOUT(view(), 30000);
}

// The review state of every word in the book, by word.
QJsonObject TestReview::cards()
{
    return json(QStringLiteral("Object.fromEntries(window.review.snapshot().entries.map(e => [e.word, e.card]))"));
}

// Where a key the learner types goes: the window must be the active one,
// and the keys go to its focus widget, whatever that is.
// Answers the page's cards by keyboard until the session's summary: Space
// shows the answer, 3 is 认识, a quiz is answered with the number of its
// right choice; counts the answers given.
void TestReview::reviewByKeyboard(QWidget *keys, int *answers)
{
    for (int step = 0; step < 200; ++step) {
        const QJsonObject s = json(QStringLiteral("window.review.snapshot()"));
        const QString card = run(QStringLiteral("document.documentElement.dataset.card")).toString();
        if (card == QLatin1String("summary"))
            break;
        // The focus ring is on a control of the card.
        QVERIFY(run(QStringLiteral("document.activeElement && document.getElementById('card').contains(document.activeElement)"
                                   " && getComputedStyle(document.activeElement).outlineStyle !== 'none'")).toBool());
        const QJsonObject current = s.value(QLatin1String("current")).toObject();
        const QString phase = current.value(QLatin1String("phase")).toString();
        Qt::Key key = Qt::Key_Space;
        if (phase == QLatin1String("answer")) {
            key = Qt::Key_3;
            ++*answers;
        } else if (phase == QLatin1String("quiz")) {
            const int right = run(QStringLiteral("Array.from(document.querySelectorAll('#choices .choice')).findIndex(b => b.dataset.choice === %1)")
                                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{current.value(QLatin1String("answer"))})
                                                                 .toJson(QJsonDocument::Compact)).mid(1).chopped(1))).toInt();
            QVERIFY(right >= 0 && right < 4);
            key = Qt::Key(Qt::Key_1 + right);
        } else if (phase == QLatin1String("feedback")) {
            ++*answers;
        }
        const QString before = QString::fromUtf8(QJsonDocument(s).toJson());
        QTest::keyClick(keys, key);
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(QJsonDocument(json(QStringLiteral("window.review.snapshot()"))).toJson()) != before, 15000);
    }
}

QWidget *TestReview::keyTarget()
{
    F_Main->activateWindow();
    if (!QTest::qWaitForWindowActive(F_Main, 15000))
        return nullptr;
    // The focus follows the activation by an event or two.
    QElapsedTimer waited;
    waited.start();
    while (!QApplication::focusWidget() && waited.elapsed() < 10000)
        QTest::qWait(20);
    return QApplication::focusWidget();
}

void TestReview::learnThenRestart()
{
    if (!childSite().isEmpty())
        QSKIP("run by the suite itself");
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString base = Fixture::startSite(server, QStringLiteral(QCY_SITE_ROOT));
    QVERIFY(!base.isEmpty());

    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSiteVariable), base);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    for (const QString &half : {QStringLiteral("missAddAndReview"), QStringLiteral("scheduledAfterRestart")}) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QCoreApplication::applicationFilePath(), {half});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(600000), qPrintable(half));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(half));
    }
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

void TestReview::missAddAndReview()
{
    if (childSite().isEmpty())
        QSKIP("one half of learnThenRestart");
    QVERIFY(Fixture::createWindows(childSite()));
    TFrame_Menu *menu = F_Main->Frame_M_Top;
    auto *slow = menu->findChild<QAction *>(QStringLiteral("N_2_XXCS"));
    QVERIFY(slow);
    STEP(openFromMenu(menu->ToolButton2, {menu->N_DC, slow}));
    STEP(waitForPage(QStringLiteral("slowtest.php")));

    // The whole test, answered right but for every tenth word (不知道).
    run(QStringLiteral("document.getElementById('start').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.state")).toString(), QStringLiteral("testing"), 15000);
    const QStringList missed = run(QStringLiteral(
        "(() => { const missed = []; let guard = 0;"
        " while (document.documentElement.dataset.state === 'testing' && guard++ < 500) {"
        "  const st = JSON.parse(localStorage.getItem('qcy.v1.vocab.slow.progress'));"
        "  const item = st.items[st.answers.length];"
        "  if (st.answers.length % 10 === 0) { missed.push(item.word); document.getElementById('dontknow').click(); }"
        "  else document.querySelector(`#choices .choice[data-choice=\"${CSS.escape(item.answer)}\"]`).click();"
        " } return missed; })()")).toStringList();
    // The detailed test asks 60 to 120 words, so every tenth makes 6 to 12.
    QVERIFY2(missed.size() >= 6 && missed.size() <= 12, qPrintable(missed.join(QLatin1Char(' '))));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.state")).toString(), QStringLiteral("result"), 15000);

    // The result page offers exactly those words; all go in with one click.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("!!document.getElementById('offer-all')")).toBool(), 30000);
    QStringList offered = run(QStringLiteral("Array.from(document.querySelectorAll('#offer .offer-word')).map(b => b.dataset.word)")).toStringList();
    QStringList expected = missed;
    offered.sort();
    expected.sort();
    QCOMPARE(offered, expected);
    STEP(clickElement(QStringLiteral("#offer-all")));
    const QString bookWords = QStringLiteral("window.wordBook.snapshot().map(e => e.word).sort()");
    QTRY_COMPARE_WITH_TIMEOUT(run(bookWords).toStringList(), expected, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.getElementById('book-link').dataset.due")).toString(),
                              QString::number(missed.size()), 15000);

    // The header's 生词本 opens the review page, which the keyboard works
    // from the start: Space shows the answer, 3 is 认识, a quiz is answered
    // with the number of its right choice.
    STEP(clickElement(QStringLiteral("#book-link")));
    STEP(waitForPage(QStringLiteral("review/")));
    QWidget *keys = keyTarget();
    QVERIFY(keys);
    QCOMPARE(keys, view()->focusProxy());
    int answers = 0;
    STEP(reviewByKeyboard(keys, &answers));
    QCOMPARE(run(QStringLiteral("document.documentElement.dataset.card")).toString(), QStringLiteral("summary"));
    // New words come back within the sitting until they are learnt: each
    // was answered at least twice.
    QVERIFY2(answers >= 2 * missed.size(), qPrintable(QString::number(answers)));
    QCOMPARE(run(QStringLiteral("document.getElementById('summary-words').textContent")).toString(), QString::number(missed.size()));
    const QJsonObject learnt = cards();
    QCOMPARE(learnt.size(), missed.size());
    const double now = run(QStringLiteral("Date.now()")).toDouble();
    for (auto it = learnt.begin(); it != learnt.end(); ++it) {
        const QJsonObject card = it.value().toObject();
        QCOMPARE(card.value(QLatin1String("state")).toInt(), 2); // in review, learnt
        QVERIFY2(card.value(QLatin1String("due")).toDouble() > now + 12 * 3600 * 1000, qPrintable(it.key()));
    }
    Fixture::destroyWindows();
}

void TestReview::scheduledAfterRestart()
{
    if (childSite().isEmpty())
        QSKIP("one half of learnThenRestart");
    QVERIFY(Fixture::createWindows(childSite()));
    TFrame_Menu *menu = F_Main->Frame_M_Top;

    // The first page after the start takes keys without a click first.
    STEP(openFromMenu(menu->TB_Game, {menu->N_Link}));
    STEP(waitForPage(QStringLiteral("llk/")));
    QWidget *keys = keyTarget();
    QVERIFY(keys);
    QCOMPARE(keys, view()->focusProxy());
    QTest::keyClick(keys, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("document.activeElement.classList.contains('tile')")).toBool(), 15000);
    // The book holds enough words for a board of its own.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("!!document.querySelector('#level option[value=\"book\"]')")).toBool(), 15000);

    // Nothing is due today; every word is in the book with a later date.
    STEP(clickElement(QStringLiteral("#book-link")));
    STEP(waitForPage(QStringLiteral("review/")));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.card")).toString(), QStringLiteral("summary"), 15000);
    QCOMPARE(run(QStringLiteral("document.documentElement.dataset.due")).toString(), QStringLiteral("0"));
    QVERIFY(run(QStringLiteral("document.getElementById('summary-title').textContent")).toString().contains(QStringLiteral("没有要复习")));
    STEP(clickElement(QStringLiteral("#tab-book")));
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("document.querySelectorAll('#book-list tbody tr').length")).toInt() >= 6, 15000);
    const QStringList next = run(QStringLiteral("Array.from(document.querySelectorAll('#book-list tbody tr .next')).map(t => t.textContent)"))
                                 .toStringList();
    for (const QString &when : next)
        QVERIFY2(when.contains(QStringLiteral("月")) && when.contains(QStringLiteral("日")), qPrintable(when));
    QCOMPARE(run(QStringLiteral("document.querySelectorAll('#book-list tbody tr').length")).toInt(), next.size());

    // Weeks later, on a simulated clock (the pages' Date runs 40 days
    // ahead): every word is due, is reviewed again, and its next interval
    // is longer than the one before.
    const QJsonObject before = cards();
    QWebEngineScript later;
    later.setName(QStringLiteral("simulated clock"));
    later.setInjectionPoint(QWebEngineScript::DocumentCreation);
    later.setWorldId(QWebEngineScript::MainWorld);
    later.setSourceCode(QStringLiteral(
        "(() => { const shift = 40 * 86400000; const Real = Date;"
        " class Later extends Real { constructor(...a) { if (a.length) super(...a); else super(Real.now() + shift); }"
        "  static now() { return Real.now() + shift; } }"
        " globalThis.Date = Later; })();"));
    view()->page()->scripts().insert(later);
    view()->setUrl(QUrl(childSite() + QStringLiteral("review/")));
    STEP(waitForPage(QStringLiteral("review/")));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.due")).toString(), QString::number(before.size()), 15000);
    keys = keyTarget();
    QVERIFY(keys);
    int answers = 0;
    STEP(reviewByKeyboard(keys, &answers));
    QVERIFY(answers >= before.size());
    const QJsonObject after = cards();
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QJsonObject was = it.value().toObject();
        const QJsonObject is = after.value(it.key()).toObject();
        QVERIFY2(is.value(QLatin1String("reps")).toInt() > was.value(QLatin1String("reps")).toInt(), qPrintable(it.key()));
        QVERIFY2(is.value(QLatin1String("scheduled")).toInt() > was.value(QLatin1String("scheduled")).toInt(), qPrintable(it.key()));
    }

    // The page shows its first card from the book's summary before it has
    // read the book; a summary out of date (here: a word due that the book
    // does not have) gives way to the book, and is written again from it.
    run(QStringLiteral(
        "(() => { const now = Date.now();"
        " const card = [now - 60000, 3, 5, 1, 2, 1, 0, 2, 0, now - 86400000];"
        " localStorage.setItem('qcy.v1.book.summary', JSON.stringify({ v: 1, at: now - 1000, size: 1, fresh: 0, review: [now - 60000],"
        "  learning: [], firsts: [], next: [['ghostword', 'dict', now - 86400000, 0, now - 86400000, card], null, null] }));"
        " document.documentElement.dataset.state = 'leaving'; })()"));
    view()->setUrl(QUrl(childSite() + QStringLiteral("review/")));
    STEP(waitForPage(QStringLiteral("review/")));
    QVERIFY(run(QStringLiteral("document.documentElement.dataset.marks")).toString().contains(QStringLiteral("glance")));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.book")).toString(), QStringLiteral("ready"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.dataset.card")).toString(), QStringLiteral("summary"), 15000);
    QCOMPARE(run(QStringLiteral("document.documentElement.dataset.due")).toString(), QStringLiteral("0"));
    QCOMPARE(run(QStringLiteral("window.review.snapshot().book")).toInt(), after.size());
    QVERIFY(!run(QStringLiteral("localStorage.getItem('qcy.v1.book.summary')")).toString().contains(QStringLiteral("ghostword")));
    Fixture::destroyWindows();
}

// The pages' storage goes to a folder of this run, never the user's: the
// suite's own, or the one the suite gave the two halves it runs.
int main(int argc, char *argv[])
{
    QTemporaryDir data;
    if (childSite().isEmpty())
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    TApplication app(argc, argv);
    app.setTitle(QStringLiteral("晴川叶--轻松学英语"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestReview tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_review.moc"
