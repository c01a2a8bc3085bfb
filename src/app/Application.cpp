#include "Application.h"

#include "Exception.h"
#include "MainForm.h"
#include "platform/SessionSignals.h"
#include "platform/SingleInstance.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QApplication>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QtDebug>

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    // The window goes first: its last save needs the stores.
    if (FMainForm) {
        try {
            FMainForm->SaveData();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Jotterly save data failed: ") + QString::fromUtf8(e.what());
        }
    }
    FMainForm.reset();
    FSessionSignals.reset();
    FDataManager.reset();
    FRecycleManager.reset();
}

int TApplication::Run(const QStringList &arguments)
{
    const bool startMinimized = arguments.size() > 1 && arguments.at(1) == QLatin1String("/min");

    // The running copy owns the files: a second one touches nothing.
    FInstance = std::make_unique<TSingleInstance>();
    if (FInstance->HandOverToRunningInstance(!startMinimized))
        return 0;
    if (!FInstance->Listen())
        qWarning("Jotterly: cannot listen for a second start; continuing without it");

    QApplication::setApplicationName(QStringLiteral("Jotterly"));
    QApplication::setApplicationDisplayName(QStringLiteral("Jotterly"));
    QApplication::setQuitOnLastWindowClosed(false);

    FRecycleManager = std::make_unique<TRecycleManager>();
    FDataManager = std::make_unique<TDataManager>(FRecycleManager.get());

    FMainForm = std::make_unique<TMainForm>(*FDataManager);
    connect(FInstance.get(), &TSingleInstance::ShowRequested, FMainForm.get(), &TMainForm::ShowMainForm);

    FSessionSignals = std::make_unique<TSessionSignals>();
    connect(FSessionSignals.get(), &TSessionSignals::TerminationRequested, this, [this] {
        SaveAtSessionEnd();
        QApplication::quit();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { SaveAtSessionEnd(); });

    // Never tray-only: without a tray the window is the only way in.
    if (startMinimized && QSystemTrayIcon::isSystemTrayAvailable())
        FMainForm->HideMainForm();
    else
        FMainForm->ShowMainForm();

    return QApplication::exec();
}

void TApplication::SaveAtSessionEnd()
{
    try {
        FMainForm->SaveData();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Jotterly save data failed: ") + QString::fromUtf8(e.what());
    }
}
