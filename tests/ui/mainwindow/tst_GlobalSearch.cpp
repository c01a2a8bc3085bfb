/*
 * Qt Test cases for the main window's global search bar, which filters the pages by a search text
 * found in their titles or texts and steps through the matches. Most tests build a
 * TMainWindowProgram over Pages, open the bar with Ctrl+Shift+F through Search and type into its
 * field. They then check the tab list, the vertical list, the "i/n" status label, the current page
 * and its selection, the last three through Place. Other tests cover how the search ends,
 * reordering while filtering, the page-text cache, scanning on a worker thread, the bar's layout
 * and the glyph colours in both themes. init sets the light theme before every test, because
 * glyphsFollowTheLook switches to the dark one.
 */
#include "AppTheme.h"
#include "controls/LayerList.h"
#include "controls/VertTabSetListBox.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/SearchBar.h"
#include "mainwindow/PageViews.h"
#include "mainwindow/SearchTextCache.h"
#include "storage/PageItem.h"
#include "ui/MainWindowProgram.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// Page 2 matches "apple" by its title only.
const QList<TTestPage> Pages = {
    {QStringLiteral("购物"), QStringLiteral("apple banana\r\napple pie")},
    {QStringLiteral("工作"), QStringLiteral("meeting notes")},
    {QStringLiteral("Apple 日记"), QStringLiteral("nothing here")},
    {QStringLiteral("杂项"), QStringLiteral("x apple")},
    {QStringLiteral("空白"), QStringLiteral("a xb\r\n")},
};

// The captions of every page in Pages' order, the tab list expected whenever no filter is in
// force.
const QStringList AllTabs = {"购物", "工作", "Apple 日记", "杂项", "空白"};

TSearchBar *Bar(const TMainWindowProgram &p)
{
    return p.W().GlobalSearch()->Bar();
}

QLineEdit *Field(const TMainWindowProgram &p)
{
    return Bar(p)->Field();
}

// Opens the bar with its command and types into the field.
void Search(const TMainWindowProgram &p, const QString &text)
{
    // Ctrl+Shift+F toggles the bar, so it is pressed only while the bar is hidden; otherwise the
    // text goes into the field already open.
    if (Bar(p)->isHidden())
        p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Field(p)->hasFocus());
    p.Type(text);
}

QString Status(const TMainWindowProgram &p)
{
    QLabel *status = Bar(p)->StatusLabel();
    // A hidden status label counts as empty, which is how rows expecting no status are compared.
    return status->isVisible() ? status->text() : QString();
}

// The current page and the selection of its editor.
struct TPlace {
    int Page;
    int SelStart;
    int SelLength;
    bool operator==(const TPlace &o) const
    {
        return Page == o.Page && SelStart == o.SelStart && SelLength == o.SelLength;
    }
};

TPlace Place(const TMainWindowProgram &p)
{
    // The caret position and selection length come from whichever editor is current.
    return {p.Current(), p.Memo()->SelStart(), p.Memo()->SelLength()};
}

// The colour in the middle of a button's picture, to the nearest few
// levels (a picture drawn smaller is smoothed).
QColor CentreColour(const QToolButton *button)
{
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // Rounds each channel to the nearest multiple of 5, e.g. 122 gives 120 and 123 gives 125, so
    // small smoothing differences do not fail the comparison.
    const auto level = [](int v) { return (v + 2) / 5 * 5; };
    return QColor(level(c.red()), level(c.green()), level(c.blue()));
}

// Rounds an expected colour the same way as CentreColour, so both sides of a comparison use the
// same levels.
QColor Level(const QColor &c)
{
    const auto level = [](int v) { return (v + 2) / 5 * 5; };
    return QColor(level(c.red()), level(c.green()), level(c.blue()));
}

bool EditorShown(const TMainWindowProgram &p)
{
    // The TLayerList holding the editors is hidden while no page matches.
    return p.W().findChild<TLayerList *>()->isVisible();
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a TPlace on failure; QTest frees the returned string with delete[], which is
// why it is copied with qstrdup.
template <>
char *toString(const TPlace &place)
{
    return qstrdup(QByteArray("page %1, selection %2+%3")
                       .replace("%1", QByteArray::number(place.Page))
                       .replace("%2", QByteArray::number(place.SelStart))
                       .replace("%3", QByteArray::number(place.SelLength)));
}
} // namespace QTest

