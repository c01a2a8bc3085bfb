/*
 * Implements the panel of a TLayerList. Membership goes through the list's AttachLayer and
 * DetachLayer, and the order of the list's FLayers gives a layer its index. Showing a layer is
 * routed through the list so that it becomes the active one; the list then shows it with
 * QWidget::setVisible, which skips this class's override.
 */
#include "Layer.h"

#include "LayerList.h"

TLayer::TLayer(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    // Hidden until its list makes it active.
    QWidget::setVisible(false);
}

TLayer::~TLayer()
{
    // Leaving the list here keeps it from holding a dangling pointer; if this was the active
    // layer, the list activates its first remaining one.
    if (FLayerList)
        FLayerList->DetachLayer(this);
}

void TLayer::SetLayerList(TLayerList *list)
{
    if (list == FLayerList)
        return;
    if (FLayerList)
        FLayerList->DetachLayer(this);
    if (list)
        list->AttachLayer(this);
}

int TLayer::LayerIndex() const
{
    // The const_cast is needed because FLayers holds non-const pointers, and indexOf looks up that
    // pointer type.
    return FLayerList ? FLayerList->FLayers.indexOf(const_cast<TLayer *>(this)) : -1;
}

void TLayer::SetLayerIndex(int value)
{
    if (!FLayerList)
        return;
    const int last = FLayerList->LayerCount() - 1;
    if (value > last || value < 0)
        throw ELayerListError(
            QStringLiteral("%1 is an invalid LayerIndex value. LayerIndex must be between 0 and %2").arg(value).arg(last));
    // Only the order changes: with layers a, b, c, moving a to 2 gives b, c, a.
    FLayerList->FLayers.move(LayerIndex(), value);
    update();
}

void TLayer::SetBorderWidth(int value)
{
    // A negative width counts as 0.
    FBorderWidth = std::max(value, 0);
    setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
    update();
}

void TLayer::setVisible(bool visible)
{
    // Showing a layer of a list means making it that list's active layer.
    if (visible && FLayerList && FLayerList->FActiveLayer != this) {
        // SetActiveLayer hides the old layer and shows this one through QWidget::setVisible, so
        // this override is not entered again.
        FLayerList->SetActiveLayer(this);
        return;
    }
    QWidget::setVisible(visible);
}
