// The classes of App_Class: forms, dialogs, wrappers, business printers, downloads.
#include "framework/App_Class/BusinessPrinters.h"
#include "framework/App_Class/HttpDownload.h"
#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_Class/views/ControlWrappers.h"
#include "framework/App_Class/views/FileCursorList.h"
#include "framework/App_Class/views/ImageBrowseForm.h"
#include "framework/App_Class/views/PopupEditors.h"
#include "framework/App_Class/views/PrinterDialogs.h"
#include "framework/App_Class/views/ProgressForm.h"
#include "framework/App_Class/views/StandardDialogs.h"
#include "framework/ScriptBindings/App_Class/ClassBindSupport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/widgets/bars/BarManager.h"
#include "platform/widgets/layout/LayoutControl.h"
#include "platform/widgets/tableview/GridTableView.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantList>
#include <QWidget>

#include <memory>

namespace {

using namespace pascal;
using classbind::WrapMember;
using scriptbind::HostArg;
using scriptbind::NotAvailable;
using scriptbind::ObjectArg;
using scriptbind::WrapAs;

// Resolves the script's Self as a QObject handle and turns nil into the script-level access
// violation, so the binding bodies below can dereference the result without checks.
template <class T> T* Self(HostCall& hc)
{
    T* self = ObjectArg<T>(hc.self);
    if (!self)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return self;
}

// For classes bound as plain host objects: the handle is resolved through the registry against
// scriptClass, and a nil result raises the same access violation as Self.
template <class T> T* PlainSelf(HostCall& hc, const char* scriptClass)
{
    T* self = HostArg<T>(hc.self, hc.program->GetRegistry(), scriptClass);
    if (!self)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
    return self;
}

// Every QObject result goes through the registry's QObject wrapping, so the script sees it under
// its registered class.
Value Wrap(HostCall& hc, QObject* object)
{
    return hc.program->GetRegistry().WrapQObject(object);
}

// A non-widget owner, or nil, gives nullptr, so the form is then created without a parent widget
// instead of failing the cast.
QWidget* ParentWidget(HostCall& hc, int index)
{
    QObject* owner = ObjectArg<QObject>(hc.Arg(index));
    return owner && owner->isWidgetType() ? static_cast<QWidget*>(owner) : nullptr;
}

// Views are made by CreateView, which builds them.
template <class T> HostFn CreateViewOf()
{
    // The owner argument is passed unfiltered to CreateView, unlike ParentWidget, and MadeByScript
    // marks the new view as the script's own so its destroy op may delete it.
    return [](HostCall& hc) {
        return Wrap(hc, scripting::MadeByScript(CreateView<T>(ObjectArg<QObject>(hc.Arg(0)))));
    };
}

// The class must already be registered, since the lookup result is used without a check. Handles
// of the class are then treated as QObjects, and freeing goes through ScriptFree under the class
// name, deleting through the QObject base.
void SetQObjectDestroy(Registry& reg, const char* scriptClass)
{
    ClassInfo* cls = reg.FindClass(QString::fromLatin1(scriptClass));
    cls->ops.isQObject = true;
    cls->ops.destroy = scripting::ScriptFree(cls->name, [](void* p) { delete static_cast<QObject*>(p); });
}

// The protected members a script may call as the class library lets it.
struct DialogAccess : TBaseDialog
{
    using TBaseDialog::BuildDialog;
    using TBaseDialog::DoDialogCancel;
    using TBaseDialog::DoDialogOK;
    using TBaseDialog::DoDialogShow;
};

// TSelectDialog's lines as a string list: reads and writes go to the dialog's list box.
class TSelectionStrings : public rtl::TStrings
{
public:
    // The QPointer turns null when the dialog is destroyed, which is what lets Lines report a
    // freed dialog instead of touching freed memory.
    explicit TSelectionStrings(TSelectDialog* ADialog) : m_dialog(ADialog) {}

