/*
 * Builds the record form and the EditData entry point. TFormDataView builds its fixed parts once
 * in BuildControls: an editor group, a right-aligned image, and an OK/Cancel bar. SetViewData then
 * reads the table's attributes and rebuilds the editors for each data set. EditData reuses one
 * form held in a function-local QPointer, sizes and centres it, and runs it modally until
 * FreeEditDataForm deletes it. TDataViewOperation picks the view class from its data's view type
 * and hands that data to a view that has none.
 */
#include "framework/App_DAView/views/FormDataView.h"

#include "framework/App_Class/views/WidgetParts.h"
#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/views/MainView.h"
#include "framework/App_DevExpress/views/BuildRoutines.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/rtl/SysUtils.h"
#include "platform/widgets/controls/Button.h"
#include "platform/widgets/controls/EnterKeyFilter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

TCustomDataViewClass FormDataViewClass()
{
    return DataViewClassOf<TFormDataView>();
}

TFormDataView::TFormDataView(QObject* AOwner) : TCustomDataView(AOwner) {}

void TFormDataView::BuildControls()
{
    TCustomDataView::BuildControls();
    // On a repeat call only the inherited build runs. A non-null m_okButton marks that the form's
    // own parts, key filter and buttons already exist.
    if (m_okButton)
        return;
    // Enter moves to the next editor; a focused button answers it; Esc presses Cancel.
    TEnterKeyFilter* keys = TEnterKeyFilter::Install(this);
    keys->OnEnter = [this] { FocusNextControl(); };

    TdxLayoutControl* layout = ViewLayout();
    ApplyDialogLook(layout);
    // The layout is not client-aligned and sizes itself to its content. showEvent relies on this
    // to fit the view to the layout's size hint.
    SetViewLayoutClientAligned(false);
    layout->Items()->SetAlignHorz(ahLeft);
    layout->Items()->SetAlignVert(avTop);
    layout->SetAutoSize(true);

    m_editorGroup = ContentGroup()->CreateGroup();
    m_editorGroup->SetShowBorder(false);

    m_image = new QLabel(this);
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_imageItem = ViewGroup()->CreateItem(m_image);
    // The image item is moved to index 0 of the view group and aligned right, so it sits before
    // the content. The bottom group is appended after it.
    m_imageItem->SetParent(ViewGroup(), 0);
    m_imageItem->SetAlignHorz(ahRight);
    m_imageItem->SetVisible(false);

    m_okButton = BuildDXButton(this, QStringLiteral("确定(&Q)"), [this](QObject*) { DoFormOK(); });
    m_cancelButton = BuildDXButton(this, QStringLiteral("取消(&X)"), [this](QObject*) { DoFormCancel(); });
    keys->SetCancelButton(m_cancelButton);

    m_bottomGroup = ViewGroup()->CreateGroup();
    m_bottomGroup->SetShowBorder(false);
    m_bottomGroup->SetLayoutDirection(ldHorizontal);
    TdxLayoutGroup* buttons = m_bottomGroup->CreateGroup();
    buttons->SetShowBorder(false);
    buttons->SetLayoutDirection(ldHorizontal);
    buttons->SetAlignHorz(ahRight);
    m_okItem = buttons->CreateItem(m_okButton);
    m_cancelItem = buttons->CreateItem(m_cancelButton);
}

void TFormDataView::BuildActions()
{
    TCustomDataView::BuildActions();
    // The form shows the first/prior/next/last navigation actions so records can be stepped
    // without a grid.
    SetActionsVisible({FirstAction(), PriorAction(), NextAction(), LastAction()}, true);
}

void TFormDataView::SetViewData(TCustomData* AData)
{
    TCustomDataView::SetViewData(AData);
    bool toolBar = true;
    QString imageName;
    if (AData) {
        const da::TDAAttributes& attributes = AData->CustomAttributes();
        // FormToolBar hides the toolbar only when it parses as false; a missing or unparseable
        // value keeps it. Without data the toolbar shows and the image is cleared.
        toolBar = rtl::StrToBoolDef(attributes.Values(QStringLiteral("FormToolBar")).trimmed(), true);
        imageName = attributes.Values(QStringLiteral("FormImageName")).trimmed();
    }
    ToolBarGroup()->SetVisible(toolBar);
    SetImageName(imageName);
    BuildFormEditors();
}

void TFormDataView::SetImageName(const QString& AValue)
{
    QPixmap picture;
    if (!AValue.isEmpty() && AppCore && AppCore->ImageCenter())
        picture = AppCore->ImageCenter()->GetBitmap(AValue);
    m_image->setPixmap(picture);
    // With no picture the label is fixed at 0×0 and its item is hidden, so it takes no room in the
    // layout.
    m_image->setFixedSize(picture.isNull() ? QSize(0, 0) : picture.size());
    m_imageItem->SetVisible(!picture.isNull());
}

