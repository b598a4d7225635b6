#pragma once
// TFormDataView: one record as a form of editors built from the table's attributes, with OK
// and Cancel; Enter moves to the next editor. It is the form of EditData and the form view
// of the grid views. TDataViewOperation: an operation that opens the data view suited to
// its data.

#include "framework/App_Common/views/ViewOperation.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/widgets/controls/Button.h"

#include <QLabel>
#include <QPointer>

class TFormDataView : public TCustomDataView
{
    Q_OBJECT
public:
    explicit TFormDataView(QObject* AOwner = nullptr);

    void SetViewData(TCustomData* AData) override;

    TdxLayoutGroup* EditorGroup() const { return m_editorGroup; }
    QLabel* Image() const { return m_image; }
    TdxLayoutItem* ImageItem() const { return m_imageItem; }
    // The picture AppCore's image centre has under the name; the image shows only when found.
    void SetImageName(const QString& AValue);
    TcxButton* OKButton() const { return m_okButton; }
    TcxButton* CancelButton() const { return m_cancelButton; }
    TdxLayoutGroup* BottomGroup() const { return m_bottomGroup; }
    TdxLayoutItem* OKItem() const { return m_okItem; }
    TdxLayoutItem* CancelItem() const { return m_cancelItem; }
    // The fields to edit (";"-separated); empty: the builder's default.
    QString FormFields() const { return m_formFields; }
    void SetFormFields(const QString& AValue) { m_formFields = AValue; }
    // The group the builder filled for the current data; nullptr without data.
    TdxLayoutGroup* FormGroup() const { return m_formGroup; }

    // Runs the save action when it is enabled, then closes with OK.
    virtual void DoFormOK();
    // Runs the cancel action when it is enabled, then closes with Cancel.
    virtual void DoFormCancel();
    virtual void BuildFormEditors();

protected:
    void BuildControls() override;
    void BuildActions() override;
    void BuildPopupMenu() override {}
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QLabel> m_image;
    TdxLayoutItem* m_imageItem = nullptr;
    TdxLayoutGroup* m_editorGroup = nullptr;
    QPointer<TdxLayoutGroup> m_formGroup;
    QPointer<TcxButton> m_okButton;
    QPointer<TcxButton> m_cancelButton;
    TdxLayoutGroup* m_bottomGroup = nullptr;
    TdxLayoutItem* m_okItem = nullptr;
    TdxLayoutItem* m_cancelItem = nullptr;
    QString m_formFields;
};

using TFormDataViewClass = TCustomDataViewClass;

class TDataViewOperation : public TViewOperation
{
    Q_OBJECT
public:
    explicit TDataViewOperation(const QString& AID, TOperations* AOwner = nullptr)
        : TViewOperation(AID, AOwner)
    {
    }
    // Frees the data when it owns it, then the view.
    ~TDataViewOperation() override;

    TCustomData* ViewData() const { return m_viewData; }
    void SetViewData(TCustomData* AData) { m_viewData = AData; }
    bool OwnsData() const { return m_ownsData; }
    void SetOwnsData(bool AValue) { m_ownsData = AValue; }

    // The class for the data's view type (the inherited class without data).
    TBaseViewClass GetViewClass() override;
    // A view without data gets the operation's data, with data editing switched on.
    TBaseView* GetView() override;

private:
    QPointer<TCustomData> m_viewData;
    bool m_ownsData = false;
};
