<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Expression</name>
    <message>
        <source>表达式错误: %1</source>
        <translation>Expression error: %1</translation>
    </message>
    <message>
        <source>格式“%1”无效或与参数不兼容。</source>
        <translation>The format “%1” is invalid or does not suit its argument.</translation>
    </message>
    <message>
        <source>日期时间值超出范围。</source>
        <translation>The date or time is out of range.</translation>
    </message>
    <message>
        <source>格式化结果过长。</source>
        <translation>The formatted result is too long.</translation>
    </message>
    <message>
        <source>类型不匹配。</source>
        <translation>Type mismatch.</translation>
    </message>
    <message>
        <source>函数参数个数错误。</source>
        <translation>Wrong number of function arguments.</translation>
    </message>
    <message>
        <source>数学运算参数超出定义域。</source>
        <translation>A math function&apos;s argument is outside its domain.</translation>
    </message>
    <message>
        <source>无效的浮点运算。</source>
        <translation>Invalid floating-point operation.</translation>
    </message>
    <message>
        <source>浮点运算溢出。</source>
        <translation>Floating-point overflow.</translation>
    </message>
    <message>
        <source>“%1”不是有效的日期时间。</source>
        <translation>“%1” is not a valid date or time.</translation>
    </message>
    <message>
        <source>除数不能为零。</source>
        <translation>Division by zero.</translation>
    </message>
    <message>
        <source>表达式的末尾语法错误。</source>
        <translation>Syntax error at the end of the expression.</translation>
    </message>
    <message>
        <source>此处 %1 有语法错误。</source>
        <translation>Syntax error at %1.</translation>
    </message>
    <message>
        <source>此处 &quot;%1&quot; 应为 &apos;)&apos;。</source>
        <translation>Expected &apos;)&apos; at &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>此处 &quot;%1&quot; 应为 &apos;(&apos;。</source>
        <translation>Expected &apos;(&apos; at &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>此处 &quot;%1&quot; 应为 &apos;)&apos; 或 &apos;,&apos;。</source>
        <translation>Expected &apos;)&apos; or &apos;,&apos; at &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>十进制运算超过 1024 位精度限制。</source>
        <translation>The decimal calculation exceeds the precision limit of 1024 digits.</translation>
    </message>
    <message>
        <source>十进制指数超出范围。</source>
        <translation>The decimal exponent is out of range.</translation>
    </message>
    <message>
        <source>无效的十进制数字。</source>
        <translation>Invalid decimal digits.</translation>
    </message>
    <message>
        <source>非有限数不能转换为精确分数。</source>
        <translation>A number that is not finite cannot become an exact fraction.</translation>
    </message>
    <message>
        <source>舍入位数超过十进制精度限制。</source>
        <translation>The rounding places exceed the decimal precision limit.</translation>
    </message>
    <message>
        <source>无效的输出精度。</source>
        <translation>Invalid output precision.</translation>
    </message>
    <message>
        <source>表达式中出现不正确的字符 &apos;%1&apos;。</source>
        <translation>The expression contains the invalid character &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>字符串缺少终结符。</source>
        <translation>Unterminated string.</translation>
    </message>
    <message>
        <source>数字格式不正确：&quot;%1&quot;。</source>
        <translation>Malformed number: &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>InsertText</name>
    <message>
        <source>@提醒</source>
        <translation>@remind</translation>
    </message>
    <message>
        <source>提醒事项</source>
        <translation>Reminder</translation>
    </message>
</context>
<context>
    <name>PageRescue</name>
    <message>
        <source>上次退出时未能保存的页面已恢复：</source>
        <translation>Pages that could not be saved when Jotterly last ended have been restored:</translation>
    </message>
    <message>
        <source>“%1”，取自 %2</source>
        <translation>“%1”, from %2</translation>
    </message>
    <message>
        <source>上次退出时，以下页面未保存的修改无处保管，已经丢失：</source>
        <translation>When Jotterly last ended, the unsaved changes of these pages could not be kept anywhere and are lost:</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>“%1”（曾保管在 %2，该处已被清空）</source>
        <translation>“%1” (kept in %2, which has been emptied since)</translation>
    </message>
</context>
<context>
    <name>Pages</name>
    <message>
        <source>文件内容不是能无损读取的文本，已保持原样 (%1)</source>
        <translation>The file is not text that can be read without loss and was left as it is (%1)</translation>
    </message>
    <message>
        <source>文件是指向其他文件的链接，其内容不是页面格式，已保持原样 (%1)</source>
        <translation>The file is a link to another file whose content is not a page and was left as it is (%1)</translation>
    </message>
    <message>
        <source>移动页面到回收站失败</source>
        <translation>Moving the page to the Recycle Bin failed</translation>
    </message>
    <message>
        <source>删除页面文件失败：%1</source>
        <translation>Deleting the page file failed: %1</translation>
    </message>
    <message>
        <source> (外部修改)</source>
        <translation> (changed outside)</translation>
    </message>
    <message>
        <source>不是普通文件 (%1)</source>
        <translation>Not a regular file (%1)</translation>
    </message>
    <message>
        <source>恢复的页面：</source>
        <translation>Recovered page: </translation>
    </message>
    <message>
        <source>程序所在的目录不能写入，页面现在保存在：
%1

程序目录中原有的页面没有显示，也没有任何改动，仍在：
%2</source>
        <translation>The program&apos;s directory cannot be written to; pages are now saved in:
%1

The pages in the program&apos;s directory are not shown and were not changed; they are still in:
%2</translation>
    </message>
    <message>
        <source>未命名页面</source>
        <translation>Untitled page</translation>
    </message>
    <message>
        <source> (同步冲突)</source>
        <translation> (sync conflict)</translation>
    </message>
    <message>
        <source>数据目录现在无法使用（没有连接，或不能写入）：
%1

这次运行的页面保存在：
%2

数据目录恢复可用后，重新启动 Jotterly 即可回到其中的页面。</source>
        <translation>The data folder cannot be used now (not connected, or not writable):
%1

This run keeps its pages in:
%2

