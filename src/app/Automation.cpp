/*
 * Drives unattended runs. InstallAutomation reads the answer line once and switches ModalSeam to
 * unattended. It then pushes a handler that runs only login forms and fills them in, and rejects
 * every other modal request. RunAutomationOperations is separate: it looks operations up by ID and
 * executes them.
 */
#include "app/Automation.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseOperation.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/OperationConsts.h"
#include "framework/App_Common/Operations.h"
#include "framework/App_LoginForm/views/LoginForm.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

#include <iostream>
#include <string>

void InstallAutomation()
{
    if (qEnvironmentVariableIntValue("OZY_LOGIN_FROM_STDIN") != 1)
        return;
    std::string line;
    // This blocks until a line or the end of input arrives; at end of input the answer is empty
    // and the form is rejected.
    std::getline(std::cin, line);
    const QString answer = QString::fromUtf8(line).trimmed();
    rtl::ModalSeam::SetUnattended(true);
    rtl::ModalSeam::Push([answer](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* form = qobject_cast<TLoginForm*>(request.dialog);
        if (!form || !request.run)
            return {QDialog::Rejected, {}};
        // Filling in the form is posted with a zero timer, so it runs inside the form's own loop
        // that request.run() starts below.
        QTimer::singleShot(0, form, [form, answer] {
            // Without a tab, e.g. "cancel" or an empty line, the form is rejected.
            const qsizetype tab = answer.indexOf(QLatin1Char('\t'));
            if (tab < 0) {
                form->reject();
                return;
            }
            form->IDCombo->setEditText(answer.left(tab));
            form->PasswordEdit->setText(answer.mid(tab + 1));
            form->OKBtn->click();
            // A refused login leaves the form open; nobody is there to try again.
            if (form->isVisible() && form->result() != QDialog::Accepted)
                form->reject();
        });
        // The dialog's own result from run() becomes the answer.
        return {request.run(), {}};
    });
}

void RunAutomationOperations()
{
    const QString wanted = qEnvironmentVariable("OZY_RUN_OPERATIONS");
    if (wanted.isEmpty() || !AppCore || !AppCore->Operations())
        return;
    QStringList ran;
    // Pieces are trimmed, and empty pieces and IDs without an operation are skipped, so "a,,b"
    // runs a and b.
    for (const QString& id : wanted.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        TBaseOperation* op = AppCore->Operations()->SearchOperation(id.trimmed());
        if (!op)
            continue;
        op->Execute(iOperationCommand_Default);
        ran << op->Caption();
    }
    if (!ran.isEmpty() && AppCore->Logger())
        AppCore->Logger()->Write(QString(QStringLiteral("已自动打开: ") + ran.join(QStringLiteral("、"))),
                                 mtInfo, 1);
}
