#pragma once

#include <QWidget>

class TLayerList;

// One panel of a TLayerList; it holds one page's editor. Only the list's
// active layer is visible.
class TLayer : public QWidget {
    Q_OBJECT
    friend class TLayerList;

public:
    explicit TLayer(QWidget *parent = nullptr);
    ~TLayer() override;

    TLayerList *LayerList() const { return FLayerList; }
    // Detaches from the old list, attaches to the new one and becomes its
    // active layer.
    void SetLayerList(TLayerList *list);
    // Position in the list, −1 without a list.
    int LayerIndex() const;
    // Moves the layer to value; above the last position raises
    // ELayerListError. The active layer stays the same.
    void SetLayerIndex(int value);
    int BorderWidth() const { return FBorderWidth; }
    // Insets the children by value on all four sides.
    void SetBorderWidth(int value);

    void setVisible(bool visible) override;

private:
    TLayerList *FLayerList = nullptr;
    int FBorderWidth = 0;
};
