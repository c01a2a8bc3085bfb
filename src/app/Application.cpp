#include "Application.h"

#include "AppTheme.h"
#include "Exception.h"
#include "MainForm.h"
#include "mainwindow/PadWindow.h"
#include "Version.h"
#include "Translation.h"
#include "config/AppConfigMgr.h"
#include "config/EffectiveTheme.h"
#include "mainwindow/Appearance.h"
#include "mainwindow/DesktopSearch.h"
#include "mainwindow/GlobalSearch.h"
#include "mainwindow/RemoteCommands.h"
#include "platform/DesktopSearchBus.h"
#include "platform/SessionSignals.h"
#include "platform/SingleInstance.h"
#include "platform/SystemColorScheme.h"
#include "forms/MessageForm.h"
#include "config/SysUtils.h"
#include "storage/DataDirLock.h"
#include "storage/DataFolderMove.h"
#include "storage/DataManager.h"
#include "storage/PageRescue.h"
#include "storage/RecycleManager.h"
#include "storage/StartupFiles.h"
#include "upgrade/UpgradeManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtDebug>

namespace {

// The session bus started this copy ("/min" from the program's D-Bus
// service) because the desktop's search asked for it.
bool StartedByBus()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("/min")
           && qEnvironmentVariable("DBUS_STARTER_BUS_TYPE") == QLatin1String("session");
}

} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // The window goes first: its last save needs the stores.
    SaveDataAtEnd();
    if (FInstance)
        FInstance->SetCallHandler({});
    FMainForm.reset();
    // A check or installation still running stops at its next check point.
    UpgradeManager = nullptr;
    FUpgradeManager.reset();
    FSessionSignals.reset();
    FDataManager.reset();
    FRecycleManager.reset();
    // Last of all the settings: destroying them writes "Config.ini".
    AppConfig = nullptr;
    FAppConfig.reset();
    SetSystemDarkQuery({});
    FColorScheme.reset();
}