// The search bar of the main window over a few pages: what the filter
// lists, how stepping walks the matches, and how the search ends.
class TestGlobalSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void filter_data();
    void filter();
    void currentPageStaysWhenItMatches();
    void noMatchDisablesEditing();
    void stepping();
    void titleOnlyMatchesStepInTurn();
    void choosingATabSelectsItsFirstMatch();
    void escClosesSearchOnlyInTheField();
    void commandOpensAndCloses();
    void clearButtonEndsFilter();
    void reorderingOffWhileFiltering();
    void refreshKeepsTheFilter();
    void newPageClosesTheSearch();
    void closeSearchFromOutside();
    void searchForFromOutside();
    void typingReusesPageCopies();
    void keysSeeChangedPages();
    void searchOnWorkerThread();
    void barLayout();
    void glyphsFollowTheLook();
};

void TestGlobalSearch::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestGlobalSearch::init()
{
    ApplyAppTheme(atLight);
}

void TestGlobalSearch::filter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("status");  // empty: not shown
    QTest::addColumn<int>("page");        // current page afterwards
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");

    // In page 0 "apple" first starts at 0, so that page stays current with those five units
    // selected; "Apple 日记" matches by its title only.
    QTest::newRow("text and title matches") << "apple" << QStringList{"购物", "Apple 日记", "杂项"} << "1/3" << 0 << 0
                                            << 5;
    QTest::newRow("case ignored") << "APPLE" << QStringList{"购物", "Apple 日记", "杂项"} << "1/3" << 0 << 0 << 5;
    // A title-only match puts the caret at the start of the page's text without a selection.
    QTest::newRow("title only: caret at the start") << "日记" << QStringList{"Apple 日记"} << "1/1" << 2 << 0 << 0;
    // A text made only of blanks leaves every page listed and shows no status.
    QTest::newRow("a blank alone does not filter") << " " << AllTabs << "" << 0 << 0 << 0;
    // The leading blank is kept: " x" is found only in "a xb", starting at 1 and two units long.
    QTest::newRow("blank then x matches untrimmed") << " x" << QStringList{"空白"} << "1/1" << 4 << 1 << 2;
    // Page 0 does not match, so the first matching page, 3, becomes current with its x at 0
    // selected.
    QTest::newRow("x alone matches more") << "x" << QStringList{"杂项", "空白"} << "1/2" << 3 << 0 << 1;
    QTest::newRow("no page matches") << "zzz" << QStringList{} << "0" << 0 << 0 << 0;
}

void TestGlobalSearch::filter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, tabs);
    QFETCH(QString, status);
    QFETCH(int, page);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    TMainWindowProgram p(Pages);
    // The caret is put at 0 so that rows expecting no selection start from a known place.
    p.Memo()->SetSel(0, 0);
    Search(p, typed);

    QCOMPARE(Field(p)->text(), typed);
    QVERIFY(Field(p)->hasFocus());
    QCOMPARE(p.Tabs(), tabs);
    QCOMPARE(p.W().Pages().VertTabList()->Items(), tabs);
    QCOMPARE(Status(p), status);
    QCOMPARE(EditorShown(p), !tabs.isEmpty());
    QCOMPARE(p.Current(), page);
    if (!tabs.isEmpty()) {
        // The tab bar's index is the current page's position among the filtered tabs, not its page
        // number.
        QCOMPARE(p.W().Pages().TabBar()->TabIndex(), tabs.indexOf(p.W().Pages().TabCaption(page)));
        QCOMPARE(Place(p), (TPlace{page, selStart, selLength}));
    }
}

void TestGlobalSearch::currentPageStaysWhenItMatches()
{
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(3);
    Search(p, QStringLiteral("apple"));
    QCOMPARE(p.Current(), 3);
    QCOMPARE(Status(p), QStringLiteral("3/3"));
    // Page 3 is the third of the three matching pages, so the status reads 3/3, and its "apple" at
    // 2 is selected.
    QCOMPARE(Place(p), (TPlace{3, 2, 5}));
}

