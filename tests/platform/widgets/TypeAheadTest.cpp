#include "platform/widgets/controls/TypeAhead.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A field's window with a button, and a pop-up with its entry edit.
struct TypeAheadWindows : ::testing::Test
{
    QWidget fieldWindow;
    QLineEdit* field = new QLineEdit(&fieldWindow);
    QPushButton* button = new QPushButton(QStringLiteral("B"), &fieldWindow);
    QWidget popup;
    QLineEdit* entry = new QLineEdit(&popup);
    int clicks = 0;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&fieldWindow);
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        fieldWindow.show();
        QApplication::setActiveWindow(&fieldWindow);
        field->setFocus();
    }
};

TEST_F(TypeAheadWindows, OtherWindowsKeysGoOnInOrderIntoTheEntryAndTheirClicksAreDropped)
{
    {
        TTypeAhead typeAhead(&popup, [this] { return entry; });
        EXPECT_TRUE(TTypeAhead::ShowsWithoutBlocking(&popup));
        EXPECT_EQ(typeAhead.Origin(), &fieldWindow);
        typeAhead.KeepAboveOrigin();
        popup.show();
        // The window system's keys for the field's window (not blocked by the pop-up), then
        // keys already addressed to the field itself, then the pop-up's own.
        QTest::keyClick(fieldWindow.windowHandle(), 'a');
        QTest::keyClicks(field, QStringLiteral("sp"));
        QTest::keyClicks(entry, QStringLiteral("l"));
        EXPECT_EQ(entry->text(), QStringLiteral("aspl"));
        EXPECT_EQ(field->text(), QString());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 0);
        ASSERT_NE(popup.windowHandle(), nullptr);
        EXPECT_EQ(popup.windowHandle()->transientParent(), fieldWindow.windowHandle());

        // A modal window that the pop-up opens keeps its own keys.
        QLineEdit box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTest::keyClicks(&box, QStringLiteral("ok"));
        EXPECT_EQ(box.text(), QStringLiteral("ok"));
        EXPECT_EQ(entry->text(), QStringLiteral("aspl"));
    }
    EXPECT_FALSE(TTypeAhead::ShowsWithoutBlocking(&popup));
    QTest::keyClicks(field, QStringLiteral("z"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("z"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(TypeAheadWindows, KeysThatComeBeforeThereIsAnEntryWaitAndGoOnFirstInOrder)
{
    // The pop-up is still being made: its entry is not there yet, and the keys typed on must
    // neither go to the field nor be lost; they follow the entry's opening text.
    for (const bool byFlush : {true, false}) {
        SCOPED_TRACE(byFlush ? "flushed when the entry is there" : "sent on with the next key");
        entry->clear();
        QLineEdit* ready = nullptr;
        {
            TTypeAhead typeAhead(&popup, [&ready] { return ready; });
            popup.show();
            QTest::keyClicks(field, QStringLiteral("as"));
            EXPECT_EQ(entry->text(), QString());
            EXPECT_EQ(field->text(), QString());
            entry->setText(QStringLiteral("x"));
            ready = entry;
            if (byFlush)
                typeAhead.Flush();
            QTest::keyClick(fieldWindow.windowHandle(), 'p');
            EXPECT_EQ(entry->text(), QStringLiteral("xasp"));
        }
        popup.hide();
    }
}

} // namespace
