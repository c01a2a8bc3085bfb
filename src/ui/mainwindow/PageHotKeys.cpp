#include "PageHotKeys.h"

#include "PadWindow.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "forms/BaseForm.h"
#include "platform/GlobalHotKeys.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>

namespace {

constexpr int TitleWidth = 150;
const char *const DesktopShortcutText = QT_TRANSLATE_NOOP("TPageHotKeys", "显示绑定到 Ctrl+%1 的页面");

} // namespace

TPageHotKeys::TPageHotKeys(TPadWindow &window, QObject *parent)
    : TPageHotKeys(window, parent, CreateDesktopShortcuts())
{
}

TPageHotKeys::TPageHotKeys(TPadWindow &window, QObject *parent, std::unique_ptr<TGlobalHotKeys> desktopShortcuts)
    : QObject(parent),
      FWindow(window),
      FMenu(new QMenu(tr("设置快捷键(&K)"), window.Widget())),
      FDesktopShortcuts(std::move(desktopShortcuts))
{
    FMenu->setObjectName(QStringLiteral("PageHotKeyMenu"));
    // Keys are looked at before the focused control gets them, in every
    // control of the main window.
    qApp->installEventFilter(this);
    // A page the user deletes takes its binding with it. One that another
    // program removed keeps it, as a page removed while the program is
    // stopped does ("页面已删除" in the menu): restored from the bin with
    // the same id, it answers to its key again.
    connect(&window, &TPadWindow::PageDeleted, this, [this](const QString &pageId) {
        if (!pageId.isEmpty() && AppConfig)
            AppConfig->ClearPageHotKeyByPageId(pageId);
        UpdateDesktopShortcuts();
    });
    if (FDesktopShortcuts) {
        // Named by digit, so that a binding the user made in the desktop
        // follows the digit to whichever page it is bound to.
        for (int digit = 0; digit <= 9; ++digit)
            FDesktopShortcuts->DescribeHotKey(digit, QStringLiteral("page-%1").arg(digit),
                                              tr(DesktopShortcutText).arg(digit));
        connect(FDesktopShortcuts.get(), &TGlobalHotKeys::HotKeyPressed, this, &TPageHotKeys::DesktopShortcutPressed);
        UpdateDesktopShortcuts();
    }
}

TPageHotKeys::~TPageHotKeys()
{
    qApp->removeEventFilter(this);
}

void TPageHotKeys::RebuildMenu()
{
    FMenu->clear();
    const int current = FWindow.CurrentPageIndex();
    const QString currentId = current >= 0 ? FWindow.PageId(current) : QString();
    const QFontMetrics metrics(FWindow.Widget()->font());
    for (int digit = 0; digit <= 9; ++digit) {
        const QString id = AppConfig ? AppConfig->GetPageHotKeyId(digit) : QString();
        QString caption = QStringLiteral("Ctrl+%1").arg(digit);
        if (!id.isEmpty()) {
            const int page = FWindow.FindPageById(id);
            const QString title = page >= 0 ? FitTextWithEllipsis(FWindow.PageTitle(page), metrics,
                                                                    TBaseForm::Scaled(FWindow.Widget(), TitleWidth))
                                            : tr("页面已删除");
            caption += tr("（已绑定：%1）").arg(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        }
        QAction *item = FMenu->addAction(caption);
        item->setObjectName(QStringLiteral("PageHotKeyItem%1").arg(digit));
        item->setCheckable(true);
        item->setChecked(!id.isEmpty() && !currentId.isEmpty() && SameTextAscii(id, currentId));
        connect(item, &QAction::triggered, this, [this, digit] { BindCurrentPage(digit); });
    }
    FMenu->addSeparator();
    QAction *clear = FMenu->addAction(tr("清除快捷键(&C)"));
    clear->setObjectName(QStringLiteral("ClearPageHotKeyItem"));
    clear->setEnabled(current >= 0);
    connect(clear, &QAction::triggered, this, &TPageHotKeys::ClearCurrentPage);
}

void TPageHotKeys::BindCurrentPage(int digit)
{
    const int current = FWindow.CurrentPageIndex();
    if (current >= 0 && AppConfig)
        AppConfig->SetPageHotKeyId(digit, FWindow.PageId(current));
    UpdateDesktopShortcuts();
}

void TPageHotKeys::ClearCurrentPage()
{
    const int current = FWindow.CurrentPageIndex();
    if (current >= 0 && AppConfig)
        AppConfig->ClearPageHotKeyByPageId(FWindow.PageId(current));
    UpdateDesktopShortcuts();
}

void TPageHotKeys::UpdateDesktopShortcuts()
{
    if (!FDesktopShortcuts || !AppConfig)
        return;
    for (int digit = 0; digit <= 9; ++digit) {
        const bool bound = !AppConfig->GetPageHotKeyId(digit).isEmpty();
        if (bound == FOffered[size_t(digit)])
            continue;
        if (bound)
            FOffered[size_t(digit)] = FDesktopShortcuts->RegisterUnboundHotKey(digit);
        else {
            FDesktopShortcuts->UnregisterHotKey(digit);
            FOffered[size_t(digit)] = false;
        }
    }
}

void TPageHotKeys::DesktopShortcutPressed(int digit)
{
    // As the show/hide hotkey, nothing while a dialog of the program waits.
    if (QApplication::activeModalWidget())
        return;
    const int page = AppConfig ? FWindow.FindPageById(AppConfig->GetPageHotKeyId(digit)) : -1;
    if (page < 0)
        return;
    FWindow.ShowWindow();
    FWindow.SelectPage(page);
}

bool TPageHotKeys::GoToPage(int digit)
{
    if (!AppConfig)
        return false;
    const int page = FWindow.FindPageById(AppConfig->GetPageHotKeyId(digit));
    if (page < 0)
        return false;
    FWindow.SelectPage(page);
    return true;
}

bool TPageHotKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == FWindow.Widget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl alone with a digit of the main keyboard (not the keypad).
        if (key->modifiers() == Qt::ControlModifier && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
            return GoToPage(key->key() - Qt::Key_0);
    }
    return QObject::eventFilter(watched, event);
}
