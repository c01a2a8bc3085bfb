#pragma once

#include "BaseForm.h"
#include "storage/PageHistory.h"

#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;

// A page's history: its versions, newest first, with the time each was
// kept, its size in characters and its first line that differs from the
// page's text today; the selected version's text beside them, its lines
// that today's text does not hold marked. "恢复" closes the window with that
// version chosen (RestoreIndex, RestoreText); "复制" puts its text on the
// clipboard.
//
// The window opens at once also for a thousand versions: the first ones are
// read before it shows, the others while it is shown, a few at a time, and
// any as soon as it is selected. A version that cannot be read leaves the
// list.
class TPageHistoryForm : public TBaseForm {
    Q_OBJECT
public:
    // Reads version i's text; false when it cannot be read.
    using TReader = std::function<bool(int index, QString &text)>;
    // versions newest first; today: the page's text now; canRestore: the
    // page may be changed.
    TPageHistoryForm(QWidget *owner, const QString &pageTitle, const TPageVersions &versions, const TReader &read,
                     const QString &today, bool canRestore);
    // The same with the texts read already, side by side with versions.
    TPageHistoryForm(QWidget *owner, const QString &pageTitle, const TPageVersions &versions,
                     const QStringList &texts, const QString &today, bool canRestore);
    ~TPageHistoryForm() override;

    void AdjustLayout() override;

    // How many versions are read before the window shows.
    static constexpr int FirstReads = 60;
    // Reads every version not read yet (the window does so bit by bit).
    void ReadAll();

    // The version chosen by "恢复", or -1, and its text.
    int RestoreIndex() const { return FRestoreIndex; }
    QString RestoreText() const { return FRestoreIndex < 0 ? QString() : FTexts.value(FRestoreIndex); }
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
    // Reads version index when not read yet and fills its row; false when
    // it cannot be read (its row is then hidden).
    bool Load(int index);
    void ReadSome();
    int S(int pixelsAt96Dpi) const { return Scaled(this, pixelsAt96Dpi); }

    TReader FRead;
    QVector<QString> FTexts;
    // 0: not read yet, 1: read, -1: cannot be read.
    QVector<signed char> FState;
    int FNextRead = 0;
    QString FToday;
    bool FCanRestore;
    int FRestoreIndex = -1;
    QSplitter *FSplitter = nullptr;
    QWidget *FBottomPanel = nullptr;
};
