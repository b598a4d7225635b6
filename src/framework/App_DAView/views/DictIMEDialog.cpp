#include "framework/App_DAView/views/DictIMEDialog.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/BaseUser.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/FormDataView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/widgets/controls/EnterKeyFilter.h"
#include "platform/widgets/controls/TypeAhead.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridDataController.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

const QString kWidthKey = QStringLiteral("PopupWidth_");
const QString kHeightKey = QStringLiteral("PopupHeight_");
const QString kDefaultViewKind = QStringLiteral("TableView");
constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 320;

} // namespace

TDictIMEDialog::TDictIMEDialog(QObject* AOwner) : TBaseDialog(AOwner)
{
    RegisterDataView(QStringLiteral("TableView"), DataViewClassOf<TTableGridDataView>());
    RegisterDataView(QStringLiteral("CardView"), DataViewClassOf<TCardGridDataView>());
    RegisterDataView(QStringLiteral("TreeView"), DataViewClassOf<TTreeDataView>());
    RegisterDataView(QStringLiteral("FormView"), DataViewClassOf<TFormDataView>());
}

TDictIMEDialog::~TDictIMEDialog() = default;

void TDictIMEDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    hide();
    SetLayoutAutoSize(false);
    m_dataViewItem = DialogGroup()->CreateItem();
    m_dataViewItem->SetAlignHorz(ahClient);
    m_dataViewItem->SetAlignVert(avClient);
    m_dataViewItem->SetShowCaption(false);
    resize(kDefaultWidth, kDefaultHeight);
}

void TDictIMEDialog::RegisterDataView(const QString& AViewName, const TCustomDataViewClass& AViewClass)
{
    if (AViewName.isEmpty() || !AViewClass || FindViewKind(AViewName))
        return;
    m_viewKinds.push_back({AViewName, AViewClass});
}

QStringList TDictIMEDialog::DataViewNames() const
{
    QStringList names;
    for (const TViewKind& kind : m_viewKinds)
        names.append(kind.Name);
    return names;
}

