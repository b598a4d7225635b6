#pragma once
// The inpatient pharmacy's screens and the dispensing lists:
// - TcvHospMedExec ("hosp_med_exec"): the medication a ward waits for, per business (dispense,
//   return), in the period, optionally for one inpatient number; the ticked lines become one
//   dispensing bill ("执行业务"), which is then printed ("住院发药单.fr3"). Its plug-in commands
//   come with flag 0x200000.
// - TcvHospMedExecQuery ("hosp_med_exec_query"): the pharmacy's dispensing bills of one day (the
//   day and the next, the user's pharmacy), or those of a hand-in bill (512). Flag 0x800000.
// - TcvHospOfficeMed ("hosp_office_med"): the medication the user's ward waits for, read only.
// - TOperationHospMedExec ("hosp_med_exec_all", registered once per host kind): prints the
//   dispensing list ("住院摆药单.fr3") for what its host shows; command 3 for every order type,
//   its two actions for long-term or temporary orders.

#include "client/OzyClient_Hosp/HospPlugins.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/widgets/controls/Editors.h"

#include <QComboBox>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class THospCategoryPluginGroups;
class TdxLayoutItem;

class TcvHospMedExec : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospMedExec(QObject* AOwner = nullptr);
    // Writes the ward list's width under "OfficeWidth".
    ~TcvHospMedExec() override;

    // The wards ("Sys_HospOffice"); moving in it queries again.
    TTableGridDataView* OfficeView() const { return m_officeView; }
    // The businesses of the table attribute "BusinessItems"; its index is the BusinessType. In
    // the period group only when there is more than one business.
    QComboBox* BusinessBox() const { return m_businessBox; }
    TdxLayoutItem* BusinessItem() const { return m_businessItem; }
    TcxMaskEdit* NumberEdit() const { return m_numberEdit; }
    TcxCheckBox* PreviewBox() const { return m_previewBox; }
    TAction* ExecuteAction() const { return m_executeAction; }
    // The id text of the last run: "<root>", one "<id>n</id>" per ticked line, "</root>".
    const QStringList& IdList() const { return m_idList; }

    // OfficeID of the current ward ('' without one).
    QString CurrentOfficeID() const;
    // The lines of the period, typed number, business and ward pending for the user's pharmacy.
    void DataQuery() override;
    // Asks first (Yes by default); the ticked lines in table order go to the server as one bill
    // of the current business for the current ward. Nothing ticked fails with "请选择执行项目"
    // before any call; a refusal raises and leaves the ticks as they were. After the bill: the
    // dispensing notice, the log, the bill's print (previewed when PreviewBox is checked), the
    // number edit cleared and the list queried again.
    void ExecuteBusiness();

    int GetPluginFlag() override { return iHospMedExecPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildActions() override;
    void BuildView() override;

private:
    QPointer<TTableGridDataView> m_officeView;
    QPointer<QComboBox> m_businessBox;
    TdxLayoutItem* m_businessItem = nullptr;
    QPointer<TcxMaskEdit> m_numberEdit;
    QPointer<TcxCheckBox> m_previewBox;
    TAction* m_executeAction = nullptr;
    QStringList m_idList;
    std::unique_ptr<THospCategoryPluginGroups> m_pluginGroups;
};

class TcvHospMedExecQuery : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospMedExecQuery(QObject* AOwner = nullptr);
    ~TcvHospMedExecQuery() override;

    // The base rule and a non-empty list.
    bool CanPrint() override;
    // The bills from the chosen day to the next, of the user's pharmacy.
    void DataQuery() override;
    // 3 and 520 show the view; 255 hides its form view's tool bar; 512 [BalanceID] lists the
    // bills of that hand-in and shows the view.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

    int GetPluginFlag() override { return iHospMedExecQueryPluginFlag; }
    TdxLayoutGroup* GetPluginGroup(TBaseOperation* AOperation) override;

protected:
    void BuildView() override;

private:
    std::unique_ptr<THospCategoryPluginGroups> m_pluginGroups;
};

class TcvHospOfficeMed : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TcvHospOfficeMed(QObject* AOwner = nullptr);
    ~TcvHospOfficeMed() override;

    // The user's ward's pending medicine (business 5) of the period, from every pharmacy.
    void DataQuery() override;

protected:
    void BuildView() override;
};

class TOperationHospMedExec : public TBaseOperation
{
    Q_OBJECT
public:
    explicit TOperationHospMedExec(const QString& AID, TOperations* AOwner = nullptr);

    // The values of the next print, from the host that collected this operation last, by the
    // operation's flag (dispensing, order execution, dispensing query); false when that host's
    // list is empty. Order execution never fails: without a calling list the ward is that of
    // the shared patient list's current patient, else the user's office. Any other flag keeps
    // the previous print's values.
    bool GatherParams();
    // GatherParams, then the dispensing list for the order type (0 every type).
    void PrintList(int AdviceTypeID);

    int ApplyID = 0;
    QString ApplyOfficeID;
    QString DetailIDList;
    QDateTime BeginDate;
    QDateTime EndDate;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override;
};