void TFormDataView::BuildFormEditors()
{
    TdxLayoutControl* layout = ViewLayout();
    // The guard's destructor ends the update on every exit, including the early return and an
    // exception from the builder.
    layout->BeginUpdate();
    struct EndUpdate
    {
        TdxLayoutControl* layout;
        ~EndUpdate() { layout->EndUpdate(); }
    } endUpdate{layout};
    // The editors go with the group's frame.
    delete m_formGroup.data();
    // Without data or the DevExpress module the old editors are gone and FormGroup stays nullptr.
    if (!ViewData() || !DevExpress)
        return;
    m_formGroup = m_editorGroup->CreateGroup();
    m_formGroup->SetShowBorder(false);
    // The builder fills a fresh group with the editors for m_formFields (its default when empty).
    DevExpress->BuildFormView(m_formGroup, ViewData(), m_formFields);
}

// The actions' own enabling answers, asked directly: a hidden QAction also reports itself
// disabled, and the save and cancel actions are hidden unless data editing is on.
void TFormDataView::DoFormOK()
{
    if (CanSave())
        SaveAction()->Execute();
    // The dialog closes with OK whether or not a save was needed.
    SetModalResult(dvmrOk);
}

void TFormDataView::DoFormCancel()
{
    if (CanCancel())
        CancelAction()->Execute();
    SetModalResult(dvmrCancel);
}

void TFormDataView::showEvent(QShowEvent* event)
{
    TCustomDataView::showEvent(event);
    // Shows that come from the window system are skipped, so resizing and focusing happen only
    // when the program shows the view.
    if (event->spontaneous())
        return;
    if (!ViewLayoutClientAligned()) {
        TdxLayoutControl* layout = ViewLayout();
        // The layout is activated first so its size hint reflects the editors just built. The view
        // then takes the layout's size.
        if (QLayout* l = layout->layout())
            l->activate();
        layout->resize(layout->sizeHint());
        resize(layout->size());
    }
    FocusFirstControl();
}

// The data-view operation ------------------------------------------------------------------

TDataViewOperation::~TDataViewOperation()
{
    // Because m_viewData is a QPointer, data already deleted elsewhere reads as null, and deleting
    // null does nothing.
    if (m_ownsData)
        delete m_viewData.data();
}

TBaseViewClass TDataViewOperation::GetViewClass()
{
    if (!m_viewData)
        return TViewOperation::GetViewClass();
    return GetDataViewClass(DataViewTypeOf(m_viewData)).ViewClass();
}

TBaseView* TDataViewOperation::GetView()
{
    TBaseView* view = TViewOperation::GetView();
    // Only a view without data gets the operation's data. A view that already shows data keeps it
    // and its editing state.
    if (auto* dataView = qobject_cast<TCustomDataView*>(view);
        dataView && !dataView->ViewData() && m_viewData) {
        dataView->SetViewData(m_viewData);
        dataView->SetDataEditing(true);
    }
    return view;
}

// EditData's form ----------------------------------------------------------------------------

namespace {

QPointer<TFormDataView>& SharedEditForm()
{
    // The QPointer clears itself when the form is deleted by FreeEditDataForm or its owner, so the
    // next EditData builds a new form.
    static QPointer<TFormDataView> form;
    return form;
}

void CenterWindow(QWidget* AWindow)
{
    QWidget* main = AppCore ? AppCore->MainView() : nullptr;
    // The main view's frame is used when it is visible, otherwise the primary screen's available
    // area; with no screen the window is not moved. For example, area (0,0,1920×1080) has centre
    // (959,539), and a 400×300 window's rect centre is (199,149), so the window moves to
    // (760,390).
    QRect area = main && main->isVisible() ? main->frameGeometry() : QRect();
    if (area.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    AWindow->move(area.center() - AWindow->rect().center());
}

} // namespace

bool EditData(TCustomData* ACustomData)
{
    QPointer<TFormDataView>& form = SharedEditForm();
    if (!form) {
        // Made once under the application owner, as a dialog window with a title, system menu and
        // close button.
        form = CreateView<TFormDataView>(ApplicationOwner());
        form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint);
    }
    form->SetCaption(ACustomData->Description());
    form->SetViewData(ACustomData);
    // adjustSize comes after the new data's editors exist, so CenterWindow centres the size that
    // fits this data. The return value is ExecuteModal's answer.
    form->adjustSize();
    CenterWindow(form);
    return form->ExecuteModal();
}

void FreeEditDataForm()
{
    delete SharedEditForm().data();
}
