/*
 * Adds an outpatient-number edit to a view's tool bar and runs the caller's action once the number
 * is entered.
 */
#include "client/OzyClient_Clinic/views/ClinNumberEdit.h"

#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "framework/App_DAView/views/CustomDataView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

namespace {

// An outpatient number: date kind 3 ("YYYYMMDD") and four digits.
constexpr int kClinNoDateKind = 3;
constexpr int kClinNoSeqLength = 4;

} // namespace

TcxMaskEdit* AddClinNumberEdit(TCustomDataView* AView, const QString& ACaption,
                               std::function<void()> AOnEntered)
{
    if (!SerialIDWrapper)
        throw rtl::EAssertionFailed(QStringLiteral("SerialIDWrapper is not created"));
    auto* edit = new TcxMaskEdit(AView);
    edit->setObjectName(QStringLiteral("NumberEdit"));
    TdxLayoutItem* item = AView->ToolBarGroup()->CreateItem(edit, ACaption);
    item->SetAlignVert(avCenter);
    item->SetCaptionAlignVert(avCenter);
    TSerialIDWrapInfo* info = SerialIDWrapper->WrapEdit(edit, kClinNoDateKind, kClinNoSeqLength);
    // The action is moved into the wrapper's handler, and an empty function is skipped there.
    info->OnEntered = [run = std::move(AOnEntered)](QObject*) {
        if (run)
            run();
    };
    return edit;
}