void TestGlobalSearch::noMatchDisablesEditing()
{
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(1);
    Search(p, QStringLiteral("zzz"));
    QCOMPARE(p.Tabs(), QStringList());
    // With no tab listed the tab bar has no current index, and editing commands are turned off.
    QCOMPARE(p.W().Pages().TabBar()->TabIndex(), -1);
    QVERIFY(!EditorShown(p));
    QCOMPARE(Status(p), QStringLiteral("0"));
    QVERIFY(!Bar(p)->ArrowsActive());
    QVERIFY(!p.W().Pages().CanEditActivePage());

    // The Edit menu brings its commands up to date when it opens.
    for (QAction *menuAction : p.W().menuBar()->actions())
        if (QMenu *menu = menuAction->menu())
            emit menu->aboutToShow();
    for (const char *name : {"UndoAction", "CutAction", "CopyAction", "PasteAction", "SelectAllAction", "ReplaceAction",
                             "MoveToFirstPageAction", "MoveToLastPageAction", "MoveToPrevPageAction",
                             "MoveToNextPageAction"})
        QVERIFY2(!p.Action(name)->isEnabled(), name);
    for (QAction *action : p.W().findChildren<QAction *>())
        if (action->objectName().startsWith(QLatin1String("TextProcessAction")))
            QVERIFY(!action->isEnabled());

    // Stepping has nowhere to go; taking the text back shows every page.
    p.Key(Qt::Key_Return);
    QCOMPARE(p.Current(), 1);
    // Three Backspaces clear "zzz" and end the filter.
    for (int i = 0; i < 3; ++i)
        p.Key(Qt::Key_Backspace);
    QCOMPARE(p.Tabs(), AllTabs);
    QVERIFY(EditorShown(p));
    QCOMPARE(Status(p), QString());
    QCOMPARE(p.Current(), 1);
    QVERIFY(p.Action("MoveToFirstPageAction")->isEnabled());
    QVERIFY(p.W().Pages().CanEditActivePage());
}

void TestGlobalSearch::stepping()
{
    TMainWindowProgram p(Pages);
    QStringList texts;
    // The texts are recorded first so that the end of the test can show that no key went into a
    // page.
    for (int i = 0; i < Pages.size(); ++i)
        texts << p.W().Pages().PageMemo(i)->Text();
    p.W().Pages().SelectPage(0);
    Search(p, QStringLiteral("apple"));
    QCOMPARE(Place(p), (TPlace{0, 0, 5}));

    // Enter, Shift+Enter and the buttons step from the field and leave the
    // keyboard there; F3 steps from anywhere. Page 2 matches by its title
    // only and is passed by.
    struct TStep {
        std::function<void()> Do;
        TPlace Expected;
        const char *Status;
    };
    // Matches in order: page 0 at 0, page 0 at 14 (after "apple banana" and its line break), then
    // page 3 at 2; the status counts pages, so both page-0 matches read 1/3.
    const QList<TStep> steps = {
        {[&] { p.Key(Qt::Key_Return); }, {0, 14, 5}, "1/3"},
        {[&] { p.Key(Qt::Key_Return); }, {3, 2, 5}, "3/3"},
        {[&] { p.Key(Qt::Key_Enter); }, {0, 0, 5}, "1/3"},  // round from the last match to the first
        {[&] { p.Key(Qt::Key_Return, Qt::ShiftModifier); }, {3, 2, 5}, "3/3"},
        {[&] { Bar(p)->PrevButton()->click(); }, {0, 14, 5}, "1/3"},
        {[&] { Bar(p)->NextButton()->click(); }, {3, 2, 5}, "3/3"},
        {[&] { p.Key(Qt::Key_F3); }, {0, 0, 5}, "1/3"},
    };
    for (const TStep &step : steps) {
        step.Do();
        QCOMPARE(Place(p), step.Expected);
        QCOMPARE(Status(p), QString::fromUtf8(step.Status));
        QVERIFY(Field(p)->hasFocus());
    }
    QCOMPARE(Field(p)->text(), QStringLiteral("apple"));

    // F3 from the page steps on and leaves the keyboard in the page.
    p.Memo()->setFocus();
    p.Key(Qt::Key_F3);
    QCOMPARE(Place(p), (TPlace{0, 14, 5}));
    QVERIFY(p.Memo()->hasFocus());

    // Nothing was typed into a page on the way.
    for (int i = 0; i < Pages.size(); ++i)
        QCOMPARE(p.W().Pages().PageMemo(i)->Text(), texts.at(i));
}

