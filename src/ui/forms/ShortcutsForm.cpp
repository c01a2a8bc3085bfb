#include "ShortcutsForm.h"

#include <QPlainTextEdit>

namespace {

struct TShortcutEntry {
    int Group;
    const char *Key;
    const char *Description;
};

const TShortcutEntry Shortcuts[] = {
    {1, "Ctrl+F", "查找字符串。"},
    {1, "Ctrl+Shift+F", "全局搜索。"},
    {1, "Ctrl+H 或 Ctrl+R", "替换字符串。"},
    {1, "F3", "继续查找。"},
    {2, "Ctrl+N 或 F4", "新建页面。"},
    {2, "Alt+Del", "删除页面。"},
    {2, "F2", "修改页面标题。"},
    {3, "Ctrl+-", "插入分隔行。"},
    {3, "Ctrl+D", "插入日期时间。"},
    {3, "Shift+Ctrl+-", "插入分隔行和日期时间。"},
    {4, "F6", "窗口保持在最顶层"},
    {4, "F8", "显示设置窗口"},
    {4, "F10", "切换标签栏显示方式"},
    {5, "ESC", "隐藏窗口。"},
    {5, "Ctrl+C", "复制选中内容、当前行、当前段或全文（在设置中选择）。"},
    {5, "Ctrl+W", "切换是否自动换行。"},
    {5, "Ctrl+Enter", "对光标之前的一行字符进行计算。"},
    {5, "Ctrl+Alt+Right", "移动窗口到屏幕右下方。"},
    {6, "Alt+Left/Right", "切换页面。"},
    {6, "Alt+0..9", "切换页面。"},
    {6, "Ctrl+0..9", "切换绑定的页面（标签右键菜单设置）。"},
    {6, "Alt+Home", "切换到第一页。"},
    {6, "Alt+End", "切换到最后一页。"},
    {6, "Alt+D", "弹出页面切换菜单。"},
    {6, "Ctrl+Tab", "显示下一页。"},
    {6, "Shift+Ctrl+Tab", "显示上一页。"},
    {7, "Alt+Shift+Left/Right", "左右移动页面。"},
    {7, "Alt+Shift+Home", "移动页面到最左侧。"},
    {7, "Alt+Shift+End", "移动页面到最右侧。"},
};

} // namespace

QString ShortcutListText()
{
    QString text;
    int group = Shortcuts[0].Group;
    for (const TShortcutEntry &entry : Shortcuts) {
        if (entry.Group != group) {
            text += QStringLiteral("\r\n");
            group = entry.Group;
        }
        text += QStringLiteral("%1  :  %2\r\n").arg(QString::fromUtf8(entry.Key), QString::fromUtf8(entry.Description));
    }
    return text;
}

TShortcutsForm::TShortcutsForm(QWidget *owner)
    : TTextMemoForm(owner, QStringLiteral("快捷键列表"), QSize(352, 346))
{
    SetText(ShortcutListText());
}

void ShowShortcutsWindow(QWidget *owner)
{
    TShortcutsForm form(owner);
    form.exec();
}
