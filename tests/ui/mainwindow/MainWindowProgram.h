#pragma once

// The main window over a temporary program directory with a clock the test
// moves, for the features beside the window.

#include "Clock.h"
#include "MainForm.h"
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "controls/PadMemo.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QAction>
#include <QApplication>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class TMainWindowProgram {
public:
    // Settings may be prepared before the window is made, and pages (title,
    // text) written as page files for it to load.
    explicit TMainWindowProgram(const std::function<void(TAppConfigMgr &)> &settings = {},
                                const QList<QPair<QString, QString>> &pages = {})
    {
        for (int i = 0; i < pages.size(); ++i)
            WriteBytes(QDir(DataDir()).filePath(QStringLiteral("p%1.txt").arg(i)),
                       Utf16LE(QStringLiteral("%1\r\n%2\r\n0\r\n\r\n%3").arg(i).arg(pages[i].first, pages[i].second)));
        Config = std::make_unique<TAppConfigMgr>(Dir.filePath(QStringLiteral("Config.ini")));
        AppConfig = Config.get();
        if (settings)
            settings(*Config);
        Recycle = std::make_unique<TRecycleManager>(Dir.path());
        Data = std::make_unique<TDataManager>(Recycle.get(), DataDir());
        Form = std::make_unique<TMainForm>(*Data, nullptr, Clock);
        Form->ShowMainForm();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }
    ~TMainWindowProgram()
    {
        Form.reset();
        Data.reset();
        Recycle.reset();
        AppConfig = nullptr;
        Config.reset();
    }

    QString DataDir() const { return Dir.filePath(QStringLiteral("Data")); }
    TMainForm &W() const { return *Form; }
    TPadMemo *Memo() const { return Form->GetActiveMemo(); }
    int Current() const { return Form->CurrentPageIndex(); }
    QAction *Action(const char *name) const
    {
        auto *action = Form->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qWarning("no action %s", name);
        return action;
    }

    // A new page with this title and text, made as the New page command
    // makes it; the window shows it afterwards.
    int AddPage(const QString &title, const QString &text = QString())
    {
        Form->CreatePage(title);
        const int page = Form->PageCount() - 1;
        if (!text.isEmpty())
            Form->GetPageMemo(page)->SetMemoSelText(text, true);
        return page;
    }
    // The text of the page file (after its four header lines).
    QString DiskText(int page) const
    {
        const QByteArray bytes = ReadBytes(Data->GetPageFileName(page));
        QStringDecoder decode(QStringConverter::Utf16LE);
        return QString(decode(bytes.mid(2))).section(QStringLiteral("\r\n"), 4);
    }

    // A key as the user presses it: to the focused control of the window.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        Form->activateWindow();
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : Form.get(), static_cast<Qt::Key>(key), modifiers);
    }

    QTemporaryDir Dir;
    TManualClock Clock{QDateTime(QDate(2024, 5, 1), QTime(9, 30))};
    std::unique_ptr<TAppConfigMgr> Config;
    std::unique_ptr<TRecycleManager> Recycle;
    std::unique_ptr<TDataManager> Data;
    std::unique_ptr<TMainForm> Form;
};
