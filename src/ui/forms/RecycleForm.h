#pragma once

#include "BaseForm.h"
#include "storage/PageItem.h"

class QFrame;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TDataManager;
class TRecycleManager;

// The recycle bin: the recycled pages, newest first, with a preview of the
// selected one. Restoring one closes the window and hands the page (already
// back in the page store, as its last page) to the caller; pages can also
// be deleted for good and the bin emptied, each after a question.
class TRecycleForm : public TBaseForm {
    Q_OBJECT
public:
    // Neither store is owned.
    TRecycleForm(QWidget *owner, TDataManager &dataManager, TRecycleManager &recycleManager);
    ~TRecycleForm() override;

    void AdjustLayout() override;

    bool Restored() const { return FRestored; }
    const TPageItem &RestoredPageItem() const { return FRestoredPageItem; }

    // Lists the store's items, newest deletion first, and selects the first.
    void FillRecycleList();
    // The recycle store's index of the selected row, or -1.
    int SelectedItemIndex() const;
    void RestoreSelected();
    void DeleteSelected();
    void ClearBin();
    void UpdateButtons();

    // Row data: the recycle store's item index plus one.
    static constexpr int ItemIndexRole = Qt::UserRole;

    QTreeWidget *ListView = nullptr;
    QSplitter *Splitter = nullptr;
    QFrame *PreviewPanel = nullptr;
    QPlainTextEdit *PreviewMemo = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *RestoreButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPreview(int itemIndex);
    void ShowError(const QString &text);
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    TDataManager &FDataManager;
    TRecycleManager &FRecycleManager;
    bool FRestored = false;
    TPageItem FRestoredPageItem;
};

// Shows the recycle bin over owner modally. True when a page was restored;
// pageItem then holds it.
bool ShowRecycleBin(QWidget *owner, TDataManager &dataManager, TRecycleManager &recycleManager,
                    TPageItem &pageItem);
