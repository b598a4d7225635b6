#pragma once
// TClinRecExecView: the work place of an executing office (operation "clin_recipe_exec"). The
// typed outpatient or card number lists the patient's charged prescriptions that this office
// executes ("Pro_Clin_RecMaster_ToExecute") over their lines; a treatment room executes them
// ("执行处方"), a pharmacy dispenses them ("执行发药") and takes drugs back ("执行退药").
// Executing is offered only after the user's first query, so a list left from building the
// view is never executed by mistake. The treatment results of the patient's prescriptions are
// one click away ("处治记录").

#include "client/OzyClient_Clinic/views/ClinRecCheckView.h"
#include "client/OzyClient_Clinic/views/ClinRecDetailView.h"

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TAction;
class TcxMaskEdit;

class TClinRecExecView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRecExecView(QObject* AOwner = nullptr);
    ~TClinRecExecView() override;

    TCustomData* Recipes() const { return m_recipes; }
    TClinRecDetailView* DetailView() const { return m_detailView; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    // Made by the first "处治记录"; nullptr before.
    TClinRecCheckView* CheckView() const { return m_checkView; }
    bool Queried() const { return m_queried; }

    TAction* CheckAction() const { return m_checkAction; }
    TAction* ExecuteAction() const { return m_executeAction; }
    TAction* ReturnAction() const { return m_returnAction; }

    // The number edit through the card look-up; this office's prescriptions of that patient.
    void DataQuery() override;

    // A current prescription, not executed, of the user's office (ignoring case), after a query.
    bool CanExecute();
    // A current prescription, executed and not taken back.
    bool CanReturn();
    // Executes (dispenses) the current prescription on the server, then marks it here.
    void ExecuteRecipe();
    // Asks first (Yes is the default); on Yes takes the drugs back on the server and marks it.
    void ReturnRecipe();
    // The treatment results of the patient's prescriptions, modally.
    void ShowChecks();

protected:
    void BuildView() override;
    void BuildControls() override;
    void BuildActions() override;

private:
    bool HasCurrentRow();
    int RecipeID();
    // Sets a sign of the current row in the client only (the list keeps no change log), then
    // reads the row again for what the server wrote with it.
    void MarkRow(const QString& AFieldName);

    QPointer<TCustomData> m_recipes;
    QPointer<TClinRecDetailView> m_detailView;
    QPointer<TClinRecCheckView> m_checkView;
    TcxMaskEdit* m_numberEdit = nullptr;
    TAction* m_checkAction = nullptr;
    TAction* m_executeAction = nullptr;
    TAction* m_returnAction = nullptr;
    bool m_drugOffice = false;
    bool m_queried = false;
};