Restart Jotterly once the data folder is available again to return to its pages.</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>关于 Jotterly</source>
        <translation>About Jotterly</translation>
    </message>
    <message>
        <source>常驻托盘的多页快速记事本，带计算器和提醒。</source>
        <translation>A multi-page quick-note pad in the tray, with a calculator and reminders.</translation>
    </message>
    <message>
        <source>网站:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>邮箱:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>© Jotterly 开发者。依照 GNU GPL 3.0 或更高版本发布。</source>
        <translation>© The Jotterly developers. Released under the GNU GPL 3.0 or later.</translation>
    </message>
    <message>
        <source>检查新版本</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TAppearance</name>
    <message>
        <source>字体(&amp;F)...</source>
        <translation>&amp;Font...</translation>
    </message>
    <message>
        <source>背景色(&amp;B)...</source>
        <translation>&amp;Background Colour...</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>Jotterly 已在另一个会话中运行。</source>
        <translation>Jotterly is already running in another session.</translation>
    </message>
    <message>
        <source>新的数据目录现在无法使用（没有连接，或不能写入）。</source>
        <translation>The new data folder cannot be used now (not connected, or not writable).</translation>
    </message>
    <message>
        <source>新的数据目录中已经有页面了。</source>
        <translation>The new data folder already holds pages.</translation>
    </message>
    <message>
        <source>另一个会话中的 Jotterly 正在使用新的数据目录。</source>
        <translation>Jotterly in another session is using the new data folder.</translation>
    </message>
    <message>
        <source>页面和回收站已移到新的数据目录：
%1</source>
        <translation>The pages and the recycle bin have been moved to the new data folder:
%1</translation>
    </message>
    <message>
        <source>原来的数据目录中有 %1 个文件没能删除（新的数据目录中已有它们），仍在：
%2</source>
        <translation>%1 files could not be removed from the old data folder (the new data folder has them); they are still in:
%2</translation>
    </message>
    <message>
        <source>没有把页面移到新的数据目录：%1

页面仍在原来的数据目录中，数据目录的设置已改回它：
%2</source>
        <translation>The pages were not moved to the new data folder: %1

The pages are still in the old data folder, and the data folder setting has been set back to it:
%2</translation>
    </message>
</context>
<context>
    <name>TBusyWork</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TClipStack</name>
    <message>
        <source>剪贴板</source>
        <translation>Clipboard</translation>
    </message>
</context>
<context>
    <name>TClipboardCollector</name>
    <message>
        <source>打开剪贴板页(&amp;C)</source>
        <translation>Open &amp;Clipboard Page</translation>
    </message>
    <message>
        <source>剪贴板收集</source>
        <translation>Clipboard Collection</translation>
    </message>
    <message>
        <source>已写入「%1」页。</source>
        <translation>Written to the page “%1”.</translation>
    </message>
    <message>
        <source>剪贴板页“%1”现在不能写入，复制的文本没有收集进去。</source>
        <translation>The clipboard page “%1” cannot be written now; the copied text was not collected.</translation>
    </message>
</context>
<context>
    <name>TConfigForm</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>General</translation>
    </message>
    <message>
        <source>剪贴板</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>插入文本</source>
        <translation>Insert Text</translation>
    </message>
    <message>
        <source>软件升级</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>常规选项</source>
        <translation>General options</translation>
    </message>
    <message>
        <source>系统启动时自动运行</source>
        <translation>Start when I log in</translation>
    </message>
    <message>
        <source>点击主窗口的关闭按钮时最小化</source>
        <translation>Minimise the main window when its close button is clicked</translation>
    </message>
    <message>
        <source>主窗口吸附屏幕边缘</source>
        <translation>Snap the main window to screen edges</translation>
    </message>
    <message>
        <source>界面主题:</source>
        <translation>Theme:</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>(重新启动后生效)</source>
        <translation>(takes effect after a restart)</translation>
    </message>
    <message>
        <source>窗口透明度</source>
        <translation>Window transparency</translation>
    </message>
    <message>
        <source>启用窗口半透明</source>
        <translation>Make the window translucent</translation>
    </message>
    <message>
        <source>双击页面标题时</source>
        <translation>Double-clicking a page title</translation>
    </message>
    <message>
        <source>无动作</source>
        <translation>Does nothing</translation>
    </message>
    <message>
        <source>删除页面</source>
        <translation>Deletes the page</translation>
    </message>
    <message>
        <source>修改标题</source>
        <translation>Changes the title</translation>
    </message>
    <message>
        <source>触发角</source>
        <translation>Hot corners</translation>
    </message>
    <message>
        <source>鼠标移至触发角时自动显示窗口</source>
        <translation>Show the window when the pointer rests in a hot corner</translation>
    </message>
    <message>
        <source>鼠标移至触发角时自动隐藏窗口</source>
        <translation>Hide the window when the pointer rests in a hot corner</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>剪贴板收集</source>
        <translation>Clipboard collection</translation>
    </message>
    <message>
        <source>连续复制三次后捕获剪贴板内容到专用页</source>
        <translation>Copying three times in a row collects the clipboard into its own page</translation>
    </message>
    <message>
        <source>页面名称:</source>
        <translation>Page title:</translation>
    </message>
    <message>
        <source>最大数量:</source>
        <translation>Maximum items:</translation>
    </message>
    <message>
        <source>快捷复制</source>
        <translation>Quick copy</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>选择即复制</source>
        <translation>Copy on selection</translation>
    </message>
    <message>
        <source>Ctrl+C 复制当前行</source>
        <translation>Ctrl+C copies the current line</translation>
    </message>
    <message>
        <source>Ctrl+C 复制当前段</source>
        <translation>Ctrl+C copies the current paragraph</translation>
    </message>
    <message>
        <source>Ctrl+C 复制全文</source>
        <translation>Ctrl+C copies the whole page</translation>
    </message>
    <message>
        <source>显示/隐藏主窗口 快捷键</source>
        <translation>Show/hide main window shortcut</translation>
    </message>
    <message>
        <source>基本键:</source>
        <translation>Key:</translation>
    </message>
    <message>
        <source>组合键:</source>
        <translation>Modifiers:</translation>
    </message>
    <message>
        <source>组合键</source>
        <translation>Modifiers</translation>
    </message>
    <message>
        <source>分隔行:</source>
        <translation>Separator line:</translation>
    </message>
    <message>
        <source>日期时间:</source>
        <translation>Date and time:</translation>
    </message>
    <message>
        <source>日期时间分隔行:</source>
        <translation>Dated separator:</translation>
    </message>
    <message>
        <source>自定义:</source>
        <translation>Custom:</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>自动升级</source>
        <translation>Automatic updates</translation>
    </message>
    <message>
        <source>从不</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>每周</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>每月</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>自动检查新版本:</source>
        <translation>Check for updates:</translation>
    </message>
    <message>
        <source>立即检查新版本</source>
        <translation>Check Now</translation>
    </message>
    <message>
        <source>请输入自定义文本:</source>
        <translation>Enter the custom text:</translation>
    </message>
    <message>
        <source>确实删除吗？</source>
        <translation>Delete this item?</translation>
    </message>
    <message>
        <source>数据目录:</source>
        <translation>Data folder:</translation>
    </message>
    <message>
        <source>(程序自己的目录)</source>
        <translation>(the program&apos;s own folder)</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>选择数据目录</source>
        <translation>Choose the data folder</translation>
    </message>
    <message>
        <source>不能使用“%1”作为数据目录：它不是一个可以写入的文件夹。原来的数据目录保持不变。</source>
        <translation>“%1” cannot be the data folder: it is not a folder you can write to. The data folder stays as it was.</translation>
    </message>
    <message>
        <source>数据目录将在重新启动 Jotterly 后生效。</source>
        <translation>The data folder takes effect after Jotterly restarts.</translation>
    </message>
    <message>
        <source>不能使用“%1”作为数据目录：它的名称中有换行，无法保存到设置中。原来的数据目录保持不变。</source>
        <translation>Cannot use “%1” as the data folder: its name contains a line break, which cannot be saved in the settings. The data folder stays as it was.</translation>
    </message>
    <message>
        <source>新的数据目录中已经有页面了（例如另一台电脑同步过来的）：
