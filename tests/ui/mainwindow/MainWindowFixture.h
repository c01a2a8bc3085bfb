#pragma once

// The main window over a temporary program directory, as the program builds
// it, and helpers that answer the modal boxes and dialogs it opens.

#include "MainForm.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "forms/InputForm.h"
#include "forms/MessageForm.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// A page as its file holds it.
struct TDiskPage {
    int Order = -1;
    QString Title;
    QString Text;
};

// The page files of a directory, read without the page store and sorted by
// their order numbers: FF FE, then UTF-16LE lines order, title, read-only
// flag, an empty line, and the text.
inline QList<TDiskPage> ReadDiskPages(const QString &dir)
{
    const QString crlf = QStringLiteral("\r\n");
    QList<TDiskPage> pages;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        const QByteArray bytes = ReadBytes(QDir(dir).filePath(name));
        TDiskPage page;
        if (bytes.startsWith("\xFF\xFE")) {
            QStringDecoder decode(QStringConverter::Utf16LE);
            const QString all = decode(bytes.mid(2));
            page.Order = all.section(crlf, 0, 0).toInt();
            page.Title = all.section(crlf, 1, 1);
            page.Text = all.section(crlf, 4);
        }
        pages << page;
    }
    std::sort(pages.begin(), pages.end(), [](const TDiskPage &a, const TDiskPage &b) { return a.Order < b.Order; });
    return pages;
}

// What a modal window showed.
struct TModalRecord {
    bool Seen = false;
    QString Caption;
    QString Text;
};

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
        record->Seen = true;
        record->Caption = modal->windowTitle();
        if (auto *box = qobject_cast<TMessageForm *>(modal))
            record->Text = box->MsgLabel->text();
        answer(modal);
    });
    return record;
}

inline bool PressButton(TMessageForm *box, TMsgDlgBtn button)
{
    for (QPushButton *b : box->Buttons())
        if (b->text() == TMessageForm::ButtonCaption(button)) {
            b->click();
            return true;
        }
    box->reject();
    return false;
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
        AnswerInTurn(texts, buttons);
    });
}

inline std::shared_ptr<QStringList> AnswerMsgBoxes(const QList<TMsgDlgBtn> &buttons)
{
    auto texts = std::make_shared<QStringList>();
    AnswerInTurn(texts, buttons);
    return texts;
}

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

// A program directory ("Data", "Data.recycle", "Config.ini") with the
// settings, both stores and the main window over it.
class TProgram {
public:
    TProgram() { Start(); }
    ~TProgram() { Destroy(); }

    QString DataDir() const { return Dir.filePath(QStringLiteral("Data")); }
    QList<TDiskPage> DiskPages() const { return ReadDiskPages(DataDir()); }

    void Start()
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
        Recycle = std::make_unique<TRecycleManager>(Dir.path());
        Data = std::make_unique<TDataManager>(Recycle.get(), DataDir());
        Form = std::make_unique<TMainForm>(*Data);
        Form->ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }
    void Restart()
    {
        Form->SaveData();
        Destroy();
        Start();
    }

    TMainForm &W() const { return *Form; }
    TPadMemo *Memo() const { return Form->GetActiveMemo(); }
    QStringList Tabs() const { return Form->HorzTabSet()->Tabs().Items(); }
    QAction *Action(const char *name) const
    {
        auto *action = Form->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qWarning("no action %s", name);
        return action;
    }
    // A new page with this title and text, typed as a user would.
    void AddPage(const QString &title, const QString &text)
    {
        Action("NewPageAction")->trigger();
        auto record = AnswerModalOf<TInputForm>([title](TInputForm *form) {
            form->Edit()->setText(title);
            form->OkButton()->click();
        });
        Action("ChgPageTitleAction")->trigger();
        QVERIFY(record->Seen);
        Form->GetActiveMemo()->SetMemoSelText(text, true);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;

private:
    void Destroy()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }
};
