#pragma once
// An application core on a temporary installation, and helpers that run a dialog modally
// through the modal seam while keys are typed into it.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Class/views/StandardDialogs.h"

#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

class DialogFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
        rtl::ModalSeam::ClearPending();
        FreeSharedDialogs();
        CoreFixture::TearDown();
    }

    // Lets posted events and zero timers run (the dialog's focus moves are posted).
    static void Settle() { testsupport::Settle(); }

    // A key pressed and released at the focused widget (or the window when none has focus).
    static void Key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        testsupport::PressKeyAtFocus(window, key, modifiers);
    }

    // The next modal window runs for real; `drive` runs once it is shown and settled. If the
    // window is still open after it, it is cancelled so no test can hang.
    static void RunAnswered(const std::function<void(QWidget*)>& drive)
    {
        testsupport::RunNextModal(drive, [](QWidget* window) {
            if (auto* dialog = qobject_cast<TBaseDialog*>(window); dialog && dialog->ModalResult() == mrNone)
                dialog->SetModalResult(mrCancel);
        });
    }
};