%1

重新启动 Jotterly 后将直接使用其中的页面。原来的页面不会移动，仍留在：
%2</source>
        <translation>The new data folder already holds pages (synced from another computer, for example):
%1

After Jotterly restarts it uses those pages as they are. The old pages are not moved and stay in:
%2</translation>
    </message>
    <message>
        <source>要把页面和回收站移到新的数据目录吗？

原来的位置：
%1

新的位置：
%2

移动在下次启动 Jotterly 时进行，在此之前写下的内容也会一起移过去。选择“否”则页面留在原来的位置，新的数据目录从空白开始。</source>
        <translation>Move the pages and the recycle bin to the new data folder?

Old location:
%1

New location:
%2

The move takes place the next time Jotterly starts; whatever you write before then moves too. Choose “No” to leave the pages where they are and start the new data folder empty.</translation>
    </message>
    <message>
        <source>提醒方式:</source>
        <translation>Reminders:</translation>
    </message>
    <message>
        <source>通知</source>
        <translation>Notification</translation>
    </message>
    <message>
        <source>弹出窗口</source>
        <translation>Pop-up window</translation>
    </message>
    <message>
        <source>保留页面的历史版本</source>
        <translation>Keep earlier versions of pages</translation>
    </message>
    <message>
        <source>保留天数:</source>
        <translation>Days to keep:</translation>
    </message>
</context>
<context>
    <name>TDataDirLock</name>
    <message>
        <source>数据目录由 Jotterly（进程 %1）使用。</source>
        <translation>The data folder is in use by Jotterly (process %1).</translation>
    </message>
    <message>
        <source>数据目录由 jotterly-cli（进程 %1）使用。</source>
        <translation>The data folder is in use by jotterly-cli (process %1).</translation>
    </message>
</context>
<context>
    <name>TDesktopSearch</name>
    <message>
        <source>页面标题</source>
        <translation>Page title</translation>
    </message>
    <message>
        <source>%1 · 第 %2 行</source>
        <translation>%1 · line %2</translation>
    </message>
</context>
<context>
    <name>TExpressionGuideForm</name>
    <message>
        <source>表达式计算指南</source>
        <translation>Expression Guide</translation>
    </message>
</context>
<context>
    <name>TFindReplace</name>
    <message>
        <source>找不到“%1”</source>
        <translation>Cannot find “%1”</translation>
    </message>
</context>
<context>
    <name>TFindReplaceForm</name>
    <message>
        <source>全字匹配(&amp;W)</source>
        <translation>Match &amp;whole words</translation>
    </message>
    <message>
        <source>区分大小写(&amp;C)</source>
        <translation>Match &amp;case</translation>
    </message>
    <message>
        <source>查找下一个(&amp;F)</source>
        <translation>&amp;Find Next</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>查找内容(&amp;N):</source>
        <translation>Fi&amp;nd what:</translation>
    </message>
    <message>
        <source>替换为(&amp;P):</source>
        <translation>Re&amp;place with:</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>向上(&amp;U)</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>向下(&amp;D)</source>
        <translation>&amp;Down</translation>
    </message>
    <message>
        <source>替换(&amp;R)</source>
        <translation>&amp;Replace</translation>
    </message>
    <message>
        <source>全部替换(&amp;A)</source>
        <translation>Replace &amp;All</translation>
    </message>
</context>
<context>
    <name>THelpMenu</name>
    <message>
        <source>软件说明(&amp;R)...</source>
        <translation>&amp;Read Me...</translation>
    </message>
    <message>
        <source>快捷键列表(&amp;S)...</source>
        <translation>Keyboard &amp;Shortcuts...</translation>
    </message>
    <message>
        <source>表达式计算指南(&amp;E)...</source>
        <translation>&amp;Expression Guide...</translation>
    </message>
    <message>
        <source>检查新版本(&amp;U)...</source>
        <translation>Check for &amp;Updates...</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About Jotterly</translation>
    </message>
    <message>
        <source>软件说明</source>
        <translation>Read Me</translation>
    </message>
</context>
<context>
    <name>THotKeyEdit</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>THotKeyText</name>
    <message>
        <source>Win</source>
        <translation>Super</translation>
    </message>
</context>
<context>
    <name>TInputForm</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TInputFormBase</name>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
