#pragma once

// The main window over a temporary program directory whose pages are
// written through the page store before the window opens, and helpers to
// answer the modal boxes it shows.

#include "MainForm.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "forms/MessageForm.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

struct TTestPage {
    QString Title;
    QString Text;
};

// What a modal box showed.
struct TModalRecord {
    bool Seen = false;
    QString Caption;
    QString Text;
};

// Answers the next modal box once it runs: answer receives it and must
// close it. No box, no answer: the record tells whether one was shown.
inline std::shared_ptr<TModalRecord> AnswerModal(std::function<void(QWidget *)> answer)
{
    auto record = std::make_shared<TModalRecord>();
    QTimer::singleShot(0, [record, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        record->Seen = true;
        record->Caption = modal->windowTitle();
        if (auto *box = qobject_cast<TMessageForm *>(modal))
            record->Text = box->MsgLabel->text();
        answer(modal);
    });
    return record;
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

class TProgram {
public:
    explicit TProgram(const QList<TTestPage> &pages)
    {
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
        Recycle = std::make_unique<TRecycleManager>(Dir.path());
        Data = std::make_unique<TDataManager>(Recycle.get(), Dir.filePath(QStringLiteral("Data")));
        for (const TTestPage &page : pages) {
            const int index = Data->AddPage(page.Title);
            Data->UpdatePage(index, page.Title, page.Text, false);
        }
        Form = std::make_unique<TMainForm>(*Data);
        Form->ShowMainForm();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }
    ~TProgram()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }

    TMainForm &W() const { return *Form; }
    TPadMemo *Memo() const { return Form->GetActiveMemo(); }
    int Current() const { return Form->CurrentPageIndex(); }
    QStringList Tabs() const { return Form->HorzTabSet()->Tabs().Items(); }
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
    // The text of page i as its file holds it.
    QString DiskText(int pageIndex) const
    {
        const QByteArray bytes = ReadBytes(Data->GetPageFileName(pageIndex));
        QStringDecoder decode(QStringConverter::Utf16LE);
        return QString(decode(bytes.mid(2))).section(QStringLiteral("\r\n"), 4);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;
};