int TApplication::Run(const QStringList &arguments)
{
    // The system's language until the settings are read: a box shown
    // before then speaks it.
    InstallTranslations(ChooseLanguage(QString()));
    const bool startMinimized = arguments.size() > 1 && arguments.at(1) == QLatin1String("/min");
    // For desktops that keep global hotkeys to themselves: a desktop
    // shortcut that runs "jotterly /toggle" does the hotkey's work.
    const bool toggle = arguments.size() > 1 && arguments.at(1) == QLatin1String("/toggle");
    // The desktop entry's "new page" action: the window comes up on a fresh
    // page, started now or running already.
    const bool newPage = arguments.size() > 1 && arguments.at(1) == QLatin1String("/new");

    // Installed before this copy can be found by others, so that whoever
    // sees it running can also end it with a clean save. A request that
    // arrives during start-up waits for the event loop.
    FSessionSignals = std::make_unique<TSessionSignals>();
    connect(FSessionSignals.get(), &TSessionSignals::TerminationRequested, this, [this] {
        FTerminating = true;
        SaveAtSessionEnd();
        // exit() ends the loop without asking the windows to close: a window
        // that answers a close by hiding must not keep the process alive.
        QCoreApplication::exit(0);
    });

    // The running copy owns the files: a second one touches nothing, not
    // even "Config.ini".
    FInstance = std::make_unique<TSingleInstance>();
    if (FInstance->HandOverToRunningInstance(toggle           ? TInstanceRequest::Toggle
                                             : newPage        ? TInstanceRequest::NewPage
                                             : startMinimized ? TInstanceRequest::None
                                                              : TInstanceRequest::Show))
        return 0;
    if (!LockDataDirectory())
        return 1;
    if (!FInstance->Listen())
        qWarning("Jotterly: cannot listen for a second start; continuing without it");

    // The name also picks the user's data directory and the window class;
    // the desktop file name ties the windows to the installed desktop entry.
    QApplication::setApplicationName(QStringLiteral("Jotterly"));
    QApplication::setApplicationVersion(QString::fromLatin1(JotterlyVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(JotterlyAppId));
    QApplication::setQuitOnLastWindowClosed(false);

    // The settings come first; the look they choose is in place before any
    // window exists.
    FColorScheme = std::make_unique<TSystemColorScheme>();
    SetSystemDarkQuery([scheme = FColorScheme.get()] { return scheme->PrefersDark(); });
    // An installed copy keeps its settings where the desktop keeps them.
    FAppConfig = std::make_unique<TAppConfigMgr>(TAppConfigMgr::MoveOldConfigFile());
    AppConfig = FAppConfig.get();
    // The texts of the chosen language, before any window exists.
    if (ChooseLanguage(AppConfig->Language()) != InstalledLanguage())
        InstallTranslations(ChooseLanguage(AppConfig->Language()));
    ApplyAppTheme(AppConfig->Theme());
    // Before a page is read: pages the settings window left to move go to
    // their new folder now.
    const QString moveNotice = MoveWaitingPages();

    // The pages and the bin live in the data folder the settings named when
    // this copy started; a change of it waits for the next start.
    FRecycleManager = std::make_unique<TRecycleManager>(FDataRoot);
    FDataManager = std::make_unique<TDataManager>(FRecycleManager.get(), FDataRoot + QStringLiteral("Data"),
                                                  TDataManager::WholePages);
    // Pages the last run could not save as it ended come back first.
    const TPageRescue rescue(FDataManager->DataDir());
    TRescueReport rescued = rescue.Restore(*FDataManager);
    // What the last run rescued belongs to the folder it used.
    if (!FMovedFromDataDir.isEmpty() && rescued.Error.isEmpty()) {
        TRescueReport moved = TPageRescue(FMovedFromDataDir).Restore(*FDataManager);
        rescued.Restored.insert(rescued.Restored.end(), moved.Restored.begin(), moved.Restored.end());
        rescued.Lost.insert(rescued.Lost.end(), moved.Lost.begin(), moved.Lost.end());
        rescued.Error = moved.Error;
    }
    if (!rescued.Error.isEmpty())
        qWarning().noquote() << QStringLiteral("Jotterly: rescued pages stay kept until they can be saved: ")
                                    + rescued.Error;
    // Made now, while there is room: at the end every place may be full.
    rescue.Prepare();
    FUpgradeManager = std::make_unique<TUpgradeManager>(*FAppConfig);
    UpgradeManager = FUpgradeManager.get();

    FMainForm = std::make_unique<TMainForm>(*FDataManager);
    // A signal that came while a start-up box was open ends the program
    // here: the event loop has not run yet, so nothing else would.
    if (FTerminating)
        return 0;
    // Not even a first page could be made: the box has said why.
    if (FMainForm->PadWindow().PageCount() == 0)
        return 1;
    connect(FInstance.get(), &TSingleInstance::ShowRequested, FMainForm.get(), &TMainForm::ShowMainForm);
    connect(FInstance.get(), &TSingleInstance::ToggleRequested, FMainForm.get(), &TMainForm::ShowOrHideMainForm);
    connect(FInstance.get(), &TSingleInstance::NewPageRequested, FMainForm->RemoteCommands(),
            &TRemoteCommands::ShowOnNewPage);
    FInstance->SetCallHandler(
        [commands = FMainForm->RemoteCommands()](const QStringList &args) { return commands->Call(args); });
    // The window follows the desktop's light/dark setting itself, colours
    // and all, when its theme says so.
    connect(FColorScheme.get(), &TSystemColorScheme::Changed, FMainForm->Appearance(),
            &TAppearance::SystemThemeChanged);
    // The pages in the desktop's search box, on the session bus when there
    // is one; a copy that finds the name taken goes on without it.
    auto *desktopSearch = new TDesktopSearch(
        FMainForm->PadWindow(),
        [form = FMainForm.get()](const QString &query) {
            form->ShowMainForm();
            form->GlobalSearch()->SearchFor(query);
        },
        FMainForm.get());
    (new TDesktopSearchBus(*desktopSearch, QString::fromLatin1(JotterlyAppId), QDBusConnection::sessionBus(),
                           desktopSearch))
        ->Start();

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { SaveAtSessionEnd(); });

    // Never tray-only: without a tray the window is the only way in. Started
    // in the tray, the window is just not shown: there is nothing to hide
    // or save yet, and the one-time tray hint is kept for the user's own
    // first hide.
    if (newPage)
        FMainForm->RemoteCommands()->ShowOnNewPage();
    else if (!startMinimized || !QSystemTrayIcon::isSystemTrayAvailable())
        FMainForm->ShowMainForm();

    const QString movedNotice = MovedDataNotice(ProgramDir(), AppDir());
    if (!movedNotice.isEmpty())
        QTimer::singleShot(0, FMainForm.get(), [form = FMainForm.get(), movedNotice] {
            ShowMsgBox(form, movedNotice, mtInformation, {mbOK});
        });
    if (!moveNotice.isEmpty())
        QTimer::singleShot(0, FMainForm.get(), [form = FMainForm.get(), moveNotice, moved = !FMovedFromDataDir.isEmpty()] {
            ShowMsgBox(form, moveNotice, moved ? mtInformation : mtWarning, {mbOK});
        });
    // Pages written now land beside the program, not in the folder the user
    // chose: that must not go unnoticed, or notes end up split in two places.
    const QString unusableNotice = UnusableDataFolderNotice(AppConfig->DataDirectory(), FDataRoot);
    if (!unusableNotice.isEmpty())
        QTimer::singleShot(0, FMainForm.get(), [form = FMainForm.get(), unusableNotice] {
            ShowMsgBox(form, unusableNotice, mtWarning, {mbOK});
        });

    // Where each rescued page was kept, and what the last end could not keep.
    const QString rescueNotice = rescued.Message();
    if (!rescueNotice.isEmpty()) {
        qInfo().noquote() << rescueNotice;
        const TMsgDlgType kind = rescued.Lost.empty() ? mtInformation : mtWarning;
        QTimer::singleShot(0, FMainForm.get(), [form = FMainForm.get(), rescueNotice, kind] {
            ShowMsgBox(form, rescueNotice, kind, {mbOK});
        });
    }

    return QApplication::exec();
}