</context>
<context>
    <name>TInputMemoForm</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TInsertions</name>
    <message>
        <source>分隔行(&amp;L)</source>
        <translation>Separator &amp;Line</translation>
    </message>
    <message>
        <source>日期时间(&amp;D)</source>
        <translation>&amp;Date and Time</translation>
    </message>
    <message>
        <source>日期时间分隔行(&amp;B)</source>
        <translation>Dated &amp;Separator</translation>
    </message>
    <message>
        <source>提醒(&amp;R)</source>
        <translation>&amp;Reminder</translation>
    </message>
    <message>
        <source>插入文本设置(&amp;C)...</source>
        <translation>&amp;Customise Insertions...</translation>
    </message>
</context>
<context>
    <name>TLongLinePageView</name>
    <message>
        <source>此页面有超过 %1 个字符的行，为避免卡顿，只读显示，长行分段显示。页面文件保持原样，复制得到的是原文。</source>
        <translation>This page has lines of more than %1 characters: it is shown read-only, its long lines cut into rows, so that it stays responsive. The page file stays as it is and a copy gives the original text.</translation>
    </message>
    <message>
        <source>拆分长行</source>
        <translation>Split long lines</translation>
    </message>
    <message>
        <source>在长行中每 %1 个字符处换行，此页随后可照常编辑；可以撤销。</source>
        <translation>Breaks the long lines every %1 characters; the page can then be edited as usual. Can be undone.</translation>
    </message>
    <message>
        <source>照原样编辑</source>
        <translation>Edit as is</translation>
    </message>
    <message>
        <source>不改动长行，直接编辑；会很慢。</source>
        <translation>Edit without changing the long lines; this is slow.</translation>
    </message>
    <message>
        <source>此页面是只读的，输入不会写入。</source>
        <translation>This page is read-only; what you type is not written.</translation>
    </message>
    <message>
        <source>此页面只读显示，输入不会写入。要编辑，请点“拆分长行”或“照原样编辑”。</source>
        <translation>This page is shown read-only; what you type is not written. To edit it, click “Split long lines” or “Edit as is”.</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>隐藏(&amp;H)</source>
        <translation>&amp;Hide</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>新建页面(&amp;N)</source>
        <translation>&amp;New Page</translation>
    </message>
    <message>
        <source>删除页面(&amp;D)</source>
        <translation>&amp;Delete Page</translation>
    </message>
    <message>
        <source>修改页面标题(&amp;C)</source>
        <translation>&amp;Change Page Title...</translation>
    </message>
    <message>
        <source>只读(&amp;R)</source>
        <translation>&amp;Read-Only</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next Page</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous Page</translation>
    </message>
    <message>
        <source>撤销(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>剪切(&amp;X)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>查找(&amp;F)...</source>
        <translation>&amp;Find...</translation>
    </message>
    <message>
        <source>查找下一个(&amp;N)</source>
        <translation>Find &amp;Next</translation>
    </message>
    <message>
        <source>替换(&amp;R)...</source>
        <translation>&amp;Replace...</translation>
    </message>
    <message>
        <source>全局搜索(&amp;G)</source>
        <translation>&amp;Global Search</translation>
    </message>
    <message>
        <source>切换标签栏显示方式(&amp;S)</source>
        <translation>&amp;Switch Tab Bar Layout</translation>
    </message>
    <message>
        <source>横向方式(&amp;H)</source>
        <translation>&amp;Horizontal</translation>
    </message>
    <message>
        <source>纵向方式(&amp;V)</source>
        <translation>&amp;Vertical</translation>
    </message>
    <message>
        <source>自动换行(&amp;W)</source>
        <translation>&amp;Word Wrap</translation>
    </message>
    <message>
        <source>显示行号(&amp;N)</source>
        <translation>Line &amp;Numbers</translation>
    </message>
    <message>
        <source>设置(&amp;O)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>窗口透明度(&amp;W)...</source>
        <translation>&amp;Window Transparency...</translation>
    </message>
    <message>
        <source>回收站(&amp;R)...</source>
        <translation>&amp;Recycle Bin...</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>文本处理(&amp;T)</source>
        <translation>Te&amp;xt Processing</translation>
    </message>
    <message>
        <source>计算表达式(&amp;E)</source>
        <translation>Calculate &amp;Expression</translation>
    </message>
    <message>
        <source>只读(&amp;O)</source>
        <translation>Read-&amp;Only</translation>
    </message>
    <message>
        <source>插入(&amp;I)</source>
        <translation>&amp;Insert</translation>
    </message>
    <message>
        <source>移动(&amp;M)</source>
        <translation>&amp;Move</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>标签栏显示方式(&amp;T)</source>
        <translation>Tab &amp;Bar Layout</translation>
    </message>
    <message>
        <source>页面(&amp;P)</source>
        <translation>&amp;Page</translation>
    </message>
    <message>
        <source>格式(&amp;O)</source>
        <translation>F&amp;ormat</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>文本处理(&amp;P)</source>
        <translation>Text &amp;Processing</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>自动保存失败：</source>
        <translation>Saving failed: </translation>
    </message>
    <message>
        <source>确实将页面 “%1” 移到回收站吗？</source>
        <translation>Move the page “%1” to the Recycle Bin?</translation>
    </message>
    <message>
        <source>确实永久删除页面 “%1” 吗？此操作不可恢复。</source>
        <translation>Delete the page “%1” permanently? This cannot be undone.</translation>
    </message>
    <message>
        <source>修改页面标题</source>
        <translation>Change Page Title</translation>
    </message>
    <message>
        <source>标题:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>移至最顶部(&amp;F)</source>
        <translation>Move to &amp;Top</translation>
    </message>
    <message>
        <source>移至最左侧(&amp;F)</source>
        <translation>Move to &amp;First</translation>
    </message>
    <message>
        <source>移至最底部(&amp;A)</source>
        <translation>Move to &amp;Bottom</translation>
    </message>
    <message>
        <source>移至最右侧(&amp;A)</source>
        <translation>Move to L&amp;ast</translation>
    </message>
    <message>
        <source>向上移动(&amp;U)</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message>
        <source>向左移动(&amp;L)</source>
        <translation>Move &amp;Left</translation>
    </message>
    <message>
        <source>向下移动(&amp;D)</source>
        <translation>Move &amp;Down</translation>
    </message>
    <message>
        <source>向右移动(&amp;R)</source>
        <translation>Move &amp;Right</translation>
    </message>
</context>
<context>
    <name>TMessageForm</name>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>终止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>全部不</source>
        <translation>No to All</translation>
    </message>
    <message>
        <source>全部是</source>
        <translation>Yes to All</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>无法打开“%1”。</source>
        <translation>Cannot open “%1”.</translation>
    </message>
</context>
<context>
    <name>TOutsideChangeWatcher</name>
    <message>
        <source>页面在程序外有变化</source>
        <translation>Pages changed outside Jotterly</translation>
    </message>
    <message>
        <source>已添加页面“%1”。</source>
        <translation>Page “%1” was added.</translation>
    </message>
    <message numerus="yes">
        <source>已添加 %n 个页面。</source>
        <translation>
            <numerusform>%n page was added.</numerusform>
            <numerusform>%n pages were added.</numerusform>
        </translation>
    </message>
    <message>
        <source>已移除页面“%1”。</source>
        <translation>Page “%1” was removed.</translation>
    </message>
    <message numerus="yes">
        <source>已移除 %n 个页面。</source>
        <translation>
            <numerusform>%n page was removed.</numerusform>
            <numerusform>%n pages were removed.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TPadMemo</name>
    <message>
        <source>正在打开页面…</source>
        <translation>Opening the page…</translation>
    </message>
</context>
<context>
    <name>TPageCommands</name>
    <message>
        <source>找不到页面“%1”。</source>
        <translation>Page “%1” not found.</translation>
    </message>
    <message>
        <source>页面“%1”是只读的。</source>
        <translation>Page “%1” is read-only.</translation>
    </message>
    <message>
        <source>没有可添加文本的页面。</source>
        <translation>There is no page to add the text to.</translation>
    </message>
    <message>
        <source>新建页</source>
        <translation>New Page</translation>
    </message>
    <message>
        <source>新建页(%1)</source>
        <translation>New Page (%1)</translation>
    </message>
</context>
<context>
    <name>TPageFiles</name>
    <message>
        <source>加载文件失败：</source>
        <translation>Loading the file failed: </translation>
    </message>
    <message>
        <source>从文件载入(&amp;L)</source>
        <translation>&amp;Load from File...</translation>
    </message>
    <message>
        <source>另存到文件(&amp;S)</source>
        <translation>&amp;Save to File...</translation>
    </message>
    <message>
        <source>全部导出(&amp;E)...</source>
        <translation>&amp;Export All...</translation>
    </message>
    <message>
        <source>正在加载文件…</source>
        <translation>Loading the file…</translation>
    </message>
    <message>
        <source>不是本地文件 (%1)</source>
        <translation>Not a local file (%1)</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>正在导出页面…</source>
        <translation>Exporting pages…</translation>
    </message>
    <message>
        <source>选择整体导出目录</source>
        <translation>Choose the Directory to Export To</translation>
    </message>
    <message>
        <source>目标目录 “%1” 不是空目录，继续导出吗？</source>
        <translation>The directory “%1” is not empty. Export anyway?</translation>
    </message>
    <message>
        <source>已导出 %1 个页面。</source>
        <translation>Exported %1 pages.</translation>
    </message>
</context>
<context>
    <name>TPageHistoryForm</name>
    <message>
        <source>历史版本 - %1</source>
        <translation>History - %1</translation>
    </message>
    <message>
        <source>历史版本</source>
        <translation>Versions</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>字符数</source>
        <translation>Characters</translation>
    </message>
    <message>
        <source>第一处改动</source>
        <translation>First change</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>%1 行与现在的文本不同</source>
        <translation>%1 line(s) differ from the current text</translation>
    </message>
</context>
<context>
    <name>TPageHistoryKeeper</name>
    <message>
        <source>历史版本(&amp;H)...</source>
        <translation>Page &amp;History...</translation>
    </message>
    <message>
        <source>无法保留页面现在的文本，未恢复：</source>
        <translation>Could not keep the page&apos;s current text; nothing was restored: </translation>
    </message>
</context>
<context>
    <name>TPageHotKeys</name>
    <message>
        <source>设置快捷键(&amp;K)</source>
        <translation>Set Shortcut &amp;Key</translation>
    </message>
    <message>
        <source>页面已删除</source>
        <translation>a deleted page</translation>
    </message>
    <message>
        <source>（已绑定：%1）</source>
        <translation> (bound to %1)</translation>
    </message>
    <message>
        <source>清除快捷键(&amp;C)</source>
        <translation>&amp;Clear Shortcut Key</translation>
    </message>
    <message>
        <source>显示绑定到 Ctrl+%1 的页面</source>
        <translation>Show the page bound to Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>TPageViews</name>
    <message>
        <source>默认页</source>
        <translation>Default Page</translation>
    </message>
    <message>
        <source>页面</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>创建页面失败：</source>
        <translation>Creating the page failed: </translation>
    </message>
    <message>
        <source>移动页面失败：</source>
        <translation>Moving the page failed: </translation>
    </message>
    <message>
        <source>页面重命名失败。</source>
        <translation>Renaming the page failed.</translation>
    </message>
    <message>
        <source>页面数量与数据文件不一致，已停止保存。</source>
        <translation>The pages no longer match the data files; saving has stopped.</translation>
    </message>
    <message>
        <source>页面：</source>
        <translation>Page: </translation>
    </message>
    <message>
        <source>页面文件正被其他程序写入，请稍后再试。</source>
        <translation>The page file is being written by another program; please try again later.</translation>
    </message>
    <message>
        <source>页面文件正被其他程序写入，未能保存：%1</source>
        <translation>The page file is being written by another program and could not be saved: %1</translation>
    </message>
    <message>
        <source>照原样编辑超过 %1 个字符的长行会很慢：每次按键都可能卡顿数秒，自动换行时更久。仍要照原样编辑吗？</source>
        <translation>Editing lines longer than %1 characters as they are is slow: every key may stall for seconds, longer with word wrap. Edit as is anyway?</translation>
    </message>
</context>
<context>
    <name>TPickButton</name>
    <message>
        <source>标签列表</source>
        <translation>Tab List</translation>
    </message>
    <message>
        <source>页面列表</source>
        <translation>Page List</translation>
    </message>
</context>
<context>
    <name>TRecycleForm</name>
    <message>
        <source>回收站</source>
        <translation>Recycle Bin</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>删除时间</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>清空回收站(&amp;C)</source>
        <translation>&amp;Empty Recycle Bin</translation>
    </message>
    <message>
        <source>永久删除(&amp;D)</source>
        <translation>&amp;Delete Permanently</translation>
    </message>
    <message>
        <source>恢复(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>(无标题)</source>
        <translation>(untitled)</translation>
    </message>
    <message>
        <source>恢复页面失败。</source>
        <translation>Restoring the page failed.</translation>
    </message>
    <message>
        <source>确实永久删除选中的页面吗？</source>
        <translation>Delete the selected pages permanently?</translation>
    </message>
    <message>
        <source>永久删除失败。</source>
        <translation>Deleting permanently failed.</translation>
    </message>
    <message>
        <source>确实清空回收站吗？</source>
        <translation>Empty the Recycle Bin?</translation>
    </message>
    <message>
        <source>清空回收站失败。</source>
        <translation>Emptying the Recycle Bin failed.</translation>
    </message>
</context>
<context>
    <name>TReminderController</name>
    <message>
        <source>提醒列表(&amp;R)...</source>
        <translation>&amp;Reminders...</translation>
    </message>
    <message>
        <source>Jotterly 提醒</source>
        <translation>Jotterly Reminder</translation>
    </message>
    <message>
        <source>打开页面</source>
        <translation>Open Page</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Dismiss</translation>
    </message>
</context>
<context>
    <name>TReminderForm</name>
    <message>
        <source>打开页面</source>
        <translation>Open Page</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Dismiss</translation>
    </message>
    <message>
        <source>Jotterly 提醒</source>
        <translation>Jotterly Reminder</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>TReminderListForm</name>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>到期时间</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>提醒内容</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <source>所在页面</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Jotterly 提醒列表</source>
        <translation>Jotterly Reminders</translation>
    </message>
    <message>
        <source>提醒列表</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>待触发</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>已触发</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>已错过</source>
        <translation>Missed</translation>
    </message>
    <message>
        <source>已到期</source>
        <translation>Due</translation>
    </message>
</context>
<context>
    <name>TRemoteCommands</name>
    <message>
        <source>无法创建页面。</source>
        <translation>The page could not be created.</translation>
    </message>
</context>
<context>
    <name>TScrollButton</name>
    <message>
        <source>向右滚动</source>
        <translation>Scroll Right</translation>
    </message>
    <message>
        <source>向左滚动</source>
        <translation>Scroll Left</translation>
    </message>
</context>
<context>
    <name>TSearchBar</name>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请输入搜索关键词</source>
        <translation>Search all pages</translation>
    </message>
    <message>
        <source>全局搜索</source>
        <translation>Global Search</translation>
    </message>
</context>
<context>
    <name>TShortcutsForm</name>
    <message>
        <source>查找字符串。</source>
        <translation>Find text.</translation>
    </message>
    <message>
        <source>全局搜索。</source>
        <translation>Search all pages.</translation>
    </message>
    <message>
        <source>Ctrl+H 或 Ctrl+R</source>
        <translation>Ctrl+H or Ctrl+R</translation>
    </message>
    <message>
        <source>替换字符串。</source>
        <translation>Replace text.</translation>
    </message>
    <message>
        <source>继续查找。</source>
        <translation>Find next.</translation>
    </message>
    <message>
        <source>Ctrl+N 或 F4</source>
        <translation>Ctrl+N or F4</translation>
    </message>
    <message>
        <source>新建页面。</source>
        <translation>New page.</translation>
    </message>
    <message>
        <source>删除页面。</source>
        <translation>Delete the page.</translation>
    </message>
    <message>
        <source>修改页面标题。</source>
        <translation>Change the page title.</translation>
    </message>
    <message>
        <source>插入分隔行。</source>
        <translation>Insert a separator line.</translation>
    </message>
    <message>
        <source>插入日期时间。</source>
        <translation>Insert the date and time.</translation>
    </message>
    <message>
        <source>插入分隔行和日期时间。</source>
        <translation>Insert a separator line with the date and time.</translation>
    </message>
    <message>
        <source>窗口保持在最顶层</source>
        <translation>Keep the window on top</translation>
    </message>
    <message>
        <source>显示设置窗口</source>
        <translation>Show the settings</translation>
    </message>
    <message>
        <source>切换标签栏显示方式</source>
        <translation>Switch the tab bar layout</translation>
    </message>
    <message>
        <source>隐藏窗口。</source>
        <translation>Hide the window.</translation>
    </message>
    <message>
        <source>复制选中内容、当前行、当前段或全文（在设置中选择）。</source>
        <translation>Copy the selection, the current line, the paragraph or the whole page (chosen in the settings).</translation>
    </message>
    <message>
        <source>切换是否自动换行。</source>
        <translation>Turn word wrap on or off.</translation>
    </message>
    <message>
        <source>对光标之前的一行字符进行计算。</source>
        <translation>Calculate the line before the cursor.</translation>
    </message>
    <message>
        <source>移动窗口到屏幕右下方。</source>
        <translation>Move the window to the bottom right of the screen.</translation>
    </message>
    <message>
        <source>切换页面。</source>
        <translation>Switch pages.</translation>
    </message>
    <message>
        <source>切换绑定的页面（标签右键菜单设置）。</source>
        <translation>Show the page bound to that key (set in the tab&apos;s context menu).</translation>
    </message>
    <message>
        <source>切换到第一页。</source>
        <translation>Go to the first page.</translation>
    </message>
    <message>
        <source>切换到最后一页。</source>
        <translation>Go to the last page.</translation>
    </message>
    <message>
        <source>弹出页面切换菜单。</source>
        <translation>Show the page list.</translation>
    </message>
    <message>
        <source>显示下一页。</source>
        <translation>Show the next page.</translation>
    </message>
    <message>
        <source>显示上一页。</source>
        <translation>Show the previous page.</translation>
    </message>
    <message>
        <source>左右移动页面。</source>
        <translation>Move the page left or right.</translation>
    </message>
    <message>
        <source>移动页面到最左侧。</source>
        <translation>Move the page to the first place.</translation>
    </message>
    <message>
        <source>移动页面到最右侧。</source>
        <translation>Move the page to the last place.</translation>
    </message>
    <message>
        <source>快捷键列表</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
</context>
<context>
    <name>TTextProcessing</name>
    <message>
        <source>正在处理文本…</source>
        <translation>Processing the text…</translation>
    </message>
    <message>
        <source>文本处理失败：</source>
        <translation>Text processing failed: </translation>
    </message>
    <message>
        <source>页面是只读的，不能修改。</source>
        <translation>The page is read-only.</translation>
    </message>
    <message>
        <source>没有可以修改的页面。</source>
        <translation>There is no page to change.</translation>
    </message>
    <message>
        <source>请先选中要处理的文本。</source>
        <translation>Select the text to process first.</translation>
    </message>
</context>
<context>
    <name>TUnreadablePageView</name>
    <message>
        <source>无法读取此页面</source>
        <translation>This page cannot be read</translation>
    </message>
    <message>
        <source>读取页面失败：</source>
        <translation>Reading the page failed: </translation>
    </message>
    <message>
        <source>为保护文件内容，此页面只读显示，程序不会写入该文件。文件可读后会自动重新载入；删除页面会将其移到回收站。</source>
        <translation>To protect the file, this page is shown read-only and Jotterly does not write to its file. It loads again by itself once the file can be read; deleting the page moves it to the Recycle Bin.</translation>
    </message>
</context>
<context>
    <name>TUpgradeController</name>
    <message>
        <source>此版本由系统的软件包管理器更新。</source>
        <translation>This copy is updated by the system&apos;s package manager.</translation>
    </message>
    <message>
        <source>软件升级</source>
        <translation>Jotterly Update</translation>
    </message>
    <message>
        <source>发现新版本 %1，可通过“帮助 → 检查新版本”升级。</source>
        <translation>Version %1 is available: upgrade with “Help → Check for Updates”.</translation>
    </message>
    <message>
        <source>发现新版本 %1，是否立即升级？</source>
        <translation>Version %1 is available. Upgrade now?</translation>
    </message>
</context>
<context>
    <name>TUpgradeForm</name>
    <message>
        <source>软件升级</source>
        <translation>Jotterly Update</translation>
    </message>
    <message>
        <source>当前版本 %1</source>
        <translation>Current version %1</translation>
    </message>
    <message>
        <source>下载并安装</source>
        <translation>Download and Install</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>正在检查新版本，请稍候...</source>
        <translation>Checking for updates, please wait...</translation>
    </message>
    <message>
        <source>正在获取版本信息，请稍候...</source>
        <translation>Getting the version information, please wait...</translation>
    </message>
    <message>
        <source>检查新版本失败</source>
        <translation>Checking for updates failed</translation>
    </message>
    <message>
        <source>请检查网络连接后重试，或稍后再试。</source>
        <translation>Please check the network connection and try again, or try later.</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Jotterly is up to date</translation>
    </message>
    <message>
        <source>你使用的已经是最新版本，无需升级。</source>
        <translation>You are using the latest version; there is nothing to upgrade.</translation>
    </message>
    <message>
        <source>发现新版本 %1</source>
        <translation>New version %1 available</translation>
    </message>
    <message>
        <source>新版本已准备好，点击“下载并安装”开始升级。</source>
        <translation>The new version is ready; click “Download and Install” to upgrade.</translation>
    </message>
    <message>
        <source>正在下载新版本...</source>
        <translation>Downloading the new version...</translation>
    </message>
    <message>
        <source>软件已成功升级</source>
        <translation>Jotterly was upgraded</translation>
    </message>
    <message>
        <source>退出程序后重新打开即可使用新版本。</source>
        <translation>Exit and start Jotterly again to use the new version.</translation>
    </message>
    <message>
        <source>升级失败</source>
        <translation>The upgrade failed</translation>
    </message>
    <message>
        <source>请稍后重试。</source>
        <translation>Please try again later.</translation>
    </message>
    <message>
        <source>正在下载升级包，确定要取消吗？</source>
        <translation>The upgrade package is downloading. Cancel it?</translation>
    </message>
    <message>
        <source>没有升级服务器</source>
        <translation>No update server</translation>
    </message>
    <message>
        <source>此副本没有设置升级服务器，不会检查新版本。</source>
        <translation>This copy has no update server set and does not check for new versions.</translation>
    </message>
    <message>
        <source>此副本不能自行安装升级，新版本可从以下地址获取：
%1</source>
        <translation>This copy cannot install upgrades by itself; the new version is available at:
%1</translation>
    </message>
</context>
<context>
    <name>TUpgradeInstaller</name>
    <message>
        <source>升级程序正忙，请稍后再试。</source>
        <translation>The upgrade is busy; please try again later.</translation>
    </message>
    <message>
        <source>升级已取消。</source>
        <translation>The upgrade was cancelled.</translation>
    </message>
    <message>
        <source>下载升级包失败。</source>
        <translation>Downloading the upgrade package failed.</translation>
    </message>
    <message>
        <source>升级包校验失败。</source>
        <translation>The upgrade package failed verification.</translation>
    </message>
    <message>
        <source>无法解压升级包。</source>
        <translation>The upgrade package cannot be unpacked.</translation>
    </message>
    <message>
        <source>升级包中没有找到主程序。</source>
        <translation>The upgrade package does not contain the program.</translation>
    </message>
    <message>
        <source>复制升级文件失败，请检查程序目录的写入权限。</source>
        <translation>Copying the upgrade files failed; please check that the program&apos;s directory can be written to.</translation>
    </message>
    <message>
        <source>此副本没有设置升级包的签名公钥，不能安装升级。</source>
        <translation>This copy has no signing key for upgrade packages set and cannot install upgrades.</translation>
    </message>
</context>
<context>
    <name>TWindowLife</name>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>点击此处图标即可再次打开 Jotterly 窗口。</source>
        <translation>Click this icon to open the Jotterly window again.</translation>
    </message>
    <message>
        <source>全局热键 %1 已被其他程序占用，请在设置中更换。</source>
        <translation>The global hotkey %1 is taken by another program; choose another one in the settings.</translation>
    </message>
    <message>
        <source>当前桌面不支持全局热键，可为 “jotterly /toggle” 设置系统快捷键。</source>
        <translation>This desktop does not support global hotkeys; bind a desktop shortcut to “jotterly /toggle” instead.</translation>
    </message>
    <message>
        <source>窗口保持在最顶层(&amp;T)</source>
        <translation>Always on &amp;Top</translation>
    </message>
    <message>
        <source>移动窗口至右下方</source>
        <translation>Move Window to Bottom Right</translation>
    </message>
    <message>
        <source>显示主窗口(&amp;S)</source>
        <translation>&amp;Show Main Window</translation>
    </message>
    <message>
        <source>隐藏主窗口(&amp;S)</source>
        <translation>&amp;Hide Main Window</translation>
    </message>
    <message>
        <source>自动保存失败：</source>
        <translation>Saving failed: </translation>
    </message>
    <message>
        <source>显示或隐藏 Jotterly 窗口</source>
        <translation>Show or hide the Jotterly window</translation>
    </message>
    <message>
        <source>Wayland 桌面不允许程序将窗口保持在最顶层。</source>
        <translation>A Wayland desktop does not let a program keep its window on top.</translation>
    </message>
    <message>
        <source>Wayland 桌面自行决定窗口的位置。</source>
        <translation>A Wayland desktop places windows itself.</translation>
    </message>
    <message>
        <source>Wayland 桌面只在程序自己的窗口上方告知鼠标位置，触发角在此不起作用。</source>
        <translation>A Wayland desktop shows a program the pointer only over the program&apos;s own windows, so hot corners cannot work here.</translation>
    </message>
    <message>
        <source>桌面已将此功能绑定到 %1。可在桌面的键盘快捷键设置中更改。</source>
        <translation>The desktop bound this to %1. Change it in the desktop&apos;s keyboard shortcut settings.</translation>
    </message>
    <message>
        <source>桌面没有为此功能绑定按键。可在桌面的键盘快捷键设置中绑定。</source>
        <translation>The desktop bound no key to this. Bind one in the desktop&apos;s keyboard shortcut settings.</translation>
    </message>
    <message>
        <source>Jotterly 仍在运行。从应用程序菜单再次启动 Jotterly 即可打开窗口。</source>
        <translation>Jotterly is still running. Start Jotterly again from the applications menu to open its window.</translation>
    </message>
</context>
<context>
    <name>TextCommand</name>
    <message>
        <source>转大写(&amp;U)</source>
        <translation>&amp;Upper Case</translation>
    </message>
    <message>
        <source>转小写(&amp;L)</source>
        <translation>&amp;Lower Case</translation>
    </message>
    <message>
        <source>去除多余空格(&amp;S)</source>
        <translation>Collapse &amp;Spaces</translation>
    </message>
    <message>
        <source>首尾去空格(&amp;T)</source>
        <translation>&amp;Trim Lines</translation>
    </message>
    <message>
        <source>去空行(&amp;R)</source>
        <translation>&amp;Remove Blank Lines</translation>
    </message>
    <message>
        <source>去重复空行(&amp;M)</source>
        <translation>&amp;Merge Blank Lines</translation>
    </message>
    <message>
        <source>按行排序(&amp;O)</source>
        <translation>S&amp;ort Lines</translation>
    </message>
    <message>
        <source>去重(&amp;D)</source>
        <translation>Remove &amp;Duplicate Lines</translation>
    </message>
    <message>
        <source>转简体中文(&amp;J)</source>
        <translation>To Sim&amp;plified Chinese</translation>
    </message>
    <message>
        <source>转繁体中文(&amp;F)</source>
        <translation>To Traditional C&amp;hinese</translation>
    </message>
    <message>
        <source>转半角(&amp;H)</source>
        <translation>To Half &amp;Width</translation>
    </message>
    <message>
        <source>转全角(&amp;W)</source>
        <translation>To &amp;Full Width</translation>
    </message>
    <message>
        <source>添加行号(&amp;N)</source>
        <translation>Add Line &amp;Numbers</translation>
    </message>
    <message>
        <source>移除行号(&amp;I)</source>
        <translation>Remove L&amp;ine Numbers</translation>
    </message>
    <message>
        <source>URL 编码(&amp;E)</source>
        <translation>URL &amp;Encode</translation>
    </message>
    <message>
        <source>URL 解码(&amp;C)</source>
        <translation>URL De&amp;code</translation>
    </message>
    <message>
        <source>Base64 编码(&amp;B)</source>
        <translation>&amp;Base64 Encode</translation>
    </message>
    <message>
        <source>Base64 解码(&amp;A)</source>
        <translation>B&amp;ase64 Decode</translation>
    </message>
</context>
<context>
    <name>TextProcessing</name>
    <message>
        <source>无法计算摘要</source>
        <translation>The hash cannot be computed</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
</context>
<context>
    <name>jotterly-cli</name>
    <message>
        <source>文本处理失败：</source>
        <translation>Text processing failed: </translation>
    </message>
    <message>
        <source>无法启动 Jotterly。</source>
        <translation>Jotterly could not be started.</translation>
    </message>
    <message>
        <source>运行中的 Jotterly 没有回答。</source>
        <translation>The running Jotterly did not answer.</translation>
    </message>
    <message>
        <source>页面“%1”的文件在写入时一再被其他程序改动，文本没有添加。</source>
        <translation>The file of page “%1” kept being changed by other programs while it was written; the text was not added.</translation>
    </message>
    <message>
        <source>未知的选项“%1”。</source>
        <translation>Unknown option “%1”.</translation>
    </message>
    <message>
        <source>未知的命令“%1”。</source>
        <translation>Unknown command “%1”.</translation>
    </message>
    <message>
        <source>未知的文本命令“%1”。</source>
        <translation>Unknown text command “%1”.</translation>
    </message>
    <message>
        <source>页面“%1”没有第 %2 个历史版本。</source>
        <translation>Page “%1” has no version %2.</translation>
    </message>
</context>
</TS>
