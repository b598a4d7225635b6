#pragma once
// The outpatient centre and the execution views in the running client against the reference
// server in process (the registration counter's fixture), with stand-in operations that write
// down the commands they receive: the station or cashier a view hosts as plug-ins, the
// inpatient admission the centre hands patients to.

#include "tests/client/OzyClient_Clinic/views/ClinRegFixture.h"

#include "framework/App_Common/BaseOperation.h"
#include "framework/App_DAView/views/FormDataView.h"

#include "platform/rtl/Exceptions.h"

#include <memory>
#include <vector>

namespace testsupport {

// Today's demo patient whose charged drug prescription the outpatient pharmacy dispenses.
inline const QString kExecutionPatient = QStringLiteral("马超");

// One received command: its number, parameter 0 as text and as object (when it is one).
struct ReceivedCommand
{
    int CommandID;
    QString Text;
    QObject* Object;
};

class RecordingOperation : public TBaseOperation
{
    Q_OBJECT
public:
    RecordingOperation(const QString& AID, int AFlag) : TBaseOperation(AID) { SetFlag(AFlag); }
    std::vector<ReceivedCommand> received;

protected:
    rtl::Variant DoExecute(int CommandID, const rtl::VariantArray& Param) override
    {
        ReceivedCommand command{CommandID, QString(), nullptr};
        if (!Param.isEmpty()) {
            try {
                command.Object = rtl::VarToObject(Param.at(0));
            } catch (const rtl::Exception&) {
                // Not an object reference: a key sent as text.
                command.Text = rtl::VarToStr(Param.at(0));
            }
        }
        received.push_back(command);
        return {};
    }
};

class ClinCenterFixture : public ClinRegFixture
{
protected:
    void TearDown() override
    {
        operations.clear();
        ClinRegFixture::TearDown();
    }

    // A stand-in in the application's registry until the test ends.
    RecordingOperation* AddOperation(const QString& AID, int AFlag)
    {
        operations.push_back(std::make_unique<RecordingOperation>(AID, AFlag));
        return operations.back().get();
    }

    // The next form view is filled by AFill (with the form's data in edit) and closed with OK,
    // as the user's OK does (the record is saved first).
    static void AnswerFormOK(std::function<void(TCustomData*)> AFill)
    {
        rtl::ModalSeam::Push([AFill](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* form = qobject_cast<TFormDataView*>(request.window);
            if (!form)
                return {QDialog::Rejected, {}};
            AFill(form->ViewData());
            form->DoFormOK();
            return {QDialog::Accepted, {}};
        });
    }
    // The next form view is cancelled; AShown counts the forms shown.
    static void AnswerFormCancel(int* AShown)
    {
        rtl::ModalSeam::Push([AShown](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            if (qobject_cast<TFormDataView*>(request.window))
                ++*AShown;
            return {QDialog::Rejected, {}};
        });
    }

    // A column's values over every row, in order.
    static QStringList Column(TCustomData* AData, const QString& AField)
    {
        QStringList values;
        AData->First();
        while (!AData->Eof()) {
            values << AData->AsString(AField);
            AData->Next();
        }
        AData->First();
        return values;
    }

    void SetFilterMode(bool AOn)
    {
        Exec(QStringLiteral("UPDATE Sys_Param SET ParamValue = '%1' WHERE ParamName = 'Clin.Reg.IsFilter'")
                 .arg(AOn ? QStringLiteral("True") : QStringLiteral("False")));
    }
    // The ClinID of today's demo patient of that name.
    QString ClinIDOf(const QString& APatientName)
    {
        return Text(
            QStringLiteral("SELECT ClinID FROM Clin_Reg WHERE PatientName = '%1' ORDER BY ClinID DESC")
                .arg(APatientName));
    }

    std::vector<std::unique_ptr<RecordingOperation>> operations;
};

} // namespace testsupport
