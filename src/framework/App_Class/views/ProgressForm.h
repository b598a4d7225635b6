#pragma once
// TProgressForm: the stay-on-top progress window that long module loops drive. While it
// shows, the other windows of the application take no input (so no view can be closed under
// the running loop); its cancel button stays live because every setter lets pending events
// run. The loop polls Canceled() and stops.

#include "platform/rtl/Variant.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* AParent = nullptr);
    ~TProgressForm() override;

    // Hint "请等待...", position 0, cancel shown and not pressed; shows the form and blocks
    // input to the other windows.
    void BeginProgress();
    // Lifts the block, closes the form and gives the focus back to the window that had it.
    void EndProgress();
    // Bar maximum and position, then pending events run.
    void SetProgress(int AMax, int APosition);
    void SetHintLabel(const QString& ACaption);
    // The hint from a format of the class library (%s, %d ...) and its arguments.
    void SetHintFmt(const QString& AFormat, const rtl::VariantArray& AParam);
    void SetCancelButtonVisible(bool AVisible);
    // Set by the cancel button until the next BeginProgress.
    bool Canceled() const { return m_canceled; }

    QLabel* HintLabel() const { return m_hint; }
    QProgressBar* ProgressBar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    bool InProgress() const { return m_inProgress; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CenterOnMainWindow();

    QLabel* m_hint = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QPointer<QWidget> m_activeWindow;
    bool m_canceled = false;
    bool m_inProgress = false;
};

// The shared progress form, made on first use.
TProgressForm* ProgressForm();
// Frees the shared form (the unit's shut-down, a test's tear-down).
void FreeProgressForm();
