#pragma once
// TClinRegPatientView ("患者列表"): the registered patients of the user's office on
// "Pro_Clin_Doctor", beside a station. Mode 1 (doctor): the diagnosis is written in the form
// view ("写诊断") and stamped with the user as ClinDoctorID. Mode 0 (cashier): read-only, with
// the refresh action.

#include "framework/App_DAView/views/GridDataViews.h"

#include <QPointer>

class TClinRegPatientView : public TTableGridDataView
{
    Q_OBJECT
public:
    explicit TClinRegPatientView(QObject* AOwner = nullptr, int AMode = 1);
    static TClinRegPatientView* Create(QObject* AOwner, int AMode);

    int Mode() const { return m_mode; }
    TCustomData* PatientData() const { return m_data; }
    // 0 in doctor mode, 8 in cashier mode.
    int QueryFlag() const { return m_mode == 1 ? 0 : 8; }
    // ClinID of the current row ("" without one).
    QString ClinID();

    // "OfficeID" the user's office, "Num" '', "QueryFlag".
    void DataQuery() override;

protected:
    void BuildView() override;

private:
    int m_mode;
    QPointer<TCustomData> m_data;
};
