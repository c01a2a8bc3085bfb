#pragma once

// The main window over a temporary program directory ("Data",
// "Data.recycle", "Config.ini"), made as the program makes it but with a
// clock the test moves; and helpers that answer the modal windows it opens,
// read its page files back and press keys as a user does.

#include "Clock.h"
#include "MainForm.h"
#include "mainwindow/PageViews.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "forms/InputForm.h"
#include "forms/MessageForm.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

// ---- Page files -------------------------------------------------------------

// A page the program finds in its directory when it starts.
struct TTestPage {
    QString Title;
    QString Text;
};

// A page as its file holds it.
struct TDiskPage {
    int Order = -1;
    QString Title;
    bool ReadOnly = false;
    QString Text;
    QString FileName;
};

// The page files of a directory, read byte by byte without the page store
// and sorted by their order numbers: FF FE, then UTF-16LE lines order,
// title, "0"/"1", an empty line, and the text.
inline QList<TDiskPage> ReadDiskPages(const QString &dir)
{
    const QString crlf = QStringLiteral("\r\n");
    QList<TDiskPage> pages;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        const QByteArray bytes = ReadBytes(QDir(dir).filePath(name));
        TDiskPage page;
        page.FileName = name;
        if (bytes.startsWith("\xFF\xFE")) {
            QStringDecoder decode(QStringConverter::Utf16LE);
            const QString all = decode(bytes.mid(2));
            bool ok = false;
            page.Order = all.section(crlf, 0, 0).toInt(&ok);
            if (!ok)
                page.Order = -1;
            page.Title = all.section(crlf, 1, 1);
            page.ReadOnly = all.section(crlf, 2, 2) == QLatin1String("1");
            page.Text = all.section(crlf, 4);
        }
        pages << page;
    }
    std::sort(pages.begin(), pages.end(), [](const TDiskPage &a, const TDiskPage &b) { return a.Order < b.Order; });
    return pages;
}

// ---- Modal windows ----------------------------------------------------------

// What a modal window showed.
struct TModalRecord {
    bool Seen = false;
    QString Caption;
    QString Text;
};

inline void RecordModal(TModalRecord &record, const QWidget *modal)
{
    record.Seen = true;
    record.Caption = modal->windowTitle();
    if (auto *box = qobject_cast<const TMessageForm *>(modal))
        record.Text = box->MsgLabel->text();
}

// Answers the modal window that runs next (message box or dialog) as soon
// as the event loop turns: answer receives it and must close it. A timer
// that finds no modal window does nothing, so the record also tells that no
// window was shown.
inline std::shared_ptr<TModalRecord> AnswerModal(std::function<void(QWidget *)> answer)
{
    auto record = std::make_shared<TModalRecord>();
    QTimer::singleShot(0, [record, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        RecordModal(*record, modal);
        answer(modal);
    });
    return record;
}

// Answers the next modal window of kind T once it shows (looking for it for
// up to ten seconds, while other modal windows come and go); answer must
// close it.
template <class T>
std::shared_ptr<TModalRecord> AnswerModalOf(std::function<void(T *)> answer,
                                            std::shared_ptr<TModalRecord> record = nullptr, int triesLeft = 1000)
{
    if (!record)
        record = std::make_shared<TModalRecord>();
    QTimer::singleShot(10, [record, answer, triesLeft] {
        auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!modal) {
            if (triesLeft > 0)
                AnswerModalOf<T>(answer, record, triesLeft - 1);
            return;
        }
        RecordModal(*record, modal);
        answer(modal);
    });
    return record;
}

// Presses the button of a message box that carries the caption of button.
// False when modal is no message box or has no such button; it is closed
// unanswered then.
inline bool PressButton(QWidget *modal, TMsgDlgBtn button)
{
    auto *box = qobject_cast<TMessageForm *>(modal);
    if (!box) {
        if (modal)
            modal->close();
        return false;
    }
    for (QPushButton *b : box->Buttons())
        if (b->text() == TMessageForm::ButtonCaption(button)) {
            b->click();
            return true;
        }
    box->reject();
    return false;
}

// Closes the next message box with its default button.
inline std::shared_ptr<TModalRecord> AnswerMsgBox()
{
    return AnswerModal([](QWidget *modal) {
        auto *box = qobject_cast<TMessageForm *>(modal);
        QVERIFY(box);
        box->DefaultButton()->click();
    });
}

// Closes the next message box with this button.
inline std::shared_ptr<TModalRecord> AnswerMsgBox(TMsgDlgBtn button)
{
    return AnswerModal([button](QWidget *modal) {
        if (!PressButton(modal, button))
            QFAIL("no message box with that button");
    });
}

// Answers message boxes that follow one another, one button each, and
// collects their texts.
inline void AnswerInTurn(const std::shared_ptr<QStringList> &texts, QList<TMsgDlgBtn> buttons)
{
    if (buttons.isEmpty())
        return;
    const TMsgDlgBtn button = buttons.takeFirst();
    AnswerModalOf<TMessageForm>([texts, button, buttons](TMessageForm *box) {
        texts->append(box->MsgLabel->text());
        if (!PressButton(box, button))
            texts->append(QStringLiteral("(no such button)"));
        // The next box opens once this one has returned.
        AnswerInTurn(texts, buttons);
    });
}

inline std::shared_ptr<QStringList> AnswerMsgBoxes(const QList<TMsgDlgBtn> &buttons)
{
    auto texts = std::make_shared<QStringList>();
    AnswerInTurn(texts, buttons);
    return texts;
}

// ---- Menus ------------------------------------------------------------------

