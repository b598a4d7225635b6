/*
 * Runs one shared progress window that long loops drive, kept in a static QPointer slot and
 * created on first ProgressForm() call. BeginProgress and EndProgress bracket a run: the first
 * resets the hint, bar and cancel flag, makes the form application-modal and shows it; the second
 * hides it and hands focus back to the window that had it. Every setter between them runs pending
 * events, so the form repaints and the cancel button's click can set the flag the loop polls. Each
 * time the form is shown it is resized to its layout and centred over the main view or the primary
 * screen.
 */
#include "framework/App_Class/views/ProgressForm.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/views/MainView.h"

#include "platform/rtl/Format.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A function-local static QPointer, so it turns null once the form is deleted and ProgressForm()
// then builds a new one.
QPointer<TProgressForm>& SharedForm()
{
    static QPointer<TProgressForm> form;
    return form;
}

} // namespace

// CustomizeWindowHint clears the default title-bar hints and WindowTitleHint adds back only the
// title, so the window has a caption without the usual title-bar buttons.
TProgressForm::TProgressForm(QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("进度指示器"));
    QFont f = font();
    f.setPointSize(10);
    setFont(f);

    m_hint = new QLabel(this);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setAutoDefault(false);
    // The button only records the request; the running loop must read Canceled() to stop.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_canceled = true; });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_hint);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(320, sizeHint().height());
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::BeginProgress()
{
    // The form itself is not stored when it is already active (BeginProgress called while shown),
    // so EndProgress never tries to re-activate the hidden form.
    QWidget* active = QApplication::activeWindow();
    m_activeWindow = active != this ? active : nullptr;
    m_hint->setText(QStringLiteral("请等待..."));
    m_bar->setValue(0);
    m_cancel->setVisible(true);
    m_canceled = false;
    m_inProgress = true;
    // Modal without a loop of its own: the caller's loop runs, the other windows take no input.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    // Lets the form paint before control returns to the caller's loop.
    QCoreApplication::processEvents();
}

void TProgressForm::EndProgress()
{
    m_inProgress = false;
    hide();
    // Modality is reset after hiding so the next BeginProgress starts from a non-modal window.
    setWindowModality(Qt::NonModal);
    if (m_activeWindow) {
        m_activeWindow->raise();
        m_activeWindow->activateWindow();
    }
    m_activeWindow = nullptr;
}

void TProgressForm::SetProgress(int AMax, int APosition)
{
    m_bar->setMaximum(AMax);
    m_bar->setValue(APosition);
    QCoreApplication::processEvents();
}

void TProgressForm::SetHintLabel(const QString& ACaption)
{
    m_hint->setText(ACaption);
    QCoreApplication::processEvents();
}

void TProgressForm::SetHintFmt(const QString& AFormat, const rtl::VariantArray& AParam)
{
    SetHintLabel(rtl::Format(AFormat, AParam));
}

void TProgressForm::SetCancelButtonVisible(bool AVisible)
{
    m_cancel->setVisible(AVisible);
}

void TProgressForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QLayout* l = layout())
        l->activate();
    // Width stays 320; the height is the larger layout hint plus 8 pixels of slack.
    resize(320, std::max(sizeHint().height(), minimumSizeHint().height()) + 8);
    CenterOnMainWindow();
}

void TProgressForm::CenterOnMainWindow()
{
    // The target is the visible main view's frame, or the primary screen's free area; with
    // neither, the form keeps its position. Example: frame at (100,100) of 1000×800 has centre
    // (599,499); a 320×120 form has rect centre (159,59), so it moves to (440,440).
    QWidget* main = AppCore ? AppCore->MainView() : nullptr;
    QRect area = main && main->isVisible() ? main->frameGeometry() : QRect();
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    move(area.center() - rect().center());
}

TProgressForm* ProgressForm()
{
    QPointer<TProgressForm>& form = SharedForm();
    if (!form)
        form = new TProgressForm();
    return form;
}

void FreeProgressForm()
{
    // Deleting through the QPointer nulls the slot; with no form yet this deletes null and does
    // nothing.
    delete SharedForm().data();
}
