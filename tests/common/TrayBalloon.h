#pragma once

// The balloon Qt shows at a tray icon itself, on a desktop whose tray host
// shows no messages of its own.

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The visible balloon, or null.
inline QWidget *BalloonTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QBalloonTip") == 0 && w->isVisible())
            return w;
    return nullptr;
}

// What a balloon says: its title and its text among its labels.
inline QStringList BalloonTexts(const QWidget *balloon)
{
    QStringList texts;
    for (const QLabel *label : balloon->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}
