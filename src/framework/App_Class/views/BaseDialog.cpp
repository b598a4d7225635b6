/*
 * Builds a fixed dialog frame in BuildView, an outer and an inner group holding the picture item,
 * DialogGroup and a bottom row with OK and Cancel, then calls the subclass's BuildDialog to fill
 * DialogGroup. Execute runs ShowModal through the modal seam; ShowModal fits, centres and shows
 * the dialog, then spins a local QEventLoop until SetModalResult stores a result other than
 * mrNone. m_modalLoop is the state SetModalResult, closeEvent and the destructor share to end that
 * loop. FitToContent lays out nested layouts innermost first and, when the content outgrows the
 * screen, wraps the layout control in a scroll area that RemoveDialogScroll takes away again.
 */
#include "framework/App_Class/views/BaseDialog.h"

#include "framework/App_Class/views/WidgetParts.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/views/MainView.h"

#include "platform/rtl/ui/ModalSeam.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/controls/TypeAhead.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QApplication>

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// Counts the widget and each of its ancestors, so a top-level widget has depth 1; FitToContent
// sorts on it.
int Depth(const QWidget* AWidget)
{
    int depth = 0;
    for (const QWidget* w = AWidget; w; w = w->parentWidget())
        ++depth;
    return depth;
}

const char* const kDialogScrollName = "DialogScroll";

// The space a dialog may take on its screen, less room for the window frame and title.
QSize ScreenRoomFor(const QWidget* ADialog)
{
    // Without any screen the room is unlimited, so the content never gets a scroll area.
    QScreen* screen = ADialog->screen() ? ADialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize area = screen->availableGeometry().size();
    // An available area of 1920x1040 gives 1904x992; tiny screens still get at least 200x150.
    return QSize(std::max(area.width() - 16, 200), std::max(area.height() - 48, 150));
}

// Puts the layout control back on the dialog when a scroll area held it.
void RemoveDialogScroll(QWidget* ADialog, QWidget* ALayout)
{
    auto* scroll =
        ADialog->findChild<QScrollArea*>(QLatin1String(kDialogScrollName), Qt::FindDirectChildrenOnly);
    if (!scroll)
        return;
    // takeWidget releases the layout control first, so deleting the scroll area does not delete it
    // too.
    scroll->takeWidget();
    ALayout->setParent(ADialog);
    ALayout->move(0, 0);
    // Reparenting hides a widget, so it has to be shown again.
    ALayout->show();
    delete scroll;
}

} // namespace

TBaseDialog::TBaseDialog(QObject* AOwner) : TBaseLayoutView(AOwner) {}

