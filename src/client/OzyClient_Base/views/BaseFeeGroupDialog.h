#pragma once
// The charge-group pick dialog of the doctor stations: the charge-group view in the dialog's
// mode (1 outpatient "门诊申请单", 2 inpatient "住院申请单") with the form's memo, flags and, in
// mode 2, the examination time. The doctor picks a group by double-clicking it: the choice is
// checked and handed to OnSelected while the dialog stays open, so several forms can be taken
// in a row; "关闭(Esc)" ends it. The OK path ("选择并关闭(&Q)", hidden) checks and closes.
//
// The check: the selected recipe type must be a second-level one (an ID of at least four
// characters), else "请选择有效的申请单类型" is raised and the dialog stays open; choosing
// the group chosen last in this dialog asks "本次选择与上次相同，确定继续选择吗?" (No by
// default), and No abandons the choice without a message.

#include "client/OzyClient_Base/views/BaseFeeGroupView.h"
#include "framework/App_Class/views/BaseDialog.h"

#include <QDate>
#include <QPointer>

class TcxCheckComboBox;
class TcxDateEdit;
class TcxMaskEdit;
class QPushButton;

class TBaseFeeGroupDialog : public TBaseDialog
{
    Q_OBJECT
public:
    // AMode: 1 outpatient, 2 inpatient. Make it with Create.
    static TBaseFeeGroupDialog* Create(QObject* AOwner, int AMode);
    // Saves the dialog's size.
    ~TBaseFeeGroupDialog() override;

    int Mode() const { return m_mode; }
    TBaseFeeGroupView* GroupView() const { return m_groupView; }
    TcdBaseFeeGroupMaster* GroupMaster() const;
    TcdBaseFeeGroupDetail* GroupDetail() const;
    TcdBaseRecipeType* RecipeType() const;
    QString ApplyMemo() const;
    // The flags: the sum of 2^index of the ticked flag items.
    int ExtendSign() const;
    QDate CheckTime() const;
    // "GroupID" of the previous choice; empty before the first.
    QString LastGroupID() const { return m_lastGroupID; }

    TcxMaskEdit* MemoEdit() const { return m_memoEdit; }
    TcxCheckComboBox* FlagsBox() const { return m_flagsBox; }
    TcxDateEdit* CheckTimeEdit() const { return m_checkTimeEdit; }
    QPushButton* ContinueButton() const { return m_continueButton; }
    TdxLayoutItem* ContinueItem() const { return m_continueItem; }

    // Clears the group list's filter text and the memo (mode 1: the flags too), then shows
    // the dialog modally; true when it closed with OK.
    bool Execute() override;
    // Select and continue (a double click in the group list): the check, then OnSelected;
    // the dialog stays open. False when the check abandoned the choice.
    bool SelectAndContinue();

    // Called with the dialog by select and continue.
    TNotifyEvent OnSelected;

protected:
    explicit TBaseFeeGroupDialog(QObject* AOwner, int AMode);
    void BuildDialog() override;
    // The check, then closes with OK.
    void DoDialogOK(QObject* Sender) override;
    void DoDialogShow(QObject* Sender) override;

private:
    // Raises for a first-level type; false when the repeated choice is turned down.
    bool CheckChoice();
    // The flag items: the "ExtendSign" field's attributes through the view builder; mode 2
    // takes "Properties.Items" from the table attribute "HospExtendSign".
    void BuildFlagItems();

    int m_mode;
    QPointer<TBaseFeeGroupView> m_groupView;
    TcxMaskEdit* m_memoEdit = nullptr;
    TcxCheckComboBox* m_flagsBox = nullptr;
    TcxDateEdit* m_checkTimeEdit = nullptr;
    QPushButton* m_continueButton = nullptr;
    TdxLayoutItem* m_continueItem = nullptr;
    QString m_lastGroupID;
};