const TDictIMEDialog::TViewKind* TDictIMEDialog::FindViewKind(const QString& AViewName) const
{
    for (const TViewKind& kind : m_viewKinds)
        if (kind.Name.compare(AViewName, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

QString TDictIMEDialog::ResolveViewName(const QString& AViewName) const
{
    const TViewKind* kind = FindViewKind(AViewName.trimmed());
    return kind ? kind->Name : kDefaultViewKind;
}

TCustomDataView* TDictIMEDialog::ViewOfKind(const QString& AKind)
{
    const QString name = QStringLiteral("DataView_") + AKind;
    // The layout reparents a shown view into its frames: the views are kept by kind.
    if (TCustomDataView* view = m_views.value(AKind))
        return view;
    const TViewKind* kind = FindViewKind(AKind);
    if (!kind)
        return nullptr;
    TCustomDataView* view = kind->Class.Create(this);
    view->setParent(this, Qt::Widget); // content of the dialog, not a window of its own
    view->setObjectName(name);
    m_views.insert(AKind, view);
    view->SetIsEmbedded(true);
    view->hide();
    if (TdxLayoutItem* filterItem = view->FilterEditItem()) {
        filterItem->SetVisible(true);
        filterItem->SetAlignHorz(ahLeft);
        filterItem->SetParent(view->ToolBarGroup(), 0);
    }
    view->OnFilterPressEnter = [this](QObject* sender) { DoDialogOK(sender); };
    view->OnDoubleClickView = [this](QObject* sender) { DoDialogOK(sender); };
    // Enter that chooses a row keeps the focus in the filter edit instead of moving it on.
    if (TDataViewFilterEdit* filter = view->FilterEdit()) {
        filter->OnChange = [this, previous = filter->OnChange, filter](const QString& text) {
            // A key that changes the text while the last change's query still runs (its wait
            // let the window's events through) is taken up when that query has returned: the
            // rows shown are always the latest text's, never an earlier text's arriving last.
            if (m_filtering) {
                m_filterChanged = true;
                return;
            }
            m_filtering = true;
            QString current = text;
            try {
                do {
                    m_filterChanged = false;
                    if (previous)
                        previous(current);
                    current = filter->Text();
                } while (m_filterChanged);
            } catch (...) {
                m_filtering = false;
                throw;
            }
            m_filtering = false;
            FocusVisibleRow();
        };
        QPointer<TCustomDataView> guarded(view);
        TEnterKeyFilter::SetKeepsEnter(filter,
                                       [guarded] { return guarded && guarded->HaveDataAfterFilter(); });
    }
    return view;
}

void TDictIMEDialog::WidenToColumns(TcxGridDBTableView* AView)
{
    int width = 0;
    for (const TcxGridColumn* column : AView->VisibleColumns())
        width += column->Width();
    if (AView->OptionsView().Indicator)
        width += AView->OptionsView().IndicatorWidth;
    // The table's frame and scroll bar, and the dialog's margins around its content.
    width += 2 * AView->Site()->frameWidth() +
             AView->Site()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, AView->Site()) + 48;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : width;
    m_popupSize.setWidth(std::max(m_popupSize.width(), std::min(width, room)));
    resize(m_popupSize);
}

void TDictIMEDialog::FocusVisibleRow()
{
    // The typed text usually hides the focused row; the first row it shows becomes the
    // current one, so that Enter chooses it.
    auto* grid = qobject_cast<TCustomGridDataView*>(m_dataView.data());
    TcxGridDBDataController* controller = grid ? grid->DataController() : nullptr;
    if (controller && controller->FocusedRowIndex() < 0 && controller->RowCount() > 0)
        controller->GotoFirst();
}

void TDictIMEDialog::DetachView()
{
    if (m_dataViewItem)
        m_dataViewItem->SetControl(nullptr);
    if (m_dataView)
        m_dataView->hide();
}

bool TDictIMEDialog::Start(QWidget* ASender, const QString& ADataName, const QString& AViewName,
                           const QString& AFilterText, TDictNotifier ANotifier)
{
    if (!DataContainer)
        throw rtl::Exception(QStringLiteral("没有找到公共数据:%1").arg(ADataName));
    TCustomData* data = DataContainer->Items(ADataName);
    return StartIME(ASender, data, AViewName, AFilterText, std::move(ANotifier), false);
}

bool TDictIMEDialog::StartIME(QWidget* ASender, TCustomData* ACustomData, const QString& AViewName,
                              const QString& AFilterText, TDictNotifier ANotifier, bool AShowOnly,
                              const QString& ACaption)
{
    // A lookup in progress keeps its view: the second start is refused before anything
    // of the first changes.
    if (m_busy || !ACustomData)
        return false;
    DetachView();

    m_sizeSection = ACustomData->LogicalName();
    m_trackSize = false;
    rtl::TIniFile* settings = AppCore ? AppCore->UserIni() : nullptr;
    m_popupSize =
        QSize(settings ? settings->ReadInteger(m_sizeSection, kWidthKey, kDefaultWidth) : kDefaultWidth,
              settings ? settings->ReadInteger(m_sizeSection, kHeightKey, kDefaultHeight) : kDefaultHeight);
    if (m_popupSize.width() <= 0 || m_popupSize.height() <= 0)
        m_popupSize = QSize(kDefaultWidth, kDefaultHeight);
    resize(m_popupSize);
    m_trackSize = true;
    m_busy = true;
    SetCaption(ACaption.isEmpty() ? ACustomData->Description() : ACaption);
    m_notifier = std::move(ANotifier);
    m_sender = ASender;
    m_dictData = nullptr;

    // From here until a modal run ends, keys typed on into the field that opened the lookup
    // continue the filter text: those that come while the view is being prepared wait until
    // the filter holds the opening text; those that come while a query waits for the server
    // follow it in their turn.
    QPointer<TDictIMEDialog> self(this);
    bool filterReady = false;
    std::optional<TTypeAhead> typeAhead;
    if (!m_notifier)
        typeAhead.emplace(this, [self, &filterReady]() -> QWidget* {
            return filterReady && self && self->m_dataView && self->m_dataView->FilterEdit()
                       ? self->m_dataView->FilterEdit()->LineEdit()
                       : nullptr;
        });

    try {
        QString kind = AViewName.trimmed();
        if (kind.isEmpty())
            kind = ACustomData->CustomAttributes().Values(QStringLiteral("IME.ViewName")).trimmed();
        kind = ResolveViewName(kind);
        m_dataView = ViewOfKind(kind);

        TCustomDataView* view = m_dataView.data();
        view->show();
        const QString access = ACustomData->Access();
        TBaseUser* user = AppCore ? AppCore->User() : nullptr;
        // A dictionary without an access code is only looked up here.
        view->SetDataEditing(!access.isEmpty() && user && user->HaveAccess(access));
        if (view->ViewData() != ACustomData) {
            view->SetViewData(ACustomData);
            // Names that differ only at their end (片, 胶囊, 颗粒) must show whole: the
            // columns fit every record of the dictionary, before the typed text hides some.
            if (auto* table = qobject_cast<TTableGridDataView*>(view)) {
                view->SetFilterText(QString());
                table->TableView()->FitColumnsToContent(true);
                // Until the user sizes the dialog for this dictionary it is as wide as its
                // columns, within the screen.
                if (!(settings && settings->ValueExists(m_sizeSection, kWidthKey)))
                    WidenToColumns(table->TableView());
            }
        }
        view->SetPrinting(false);
        const QString filter = AFilterText.trimmed();
        filterReady = true;
        view->SetFilterText(filter);
        // A dictionary closed since its last lookup (new parameters) or never opened shows
        // its rows now, also when the text did not change and so ran no filter.
        if (!ACustomData->Table()->Active()) {
            if (ACustomData->FilterFromServer()) {
                view->DoServerFilter(filter);
            } else {
                view->DataQuery();
                view->DoLocalFilter(filter);
            }
        }
        FocusVisibleRow();

        m_dataViewItem->SetControl(view);
        OKItem()->SetVisible(!AShowOnly);
        CancelButton()->setText(AShowOnly ? QStringLiteral("关闭") : QStringLiteral("取消"));
    } catch (...) {
        m_busy = false;
        m_trackSize = false;
        throw;
    }

    if (m_notifier)
        return false;

    // The dialog may have been a drop-down's content: it is a window of its own again.
    if (parentWidget()) {
        hide();
        setParent(nullptr);
    }
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    resize(m_popupSize);
    bool chosen = false;
    try {
        // Keys held while the view was prepared, then those still waiting in the queue for
        // the field's window, are taken before the dialog shows.
        typeAhead->Flush();
        QCoreApplication::processEvents();
        chosen = Execute();
    } catch (...) {
        SaveSizes();
        m_busy = false;
        throw;
    }
    SaveSizes();
    m_busy = false;
    if (!chosen)
        m_dictData = nullptr;
    return chosen;
}

void TDictIMEDialog::DoDialogShow(QObject* Sender)
{
    TBaseDialog::DoDialogShow(Sender);
    // Below the field that was typed into, once the base has placed the dialog; in a grid the
    // field is the focused cell, not the whole grid.
    if (m_notifier || parentWidget())
        return;
    PlaceFormBelowControl(this, m_sender.data());
    auto* grid = qobject_cast<QAbstractItemView*>(m_sender.data());
    const QRect cell =
        grid && grid->currentIndex().isValid() ? grid->visualRect(grid->currentIndex()) : QRect();
    if (cell.isEmpty())
        return;
    QPoint at = grid->viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 1));
    QScreen* screen = grid->screen() ? grid->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        const QSize size = this->size().grownBy(WindowFrameMargins(this, grid));
        at.setX(std::max(work.left(), std::min(at.x(), work.right() + 1 - size.width())));
        // No room below the cell: above it, as a drop-down does.
        if (at.y() + size.height() - 1 > work.bottom())
            at.setY(std::max(work.top(), grid->viewport()->mapToGlobal(cell.topLeft()).y() - size.height()));
    }
    MoveFrameTo(this, at, grid);
}