bool TApplication::LockDataDirectory()
{
    // The per-user data location is named after the program.
    QApplication::setApplicationName(QStringLiteral("Jotterly"));
    FDataRoot = TAppConfigMgr::DataRootDir();
    // jotterly-cli holds the directory only while it writes a page: that is
    // waited for. A copy in another session holds it while it runs.
    const TDataDirLock::TWait waitUpTo = TDataDirLock::WaitUpTo(TDataDirLock::CommandWaitMs);
    FDataDirLock = std::make_unique<TDataDirLock>(FDataRoot + QStringLiteral("Data"), TDataDirLock::dlhProgram,
                                                  [&waitUpTo](int tries) {
                                                      if (tries == 1)
                                                          qInfo("Jotterly: waiting for the data directory");
                                                      return waitUpTo(tries);
                                                  });
    switch (FDataDirLock->State()) {
    case TDataDirLock::dlsLocked:
        break;
    case TDataDirLock::dlsHeldElsewhere:
        // A copy in another session (another display, or a Wayland and an X11
        // session) works on these files; this one touches nothing.
        qWarning("Jotterly: another copy uses the data directory");
        // Started by the session bus for the desktop's search box, which
        // asks again at every key: a box each time would be in the way.
        if (!StartedByBus())
            ShowMsgBox(nullptr, FDataDirLock->HeldElsewhereText(), mtInformation, {mbOK});
        return false;
    case TDataDirLock::dlsUnavailable:
        qWarning().noquote() << QStringLiteral("Jotterly: cannot lock the data directory: ")
                                    + FDataDirLock->ErrorText();
        break;
    }
    QStringList leftOver = RemoveLeftOverFiles(AppDir());
    if (FDataRoot != AppDir())
        leftOver += RemoveLeftOverFiles(FDataRoot);
    for (const QString &path : leftOver)
        qInfo().noquote() << QStringLiteral("Jotterly: removed the left-over ") + path;
    return true;
}