    // Each call reads the dialog's current lines afresh, so the count follows edits made directly
    // on the dialog.
    int Count() const override { return Lines().size(); }
    QString Strings(int index) const override
    {
        Check(index, Count());
        return Lines().at(index);
    }
    // Edits are copy, change, write back: the whole line list is fetched, one entry replaced, and
    // the full list handed to SetSelections.
    void SetStrings(int index, const QString& s) override
    {
        QStringList lines = Lines();
        Check(index, lines.size());
        lines[index] = s;
        m_dialog->SetSelections(lines);
    }
    // The dialog keeps no objects per line, so reads always give nil and writes are refused.
    QObject* Objects(int) const override { return nullptr; }
    void SetObjects(int, QObject*) override
    {
        NotAvailable(QStringLiteral("TSelectDialog.Selections.Objects"));
    }
    // The bound is one past the end, so inserting at Count appends: with 3 lines, index 3 is
    // accepted and index 4 raises.
    void Insert(int index, const QString& s) override
    {
        QStringList lines = Lines();
        Check(index, lines.size() + 1);
        lines.insert(index, s);
        m_dialog->SetSelections(lines);
    }
    // Removes one entry and writes the shortened list back to the dialog in one SetSelections
    // call.
    void Delete(int index) override
    {
        QStringList lines = Lines();
        Check(index, lines.size());
        lines.removeAt(index);
        m_dialog->SetSelections(lines);
    }
    void Clear() override { m_dialog->SetSelections({}); }

private:
    // Every read and edit goes through here, so any access after the dialog is freed raises an
    // access violation.
    QStringList Lines() const
    {
        if (!m_dialog)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the dialog was freed"));
        return m_dialog->Selections();
    }
    // Valid indexes run from 0 to count - 1; the message carries the rejected index, as a string
    // list would report it.
    static void Check(int index, int count)
    {
        if (index < 0 || index >= count)
            throw rtl::EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    QPointer<TSelectDialog> m_dialog;
};

// One list per dialog, made on first read and freed with the dialog.
rtl::TStrings* SelectionsOf(TSelectDialog* ADialog)
{
    // The list is cached on the dialog as a dynamic property holding a raw pointer; an unset
    // property reads as a null pointer, which marks the first call.
    auto* list = ADialog->property("ozyScriptSelections").value<void*>();
    if (!list) {
        auto* made = new TSelectionStrings(ADialog);
        ADialog->setProperty("ozyScriptSelections", QVariant::fromValue(static_cast<void*>(made)));
        // When the dialog dies, the registry is told first that the list is gone, so script
        // handles to it read as freed before its memory is released.
        QObject::connect(ADialog, &QObject::destroyed, [made] {
            // Cast to TStrings* so the registry is told about the same pointer type the Selections
            // getter wraps.
            Registry::ObjectDestroyed(static_cast<rtl::TStrings*>(made));
            delete made;
        });
        list = made;
    }
    // The void* was stored from a TSelectionStrings*, so it must be converted back to that exact
    // type before the upcast to TStrings.
    return static_cast<rtl::TStrings*>(static_cast<TSelectionStrings*>(list));
}

// Picks the most derived registered class by dynamic_cast, testing the subclasses before the base,
// and falls back to TWrapInfo if that name is not registered; nil wraps as Nil.
Value WrapInfoValue(HostCall& hc, TWrapInfo* info)
{
    Registry& reg = hc.program->GetRegistry();
    if (!info)
        return Value::Nil();
    const char* name = dynamic_cast<TTableColorWrapInfo*>(info)    ? "TTableColorWrapInfo"
                       : dynamic_cast<TPopupEditorWrapInfo*>(info) ? "TPopupEditorWrapInfo"
                                                                   : "TWrapInfo";
    ClassInfo* cls = reg.FindClass(QString::fromLatin1(name));
    return reg.Wrap(info, cls ? cls : reg.FindClass(QStringLiteral("TWrapInfo")), false);
}

// Resolves a wrap info handle through the registry by the TWrapInfo class name rather than as a
// QObject.
TWrapInfo* WrapInfoArg(HostCall& hc, const Value& v)
{
    return HostArg<TWrapInfo>(v, hc.program->GetRegistry(), "TWrapInfo");
}

// The unit's wrappers are globals the framework keeps using; a script may not free them.
void RefuseSharedWrapper(const QObject* AWrapper)
{
    // Nil passes without error; only the two unit-wide wrappers are refused, and the message names
    // whichever one was passed.
    if (AWrapper && (AWrapper == TableViewColorWrapper || AWrapper == PopupEditorWrapper))
        throw rtl::EInvalidOperation(QStringLiteral("The shared %1 cannot be freed by a script")
                                         .arg(AWrapper == PopupEditorWrapper
                                                  ? QStringLiteral("PopupEditorWrapper")
                                                  : QStringLiteral("TableViewColorWrapper")));
}

// A wrap info a wrapper owns goes through that wrapper; a free one is deleted.
void FreeWrapInfo(TWrapInfo* info)
{
    // Only an info that is still the one its wrapper holds under its target key is released
    // through Unwrap, which then does the freeing; an info with no wrapper, no key, or one its
    // wrapper no longer holds is deleted here.
    if (TControlWrapper* wrapper = info->Wrapper()) {
        if (info->TargetKey() && wrapper->FindWrapInfo(info->TargetKey()) == info) {
            wrapper->Unwrap(info->TargetKey());
            return;
        }
    }
    delete info;
}

// Binds the progress form, the image browser and the cursor list, each with its own destroy op set
// before its members are added.
void RegisterForms(Registry& reg)
{
    SetQObjectDestroy(reg, "TProgressForm");
    reg.ExtendClass(QStringLiteral("TProgressForm"))
        .AddMethod("constructor Create(AOwner: TComponent); override;",
                   [](HostCall& hc) {
                       // The owner only becomes the parent when it is a widget.
                       return Wrap(hc, scripting::MadeByScript(new TProgressForm(ParentWidget(hc, 0))));
                   })
        .AddMethod("procedure BeginProgress();",
                   BindMethod([](TProgressForm* self) { self->BeginProgress(); }))
        .AddMethod("procedure EndProgress();", BindMethod([](TProgressForm* self) { self->EndProgress(); }))
        .AddMethod("procedure SetHintLabel(const ACaption: string);",
                   BindMethod([](TProgressForm* self, QString caption) { self->SetHintLabel(caption); }))
        .AddMethod("procedure SetHintFmt(const AFormat: string; AParam: array of const);",
                   BindMethod([](TProgressForm* self, QString format, QVariantList param) {
                       self->SetHintFmt(format, param);
                   }))
        .AddMethod(
            "procedure SetProgress(AMax, APosition: Integer);",
            BindMethod([](TProgressForm* self, int max, int position) { self->SetProgress(max, position); }))
        .AddMethod(
            "procedure SetCancelButtonVisible(AVisible: Boolean);",
            BindMethod([](TProgressForm* self, bool visible) { self->SetCancelButtonVisible(visible); }))
        .AddMethod("function TProgressForm_GetCanceled: Boolean;",
                   BindMethod([](TProgressForm* self) { return self->Canceled(); }))
        .AddProperty("property Canceled: Boolean read TProgressForm_GetCanceled");

    SetQObjectDestroy(reg, "TImageBrowseForm");
    reg.ExtendClass(QStringLiteral("TImageBrowseForm"))
        // The browser asks the handler for its pictures and runs modally until it is closed.
        .AddMethod(
            "procedure BrowseImage(AOnBrowseEvent: TBrowseImageEvent);",
            [](HostCall& hc) {
                // The handler is replaced on every call; clearing it first means passing no
                // handler leaves the browser without one, not with an old script's callback.
                TImageBrowseForm* self = Self<TImageBrowseForm>(hc);
                Program* program = hc.program;
                const Value handler = hc.Arg(0);
                // Reset before the check so a previous handler never survives a call with none.
                self->OnBrowseImage = nullptr;
                if (!scriptbind::IsNoHandler(handler))
                    self->OnBrowseImage = [program, handler](QObject* sender, TBrowseImageAction action,
                                                             QImage& bitmap) {
                        Registry& r = program->GetRegistry();
                        // The bitmap is lent to the script as a handle that does not own it; the
                        // form keeps the image.
                        Value picture = r.Wrap(&bitmap, r.FindClass(QStringLiteral("TBitmap32")), false);
                        // Expire is declared after the handle, so its destructor marks the bitmap
                        // freed when the callback returns or throws, and a script that kept the
                        // handle cannot reach the form's image later.
                        struct Expire
                        {
                            QImage* p;
                            ~Expire() { Registry::ObjectDestroyed(p); }
                        } expire{&bitmap};
                        // The action reaches the script as its integer value, together with the
                        // sender and the lent bitmap.
                        program->Invoke(handler,
                                        {r.WrapQObject(sender), Value::Integer(int(action)), picture});
                    };
                // The handler is installed before RefreshImage and ShowModal, so both already see
                // it; ShowModal blocks until the browser closes.
                self->RefreshImage();
                self->ShowModal();
                return Value();
            })
        .AddMethod("constructor Create(AOwner: TComponent); override;",
                   [](HostCall& hc) {
                       return Wrap(hc, scripting::MadeByScript(new TImageBrowseForm(ParentWidget(hc, 0))));
                   })
        .AddMethod("destructor Destroy(); override;", scripting::DestroyThroughClass)
        .AddMethod("procedure BrowseNext();", BindMethod([](TImageBrowseForm* self) { self->BrowseNext(); }))
        .AddMethod("procedure BrowsePrior();",
                   BindMethod([](TImageBrowseForm* self) { self->BrowsePrior(); }))
        .AddMethod("procedure RefreshImage();",
                   BindMethod([](TImageBrowseForm* self) { self->RefreshImage(); }))
        .AddMethod("procedure ScaleImage(ADelta: Integer);",
                   BindMethod([](TImageBrowseForm* self, int delta) { self->ScaleImage(delta); }))
        .AddMethod("procedure Clear();", BindMethod([](TImageBrowseForm* self) { self->Clear(); }))
        .AddMethod("function TImageBrowseForm_GetImgView: TImgView32;",
                   [](HostCall& hc) {
                       // The view is handed out under the TImgView32 script class.
                       return WrapAs(hc.program->GetRegistry(), Self<TImageBrowseForm>(hc)->ImgView(),
                                     "TImgView32");
                   })
        .AddProperty("property ImgView: TImgView32 read TImageBrowseForm_GetImgView");

    // The class must already be registered. Its destroy op refuses the unit-wide CursorList and
    // otherwise frees through ScriptFree, deleting as TFileCursorList.
    ClassInfo* cursors = reg.FindClass(QStringLiteral("TFileCursorList"));
    cursors->ops.destroy = [guarded = scripting::ScriptFree(QStringLiteral("TFileCursorList"), [](void* p) {
                                delete static_cast<TFileCursorList*>(p);
                            })](void* p) {
        if (static_cast<TFileCursorList*>(p) == CursorList)
            throw rtl::EInvalidOperation(QStringLiteral("The shared CursorList cannot be freed by a script"));
        guarded(p);
    };
    reg.ExtendClass(QStringLiteral("TFileCursorList"))
        .AddMethod("constructor Create(const ACursorPath: string);",
                   [](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       // Wrapped by explicit class, because the cursor list is bound as a plain
                       // host object, not a QObject.
                       return r.Wrap(scripting::MadeByScript(new TFileCursorList(hc.StringArg(0))),
                                     r.FindClass(QStringLiteral("TFileCursorList")), false);
                   })
        .AddMethod(
            "destructor Destroy(); override;",
            [](HostCall& hc) {
                // The class's destroy op runs first; if it throws for the shared CursorList, the
                // registry is not told, so the script's handles stay usable.
                auto* self = PlainSelf<TFileCursorList>(hc, "TFileCursorList");
                hc.program->GetRegistry().FindClass(QStringLiteral("TFileCursorList"))->ops.destroy(self);
                // After a successful free, every script handle to the list reads as freed.
                Registry::ObjectDestroyed(self);
                return Value();
            })
        .AddMethod("function IndexOf(const ACursorName: string): Integer;", [](HostCall& hc) {
            // The index comes straight from the list's own IndexOf as a script Integer.
            return Value::Integer(
                PlainSelf<TFileCursorList>(hc, "TFileCursorList")->IndexOf(hc.StringArg(0)));
        });
}

// Binds the layout view and the dialog classes; protected dialog steps are reached through
// DialogAccess.
void RegisterDialogs(Registry& reg)
{
    // Nine classes get the QObject destroy op here, the two printer dialogs bound in
    // RegisterPrinters among them.
    for (const char* name :
         {"TBaseLayoutView", "TBaseDialog", "TSelectDialog", "TTextDialog", "TDateEditDialog",
          "TCheckBoxDialog", "TCheckListDialog", "TBusinessPrinterDialog", "TReporterSelectDialog"})
        SetQObjectDestroy(reg, name);

    // The script's DoInitView override calls the view's InitView.
    reg.ExtendClass(QStringLiteral("TBaseLayoutView"))
        .AddMethod("procedure DoInitView(); override;",
                   BindMethod([](TBaseLayoutView* self) { self->InitView(); }))
        .AddMethod("procedure FocusFirstControl();",
                   BindMethod([](TBaseLayoutView* self) { self->FocusFirstControl(); }))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TBaseLayoutView>())
        .AddMethod("function TBaseLayoutView_GetViewLayout: TdxLayoutControl;",
                   BindMethod([](TBaseLayoutView* self) { return self->ViewLayout(); }))
        .AddProperty("property ViewLayout: TdxLayoutControl read TBaseLayoutView_GetViewLayout")
        .AddMethod("function TBaseLayoutView_GetIsEmbedded: Boolean;",
                   BindMethod([](TBaseLayoutView* self) { return self->IsEmbedded(); }))
        .AddMethod("procedure TBaseLayoutView_PutIsEmbedded(const Value: Boolean);",
                   BindMethod([](TBaseLayoutView* self, bool v) { self->SetIsEmbedded(v); }))
        .AddProperty("property IsEmbedded: Boolean read TBaseLayoutView_GetIsEmbedded write "
                     "TBaseLayoutView_PutIsEmbedded");