void TDictIMEDialog::resizeEvent(QResizeEvent* event)
{
    TBaseDialog::resizeEvent(event);
    if (m_trackSize)
        m_popupSize = event->size();
}

QSize TDictIMEDialog::sizeHint() const
{
    return m_notifier ? m_popupSize : TBaseDialog::sizeHint();
}

void TDictIMEDialog::SaveSizes()
{
    if (!m_trackSize)
        return;
    rtl::TIniFile* settings = AppCore ? AppCore->UserIni() : nullptr;
    if (settings && !m_sizeSection.isEmpty()) {
        if (m_dataView && m_dataView->ViewData())
            m_dataView->SaveViewLayout(settings);
        settings->WriteInteger(m_sizeSection, kWidthKey, m_popupSize.width());
        settings->WriteInteger(m_sizeSection, kHeightKey, m_popupSize.height());
    }
    m_trackSize = false;
}

void TDictIMEDialog::FocusFirstControl()
{
    // The filter edit takes the focus as the dialog shows, not a turn of the event loop later:
    // keys typed on while the pop-up becomes active would reach another control meanwhile.
    QLineEdit* line = m_dataView && m_dataView->FilterEdit() ? m_dataView->FilterEdit()->LineEdit() : nullptr;
    if (!line || !line->isVisibleTo(this)) {
        TBaseDialog::FocusFirstControl();
        return;
    }
    ApplyLayoutTabOrder();
    const auto focusFilter = [](QLineEdit* ALine) {
        ALine->setFocus(Qt::OtherFocusReason);
        ALine->deselect();
        ALine->setCursorPosition(ALine->text().size());
    };
    focusFilter(line);
    // Again once shown: a drop-down window that holds the dialog takes the focus as it opens.
    QPointer<QLineEdit> guarded(line);
    QTimer::singleShot(0, this, [guarded, focusFilter] {
        if (guarded && guarded->isVisible())
            focusFilter(guarded);
    });
}