void TestGlobalSearch::titleOnlyMatchesStepInTurn()
{
    TMainWindowProgram p({{"笔记一", "x"}, {"笔记二", "y"}, {"笔记三", "z"}});
    p.W().Pages().SelectPage(0);
    Search(p, QStringLiteral("笔记"));
    QCOMPARE(Status(p), QStringLiteral("1/3"));
    p.Key(Qt::Key_Return);
    // When every match is by title, each matching page is a step of its own, and Enter goes round
    // from the last to the first.
    QCOMPARE(p.Current(), 1);
    QCOMPARE(Status(p), QStringLiteral("2/3"));
    p.Key(Qt::Key_Return);
    QCOMPARE(p.Current(), 2);
    p.Key(Qt::Key_Return);
    QCOMPARE(p.Current(), 0);
    QCOMPARE(Status(p), QStringLiteral("1/3"));
    p.Key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(p.Current(), 2);
    QCOMPARE(Place(p), (TPlace{2, 0, 0}));
}

void TestGlobalSearch::choosingATabSelectsItsFirstMatch()
{
    TMainWindowProgram p(Pages);
    Search(p, QStringLiteral("apple"));
    // Tab 2 of the filtered tabs is page 3 and tab 1 is page 2, whose title-only match leaves the
    // caret at 0.
    p.W().Pages().TabBar()->SetTabIndex(2);
    QCOMPARE(Place(p), (TPlace{3, 2, 5}));
    QCOMPARE(Status(p), QStringLiteral("3/3"));
    p.W().Pages().TabBar()->SetTabIndex(1);
    QCOMPARE(Place(p), (TPlace{2, 0, 0}));
    QCOMPARE(Status(p), QStringLiteral("2/3"));
    // Ctrl+Tab walks the matching pages only.
    p.Key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(p.Current(), 3);
    p.Key(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(p.Current(), 0);
}

void TestGlobalSearch::escClosesSearchOnlyInTheField()
{
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(3);
    Search(p, QStringLiteral("apple"));
    // Esc in the field ends the search: the bar hides, the field empties, every tab returns, page
    // 3 stays current and the keyboard goes to its editor.
    p.Key(Qt::Key_Escape);
    QVERIFY(Bar(p)->isHidden());
    QVERIFY(p.W().IsShownState());
    QCOMPARE(Field(p)->text(), QString());
    QCOMPARE(p.Tabs(), AllTabs);
    QCOMPARE(p.Current(), 3);
    QCOMPARE(Status(p), QString());
    QVERIFY(p.Memo()->hasFocus());
    // Dragging tabs is turned off while filtering and comes back once the search ends.
    QVERIFY(p.W().Pages().TabBar()->DragEnabled());

    // Elsewhere Esc hides the window, also with the bar open.
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    p.Memo()->setFocus();
    p.Key(Qt::Key_Escape);
    QVERIFY(!p.W().IsShownState());
    QVERIFY(!Bar(p)->isHidden());
}

void TestGlobalSearch::commandOpensAndCloses()
{
    TMainWindowProgram p(Pages);
    QVERIFY(Bar(p)->isHidden());
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!Bar(p)->isHidden());
    QVERIFY(Field(p)->hasFocus());
    p.Type(QStringLiteral("apple"));
    // The same shortcut closes the bar, drops the filter and moves the keyboard to the editor.
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Bar(p)->isHidden());
    QCOMPARE(p.Tabs(), AllTabs);
    QVERIFY(p.Memo()->hasFocus());
    // Opened again: an empty field.
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Field(p)->text(), QString());
}