    using D = TBaseDialog;
    // The protected members are named through DialogAccess, whose using-declarations make them
    // reachable; the member pointer has TBaseDialog type, so it can be called on any TBaseDialog
    // handle. Sender is passed as resolved, so nil reaches the dialog as a null QObject.
    reg.ExtendClass(QStringLiteral("TBaseDialog"))
        .AddMethod("function Execute(): Boolean; virtual;",
                   BindMethod([](D* self) { return self->Execute(); }))
        .AddMethod("procedure DoDialogOK(Sender: TObject); virtual;",
                   [](HostCall& hc) {
                       (Self<D>(hc)->*(&DialogAccess::DoDialogOK))(ObjectArg<QObject>(hc.Arg(0)));
                       // These are procedures, so the empty Value is the script's result.
                       return Value();
                   })
        .AddMethod("procedure DoDialogCancel(Sender: TObject); virtual;",
                   [](HostCall& hc) {
                       (Self<D>(hc)->*(&DialogAccess::DoDialogCancel))(ObjectArg<QObject>(hc.Arg(0)));
                       return Value();
                   })
        .AddMethod("procedure DoDialogShow(Sender: TObject); virtual;",
                   [](HostCall& hc) {
                       (Self<D>(hc)->*(&DialogAccess::DoDialogShow))(ObjectArg<QObject>(hc.Arg(0)));
                       return Value();
                   })
        .AddMethod("procedure BuildDialog; virtual;",
                   [](HostCall& hc) {
                       (Self<D>(hc)->*(&DialogAccess::BuildDialog))();
                       return Value();
                   })
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<D>())
        .AddMethod("function TBaseDialog_GetActions: TActionList;",
                   BindMethod([](D* self) { return self->Actions(); }))
        .AddProperty("property Actions: TActionList read TBaseDialog_GetActions")
        .AddMethod("procedure TBaseDialog_PutLayoutAutoSize(const Value: Boolean);",
                   BindMethod([](D* self, bool v) { self->SetLayoutAutoSize(v); }))
        .AddProperty("property LayoutAutoSize: Boolean write TBaseDialog_PutLayoutAutoSize")
        .AddMethod(
            "function TBaseDialog_GetImage: TImage;",
            [](HostCall& hc) { return WrapAs(hc.program->GetRegistry(), Self<D>(hc)->Image(), "TImage"); })
        .AddProperty("property Image: TImage read TBaseDialog_GetImage")
        .AddMethod("procedure TBaseDialog_PutImageName(const Value: string);",
                   BindMethod([](D* self, QString v) { self->SetImageName(v); }))
        .AddProperty("property ImageName: string write TBaseDialog_PutImageName")
        .AddMethod("function TBaseDialog_GetOKButton: TcxButton;",
                   [](HostCall& hc) {
                       return WrapAs(hc.program->GetRegistry(), Self<D>(hc)->OKButton(), "TcxButton");
                   })
        .AddProperty("property OKButton: TcxButton read TBaseDialog_GetOKButton")
        .AddMethod("function TBaseDialog_GetCancelButton: TcxButton;",
                   [](HostCall& hc) {
                       return WrapAs(hc.program->GetRegistry(), Self<D>(hc)->CancelButton(), "TcxButton");
                   })
        .AddProperty("property CancelButton: TcxButton read TBaseDialog_GetCancelButton")
        .AddMethod("function TBaseDialog_GetDialogGroup: TdxLayoutGroup;",
                   BindMethod([](D* self) { return self->DialogGroup(); }))
        .AddProperty("property DialogGroup: TdxLayoutGroup read TBaseDialog_GetDialogGroup")
        .AddMethod("function TBaseDialog_GetBottomGroup: TdxLayoutGroup;",
                   BindMethod([](D* self) { return self->BottomGroup(); }))
        .AddProperty("property BottomGroup: TdxLayoutGroup read TBaseDialog_GetBottomGroup")
        .AddMethod("function TBaseDialog_GetButtonGroup: TdxLayoutGroup;",
                   BindMethod([](D* self) { return self->ButtonGroup(); }))
        .AddProperty("property ButtonGroup: TdxLayoutGroup read TBaseDialog_GetButtonGroup")
        .AddMethod("function TBaseDialog_GetImageItem: TdxLayoutItem;",
                   BindMethod([](D* self) { return self->ImageItem(); }))
        .AddProperty("property ImageItem: TdxLayoutItem read TBaseDialog_GetImageItem")
        .AddMethod("function TBaseDialog_GetOKItem: TdxLayoutItem;",
                   BindMethod([](D* self) { return self->OKItem(); }))
        .AddProperty("property OKItem: TdxLayoutItem read TBaseDialog_GetOKItem")
        .AddMethod("function TBaseDialog_GetCancelItem: TdxLayoutItem;",
                   BindMethod([](D* self) { return self->CancelItem(); }))
        .AddProperty("property CancelItem: TdxLayoutItem read TBaseDialog_GetCancelItem");