void TDictIMEDialog::DoDialogOK(QObject* /*Sender*/)
{
    if (!m_dataView || !m_dataView->ViewData() || !m_dataView->HaveDataAfterFilter())
        return;
    m_busy = false;
    m_dictData = m_dataView->ViewData();
    if (m_notifier) {
        TDictNotifier notifier = m_notifier;
        notifier();
        return;
    }
    QCoreApplication::processEvents();
    SetModalResult(mrOk);
}

void TDictIMEDialog::DoDialogCancel(QObject* /*Sender*/)
{
    m_busy = false;
    m_dictData = nullptr;
    if (m_notifier) {
        if (m_wrapInfo)
            m_wrapInfo->ClosePopup();
    } else {
        SetModalResult(mrCancel);
    }
}

void TDictIMEDialog::ApplyChosenRow()
{
    if (m_wrapInfo && m_dictData)
        m_wrapInfo->ApplyDictValues(m_dictData->Table());
}

void TDictIMEDialog::DoPopupInit(TPopupEditorWrapInfo* Sender)
{
    m_wrapInfo = Sender;
    m_busy = false;
    TPopupEditorWrapInfo* info = Sender;
    Start(QApplication::focusWidget(), Sender ? Sender->DictName() : QString(), QString(), QString(),
          [this, info] {
              m_wrapInfo = info;
              ApplyChosenRow();
              info->DoPopupOK();
          });
}

void TDictIMEDialog::DoPopup(TPopupEditorWrapInfo* /*Sender*/) {}

void TDictIMEDialog::DoPopupClose(TPopupEditorWrapInfo* /*Sender*/)
{
    m_busy = false;
    SaveSizes();
    m_wrapInfo = nullptr;
    m_notifier = nullptr;
}

bool TDictIMEDialog::DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& AFilterText)
{
    m_wrapInfo = Sender;
    QWidget* editor = QApplication::focusWidget();
    struct Forget
    {
        TDictIMEDialog* dialog;
        ~Forget() { dialog->m_wrapInfo = nullptr; }
    } forget{this};
    const bool chosen =
        Start(editor, Sender ? Sender->DictName() : QString(), QString(), AFilterText, TDictNotifier());
    if (chosen)
        ApplyChosenRow();
    // The focus goes back to the field the lookup came from, chosen or not.
    if (editor && editor->isVisible()) {
        editor->activateWindow();
        editor->setFocus(Qt::OtherFocusReason);
    }
    return chosen;
}

TDictIMEDialog* DictIME()
{
    return PopupEditorWrapper
               ? dynamic_cast<TDictIMEDialog*>(PopupEditorWrapper->GetPopupEditor(QStringLiteral("DictIME")))
               : nullptr;
}

void InitializeApp_DAView()
{
    if (PopupEditorWrapper)
        PopupEditorWrapper->RegisterPopupEditor(QStringLiteral("DictIME"), [](QObject* owner) -> QWidget* {
            return CreateView<TDictIMEDialog>(owner);
        });
}

void FinalizeApp_DAView()
{
    // The dialog belongs to PopupEditorWrapper, which the class unit frees after this one.
    FreeEditDataForm();
}