void TestGlobalSearch::clearButtonEndsFilter()
{
    TMainWindowProgram p(Pages);
    Search(p, QStringLiteral("apple"));
    // Clearing ends the filter but keeps the bar open with the keyboard in its field.
    Bar(p)->ClearButton()->click();
    QCOMPARE(Field(p)->text(), QString());
    QCOMPARE(p.Tabs(), AllTabs);
    QVERIFY(!Bar(p)->isHidden());
    QVERIFY(Field(p)->hasFocus());
    QCOMPARE(Status(p), QString());
}

void TestGlobalSearch::reorderingOffWhileFiltering()
{
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(3);
    Search(p, QStringLiteral("apple"));
    QVERIFY(!p.W().Pages().TabBar()->DragEnabled());
    for (const char *name : {"MoveToFirstPageAction", "MoveToPrevPageAction", "MoveToLastPageAction",
                             "MoveToNextPageAction"})
        QVERIFY2(!p.Action(name)->isEnabled(), name);
    // While filtering, this shortcut leaves the page order unchanged, as the page count and page
    // 3's title show.
    p.Key(Qt::Key_Home, Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(p.Data->GetPageCount(), Pages.size());
    QCOMPARE(p.W().Pages().PageTitle(3), QStringLiteral("杂项"));
    p.W().CloseSearch();
    QVERIFY(p.W().Pages().TabBar()->DragEnabled());
    QVERIFY(p.Action("MoveToFirstPageAction")->isEnabled());
}

void TestGlobalSearch::refreshKeepsTheFilter()
{
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(3);
    Search(p, QStringLiteral("apple"));
    // Making page 3 read-only marks its tab with "*" and keeps both the filter and the status.
    p.Action("TogglePageReadOnlyAction")->trigger();
    QCOMPARE(p.Tabs(), (QStringList{"购物", "Apple 日记", "*杂项"}));
    QCOMPARE(p.Current(), 3);
    QCOMPARE(Status(p), QStringLiteral("3/3"));
}

void TestGlobalSearch::newPageClosesTheSearch()
{
    TMainWindowProgram p(Pages);
    Search(p, QStringLiteral("apple"));
    // A new page ends the search and becomes current as page 5.
    p.Key(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(Bar(p)->isHidden());
    QCOMPARE(p.Tabs(), AllTabs + QStringList{"新建页"});
    QCOMPARE(p.Current(), 5);
    QVERIFY(p.Memo()->hasFocus());
}

void TestGlobalSearch::closeSearchFromOutside()
{
    TMainWindowProgram p(Pages);
    Search(p, QStringLiteral("zzz"));
    p.W().CloseSearch();
    QVERIFY(Bar(p)->isHidden());
    QCOMPARE(p.Tabs(), AllTabs);
    QVERIFY(EditorShown(p));
    QVERIFY(p.W().Pages().CanEditActivePage());
}

// The desktop's search hands its text over: the bar opens with it and
// filters as if it had been typed, also over a search already open.
void TestGlobalSearch::searchForFromOutside()
{
    TMainWindowProgram p(Pages);
    // Text handed to SearchFor opens the bar and filters as if typed, case ignored; a second call
    // replaces the text of a search already open.
    p.W().GlobalSearch()->SearchFor(QStringLiteral("APPLE"));
    QVERIFY(!Bar(p)->isHidden());
    QCOMPARE(Field(p)->text(), QStringLiteral("APPLE"));
    QCOMPARE(p.Tabs(), (QStringList{"购物", "Apple 日记", "杂项"}));
    QCOMPARE(Status(p), QStringLiteral("1/3"));
    p.W().GlobalSearch()->SearchFor(QStringLiteral("meeting notes"));
    QCOMPARE(p.Tabs(), QStringList{"工作"});
    QCOMPARE(p.Current(), 1);
}

void TestGlobalSearch::typingReusesPageCopies()
{
    TMainWindowProgram p(Pages);
    // The cache is held by reference, so Count and Builds below read its state at each point.
    const TSearchTextCache &cache = p.W().GlobalSearch()->TextCache();
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    p.Type(QStringLiteral("apple"));
    p.Key(Qt::Key_Return);
    p.Key(Qt::Key_Return, Qt::ShiftModifier);
    // Only texts of editors are copied: a page not shown yet is searched in
    // the text loaded from its file.
    int editors = 0;
    for (int i = 0; i < Pages.size(); ++i)
        editors += p.W().Pages().ExistingPageMemo(i) ? 1 : 0;
    QVERIFY(editors < Pages.size());
    QCOMPARE(cache.Count(), editors);

    // More keys and steps reuse the copies.
    const qint64 builds = cache.Builds();
    p.Type(QStringLiteral("x"));
    p.Key(Qt::Key_Backspace);
    p.Key(Qt::Key_Return);
    p.Key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(cache.Builds(), builds);

    // A change to one page renews that page's copy only, and the search
    // sees the new text.
    p.W().Pages().SelectPage(0);
    p.Memo()->SetSel(0, 0);
    // Putting "xx apple " before page 0's text moves its first "apple" to 3.
    p.Memo()->SetMemoSelText(QStringLiteral("xx apple "), true);
    p.W().GlobalSearch()->SelectFirstMatch();
    QCOMPARE(Place(p), (TPlace{0, 3, 5}));
    p.Key(Qt::Key_Backspace);
    // The next key rebuilds page 0's copy alone, so Builds rises by exactly one.
    QCOMPARE(cache.Builds(), builds + 1);

    // Copies of deleted pages go with them; ending the search drops all.
    QCOMPARE(cache.Count(), editors);
    AnswerMsgBox();
    p.Key(Qt::Key_Delete, Qt::AltModifier);
    QCOMPARE(p.W().Pages().PageCount(), Pages.size() - 1);
    int editorsLeft = 0;
    for (int i = 0; i < p.W().Pages().PageCount(); ++i)
        editorsLeft += p.W().Pages().ExistingPageMemo(i) ? 1 : 0;
    // After the delete, the cache holds no more copies than there are editors left.
    QVERIFY(cache.Count() <= editorsLeft);
    p.W().CloseSearch();
    QCOMPARE(cache.Count(), 0);
}

void TestGlobalSearch::keysSeeChangedPages()
{
    // What a text found is reused when it is typed again and narrowed by a
    // longer text; a page changed meanwhile, in its editor or in its file,
    // is read again.
    TMainWindowProgram p(Pages);
    p.W().Pages().SelectPage(1);
    // Page 4 has no editor yet, so its text is read from its item rather than from an editor.
    QVERIFY(!p.W().Pages().ExistingPageMemo(4));
    Search(p, QStringLiteral("apple"));
    QCOMPARE(p.Tabs(), (QStringList{"购物", "Apple 日记", "杂项"}));
    // Five Backspaces clear "apple", which returns every tab.
    for (int i = 0; i < 5; ++i)
        p.Key(Qt::Key_Backspace);
    QCOMPARE(p.Tabs(), AllTabs);

    p.W().Pages().SelectPage(1);
    p.Memo()->SetSel(0, 0);
    p.Memo()->SetMemoSelText(QStringLiteral("APPLE "), true);
    TPageItem item;
    item.PageTitle = QStringLiteral("空白");
    item.PageText = QStringLiteral("pineapple\r\n");
    // Page 4's item is replaced with "pineapple" without creating an editor, a change made outside
    // any editor.
    p.W().Pages().ShowPageItem(4, item);
    QVERIFY(!p.W().Pages().ExistingPageMemo(4));

    Field(p)->setFocus();
    p.Type(QStringLiteral("apple"));
    QCOMPARE(p.Tabs(), AllTabs);
    // All five pages now match "apple": page 1 through its new text and page 4 through
    // "pineapple"; page 1 stays current as the second of five.
    QCOMPARE(Status(p), QStringLiteral("2/5"));
    QCOMPARE(Place(p), (TPlace{1, 0, 5}));
    // "apple m" is found only in page 1's "APPLE meeting notes".
    p.Type(QStringLiteral(" m"));
    QCOMPARE(p.Tabs(), QStringList{"工作"});
    p.Key(Qt::Key_Backspace);
    p.Key(Qt::Key_Backspace);
    p.Key(Qt::Key_Home);
    // Home and "e" make "eapple", found only in "pineapple", which shows page 4's new text was
    // read.
    p.Type(QStringLiteral("e"));
    QCOMPARE(Field(p)->text(), QStringLiteral("eapple"));
    QCOMPARE(p.Tabs(), QStringList{"空白"});
}

void TestGlobalSearch::searchOnWorkerThread()
{
    // Every search reads on the worker thread here: the window shows the
    // newest text's pages once it is done, and a step waits for it.
    TMainWindowProgram p(Pages);
    TGlobalSearch *search = p.W().GlobalSearch();
    // A slice of 0 ms sends every search to the worker thread, as the comment below says.
    search->SetScanSliceMs(0);
    Search(p, QStringLiteral("zz"));
    // QTRY_VERIFY keeps processing events until the scan ends or the check times out.
    QTRY_VERIFY(!search->IsScanning());
    QCOMPARE(p.Tabs(), QStringList());
    QCOMPARE(Status(p), QStringLiteral("0"));

    // Keys typed while a search runs replace it.
    p.Key(Qt::Key_Backspace);
    p.Key(Qt::Key_Backspace);
    p.W().Pages().SelectPage(3);
    Field(p)->setFocus();
    // The scans started for "applezz" and its shortened forms are replaced by later keys, so only
    // "apple" is shown at the end, with page 3 current at 3/3.
    p.Type(QStringLiteral("applezz"));
    p.Key(Qt::Key_Backspace);
    p.Key(Qt::Key_Backspace);
    QTRY_VERIFY(!search->IsScanning());
    QCOMPARE(p.Tabs(), (QStringList{"购物", "Apple 日记", "杂项"}));
    QCOMPARE(Status(p), QStringLiteral("3/3"));
    QCOMPARE(Place(p), (TPlace{3, 2, 5}));
    QVERIFY(Field(p)->hasFocus());

    // Enter at once after a key steps through that key's pages.
    p.W().CloseSearch();
    p.W().Pages().SelectPage(1);
    Search(p, QStringLiteral("pie"));
    // Enter straight after typing waits for the scan, so it is over by the next line, and "pie" is
    // found at 20 in page 0.
    p.Key(Qt::Key_Return);
    QVERIFY(!search->IsScanning());
    QCOMPARE(p.Tabs(), QStringList{"购物"});
    QCOMPARE(Place(p), (TPlace{0, 20, 3}));
    QCOMPARE(Status(p), QStringLiteral("1/1"));
    QVERIFY(Field(p)->hasFocus());
}

void TestGlobalSearch::barLayout()
{
    TMainWindowProgram p(Pages);
    p.W().resize(758, 501);
    Search(p, QStringLiteral("apple"));
    TSearchBar *bar = Bar(p);
    QCoreApplication::processEvents();
    // The bar is 28 high and lies wholly above the tab bar.
    QCOMPARE(bar->height(), 28);
    QVERIFY(bar->mapTo(&p.W(), QPoint(0, bar->height())).y() <= p.W().Pages().TabBar()->mapTo(&p.W(), QPoint()).y());
    QCOMPARE(Field(p)->placeholderText(), QStringLiteral("请输入搜索关键词"));

    // From the right: close, next, previous, the status, then the field.
    const QList<std::pair<QWidget *, QString>> fromRight = {
        {bar->CloseButton(), "关闭"}, {bar->NextButton(), "下一个"}, {bar->PrevButton(), "上一个"}};
    // Buttons are packed leftward from 2 pixels inside the bar's right edge; each is 30 by 24 and
    // its right edge meets the left edge of the one before.
    int right = bar->width() - 2;
    for (const auto &[button, hint] : fromRight) {
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->size(), QSize(30, 24));
        QCOMPARE(button->geometry().right() + 1, right);
        right = button->geometry().left();
    }
    QCOMPARE(bar->StatusLabel()->width(), 55);
    QCOMPARE(bar->StatusLabel()->geometry().right() + 1, right);
    QCOMPARE(bar->ClearButton()->toolTip(), QStringLiteral("清空"));

    // The clear button sits at the right end of the field's panel, the
    // field left of it, both centred in height.
    QWidget *panel = Field(p)->parentWidget();
    QCOMPARE(panel->geometry().right() + 1, bar->StatusLabel()->geometry().left());
    const QRect field = Field(p)->geometry();
    const QRect clear = bar->ClearButton()->geometry();
    QCOMPARE(clear.width(), clear.height());
    // The clear button is square and ends 5 pixels inside the panel's contents, and the field
    // starts 5 pixels inside on the left.
    QCOMPARE(clear.right() + 1 + 5, panel->contentsRect().right() + 1);
    QVERIFY(field.right() < clear.left());
    QCOMPARE(field.left(), panel->contentsRect().left() + 5);
    QVERIFY(qAbs(field.center().y() - panel->rect().center().y()) <= 1);

    // Without a search text the status is not shown and the field widens.
    p.W().CloseSearch();
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(!bar->StatusLabel()->isVisible());
    // With no search text the status is hidden, and the field's panel reaches the previous button.
    QCOMPARE(panel->geometry().right() + 1, bar->PrevButton()->geometry().left());
}

void TestGlobalSearch::glyphsFollowTheLook()
{
    TMainWindowProgram p(Pages);
    TSearchBar *bar = Bar(p);
    p.Key(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // Expected colours are levelled the same way as the sampled ones.
    const QColor lightText = Level(StyleColor(clWindowText));
    const QColor lightGrey = Level(StyleColor(clGrayText));
    QCOMPARE(CentreColour(bar->CloseButton()), lightText);
    // With no text the arrows are drawn grey like the clear button, while the close cross uses the
    // text colour.
    QCOMPARE(CentreColour(bar->ClearButton()), lightGrey);
    QCOMPARE(CentreColour(bar->PrevButton()), lightGrey);
    QCOMPARE(CentreColour(bar->NextButton()), lightGrey);

    p.Type(QStringLiteral("apple"));
    QVERIFY(bar->ArrowsActive());
    QCOMPARE(CentreColour(bar->PrevButton()), lightText);
    QCOMPARE(CentreColour(bar->NextButton()), lightText);

    ApplyAppTheme(atDark);
    // Processing events lets the buttons redraw their glyphs for the dark theme before they are
    // sampled.
    QCoreApplication::processEvents();
    const QColor darkText = Level(StyleColor(clWindowText));
    QVERIFY(darkText != lightText);
    QCOMPARE(CentreColour(bar->CloseButton()), darkText);
    QCOMPARE(CentreColour(bar->NextButton()), darkText);
    QCOMPARE(CentreColour(bar->ClearButton()), Level(StyleColor(clGrayText)));

    // The glyphs themselves: a cross through the middle, triangles
    // pointing left and right.
    const QImage prev = TSearchBar::DrawSearchGlyph(sgPrevious, Qt::black, 1).toImage();
    QCOMPARE(prev.size(), QSize(20, 20));
    QCOMPARE(prev.pixelColor(6, 10).alpha(), 0);      // left of the left tip
    QCOMPARE(prev.pixelColor(12, 10).alpha(), 255);   // inside
    QCOMPARE(prev.pixelColor(12, 3).alpha(), 0);      // above
    const QImage next = TSearchBar::DrawSearchGlyph(sgNext, Qt::black, 1).toImage();
    QCOMPARE(next.pixelColor(14, 10).alpha(), 0);
    QCOMPARE(next.pixelColor(8, 10).alpha(), 255);
    const QImage cross = TSearchBar::DrawSearchGlyph(sgClose, Qt::black, 1).toImage();
    QCOMPARE(cross.pixelColor(10, 10).alpha(), 255);
    QCOMPARE(cross.pixelColor(10, 2).alpha(), 0);
    // Scale 2 doubles the size to 40, but half scale gives 18 rather than 10, so the size does not
    // follow the scale in proportion.
    QCOMPARE(TSearchBar::DrawSearchGlyph(sgClear, Qt::black, 2).size(), QSize(40, 40));
    QCOMPARE(TSearchBar::DrawSearchGlyph(sgClear, Qt::black, 0.5).size(), QSize(18, 18));
}

QTEST_MAIN(TestGlobalSearch)
#include "tst_GlobalSearch.moc"