    // Selections is the per-dialog string list made on first read, so every read wraps the same
    // list object.
    reg.ExtendClass(QStringLiteral("TSelectDialog"))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TSelectDialog>())
        .AddMethod("function TSelectDialog_GetSelections: TStrings;",
                   [](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       // Wrapped as a plain TStrings; its lifetime ends with the dialog's
                       // destroyed signal, not with the handle.
                       return r.Wrap(SelectionsOf(Self<TSelectDialog>(hc)),
                                     r.FindClass(QStringLiteral("TStrings")), false);
                   })
        .AddProperty("property Selections: TStrings read TSelectDialog_GetSelections")
        .AddMethod("function TSelectDialog_GetSelectIndex: Integer;",
                   BindMethod([](TSelectDialog* self) { return self->SelectIndex(); }))
        .AddMethod("procedure TSelectDialog_PutSelectIndex(const Value: Integer);",
                   BindMethod([](TSelectDialog* self, int v) { self->SetSelectIndex(v); }))
        .AddProperty("property SelectIndex: Integer read TSelectDialog_GetSelectIndex write "
                     "TSelectDialog_PutSelectIndex")
        .AddMethod("function TSelectDialog_GetListBox: TcxListBox;",
                   BindMethod([](TSelectDialog* self) { return self->ListBox(); }))
        .AddProperty("property ListBox: TcxListBox read TSelectDialog_GetListBox");

    // Text reads and writes go straight to the dialog's edit.
    reg.ExtendClass(QStringLiteral("TTextDialog"))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TTextDialog>())
        .AddMethod("function TTextDialog_GetEditItem: TdxLayoutItem;",
                   BindMethod([](TTextDialog* self) { return self->EditItem(); }))
        .AddProperty("property EditItem: TdxLayoutItem read TTextDialog_GetEditItem")
        .AddMethod("function TTextDialog_GetMaskEdit: TcxMaskEdit;",
                   BindMethod([](TTextDialog* self) { return self->MaskEdit(); }))
        .AddProperty("property MaskEdit: TcxMaskEdit read TTextDialog_GetMaskEdit")
        .AddMethod("function TTextDialog_GetText: string;",
                   BindMethod([](TTextDialog* self) { return self->Text(); }))
        .AddMethod("procedure TTextDialog_PutText(const Value: string);",
                   BindMethod([](TTextDialog* self, QString v) { self->SetText(v); }))
        .AddProperty("property Text: string read TTextDialog_GetText write TTextDialog_PutText");

    reg.ExtendClass(QStringLiteral("TDateEditDialog"))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TDateEditDialog>())
        .AddMethod("function TDateEditDialog_GetDateEdit: TcxDateEdit;",
                   BindMethod([](TDateEditDialog* self) { return self->DateEdit(); }))
        .AddProperty("property DateEdit: TcxDateEdit read TDateEditDialog_GetDateEdit")
        .AddMethod("function TDateEditDialog_GetDateItem: TdxLayoutItem;",
                   BindMethod([](TDateEditDialog* self) { return self->DateItem(); }))
        .AddProperty("property DateItem: TdxLayoutItem read TDateEditDialog_GetDateItem");

    reg.ExtendClass(QStringLiteral("TCheckBoxDialog"))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TCheckBoxDialog>())
        .AddMethod("function TCheckBoxDialog_GetCheckBox: TcxCheckBox;",
                   BindMethod([](TCheckBoxDialog* self) { return self->CheckBox(); }))
        .AddProperty("property CheckBox: TcxCheckBox read TCheckBoxDialog_GetCheckBox")
        .AddMethod("function TCheckBoxDialog_GetChecked: Boolean;",
                   BindMethod([](TCheckBoxDialog* self) { return self->Checked(); }))
        .AddMethod("procedure TCheckBoxDialog_PutChecked(const Value: Boolean);",
                   BindMethod([](TCheckBoxDialog* self, bool v) { self->SetChecked(v); }))
        .AddProperty(
            "property Checked: Boolean read TCheckBoxDialog_GetChecked write TCheckBoxDialog_PutChecked");

    // CheckListDialog frees through its class's destroy op like the other dialogs.
    reg.ExtendClass(QStringLiteral("TCheckListDialog"))
        .AddMethod("destructor Destroy(); override;", scripting::DestroyThroughClass)
        .AddMethod("function Execute(): Boolean; override;",
                   BindMethod([](TCheckListDialog* self) { return self->Execute(); }))
        .AddMethod("function GetCheckedValue(ADelimiter: Char = ','): string;",
                   BindMethod([](TCheckListDialog* self, QChar delimiter) {
                       // The delimiter defaults to a comma through the script declaration when the
                       // script omits it.
                       return self->GetCheckedValue(delimiter);
                   }))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<TCheckListDialog>())
        .AddMethod("function TCheckListDialog_GetCheckStrings: TStrings;",
                   [](HostCall& hc) {
                       // CheckStrings lives inside the dialog, so it is wrapped as a member: its
                       // handle reads as freed once the dialog is destroyed.
                       TCheckListDialog* self = Self<TCheckListDialog>(hc);
                       return WrapMember(hc.program->GetRegistry(), self,
                                         static_cast<rtl::TStrings*>(&self->CheckStrings()), "TStrings");
                   })
        .AddProperty("property CheckStrings: TStrings read TCheckListDialog_GetCheckStrings")
        .AddMethod("function TCheckListDialog_GetCheckListBox: TcxCheckListBox;",
                   BindMethod([](TCheckListDialog* self) { return self->CheckListBox(); }))
        .AddProperty("property CheckListBox: TcxCheckListBox read TCheckListDialog_GetCheckListBox")
        .AddMethod("procedure TCheckListDialog_PutItemHeight(const Value: Integer);",
                   BindMethod([](TCheckListDialog* self, int v) { self->SetItemHeight(v); }))
        .AddProperty("property ItemHeight: Integer write TCheckListDialog_PutItemHeight");
}

