// Shows the outpatient-number dialog, for screenshots and trying it by hand: type a few digits
// and Enter to complete them with today's date, Up or Down to step the day, Enter again for OK.
// Prints the number, "Cancel", or the refusal of a number of the wrong length.

#include "client/OzyClient_Classes/views/ClinicNoInput.h"
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/AppCoreViews.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/Application.h"

#include <cstdio>

int main(int argc, char** argv)
{
    rtl::TApplication app(argc, argv);
    InitializeApp_Common();
    InitializeApp_Common_Views();
    InitializeApp_DevExpress();
    SerialIDWrapper = new TSerialIDWrapper;
    SerialIDWrapper->setObjectName(QStringLiteral("SerialID"));
    int rc = 0;
    try {
        QString number;
        if (InputClinicNo(QStringLiteral("输入门诊号"), number))
            std::printf("%s\n", qPrintable(number));
        else
            std::printf("Cancel\n");
    } catch (const rtl::Exception& e) {
        std::printf("%s\n", qPrintable(e.Message()));
        rc = 1;
    }
    FreeClinicNoDialog();
    delete SerialIDWrapper;
    SerialIDWrapper = nullptr;
    FinalizeApp_DevExpress();
    FinalizeApp_Common_Views();
    FinalizeApp_Common();
    return rc;
}
