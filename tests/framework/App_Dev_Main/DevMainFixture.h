#pragma once
// The main-window fixture with the view builder's module, for the client's main window.

#include "tests/framework/App_BaseMain/MainFixture.h"

#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_Dev_Main/views/DevMain.h"

#include "platform/widgets/bars/BarManager.h"

#include <QPointer>
#include <QTabWidget>

class DevMainFixture : public MainFixture
{
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        InitializeApp_DevExpress();
    }
    void TearDown() override
    {
        delete m_form.data();
        FinalizeApp_DevExpress();
        MainFixture::TearDown();
    }
    TDevMain* Make()
    {
        m_form = CreateDevMain();
        return m_form;
    }
    TDevMain* MakeShown()
    {
        Make()->show();
        return m_form;
    }
    // The captions of the centre tabs, in tab order.
    QStringList TabCaptions() const
    {
        QStringList out;
        for (int i = 0; i < m_form->ClientPage()->count(); ++i)
            out.append(m_form->ClientPage()->tabText(i));
        return out;
    }
    // Shows the views of the operations one after another, each through the event loop.
    void ShowAll(std::initializer_list<TViewOperation*> ops)
    {
        for (TViewOperation* op : ops) {
            op->Execute(0);
            RunPosted();
        }
    }

    QPointer<TDevMain> m_form;
};