QString TApplication::MoveWaitingPages()
{
    const QString from = AppConfig->DataMoveFrom();
    if (from.isEmpty())
        return QString();
    const QString fromRoot = IncludeTrailingSeparator(QDir::cleanPath(QFileInfo(from).absoluteFilePath()));
    const QString directory = AppConfig->DataDirectory();
    const QString toRoot = ::DataRootDir(directory, AppDir());
    const QString newData = QDir::toNativeSeparators(toRoot + QStringLiteral("Data"));
    const QString oldData = QDir::toNativeSeparators(fromRoot + QStringLiteral("Data"));
    QString failure;
    QString notice;
    if (fromRoot == toRoot) {
        // Chosen back before the move ran: nothing to do.
    } else if (FDataRoot != fromRoot) {
        // The old folder cannot be used now (the start said why, and uses
        // the program's own): its pages wait there, the setting points back
        // at it.
        failure = QStringLiteral("-");
    } else if (!directory.isEmpty() && !IsUsableDataDirectory(directory)) {
        failure = tr("新的数据目录现在无法使用（没有连接，或不能写入）。");
    } else if (TDataFolderMove(fromRoot, toRoot).NewPlaceHoldsOthers()) {
        failure = tr("新的数据目录中已经有页面了。");
    } else {
        auto lock = std::make_unique<TDataDirLock>(toRoot + QStringLiteral("Data"));
        if (lock->State() == TDataDirLock::dlsHeldElsewhere) {
            failure = tr("另一个会话中的 Jotterly 正在使用新的数据目录。");
        } else {
            try {
                // The settings say where the pages are before the first old
                // file goes: a start cut off after that finds them there.
                const QStringList left = TDataFolderMove(fromRoot, toRoot).Run([&from] {
                    AppConfig->SetDataMoveFrom(QString());
                    try {
                        AppConfig->Save();
                    } catch (...) {
                        AppConfig->SetDataMoveFrom(from);
                        throw;
                    }
                });
                FMovedFromDataDir = fromRoot + QStringLiteral("Data");
                FDataRoot = toRoot;
                // The old folder is let go only now that the new one is held.
                FDataDirLock = std::move(lock);
                notice = tr("页面和回收站已移到新的数据目录：\n%1").arg(newData);
                if (!left.isEmpty())
                    notice += QStringLiteral("\n\n")
                              + tr("原来的数据目录中有 %1 个文件没能删除（新的数据目录中已有它们），仍在：\n%2")
                                    .arg(left.size())
                                    .arg(oldData);
                for (const QString &path : left)
                    qWarning().noquote() << QStringLiteral("Jotterly: could not remove the moved ") + path;
            } catch (const EJotterlyException &e) {
                failure = e.Message();
            }
        }
    }
    if (!failure.isEmpty()) {
        const bool own = fromRoot == IncludeTrailingSeparator(QDir::cleanPath(AppDir()));
        AppConfig->SetDataDirectory(own ? QString() : QDir::cleanPath(from));
        if (failure != QLatin1String("-"))
            notice = tr("没有把页面移到新的数据目录：%1\n\n页面仍在原来的数据目录中，数据目录的设置已改回它：\n%2")
                         .arg(failure, oldData);
        qWarning().noquote() << QStringLiteral("Jotterly: the pages were not moved to ") + newData;
    }
    AppConfig->SetDataMoveFrom(QString());
    // At once: a start that ends early must not move the pages twice or
    // look for them in the wrong folder.
    try {
        AppConfig->Save();
    } catch (const EJotterlyException &e) {
        qWarning().noquote() << QStringLiteral("Jotterly configuration save failed: ") + e.Message();
    }
    return notice;
}

void TApplication::SaveDataAtEnd()
{
    if (!FMainForm)
        return;
    try {
        FMainForm->SaveData();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Jotterly save data failed: ") + QString::fromUtf8(e.what());
        // Nobody is left to show a box to: what cannot reach its page file
        // goes where the next start finds it.
        FMainForm->RescueUnsavedPages();
    }
}

void TApplication::SaveAtSessionEnd()
{
    SaveDataAtEnd();
    // Written at once: nothing after this may run when the session ends.
    if (FAppConfig) {
        try {
            FAppConfig->Save();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Jotterly configuration save failed: ")
                                        + QString::fromUtf8(e.what());
        }
    }
}
