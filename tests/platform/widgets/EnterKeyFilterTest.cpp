#include "platform/widgets/EnterKeyFilter.h"

#include "platform/widgets/Button.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct EnterForm : ::testing::Test
{
    QDialog form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* second = new QLineEdit(&form);
    TcxButton* ok = new TcxButton(&form);
    int returns = 0;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(ok);
        QObject::connect(first, &QLineEdit::returnPressed, [this] { ++returns; });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        first->setFocus();
    }
};

TEST_F(EnterForm, EnterMovesOnAndTheControlStillGetsTheKey)
{
    TEnterKeyFilter::Install(&form);
    QTest::keyClick(first, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(returns, 1) << "the key is not consumed";
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ok->hasFocus()) << "the keypad Enter moves on as well";
    EXPECT_EQ(form.result(), QDialog::Rejected) << "no auto-default button took the key";
}

TEST_F(EnterForm, WithoutTheFilterEnterStaysPut)
{
    QTest::keyClick(first, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(EnterForm, NestedFormsMoveTheFocusOnce)
{
    auto* inner = new QWidget(&form);
    auto* a = new QLineEdit(inner);
    auto* b = new QLineEdit(inner);
    auto* c = new QLineEdit(inner);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->addWidget(a);
    innerLayout->addWidget(b);
    innerLayout->addWidget(c);
    form.layout()->addWidget(inner);
    inner->show();
    TEnterKeyFilter::Install(&form);
    TEnterKeyFilter::Install(inner);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b->hasFocus());
}

TEST_F(EnterForm, ModifiedEnterIsLeftAlone)
{
    TEnterKeyFilter::Install(&form);
    QTest::keyClick(first, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->hasFocus());
}

} // namespace
