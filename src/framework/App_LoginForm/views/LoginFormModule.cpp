/*
 * Plugs the login unit into the application. Start-up registers the updater under
 * iFunctionID_UpdateApp unless that number is already taken, and gives the user interaction seam a
 * message routine plus two modal dialogs: one edits the server address and one chooses a server.
 * Shut-down empties the seam again.
 */
#include "framework/App_LoginForm/views/LoginFormModule.h"

#include "framework/App_LoginForm/User.h"
#include "framework/App_LoginForm/views/UpdateClient.h"

#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/FunctionContainer.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Function/views/FunctionDialogs.h"

#include "platform/widgets/controls/Editors.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <memory>

namespace {

// Works on the caller's string: AUrl changes only when the dialog closes with OK, so Cancel
// returns false and leaves the address as it was.
bool EditServerUrl(QString& AUrl)
{
    std::unique_ptr<TTextDialog> dialog(CreateView<TTextDialog>(nullptr));
    dialog->setWindowTitle(QStringLiteral("配置服务器"));
    dialog->EditItem()->SetCaption(QStringLiteral("服务器地址:"));
    dialog->SetText(AUrl);
    if (!dialog->Execute())
        return false;
    AUrl = dialog->Text();
    return true;
}

bool ChooseServer(const QStringList& ATargets, int& AIndex)
{
    std::unique_ptr<TSelectDialog> dialog(CreateView<TSelectDialog>(nullptr));
    dialog->setWindowTitle(QStringLiteral("选择服务器"));
    dialog->ListBox()->setMinimumSize(400, 80);
    dialog->ListBox()->setFixedSize(400, 80);
    dialog->SetSelections(ATargets);
    dialog->SetSelectIndex(AIndex);
    if (!dialog->Execute())
        return false;
    // As with the address, AIndex is written only on OK.
    AIndex = dialog->SelectIndex();
    return true;
}

} // namespace

void InitializeApp_LoginForm()
{
    if (AppCore && AppCore->Functions() && !AppCore->Functions()->Exists(iFunctionID_UpdateApp))
        AppCore->Functions()->Register(iFunctionID_UpdateApp, RunUpdateClient);
    SetUserInteraction({ShowOK, EditServerUrl, ChooseServer});
}

void FinalizeApp_LoginForm()
{
    SetUserInteraction({});
}
