#pragma once
// TClinRecCheckView: the treatment results ("Clin_RecCheck") of a patient's prescriptions,
// shown modally ("处治结果"). A result is written for the current prescription of the data
// handed to OpenForRecipes and changed or deleted only by the user who recorded it. Escape
// closes the view.

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TClinRecCheckView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRecCheckView(QObject* AOwner = nullptr);
    ~TClinRecCheckView() override;

    TCustomData* CheckData() const { return m_checkData; }
    TCustomData* Recipes() const { return m_recipes; }
    TAction* CloseAction() const { return m_closeAction; }

    // Keeps ARecipes and opens the results of every prescription of its current
    // prescription's visit (ClinID).
    void OpenForRecipes(TCustomData* ARecipes);
    // The view's own query is an empty list (RecipeID = 0).
    void DataQuery() override;

    // The grid's test and a result recorded by the user (ignoring case).
    bool CanEdit() override;
    bool CanDelete() override;
    // The grid's test and a current prescription to write the result for.
    bool CanInsert() override;

protected:
    void DoInitView() override;
    void BuildView() override;
    void showEvent(QShowEvent* event) override;

private:
    bool RecordedByUser();
    // A new result: the user, the current prescription and the time.
    void StampNewResult();

    QPointer<TCustomData> m_checkData;
    QPointer<TCustomData> m_recipes;
    TAction* m_closeAction = nullptr;
};
