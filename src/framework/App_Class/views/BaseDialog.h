#pragma once
// TBaseDialog: the base of every modal dialog, a layout view with a fixed frame: an
// optional picture at the top right, DialogGroup for the subclass's controls and a bottom
// row with "确定(&Q)" and "取消(&X)". It fits its size to its content on every show (unless
// LayoutAutoSize is off), moves the focus on with Enter, answers Esc as Cancel (both through
// the form's TEnterKeyFilter: Enter on a focused button or with a default button presses
// it), guards OK against being processed twice, and runs modally through the modal seam.

#include "framework/App_Class/views/BaseLayoutView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

class QEventLoop;

// The class library's modal results.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TBaseDialog : public TBaseLayoutView
{
    Q_OBJECT
public:
    explicit TBaseDialog(QObject* AOwner = nullptr);
    ~TBaseDialog() override;

    // Shows the dialog modally; true when it closed with OK.
    virtual bool Execute();

    QPushButton* OKButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QLabel* Image() const { return m_image; }
    TdxLayoutItem* ImageItem() const { return m_imageItem; }
    TdxLayoutItem* OKItem() const { return m_okItem; }
    TdxLayoutItem* CancelItem() const { return m_cancelItem; }
    TdxLayoutGroup* DialogGroup() const { return m_dialogGroup; }
    TdxLayoutGroup* BottomGroup() const { return m_bottomGroup; }
    TdxLayoutGroup* ButtonGroup() const { return m_buttonGroup; }
    TActionList* Actions() { return ViewActions(); }
    // The picture AppCore->ImageCenter() has under the name; ImageItem shows only when found.
    void SetImageName(const QString& AName);
    // Off: the dialog becomes sizeable and its content follows the size the user gives it.
    void SetLayoutAutoSize(bool AValue);
    bool LayoutAutoSize() const { return m_layoutAutoSize; }

    int ModalResult() const { return m_modalResult; }
    // A result other than mrNone ends the modal run.
    void SetModalResult(int AValue);
    // Runs the dialog modally (no seam: Execute goes through the seam) and gives the result.
    int ShowModal();
    bool OKInProgress() const { return m_okInProgress; }
    // Whether Esc presses the Cancel button (on by default).
    bool CancelOnEsc() const { return m_cancelOnEsc; }
    void SetCancelOnEsc(bool AValue);

    TdxLayoutGroup* GetPluginGroup(TBaseOperation*) override { return m_bottomGroup; }

    // The button handlers, as clicking the buttons runs them.
    void DialogOKClick();
    void DialogCancelClick();

protected:
    virtual void DoDialogOK(QObject* Sender);
    virtual void DoDialogCancel(QObject* Sender);
    virtual void DoDialogShow(QObject* Sender) {}
    // Subclasses put their controls into DialogGroup; they call the base first.
    virtual void BuildDialog() {}
    void BuildView() override;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DialogShow();
    void FitToContent();
    void CenterOnMainWindow();

    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QLabel> m_image;
    QPointer<TdxLayoutItem> m_imageItem, m_okItem, m_cancelItem;
    QPointer<TdxLayoutGroup> m_dialogGroup, m_bottomGroup, m_buttonGroup;
    QEventLoop* m_modalLoop = nullptr;
    int m_modalResult = mrNone;
    bool m_okInProgress = false;
    bool m_layoutAutoSize = true;
    bool m_cancelOnEsc = true;
};