// Binds TBusinessPrinters with a destroy op guarding the shared instance, plus the two printer
// dialogs.
void RegisterPrinters(Registry& reg)
{
    ClassInfo* printers = reg.FindClass(QStringLiteral("TBusinessPrinters"));
    // The class must already be registered, since the lookup result is used without a check.
    printers->ops.destroy =
        [guarded = scripting::ScriptFree(QStringLiteral("TBusinessPrinters"), [](void* p) {
             // Handles to the Printers list were given out by the getter below, so the registry is
             // told the list is gone before the object holding it is deleted.
             auto* object = static_cast<TBusinessPrinters*>(p);
             Registry::ObjectDestroyed(static_cast<rtl::TStrings*>(&object->Printers()));
             delete object;
         })](void* p) {
            // The unit-wide BusinessPrinters is refused before ScriptFree runs.
            if (static_cast<TBusinessPrinters*>(p) == BusinessPrinters)
                throw rtl::EInvalidOperation(
                    QStringLiteral("The shared BusinessPrinters cannot be freed by a script"));
            guarded(p);
        };
    reg.ExtendClass(QStringLiteral("TBusinessPrinters"))
        .AddMethod("constructor Create();",
                   [](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       return r.Wrap(scripting::MadeByScript(new TBusinessPrinters),
                                     r.FindClass(QStringLiteral("TBusinessPrinters")), false);
                   })
        .AddMethod(
            "destructor Destroy(); override;",
            [](HostCall& hc) {
                // The destroy op runs first; when it refuses the shared instance, the registry is
                // not told and the handles stay valid.
                auto* self = PlainSelf<TBusinessPrinters>(hc, "TBusinessPrinters");
                hc.program->GetRegistry().FindClass(QStringLiteral("TBusinessPrinters"))->ops.destroy(self);
                Registry::ObjectDestroyed(self);
                return Value();
            })
        .AddMethod("procedure RegisterBusinessPrinter(BusinessName: string);",
                   [](HostCall& hc) {
                       PlainSelf<TBusinessPrinters>(hc, "TBusinessPrinters")
                           ->RegisterBusinessPrinter(hc.StringArg(0));
                       return Value();
                   })
        .AddMethod("function GetBusinessPrinter(BusinessName: string): string;",
                   [](HostCall& hc) {
                       return Value::String(PlainSelf<TBusinessPrinters>(hc, "TBusinessPrinters")
                                                ->GetBusinessPrinter(hc.StringArg(0)));
                   })
        .AddMethod("function TBusinessPrinters_GetPrinters: TStringList;",
                   [](HostCall& hc) {
                       Registry& r = hc.program->GetRegistry();
                       auto* self = PlainSelf<TBusinessPrinters>(hc, "TBusinessPrinters");
                       // The list is wrapped without ownership as TStringList; freeing its owner
                       // through the destroy op above invalidates these handles.
                       return r.Wrap(static_cast<rtl::TStrings*>(&self->Printers()),
                                     r.FindClass(QStringLiteral("TStringList")), false);
                   })
        .AddProperty("property Printers: TStringList read TBusinessPrinters_GetPrinters");

    reg.ExtendClass(QStringLiteral("TBusinessPrinterDialog"))
        .AddMethod(
            "constructor Create(AOwner: TComponent; APrinters: TBusinessPrinters);",
            [](HostCall& hc) {
                // A nil printers argument raises here, so the dialog is never created without one;
                // the dialog comes from the class's Create factory rather than a direct
                // constructor.
                auto* printers =
                    HostArg<TBusinessPrinters>(hc.Arg(1), hc.program->GetRegistry(), "TBusinessPrinters");
                if (!printers)
                    throw rtl::EAccessViolation(QStringLiteral("Access violation: the printers are nil"));
                return Wrap(hc, scripting::MadeByScript(
                                    TBusinessPrinterDialog::Create(ObjectArg<QObject>(hc.Arg(0)), printers)));
            })
        .AddMethod("function Execute(): Boolean; override;",
                   BindMethod([](TBusinessPrinterDialog* self) { return self->Execute(); }));

    using R = TReporterSelectDialog;
    reg.ExtendClass(QStringLiteral("TReporterSelectDialog"))
        .AddMethod("function Execute(): Boolean; override;",
                   BindMethod([](R* self) { return self->Execute(); }))
        .AddMethod("constructor Create(AOwner: TComponent); virtual;", CreateViewOf<R>())
        .AddMethod("function TReporterSelectDialog_GetReporterName: string;",
                   BindMethod([](R* self) { return self->ReporterName(); }))
        .AddProperty("property ReporterName: string read TReporterSelectDialog_GetReporterName")
        .AddMethod("function TReporterSelectDialog_GetPrintPreview: Boolean;",
                   BindMethod([](R* self) { return self->PrintPreview(); }))
        .AddMethod("procedure TReporterSelectDialog_PutPrintPreview(const Value: Boolean);",
                   BindMethod([](R* self, bool v) { self->SetPrintPreview(v); }))
        .AddProperty("property PrintPreview: Boolean read TReporterSelectDialog_GetPrintPreview write "
                     "TReporterSelectDialog_PutPrintPreview")
        .AddMethod("function TReporterSelectDialog_GetPrinterName: string;",
                   BindMethod([](R* self) { return self->PrinterName(); }))
        .AddMethod("procedure TReporterSelectDialog_PutPrinterName(const Value: string);",
                   BindMethod([](R* self, QString v) { self->SetPrinterName(v); }))
        .AddProperty("property PrinterName: string read TReporterSelectDialog_GetPrinterName write "
                     "TReporterSelectDialog_PutPrinterName");
}

