#pragma once
// TClinRegQueryView ("clin_reg_query"): the registrations of a period, of a patient's name, or of
// one registration hand-in. Printing (the registration slip) is always offered.

#include "framework/App_DAView/views/GridDataViews.h"

#include "platform/widgets/controls/Editors.h"

#include <QPointer>

class TClinRegQueryView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRegQueryView(QObject* AOwner = nullptr);

    // "Pro_Clin_Reg_Query" with "QueryFlag", "QueryValue", "BeginDate" and "EndDate".
    TCustomData* RegData() const { return m_regData; }
    TcxMaskEdit* NameEdit() const { return m_nameEdit; }

    // QueryFlag 4: the registrations of the period (run once when the view is made).
    void DataQuery() override;
    // QueryFlag 3 with the name, same period; a name shorter than two characters asks nothing.
    void QueryByName(const QString& AName);
    // QueryFlag 5 with the BalanceID: the registrations of that hand-in.
    void QueryByBalanceID(int ABalanceID);
    // ExecOpenByBalanceID opens that hand-in's registrations; every command shows the view.
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param = {}) override;

protected:
    void BuildView() override;

private:
    void OpenWith(int AQueryFlag, const QString& AQueryValue);

    QPointer<TCustomData> m_regData;
    QPointer<TcxMaskEdit> m_nameEdit;
};
