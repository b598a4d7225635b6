#pragma once
// An application core on a temporary installation with a few images, and a small main window
// that keeps the side forms it is given and announces the views it shows, as the shell's main
// window does.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/views/BaseView.h"
#include "framework/App_Common/views/MainView.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <memory>
#include <utility>
#include <vector>

class TShellTestMainView : public TMainView
{
    Q_OBJECT
public:
    TSubject* ViewSubject() override { return &m_viewSubject; }
    TBaseView* ActiveView() override { return m_active; }
    QWidget* MainMenu() override { return nullptr; }
    TActionList* ActionList() override { return nullptr; }
    int ViewCount() override { return 0; }
    // Shows at once (the real window posts first) and announces it.
    void ShowView(TBaseView* View) override
    {
        m_active = View;
        View->SetState(vsShowing);
        m_viewSubject.Notify(View);
    }
    void AddSideForm(TMainSide ASide, QWidget* AForm) override
    {
        SideForms.emplace_back(ASide, AForm);
        AForm->setParent(this);
        AForm->setGeometry(0, 0, 220, 400);
        AForm->show();
    }
    void RemoveSideForm(QWidget* AForm) override
    {
        std::erase_if(SideForms, [AForm](const auto& entry) { return entry.second == AForm; });
        AForm->setParent(nullptr);
    }

    std::vector<std::pair<TMainSide, QWidget*>> SideForms;

private:
    TSubject m_viewSubject;
    QPointer<TBaseView> m_active;
};

class ShellFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        QDir().mkpath(m_root + "image/16");
        QDir().mkpath(m_root + "image/24");
        // Distinct colours so an image can be told from another; the corner pixel is the
        // transparent colour, so it differs from the rest.
        const std::pair<const char*, QRgb> small[] = {
            {"default", qRgb(10, 10, 10)}, {"folder", qRgb(200, 180, 0)}, {"log", qRgb(0, 0, 200)}};
        for (const auto& [name, rgb] : small)
            ASSERT_TRUE(Sample(16, rgb).save(m_root + "image/16/" + name + "16.png"));
        const std::pair<const char*, QRgb> large[] = {{"default", qRgb(10, 10, 10)},
                                                      {"info", qRgb(0, 150, 0)},
                                                      {"warning", qRgb(250, 200, 0)},
                                                      {"error", qRgb(220, 0, 0)}};
        for (const auto& [name, rgb] : large)
            ASSERT_TRUE(Sample(24, rgb).save(m_root + "image/24/" + name + "24.png"));
    }
    void TearDown() override
    {
        m_mainView.reset();
        CoreFixture::TearDown();
    }

    static QImage Sample(int size, QRgb rgb)
    {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(rgb);
        image.setPixel(0, 0, qRgb(255, 0, 255));
        return image;
    }
    TShellTestMainView* MakeMainView()
    {
        m_mainView = std::make_unique<TShellTestMainView>();
        AppCore->SetMainView(m_mainView.get());
        return m_mainView.get();
    }
    // Runs the posted calls.
    static void Drain() { testsupport::Settle(5); }

    std::unique_ptr<TShellTestMainView> m_mainView;
};