// The captions of a menu's items, separators as empty strings.
inline QStringList MenuCaptions(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << (action->isSeparator() ? QString() : action->text());
    return captions;
}

inline QMenu *MainMenu(QMainWindow &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// ---- The program ------------------------------------------------------------

// The settings, both stores and the main window over a temporary program
// directory.
class TMainWindowProgram {
public:
    using TSettings = std::function<void(TAppConfigMgr &)>;

    // The pages are written through the page store and the settings
    // prepared before the window is made; the window is shown unless the
    // test shows it itself.
    explicit TMainWindowProgram(const QList<TTestPage> &pages = {}, const TSettings &settings = {}, bool show = true)
    {
        OpenSettings();
        if (settings)
            settings(*Config);
        OpenStores();
        for (const TTestPage &page : pages) {
            const int index = Data->AddPage(page.Title);
            Data->UpdatePage(index, page.Title, page.Text, false);
        }
        MakeWindow(show);
    }
    explicit TMainWindowProgram(const TSettings &settings, bool show = true) : TMainWindowProgram({}, settings, show) {}
    // Only the directory: the test puts files there itself, then Start.
    struct TNotStarted {};
    static constexpr TNotStarted NotStarted{};
    explicit TMainWindowProgram(TNotStarted) {}
    TMainWindowProgram(const TMainWindowProgram &) = delete;
    TMainWindowProgram &operator=(const TMainWindowProgram &) = delete;
    ~TMainWindowProgram() { Destroy(); }

    QString DataDir() const { return Dir.filePath(QStringLiteral("Data")); }
    QString RecycleDir() const { return Dir.filePath(QStringLiteral("Data.recycle")); }
    QString DataFile(const QString &name) const { return QDir(DataDir()).filePath(name); }
    QList<TDiskPage> DiskPages() const { return ReadDiskPages(DataDir()); }
    QList<TDiskPage> RecycledPages() const { return ReadDiskPages(RecycleDir()); }
    // The text of the file of page pageIndex (after its four header lines).
    QString DiskText(int pageIndex) const
    {
        const QByteArray bytes = ReadBytes(Data->GetPageFileName(pageIndex));
        QStringDecoder decode(QStringConverter::Utf16LE);
        return QString(decode(bytes.mid(2))).section(QStringLiteral("\r\n"), 4);
    }

    // Starts over the same directory, as the program does at its next start.
    void Start()
    {
        OpenSettings();
        OpenStores();
        MakeWindow(true);
    }
    // Ends as the program does: everything saved, the settings written last.
    void Stop()
    {
        Form->SaveData();
        Destroy();
    }
    void Restart()
    {
        Stop();
        Start();
    }

    TMainForm &W() const { return *Form; }
    TPadMemo *Memo() const { return Form->Pages().ActiveMemo(); }
    int Current() const { return Form->Pages().CurrentPageIndex(); }
    QStringList Tabs() const { return Form->Pages().TabBar()->Tabs().Items(); }
    QAction *Action(const char *name) const
    {
        auto *action = Form->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qWarning("no action %s", name);
        return action;
    }

    // Without a window manager nothing gives the window back its activation
    // when a modal box closes; a user's keys always go to an active window.
    void Activate() const
    {
        if (QApplication::activeWindow() == Form.get())
            return;
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }
    // A key as the user presses it: to the focused control of the window.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        Activate();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : Form.get(), static_cast<Qt::Key>(key), modifiers);
    }
    // Types text of any script into the focused control, one key at a time.
    void Type(const QString &text) const
    {
        Activate();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }

    // A new page with this title and text, made as the New page command
    // makes it; the window shows it afterwards.
    int AddPage(const QString &title, const QString &text = QString())
    {
        Form->CreatePage(title);
        const int page = Form->Pages().PageCount() - 1;
        if (!text.isEmpty())
            Form->Pages().PageMemo(page)->SetMemoSelText(text, true);
        return page;
    }
    // New pages as a user makes them: Ctrl+N, then F2 and the title typed
    // into the dialog; "新建页" stays as the command names it.
    void AddPages(const QStringList &titles)
    {
        for (const QString &title : titles) {
            Key(Qt::Key_N, Qt::ControlModifier);
            if (title != QStringLiteral("新建页"))
                Rename(title);
        }
    }
    // A new page with this title and text, made and named as a user does.
    void NewPage(const QString &title, const QString &text)
    {
        AddPages({title});
        Memo()->SetMemoSelText(text, true);
    }
    void Rename(const QString &title)
    {
        auto record = AnswerModal([title](QWidget *modal) {
            auto *form = qobject_cast<TInputForm *>(modal);
            QVERIFY(form);
            form->Edit()->setText(title);
            form->OkButton()->click();
        });
        Key(Qt::Key_F2);
        QVERIFY(record->Seen);
    }

    QTemporaryDir Dir;
    TManualClock Clock{QDateTime(QDate(2024, 5, 1), QTime(9, 30))};
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;

private:
    // A window manager on a busy machine may take its time.
    static constexpr int ShowTimeoutMs = 20000;

    void OpenSettings()
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
    }
    void OpenStores()
    {
        Recycle = std::make_unique<TRecycleManager>(Dir.path());
        Data = std::make_unique<TDataManager>(Recycle.get(), DataDir(), TDataManager::WholePages);
    }
    void MakeWindow(bool show)
    {
        Form = std::make_unique<TMainForm>(*Data, nullptr, Clock);
        if (!show)
            return;
        Form->ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get(), ShowTimeoutMs));
    }
    void Destroy()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }
};
