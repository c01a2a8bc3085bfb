#pragma once

#include "BaseForm.h"
#include "storage/PageHistory.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;

// A page's history: its versions, newest first, with the time each was
// kept, its size in characters and its first line that differs from the
// page's text today; the selected version's text beside them, its lines
// that today's text does not hold marked. "恢复" closes the window with that
// version chosen (RestoreIndex); "复制" puts its text on the clipboard.
class TPageHistoryForm : public TBaseForm {
    Q_OBJECT
public:
    // versions and texts side by side; today: the page's text now;
    // canRestore: the page may be changed.
    TPageHistoryForm(QWidget *owner, const QString &pageTitle, const TPageVersions &versions,
                     const QStringList &texts, const QString &today, bool canRestore);
    ~TPageHistoryForm() override;

    void AdjustLayout() override;

    // The version chosen by "恢复", or -1.
    int RestoreIndex() const { return FRestoreIndex; }
    // The selected version, or -1.
    int SelectedIndex() const;
    void SelectVersion(int index);
    void RestoreSelected();
    void CopySelected();

    // The line of text holding its first character that differs from
    // today's text, or "" when text is today's or a start of it.
    static QString FirstChangedLine(const QString &text, const QString &today);
    // The lines of text (0-based) that today's text does not hold.
    static QVector<int> LinesNotIn(const QString &text, const QString &today);

    QTreeWidget *ListView = nullptr;
    QPlainTextEdit *PreviewMemo = nullptr;
    QPushButton *RestoreButton = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void ShowPreview(int index);
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    QStringList FTexts;
    QString FToday;
    bool FCanRestore;
    int FRestoreIndex = -1;
    QSplitter *FSplitter = nullptr;
    QWidget *FBottomPanel = nullptr;
};
