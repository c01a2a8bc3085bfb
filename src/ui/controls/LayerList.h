#pragma once

#include "core/Exception.h"

#include <QList>
#include <QWidget>

class TLayer;

// A wrong layer index.
class ELayerListError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
};

// Stacks any number of layers and shows exactly one, the active layer,
// filling its client area. The main window keeps one layer per page.
class TLayerList : public QWidget {
    Q_OBJECT
    friend class TLayer;

public:
    explicit TLayerList(QWidget *parent = nullptr);
    ~TLayerList() override;

    // Appends a new layer and makes it the active, visible one.
    TLayer *NewLayer();
    // Raises ELayerListError outside 0 … LayerCount − 1.
    TLayer *GetLayer(int index) const;
    int LayerCount() const { return FLayers.size(); }
    int LayerIndex() const;
    // Activates the layer at value, or none outside the valid range.
    void SetLayerIndex(int value);
    TLayer *ActiveLayer() const { return FActiveLayer; }
    // Hides the active layer, shows value, focuses its first focusable child
    // and raises LayerChanged (not when value is none).
    void SetActiveLayer(TLayer *value);
    bool FirstLayer();
    bool NextLayer();

signals:
    void LayerChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AttachLayer(TLayer *layer);
    void DetachLayer(TLayer *layer);

    QList<TLayer *> FLayers;
    TLayer *FActiveLayer = nullptr;
};
