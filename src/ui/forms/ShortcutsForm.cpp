/*
 * Keeps the program's shortcuts as a static table of group, key and description, turns it into
 * text in ShortcutListText, and shows that text read-only in a TTextMemoForm. Marked keys and
 * descriptions are translated at run time in the TShortcutsForm context. Plain keys such as "F3"
 * pass through translate unchanged when no translation exists.
 */
#include "ShortcutsForm.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace {

// Group only decides where empty lines fall. Entries of one group must stand together, because a
// group number that comes back later starts another block.
struct TShortcutEntry {
    int Group;
    const char *Key;
    const char *Description;
};

// The table's order is the display order.
const TShortcutEntry Shortcuts[] = {
    {1, "Ctrl+F", QT_TRANSLATE_NOOP("TShortcutsForm", "查找字符串。")},
    {1, "Ctrl+Shift+F", QT_TRANSLATE_NOOP("TShortcutsForm", "全局搜索。")},
    {1, QT_TRANSLATE_NOOP("TShortcutsForm", "Ctrl+H 或 Ctrl+R"), QT_TRANSLATE_NOOP("TShortcutsForm", "替换字符串。")},
    {1, "F3", QT_TRANSLATE_NOOP("TShortcutsForm", "继续查找。")},
    {2, QT_TRANSLATE_NOOP("TShortcutsForm", "Ctrl+N 或 F4"), QT_TRANSLATE_NOOP("TShortcutsForm", "新建页面。")},
    {2, "Alt+Del", QT_TRANSLATE_NOOP("TShortcutsForm", "删除页面。")},
    {2, "F2", QT_TRANSLATE_NOOP("TShortcutsForm", "修改页面标题。")},
    {3, "Ctrl+-", QT_TRANSLATE_NOOP("TShortcutsForm", "插入分隔行。")},
    {3, "Ctrl+D", QT_TRANSLATE_NOOP("TShortcutsForm", "插入日期时间。")},
    {3, "Shift+Ctrl+-", QT_TRANSLATE_NOOP("TShortcutsForm", "插入分隔行和日期时间。")},
    {4, "F6", QT_TRANSLATE_NOOP("TShortcutsForm", "窗口保持在最顶层")},
    {4, "F8", QT_TRANSLATE_NOOP("TShortcutsForm", "显示设置窗口")},
    {4, "F10", QT_TRANSLATE_NOOP("TShortcutsForm", "切换标签栏显示方式")},
    {5, "ESC", QT_TRANSLATE_NOOP("TShortcutsForm", "隐藏窗口。")},
    {5, "Ctrl+C", QT_TRANSLATE_NOOP("TShortcutsForm", "复制选中内容、当前行、当前段或全文（在设置中选择）。")},
    {5, "Ctrl+W", QT_TRANSLATE_NOOP("TShortcutsForm", "切换是否自动换行。")},
    {5, "Ctrl+Enter", QT_TRANSLATE_NOOP("TShortcutsForm", "对光标之前的一行字符进行计算。")},
    {5, "Ctrl+Alt+Right", QT_TRANSLATE_NOOP("TShortcutsForm", "移动窗口到屏幕右下方。")},
    {6, "Alt+Left/Right", QT_TRANSLATE_NOOP("TShortcutsForm", "切换页面。")},
    {6, "Alt+0..9", QT_TRANSLATE_NOOP("TShortcutsForm", "切换页面。")},
    {6, "Ctrl+0..9", QT_TRANSLATE_NOOP("TShortcutsForm", "切换绑定的页面（标签右键菜单设置）。")},
    {6, "Alt+Home", QT_TRANSLATE_NOOP("TShortcutsForm", "切换到第一页。")},
    {6, "Alt+End", QT_TRANSLATE_NOOP("TShortcutsForm", "切换到最后一页。")},
    {6, "Alt+D", QT_TRANSLATE_NOOP("TShortcutsForm", "弹出页面切换菜单。")},
    {6, "Ctrl+Tab", QT_TRANSLATE_NOOP("TShortcutsForm", "显示下一页。")},
    {6, "Shift+Ctrl+Tab", QT_TRANSLATE_NOOP("TShortcutsForm", "显示上一页。")},
    {7, "Alt+Shift+Left/Right", QT_TRANSLATE_NOOP("TShortcutsForm", "左右移动页面。")},
    {7, "Alt+Shift+Home", QT_TRANSLATE_NOOP("TShortcutsForm", "移动页面到最左侧。")},
    {7, "Alt+Shift+End", QT_TRANSLATE_NOOP("TShortcutsForm", "移动页面到最右侧。")},
};

} // namespace

QString ShortcutListText()
{
    QString text;
    // Starting from the first entry's group means no empty line comes before the first block.
    int group = Shortcuts[0].Group;
    for (const TShortcutEntry &entry : Shortcuts) {
        // Moving from F3 (group 1) to Ctrl+N (group 2) adds a bare CR LF, which gives one empty
        // line between the groups.
        if (entry.Group != group) {
            text += QStringLiteral("\r\n");
            group = entry.Group;
        }
        // Every line ends with CR LF, including the last; TTextMemoForm::SetText drops that final
        // break.
        text += QStringLiteral("%1  :  %2\r\n")
                    .arg(QCoreApplication::translate("TShortcutsForm", entry.Key),
                         QCoreApplication::translate("TShortcutsForm", entry.Description));
    }
    return text;
}

// The client size is given in 96-dpi pixels; the base constructor scales it.
TShortcutsForm::TShortcutsForm(QWidget *owner)
    : TTextMemoForm(owner, tr("快捷键列表"), QSize(352, 346))
{
    SetText(ShortcutListText());
}

void ShowShortcutsWindow(QWidget *owner)
{
    // On the stack, so the form is freed when exec returns.
    TShortcutsForm form(owner);
    form.exec();
}
