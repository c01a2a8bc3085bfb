#pragma once

#include <QDialog>
#include <QMetaObject>

class QFont;
class QFontMetrics;
class QScreen;

// The base of the program's windows: the window font, a layout hook run
// whenever sizes may have changed (shown, moved to a screen of another
// pixel density, look changed), and a window never larger than its
// screen's work area when it appears.
class TBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TBaseForm() override;

    // Lays the window out again; empty here.
    virtual void AdjustLayout() {}

    // The font of every window: "微软雅黑" 9 points (the desktop substitutes
    // an installed Chinese font when this one is missing).
    static QFont FormFont();
    static void ApplyFormFont(QWidget *window);
    // Shrinks the window to its screen's work area and moves it inside;
    // the bounds change only when they need to.
    static void FitIntoWorkArea(QWidget *window);
    // Pixel density of the widget's screen relative to 96 DPI.
    static qreal ScaleFactor(const QWidget *widget);
    static int Scaled(const QWidget *widget, int pixelsAt96Dpi);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Window frames are the window manager's on X11; a hook for systems
    // whose frames follow the program's look.
    virtual void UpdateWindowFrame() {}

private:
    void WatchScreen();

    QMetaObject::Connection FDpiConnection;
};

// Shortens Text from its end until it fits MaxWidth in the font of the
// metrics, appending Suffix once anything was cut; a width too small for
// any character gives the empty text.
QString FitTextWithEllipsis(const QString &text, const QFontMetrics &metrics, int maxWidth,
                            const QString &suffix = QStringLiteral("..."));
