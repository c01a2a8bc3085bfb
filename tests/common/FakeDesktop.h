#pragma once

// Stand-ins for the desktop in window tests: global hotkeys that "another
// program" can hold, and monitors, pointer and front window as the test
// sets them.

#include "common/FakeHotCornerSources.h"
#include "mainwindow/WindowLife.h"
#include "platform/GlobalHotKeys.h"
#include "platform/PointerMotion.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class TFakeHotKeys : public TGlobalHotKeys {
public:
    struct TKey {
        TVirtualKey Key;
        THotKeyModifiers Modifiers;
        bool operator==(const TKey &o) const { return Key == o.Key && Modifiers == o.Modifiers; }
    };

    ~TFakeHotKeys() override
    {
        if (HeldAtEnd)
            *HeldAtEnd = int(Held.size());
    }
    bool RegisterHotKey(int id, TVirtualKey key, THotKeyModifiers modifiers) override
    {
        ++Calls;
        const TKey k{key, modifiers};
        if (Taken.contains(k) || Held.contains(id))
            return false;
        for (const TKey &held : qAsConst(Held))
            if (held == k)
                return false;
        Held.insert(id, k);
        return true;
    }
    void UnregisterHotKey(int id) override { Held.remove(id); }
    void Press(int id) { emit HotKeyPressed(id); }
    bool DesktopOwned() const override { return Owned; }
    bool RegisterUnboundHotKey(int id) override
    {
        if (!Owned || Lost)
            return false;
        Held.insert(id, {vkNone, 0});
        return true;
    }
    QString BoundTrigger(int id) const override { return Held.contains(id) ? Bound : QString(); }
    bool Unavailable() const override { return Lost; }
    // The desktop binds Trigger (empty: nothing) and says so.
    void Bind(const QString &trigger)
    {
        Bound = trigger;
        emit BindingsChanged();
    }
    // The desktop turns out to have no shortcuts to offer.
    void Lose()
    {
        Lost = true;
        emit AvailabilityChanged();
    }

    QMap<int, TKey> Held;
    QList<TKey> Taken;
    int Calls = 0;
    // A desktop that owns the keys (a Wayland desktop's portal).
    bool Owned = false;
    QString Bound;
    bool Lost = false;
    // Where to note how many keys were still held when it ended.
    int *HeldAtEnd = nullptr;
};

// Pointer motion that notes the corners it is asked to fence and whether
// it follows every move.
class TFakePointerMotion : public TPointerMotion {
public:
    void WatchCorners(const THotCornerAreas &areas) override
    {
        Corners = areas;
        ++Fencings;
    }
    void FollowMoves(bool on) override { Following = on; }

    THotCornerAreas Corners;
    int Fencings = 0;
    bool Following = false;
};

class TFakeDesktop : public TFakeHotCornerSourcesOf<TDesktop> {
public:
    bool IsForegroundWindow(const QWidget *window) override { return window && window->isVisible() && InFront; }
    bool PointerSeenEverywhere() override { return PointerEverywhere; }
    bool ProgramPlacesWindows() override { return PlacesWindows; }
    std::unique_ptr<TPointerMotion> WatchPointerMotion() override
    {
        if (!ReportsMotion)
            return nullptr;
        auto motion = std::make_unique<TFakePointerMotion>();
        Motion = motion.get();
        return motion;
    }
    // Puts the pointer at pos and tells of the move as the desktop does: a
    // fenced desktop only while the motion follows every move.
    void MovePointer(const QPoint &pos)
    {
        Pointer = pos;
        if (Motion && (!Fenced || Motion->Following))
            emit Motion->Moved();
    }
    // Puts the pointer at pos, pressing against a fenced corner's edge: the
    // barrier's event.
    void PressAgainstCorner(const QPoint &pos)
    {
        Pointer = pos;
        if (Motion)
            emit Motion->Moved();
    }

    bool InFront = true;
    // False: a Wayland desktop, which shows the pointer only over the
    // program's windows and places them itself.
    bool PointerEverywhere = true;
    bool PlacesWindows = true;
    // False: a desktop that does not tell of the pointer's moves.
    bool ReportsMotion = true;
    // True: a desktop with pointer barriers at the corners it was given.
    bool Fenced = false;
    // The motion the window life is listening to; null while it is not.
    QPointer<TFakePointerMotion> Motion;
};
