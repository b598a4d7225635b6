#pragma once
// TBaseRecipeGroupDialog: the doctor stations' pick dialog for agreed prescriptions. It embeds
// TBaseRecipeGroupView in its mode (1 outpatient, any other inpatient) and stays open for
// several picks: a double click in the prescription list checks the choice and hands it to
// OnSelected. In mode 1 it adds the memo, the flags and insured-type boxes (each value the sum
// of 2^index of the ticked items), the blue merge box and "空白处方", which closes with OK and
// no prescription so that the caller starts an empty one. Sizeable, opened maximised; its size
// is saved when it goes.

#include "client/OzyClient_Base/views/BaseRecipeGroupViews.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "platform/widgets/controls/CheckComboBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include <functional>

class TBaseRecipeGroupDialog : public TBaseDialog
{
    Q_OBJECT
public:
    TBaseRecipeGroupDialog(QObject* AOwner, int AMode);
    ~TBaseRecipeGroupDialog() override;

    // Made and built.
    static TBaseRecipeGroupDialog* Create(QObject* AOwner, int AMode);

    // BlankRecipe false, the memo cleared, the list back on the row a blank prescription left
    // (then forgotten), its filter cleared; in mode 1 the merge box ticked, flags and insured
    // type 0. True when closed with OK.
    bool Execute() override;

    int Mode() const { return m_mode; }
    TBaseRecipeGroupView* GroupView() const { return m_groupView; }
    TcdBaseRecipeGroupMaster* GroupMaster() const { return m_groupView->GroupMaster(); }
    TcdBaseRecipeGroupDetail* GroupDetail() const { return m_groupView->GroupDetail(); }
    TcdBaseRecipeType* RecipeType() const { return m_groupView->RecipeType(); }
    QString RecipeMemo() const;
    int ExtendSign() const;
    int YBExtendSign() const;
    bool MergeToCurrent() const;
    bool BlankRecipe() const { return m_blankRecipe; }
    // "GroupID" of the last choice; empty when the list had no row (a blank prescription).
    QString GroupID() const { return m_groupID; }

    QLineEdit* MemoEdit() const { return m_memo; }
    QCheckBox* MergeBox() const { return m_merge; }
    TcxCheckComboBox* FlagsBox() const { return m_flags; }
    TcxCheckComboBox* InsuredBox() const { return m_insured; }
    QPushButton* ContinueButton() const { return m_continueButton; }
    QPushButton* BlankButton() const { return m_blankButton; }

    // The choice check: a second-level type, then in mode 1 the two insurance smart-audit
    // checks on the flags F and insured type Y; raises the message, the dialog staying open.
    void CheckChoice();
    // The insurance checks alone, for a recipe type ID: raises their message or returns.
    static void CheckInsurance(const QString& ARecTypeID, int AExtendSign, int AYBExtendSign);

    // Double click or Enter on a row of the list: check, then OnSelected; the dialog stays open.
    void SelectAndContinue();
    // "空白处方": no prescription chosen, the current row remembered for the next Execute.
    void DoBlankRecipe();

    std::function<void(QObject*)> OnSelected;

protected:
    void BuildDialog() override;
    void DoDialogOK(QObject* Sender) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_mode;
    bool m_blankRecipe = false;
    QString m_groupID;
    QPointer<TBaseRecipeGroupView> m_groupView;
    QPointer<QLineEdit> m_memo;
    QPointer<QCheckBox> m_merge;
    QPointer<TcxCheckComboBox> m_flags;
    QPointer<TcxCheckComboBox> m_insured;
    QPointer<QPushButton> m_continueButton;
    QPointer<QPushButton> m_blankButton;
};