// Binds wrap infos, the wrappers that own them, the popup menu wrapper, the colour wrap info and
// the download thread.
void RegisterWrappers(Registry& reg)
{
    // Freeing either wrap info class from script goes through FreeWrapInfo, so an info a wrapper
    // still holds is released by that wrapper.
    for (const char* name : {"TWrapInfo", "TTableColorWrapInfo"})
        reg.FindClass(QString::fromLatin1(name))->ops.destroy = [](void* p) {
            FreeWrapInfo(static_cast<TWrapInfo*>(p));
        };
    // A process-wide hook: whenever a wrap info reports being freed, however it goes, its script
    // handles are invalidated; the const_cast is there because the registry takes a non-const
    // pointer.
    TWrapInfo::FreeNotification = [](const TWrapInfo* info) {
        Registry::ObjectDestroyed(const_cast<TWrapInfo*>(info));
    };
    reg.ExtendClass(QStringLiteral("TWrapInfo"))
        .AddMethod(
            "constructor Create(ATarget: TComponent); virtual;",
            [](HostCall& hc) { return WrapInfoValue(hc, new TWrapInfo(ObjectArg<QObject>(hc.Arg(0)))); })
        .AddMethod("destructor Destroy(); override;",
                   [](HostCall& hc) {
                       // Unlike Wrap and UnWrap, Destroy on a nil handle raises an access
                       // violation.
                       TWrapInfo* self = WrapInfoArg(hc, hc.self);
                       if (!self)
                           throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
                       FreeWrapInfo(self);
                       return Value();
                   })
        .AddMethod("procedure Wrap(); virtual;",
                   [](HostCall& hc) {
                       // Wrap and UnWrap on a nil or unresolved handle do nothing instead of
                       // raising.
                       if (TWrapInfo* self = WrapInfoArg(hc, hc.self))
                           self->Wrap();
                       return Value();
                   })
        .AddMethod("procedure UnWrap(); virtual;",
                   [](HostCall& hc) {
                       if (TWrapInfo* self = WrapInfoArg(hc, hc.self))
                           self->UnWrap();
                       return Value();
                   })
        .AddMethod("function TWrapInfo_GetTarget: TComponent;",
                   [](HostCall& hc) {
                       TWrapInfo* self = WrapInfoArg(hc, hc.self);
                       // A nil Self reads the target as nil.
                       return Wrap(hc, self ? self->Target() : nullptr);
                   })
        .AddProperty("property Target: TComponent read TWrapInfo_GetTarget")
        .AddMethod("function TWrapInfo_GetWrapper: TControlWrapper;",
                   [](HostCall& hc) {
                       TWrapInfo* self = WrapInfoArg(hc, hc.self);
                       return Wrap(hc, self ? self->Wrapper() : nullptr);
                   })
        .AddProperty("property Wrapper: TControlWrapper read TWrapInfo_GetWrapper");

    // Both wrapper classes are QObjects; their destroy op refuses the two unit-wide wrappers
    // before ScriptFree deletes through the QObject base.
    for (const char* name : {"TControlWrapper", "TTableViewColorWrapper"}) {
        ClassInfo* cls = reg.FindClass(QString::fromLatin1(name));
        cls->ops.isQObject = true;
        cls->ops.destroy = [guarded = scripting::ScriptFree(
                                cls->name, [](void* p) { delete static_cast<QObject*>(p); })](void* p) {
            RefuseSharedWrapper(static_cast<QObject*>(p));
            guarded(p);
        };
    }
    reg.ExtendClass(QStringLiteral("TControlWrapper"))
        .AddMethod("constructor Create(AOwner: TComponent); override;",
                   [](HostCall& hc) {
                       return Wrap(
                           hc, scripting::MadeByScript(new TControlWrapper(ObjectArg<QObject>(hc.Arg(0)))));
                   })
        .AddMethod("destructor Destroy(); override;", scripting::DestroyThroughClass)
        .AddMethod("function Wrap(ATarget: TComponent): TWrapInfo; virtual;",
                   [](HostCall& hc) {
                       // The returned info is wrapped under its most derived registered class.
                       return WrapInfoValue(hc,
                                            Self<TControlWrapper>(hc)->Wrap(ObjectArg<QObject>(hc.Arg(0))));
                   })
        // The wrapper takes the wrap info over; it may belong to no other wrapper.
        .AddMethod("procedure AddWrap(AWrapInfo: TWrapInfo);",
                   [](HostCall& hc) {
                       // The info must be unowned: a second owner would delete it twice, hence the
                       // check on Wrapper.
                       TControlWrapper* self = Self<TControlWrapper>(hc);
                       TWrapInfo* info = WrapInfoArg(hc, hc.Arg(0));
                       if (!info)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the wrap info is nil"));
                       if (info->Wrapper())
                           throw rtl::EInvalidOperation(
                               QStringLiteral("The wrap info belongs to a wrapper already"));
                       // From here on the wrapper owns the info through the unique_ptr, and
                       // FreeWrapInfo routes the script's frees through Unwrap.
                       self->AddWrap(std::unique_ptr<TWrapInfo>(info));
                       return Value();
                   })
        .AddMethod("procedure Unwrap(ATarget: TComponent); virtual;",
                   [](HostCall& hc) {
                       Self<TControlWrapper>(hc)->Unwrap(ObjectArg<QObject>(hc.Arg(0)));
                       return Value();
                   })
        .AddMethod("function TControlWrapper_GetWrapInfoClass: TWrapInfoClass;",
                   [](HostCall& hc) {
                       // The class is picked by wrapper kind, the colour wrapper tested first;
                       // TWrapInfo is used when the chosen name is not registered.
                       TControlWrapper* self = Self<TControlWrapper>(hc);
                       const char* name = qobject_cast<TTableViewColorWrapper*>(self) ? "TTableColorWrapInfo"
                                          : qobject_cast<TPopupEditorWrapper*>(self)  ? "TPopupEditorWrapInfo"
                                                                                      : "TWrapInfo";
                       Registry& r = hc.program->GetRegistry();
                       ClassInfo* cls = r.FindClass(QString::fromLatin1(name));
                       return Value::ClassRef(cls ? cls : r.FindClass(QStringLiteral("TWrapInfo")));
                   })
        .AddProperty("property WrapInfoClass: TWrapInfoClass read TControlWrapper_GetWrapInfoClass");

    // Set explicitly as a plain host object, so handles are not treated as QObjects, and the
    // shared TableViewPopupMenuWrapper may not be freed.
    ClassInfo* menuWrapper = reg.FindClass(QStringLiteral("TTableViewPopupMenuWrapper"));
    menuWrapper->ops.isQObject = false;
    menuWrapper->ops.destroy =
        [guarded = scripting::ScriptFree(QStringLiteral("TTableViewPopupMenuWrapper"), [](void* p) {
             delete static_cast<TTableViewPopupMenuWrapper*>(p);
         })](void* p) {
            if (static_cast<TTableViewPopupMenuWrapper*>(p) == TableViewPopupMenuWrapper)
                throw rtl::EInvalidOperation(
                    QStringLiteral("The shared TableViewPopupMenuWrapper cannot be freed by a script"));
            guarded(p);
        };
    reg.ExtendClass(QStringLiteral("TTableViewPopupMenuWrapper"))
        .AddMethod(
            "procedure WrapTableView(ATableView: TcxCustomGridTableView; APopupMenu: TdxBarPopupMenu);",
            [](HostCall& hc) {
                // The table view argument is resolved as a TcxGridDBTableView and the menu as a
                // TdxBarPopupMenu.
                auto* self = PlainSelf<TTableViewPopupMenuWrapper>(hc, "TTableViewPopupMenuWrapper");
                self->WrapTableView(ObjectArg<TcxGridDBTableView>(hc.Arg(0)),
                                    ObjectArg<TdxBarPopupMenu>(hc.Arg(1)));
                return Value();
            })
        .AddMethod("constructor Create;", [](HostCall& hc) {
            Registry& r = hc.program->GetRegistry();
            // Wrapped by explicit class, as a plain host object.
            return r.Wrap(scripting::MadeByScript(new TTableViewPopupMenuWrapper),
                          r.FindClass(QStringLiteral("TTableViewPopupMenuWrapper")), false);
        });

    // Shared by the colour members: Self must be a TTableColorWrapInfo, and nil or any other wrap
    // info raises an invalid cast.
    auto colorInfo = [](HostCall& hc) -> TTableColorWrapInfo* {
        auto* info = dynamic_cast<TTableColorWrapInfo*>(WrapInfoArg(hc, hc.self));
        if (!info)
            throw rtl::EInvalidCast(QStringLiteral("Invalid class typecast: no TTableColorWrapInfo"));
        return info;
    };
    reg.ExtendClass(QStringLiteral("TTableColorWrapInfo"))
        .AddMethod("procedure Wrap(); override;",
                   [colorInfo](HostCall& hc) {
                       colorInfo(hc)->Wrap();
                       return Value();
                   })
        .AddMethod("procedure UnWrap(); override;",
                   [colorInfo](HostCall& hc) {
                       colorInfo(hc)->UnWrap();
                       return Value();
                   })
        .AddMethod("constructor Create(ATarget: TComponent); virtual;",
                   [](HostCall& hc) {
                       // The new info belongs to no wrapper yet, so freeing it from script deletes
                       // it directly.
                       return WrapInfoValue(hc, new TTableColorWrapInfo(ObjectArg<QObject>(hc.Arg(0))));
                   })
        .AddMethod("function TTableColorWrapInfo_GetDataTable: TDADataTable;",
                   [colorInfo](HostCall& hc) { return Wrap(hc, colorInfo(hc)->DataTable()); })
        .AddProperty("property DataTable: TDADataTable read TTableColorWrapInfo_GetDataTable")
        .AddMethod("function TTableColorWrapInfo_GetColorField: string;",
                   [colorInfo](HostCall& hc) { return Value::String(colorInfo(hc)->ColorField()); })
        .AddProperty("property ColorField: string read TTableColorWrapInfo_GetColorField")
        .AddMethod("function TTableColorWrapInfo_GetColorNodes: TColorNodes;",
                   [colorInfo](HostCall& hc) {
                       QVariantList nodes;
                       // The nodes are copied into a new list on every read, so changing the
                       // script's array does not reach the wrap info.
                       for (const rtl::Variant& node : colorInfo(hc)->ColorNodes())
                           nodes << node;
                       return HostConv<QVariantList>::To(nodes, hc.program->GetRegistry());
                   })
        // The nodes and colours come from the table's attributes when the view is wrapped.
        .AddMethod("procedure TTableColorWrapInfo_PutColorNodes(const Value: TColorNodes);",
                   [](HostCall&) -> Value {
                       // The write side exists only so the property has a setter; it reports
                       // through NotAvailable.
                       NotAvailable(QStringLiteral("TTableColorWrapInfo.ColorNodes (write)"));
                   })
        .AddProperty("property ColorNodes: TColorNodes read TTableColorWrapInfo_GetColorNodes write "
                     "TTableColorWrapInfo_PutColorNodes")
        .AddMethod("function TTableColorWrapInfo_GetColors: TColorArray;",
                   [colorInfo](HostCall& hc) {
                       QVariantList colors;
                       // Colours reach the script as their integer values, copied like the nodes.
                       for (gui::TColor color : colorInfo(hc)->Colors())
                           colors << int(color);
                       return HostConv<QVariantList>::To(colors, hc.program->GetRegistry());
                   })
        .AddMethod(
            "procedure TTableColorWrapInfo_PutColors(const Value: TColorArray);",
            [](HostCall&) -> Value { NotAvailable(QStringLiteral("TTableColorWrapInfo.Colors (write)")); })
        .AddProperty("property Colors: TColorArray read TTableColorWrapInfo_GetColors write "
                     "TTableColorWrapInfo_PutColors");

    reg.ExtendClass(QStringLiteral("TTableViewColorWrapper"))
        .AddMethod("constructor Create(AOwner: TComponent); override;",
                   [](HostCall& hc) {
                       return Wrap(hc, scripting::MadeByScript(
                                           new TTableViewColorWrapper(ObjectArg<QObject>(hc.Arg(0)))));
                   })
        .AddMethod("function Wrap(ATarget: TComponent): TWrapInfo; override;", [](HostCall& hc) {
            // The wrap info comes from the colour wrapper's own Wrap and is wrapped under its most
            // derived registered class.
            return WrapInfoValue(hc, Self<TTableViewColorWrapper>(hc)->Wrap(ObjectArg<QObject>(hc.Arg(0))));
        });

    // The script's own download: freeing it waits for the download to end.
    SetQObjectDestroy(reg, "THttpDownloadThread");
    // Freed through the QObject destroy op set just above.
    reg.ExtendClass(QStringLiteral("THttpDownloadThread"))
        .AddMethod("constructor Create(Url, FileName: string; PrograssHandle: HWND);", [](HostCall& hc) {
            // The third argument is the script's integer handle, passed on as quintptr.
            return Wrap(hc, scripting::MadeByScript(new THttpDownloadThread(hc.StringArg(0), hc.StringArg(1),
                                                                            quintptr(hc.IntArg(2)))));
        });
}

} // namespace

namespace classbind {

// Every step looks classes up and uses the results unchecked, so all these classes must be
// registered before this runs.
void RegisterClassMembers(Registry& reg)
{
    RegisterForms(reg);
    RegisterDialogs(reg);
    RegisterPrinters(reg);
    RegisterWrappers(reg);
}

} // namespace classbind
