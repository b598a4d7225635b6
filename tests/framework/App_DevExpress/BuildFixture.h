/*
 * Test fixture on top of CoreFixture: SetUp makes the core, writes two solid 24-pixel PNG pictures
 * named "save" and "print" into image/tool/ under the test root, loads that folder as the core's
 * tool-bar image list and then initializes the view builder module. TearDown finalizes the module
 * before the core fixture tears down, the reverse of SetUp.
 */
#pragma once
// An application core with a tool-bar image list of 24-pixel pictures ("save", "print")
// and the view builder's module.

#include "tests/framework/App_Common/CoreFixture.h"

#include "framework/App_Common/FileImageList.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include <QDir>
#include <QImage>

class BuildFixture : public CoreFixture
{
protected:
    static constexpr int kImageSize = 24;

    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        const QString dir = m_root + QStringLiteral("image/tool/");
        QDir().mkpath(dir);
        for (const char* name : {"save", "print"}) {
            QImage picture(kImageSize, kImageSize, QImage::Format_RGB32);
            picture.fill(qRgb(40, 120, 200));
            // The ASSERT stops SetUp when a picture cannot be written, since every image lookup in
            // the tests depends on these two files.
            ASSERT_TRUE(picture.save(dir + QLatin1String(name) + QStringLiteral(".png")));
        }
        m_images = new TFileImageList(m_core.get(), dir, QString(), QString(), kImageSize, kImageSize);
        m_core->SetToolBarImage(m_images);
        // The module is initialized last, after the tool-bar image list is set on the core.
        InitializeApp_DevExpress();
    }
    void TearDown() override
    {
        FinalizeApp_DevExpress();
        CoreFixture::TearDown();
    }

    TFileImageList* m_images = nullptr;
};