TBaseDialog::~TBaseDialog()
{
    // Quitting the loop lets ShowModal's exec return; ShowModal then finds the dialog gone and
    // returns mrCancel without touching members.
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TBaseDialog::BuildView()
{
    TBaseLayoutView::BuildView();
    setFont(EditStyleFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(600, 400);

    m_image = new QLabel(this);
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_image->setScaledContents(false);

    TdxLayoutControl* layout = ViewLayout();
    // Not client aligned, so ShowModal and DialogShow size the dialog to its content.
    SetViewLayoutClientAligned(false);
    layout->Items()->SetAlignHorz(ahLeft);
    layout->Items()->SetAlignVert(avTop);
    ApplyDialogLook(layout);
    layout->SetAutoSize(true);

    m_okButton = BuildDialogButton(this, QStringLiteral("确定(&Q)"), [this](QObject*) { DialogOKClick(); });
    m_cancelButton =
        BuildDialogButton(this, QStringLiteral("取消(&X)"), [this](QObject*) { DialogCancelClick(); });

    TdxLayoutGroup* outer = layout->CreateGroup();
    outer->SetShowBorder(false);
    TdxLayoutGroup* inner = outer->CreateGroup();
    inner->SetShowBorder(false);
    m_imageItem = inner->CreateItem(m_image);
    m_imageItem->SetAlignHorz(ahRight);
    // Hidden until SetImageName finds a picture.
    m_imageItem->SetVisible(false);
    m_dialogGroup = inner->CreateGroup();
    m_dialogGroup->SetShowBorder(false);
    m_dialogGroup->SetAlignHorz(ahClient);
    m_dialogGroup->SetAlignVert(avClient);
    m_bottomGroup = inner->CreateGroup();
    m_bottomGroup->SetShowBorder(false);
    m_bottomGroup->SetLayoutDirection(ldHorizontal);
    m_bottomGroup->SetAlignVert(avBottom);
    m_buttonGroup = m_bottomGroup->CreateGroup();
    m_buttonGroup->SetShowBorder(false);
    m_buttonGroup->SetLayoutDirection(ldHorizontal);
    m_buttonGroup->SetAlignHorz(ahRight);
    m_okItem = m_buttonGroup->CreateItem(m_okButton);
    m_cancelItem = m_buttonGroup->CreateItem(m_cancelButton);

    // Key preview: Enter moves on, Esc presses Cancel.
    TEnterKeyFilter* keys = TEnterKeyFilter::Install(this);
    // SetCancelOnEsc called before BuildView only stores the flag, because no filter is installed
    // yet; it takes effect here.
    keys->SetCancelButton(m_cancelOnEsc ? m_cancelButton.data() : nullptr);
    keys->OnEnter = [this] { FocusNextControl(); };

    // Called last so DialogGroup and the buttons already exist for the subclass.
    BuildDialog();
}

void TBaseDialog::SetCancelOnEsc(bool AValue)
{
    m_cancelOnEsc = AValue;
    if (TEnterKeyFilter* keys = TEnterKeyFilter::Of(this))
        keys->SetCancelButton(AValue ? m_cancelButton.data() : nullptr);
}

void TBaseDialog::SetImageName(const QString& AName)
{
    QPixmap picture;
    if (AppCore && AppCore->ImageCenter())
        picture = AppCore->ImageCenter()->GetBitmap(AName);
    m_image->setPixmap(picture);
    m_image->setFixedSize(picture.isNull() ? QSize(0, 0) : picture.size());
    m_imageItem->SetVisible(!picture.isNull());
}

void TBaseDialog::SetLayoutAutoSize(bool AValue)
{
    m_layoutAutoSize = AValue;
    if (AValue)
        return;
    // Clears the fixed size FitToContent set, so the user can resize.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    TdxLayoutControl* layout = ViewLayout();
    layout->SetAutoSize(false);
    RemoveDialogScroll(this, layout);
    SetViewLayoutClientAligned(true);
    TdxLayoutGroup* root = layout->Items();
    // Relies on the structure BuildView made: the root's first item is the outer group, whose
    // first item is the inner group.
    auto* outer = qobject_cast<TdxLayoutGroup*>(root->Items(0));
    auto* inner = qobject_cast<TdxLayoutGroup*>(outer->Items(0));
    for (TdxLayoutGroup* g : {root, outer, inner}) {
        g->SetAlignHorz(ahClient);
        g->SetAlignVert(avClient);
    }
}

bool TBaseDialog::Execute()
{
    // Every run starts with OK free, also when an answer clicked OK without showing the dialog.
    m_okInProgress = false;
    const int answer = rtl::ModalSeam::ExecWindow(
        *this, [this] { return ShowModal() == mrOk ? int(QDialog::Accepted) : int(QDialog::Rejected); });
    // An answer that did not run the dialog stands for its result.
    if (m_modalResult == mrNone || (answer == QDialog::Accepted) != (m_modalResult == mrOk))
        m_modalResult = answer == QDialog::Accepted ? mrOk : mrCancel;
    return m_modalResult == mrOk;
}

int TBaseDialog::ShowModal()
{
    // Reset so a result left by an earlier run does not end this one at once.
    m_modalResult = mrNone;
    if (!ViewLayoutClientAligned())
        FitToContent();
    CenterOnMainWindow();
    // A pop-up opened by typing must not block the field's window, whose keys the window
    // system still delivers there until the pop-up has the focus: its catcher is its modality.
    if (TTypeAhead* typeAhead = TTypeAhead::Of(this)) {
        setWindowModality(Qt::NonModal);
        typeAhead->KeepAboveOrigin();
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    show();
    raise();
    activateWindow();
    QPointer<TBaseDialog> self(this);
    // show() runs DialogShow synchronously, so DoDialogShow may already have set a result; then no
    // loop is entered.
    if (m_modalResult == mrNone) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The dialog was destroyed while looping; members must not be touched.
        if (!self)
            return mrCancel;
        m_modalLoop = nullptr;
    }
    hide();
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TBaseDialog::SetModalResult(int AValue)
{
    m_modalResult = AValue;
    // Setting a result before the loop exists is caught by ShowModal's check instead.
    if (AValue != mrNone && m_modalLoop)
        m_modalLoop->quit();
}

void TBaseDialog::DialogOKClick()
{
    // A second OK while DoDialogOK is still running, for example inside a nested event loop, is
    // ignored.
    if (m_okInProgress)
        return;
    m_okInProgress = true;
    // The guard is released on every exit, exceptions included, unless the result is now mrOk,
    // which keeps further clicks out until the next show or Execute.
    struct Clear
    {
        TBaseDialog* dialog;
        ~Clear()
        {
            if (dialog->m_modalResult != mrOk)
                dialog->m_okInProgress = false;
        }
    } clear{this};
    DoDialogOK(m_okButton);
}

void TBaseDialog::DialogCancelClick()
{
    // The result is set before DoDialogCancel, so an override that skips the base still ends the
    // run as Cancel.
    SetModalResult(mrCancel);
    DoDialogCancel(m_cancelButton);
}

void TBaseDialog::DoDialogOK(QObject*)
{
    SetModalResult(mrOk);
}

void TBaseDialog::DoDialogCancel(QObject*)
{
    SetModalResult(mrCancel);
}

void TBaseDialog::showEvent(QShowEvent* event)
{
    TBaseLayoutView::showEvent(event);
    // Shows the window system sends, such as restoring from minimised, do not refit or refocus.
    if (event->spontaneous())
        return;
    DialogShow();
}

void TBaseDialog::hideEvent(QHideEvent* event)
{
    TBaseLayoutView::hideEvent(event);
}

void TBaseDialog::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar counts as Cancel only while a run is waiting and no result is set
    // yet.
    if (m_modalLoop && m_modalResult == mrNone)
        SetModalResult(mrCancel);
    TBaseLayoutView::closeEvent(event);
}

void TBaseDialog::DialogShow()
{
    m_okInProgress = false;
    if (!ViewLayoutClientAligned())
        FitToContent();
    FocusFirstControl();
    DoDialogShow(this);
}

void TBaseDialog::FitToContent()
{
    TdxLayoutControl* layout = ViewLayout();
    // Size changes deep inside the content reach the layout control only through posted
    // requests, one level per event-loop turn: lay the content out now, innermost first.
    QList<QWidget*> widgets = layout->findChildren<QWidget*>();
    // Stable sort by descending depth: deepest widgets first, equal depths keep their findChildren
    // order.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](QWidget* a, QWidget* b) { return Depth(a) > Depth(b); });
    widgets.append(layout);
    for (QWidget* w : widgets) {
        if (QLayout* l = w->layout()) {
            l->invalidate();
            l->activate();
        }
    }
    // Sized after all nested layouts have settled, so the size hint includes them.
    layout->resize(layout->sizeHint());

    // A dialog taller or wider than the screen would put its buttons out of reach: it then
    // keeps to the screen and its content scrolls.
    const QSize content = layout->size();
    const QSize room = ScreenRoomFor(this);
    // The content fits: any scroll area goes and the dialog is fixed to the content size.
    if (content.width() <= room.width() && content.height() <= room.height()) {
        RemoveDialogScroll(this, layout);
        setFixedSize(content);
        return;
    }
    auto* scroll = findChild<QScrollArea*>(QLatin1String(kDialogScrollName), Qt::FindDirectChildrenOnly);
    if (!scroll) {
        scroll = new QScrollArea(this);
        scroll->setObjectName(QLatin1String(kDialogScrollName));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->setWidget(layout);
        scroll->lower();
        scroll->show();
    }
    // Example: room 1904x992, content 800x1200 and a 16-pixel bar scroll down only, since 816 fits
    // across, giving a dialog of 816x992.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool scrollsDown = content.height() > room.height();
    const bool scrollsAcross = content.width() + (scrollsDown ? bar : 0) > room.width();
    const QSize size(std::min(content.width() + (scrollsDown ? bar : 0), room.width()),
                     std::min(content.height() + (scrollsAcross ? bar : 0), room.height()));
    scroll->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);
}

void TBaseDialog::CenterOnMainWindow()
{
    QWidget* main = AppCore ? AppCore->MainView() : nullptr;
    // A hidden or absent main window falls back to the primary screen's available area.
    QRect area = main && main->isVisible() ? main->frameGeometry() : QRect();
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    // Centres the dialog's own rectangle; the window frame is not counted.
    move(area.center() - rect().center());
}
