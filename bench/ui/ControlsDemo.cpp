// Shows the custom controls together: a scrolled tab bar with Chinese
// titles, a memo with line numbers inside a layer list, and the vertical tab
// list. ControlsDemo [light|dark]
#include "PageText.h"
#include "controls/Layer.h"
#include "controls/LayerList.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "controls/VertTabSetListBox.h"

#include <QApplication>
#include <QSplitter>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {
// Dark greys for backgrounds and buttons, light grey text, a blue highlight with near-black text
// on it, and mid grey for disabled text.
QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
    p.setColor(QPalette::Base, QColor(0x2B, 0x2B, 0x2B));
    p.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
    p.setColor(QPalette::Button, QColor(0x2D, 0x2D, 0x2D));
    p.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
    p.setColor(QPalette::Mid, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Highlight, QColor(0x4C, 0xC2, 0xFF));
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return p;
}

QPalette LightPalette()
{
    // Starts from Fusion's standard palette and changes only four roles.
    QPalette p = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    p.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
    p.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::Highlight, QColor(0x00, 0x67, 0xC0));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8A, 0x8A, 0x8A));
    return p;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the exact argument "dark" selects the dark palette; any other argument, or none, gives
    // the light one.
    const bool dark = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("dark");
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Set after the style, so this palette is the one in effect.
    QApplication::setPalette(dark ? DarkPalette() : LightPalette());
    // The named font at 9 points becomes every widget's default.
    QFont uiFont(QStringLiteral("微软雅黑"));
    uiFont.setPointSize(9);
    QApplication::setFont(uiFont);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Jotterly controls"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    // Both the tab bar and the vertical list take this list. It includes a very long title and one
    // starting with "*".
    const QStringList titles = {
        QStringLiteral("默认页"), QStringLiteral("工作笔记"), QStringLiteral("购物清单"), QStringLiteral("*只读资料"),
        QStringLiteral("会议纪要 2026"), QStringLiteral("读书摘录"), QStringLiteral("计算草稿"), QStringLiteral("旅行计划"),
        QStringLiteral("新建页"), QStringLiteral("新建页(1)"), QStringLiteral("一个非常非常长的页面标题用来测试截断"),
        QStringLiteral("剪贴板"), QStringLiteral("Ideas & Todo"), QStringLiteral("周报"), QStringLiteral("密码提示"),
        QStringLiteral("代码片段"), QStringLiteral("电话号码"), QStringLiteral("提醒事项"), QStringLiteral("草稿箱"),
        QStringLiteral("收藏网址")};
    auto *tabs = new TPadTabSet(&window);
    tabs->setFixedHeight(25);
    tabs->SetTabs(titles);
    layout->addWidget(tabs);

    auto *splitter = new QSplitter(&window);
    auto *vertList = new TVertTabSetListBox(splitter);
    vertList->setFrameShape(QFrame::NoFrame);
    // Each row is the font's height plus 8 pixels.
    vertList->SetItemHeight(vertList->fontMetrics().height() + 8);
    vertList->SetItems(titles);

    auto *layers = new TLayerList(splitter);
    TPadMemo *memo = nullptr;
    // Builds three layers, each holding one memo. After the loop, memo points to the third one,
    // the only one that is filled, and SetLayerIndex(2) shows that layer.
    for (int i = 0; i < 3; ++i) {
        TLayer *layer = layers->NewLayer();
        auto *pageLayout = new QVBoxLayout(layer);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        memo = new TPadMemo(layer);
        memo->setFrameShape(QFrame::NoFrame);
        pageLayout->addWidget(memo);
    }
    QFont pageFont(QStringLiteral("微软雅黑"));
    pageFont.setPointSize(12);
    memo->setFont(pageFont);
    memo->SetMemoWordWrap(true);
    memo->SetShowLineNumbers(true);
    // CR LF breaks, blank lines, and a long line that must wrap, followed by 120 generated lines.
    memo->SetText(QStringLiteral(
                      "1+2 = 3\r\n19,360+16,452 = 35,812\r\n\r\n@提醒 2026-12-24 09:00 买礼物\r\n"
                      "这是一行很长的中文文本，用来检查自动换行时行号只出现在逻辑行的第一行上，后面的折行不再编号。"
                      "The quick brown fox jumps over the lazy dog.\r\n\r\n")
                  + MakePageText(120));
    memo->SetSelStart(8);
    layers->SetLayerIndex(2);
    splitter->addWidget(vertList);
    splitter->addWidget(layers);
    // 180 + 720 = 900, the width the window is given below.
    splitter->setSizes({180, 720});
    layout->addWidget(splitter, 1);

    window.resize(900, 560);
    window.show();
    tabs->SetTabIndex(12);
    vertList->SetItemIndex(12);
    memo->setFocus();
    return app.exec();
}
