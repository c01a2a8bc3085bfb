#include "LayerList.h"

#include "Layer.h"

TLayerList::TLayerList(QWidget *parent)
    : QWidget(parent)
{
    resize(80, 80);
}

TLayerList::~TLayerList()
{
    // The layers go with the widget's other children, detached first so
    // that none becomes active on the way. Deleted one by one here, each
    // would be searched for in the list of children: time growing with the
    // square of the pages.
    FActiveLayer = nullptr;
    for (TLayer *layer : std::as_const(FLayers))
        layer->FLayerList = nullptr;
    FLayers.clear();
}

TLayer *TLayerList::NewLayer()
{
    auto *layer = new TLayer(this);
    AttachLayer(layer);
    return layer;
}

TLayer *TLayerList::GetLayer(int index) const
{
    if (index < 0 || index >= FLayers.size())
        throw ELayerListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FLayers.at(index);
}

int TLayerList::LayerIndex() const
{
    return FActiveLayer ? FLayers.indexOf(FActiveLayer) : -1;
}

void TLayerList::SetLayerIndex(int value)
{
    SetActiveLayer(value >= 0 && value < FLayers.size() ? FLayers.at(value) : nullptr);
}

void TLayerList::SetActiveLayer(TLayer *value)
{
    if ((value && value->FLayerList != this) || value == FActiveLayer)
        return;
    if (FActiveLayer)
        FActiveLayer->QWidget::setVisible(false);
    FActiveLayer = value;
    if (!value)
        return;
    value->setGeometry(rect());
    value->QWidget::setVisible(true);
    // A layer just added is the last child, on top already; raising it would
    // still search the list of children, one search per page at the start.
    const QObjectList &siblings = children();
    if (siblings.isEmpty() || siblings.constLast() != value)
        value->raise();
    for (QWidget *child : value->findChildren<QWidget *>()) {
        if (child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
            child->setFocus();
            break;
        }
    }
    emit LayerChanged();
}

bool TLayerList::FirstLayer()
{
    if (FLayers.isEmpty())
        return false;
    SetLayerIndex(0);
    return true;
}

bool TLayerList::NextLayer()
{
    const int i = LayerIndex();
    if (i < 0 || i >= FLayers.size() - 1)
        return false;
    SetLayerIndex(i + 1);
    return true;
}

void TLayerList::AttachLayer(TLayer *layer)
{
    FLayers.append(layer);
    layer->FLayerList = this;
    if (layer->parentWidget() != this)
        layer->setParent(this);
    layer->setGeometry(rect());
    SetActiveLayer(layer);
}

void TLayerList::DetachLayer(TLayer *layer)
{
    layer->FLayerList = nullptr;
    FLayers.removeOne(layer);
    if (FActiveLayer == layer) {
        FActiveLayer = nullptr;
        FirstLayer();
    }
}

void TLayerList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (TLayer *layer : std::as_const(FLayers))
        layer->setGeometry(rect());
}
