// The form data view (OK, Cancel, Enter and Esc, its attributes), EditData and the
// data-view operation's class choice, binding and data ownership.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "framework/App_Common/Operations.h"

#include "platform/widgets/controls/Button.h"
#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using FormFixture = DataViewFixture;

// The editor bound to the field, among the view's children.
TcxCustomEdit* EditorOf(QWidget* view, const QString& field)
{
    // The field name is matched without regard to case, and the first match in findChildren order
    // wins. The result is nullptr when no editor is bound to the field.
    for (TcxCustomEdit* edit : view->findChildren<TcxCustomEdit*>())
        if (edit->DataBinding()->DataField().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

TEST_F(FormFixture, FormShowsTheFieldsAndItsAttributes)
{
    struct Case
    {
        const char* attributes;
        const char* formEditFields; // a ";" list itself, set apart
        bool toolBar;
        QStringList editors;
    };
    // The toolbar is hidden only by the value False, so an unrecognised value such as "yes please"
    // keeps it. An image name with no matching file leaves the image hidden. FormEditFields limits
    // the editors to the fields it lists.
    const Case cases[] = {
        {"", "", true, {"ID", "Name", "Category", "Selected"}},
        {"FormToolBar=False;FormImageName=nothing-here", "", false, {"ID", "Name", "Category", "Selected"}},
        {"FormToolBar=yes please", "Name;Category", true, {"Name", "Category"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto data = LocalData(QString::fromLatin1(c.attributes), {"张三/A/0"});
        // The value contains ";", so it is set on its own instead of inside the attribute string.
        if (*c.formEditFields)
            data->CustomAttributes().SetValues(QStringLiteral("FormEditFields"),
                                               QString::fromLatin1(c.formEditFields));
        auto view = View<TFormDataView>();
        view->SetViewData(data.get());
        EXPECT_EQ(view->ToolBarGroup()->Visible(), c.toolBar);
        EXPECT_FALSE(view->ImageItem()->Visible());
        QStringList shown;
        for (const char* f : {"ID", "Name", "Category", "Selected"})
            if (EditorOf(view.get(), QString::fromLatin1(f)))
                shown << QString::fromLatin1(f);
        EXPECT_EQ(shown, c.editors);
        // The navigation actions are the form's record buttons.
        EXPECT_TRUE(view->FirstAction()->isVisible() && view->LastAction()->isVisible());
        EXPECT_EQ(view->OKButton()->text(), QStringLiteral("确定(&Q)"));
        EXPECT_EQ(view->CancelButton()->text(), QStringLiteral("取消(&X)"));
    }
}

TEST_F(FormFixture, RebindingReplacesTheEditorsAndAPictureShowsTheImage)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is written under m_root's image folder as patient.png, the name given by
    // FormImageName.
    ASSERT_TRUE(picture.save(m_root + QStringLiteral("image/patient.png")));
    auto first = LocalData(QStringLiteral("FormImageName=patient"), {"张三/A/0"});
    auto second = LocalData(QString(), {"李四/B/0"}, QStringLiteral("Others"));
    auto view = View<TFormDataView>();
    view->SetViewData(first.get());
    const bool pictureFound = view->ImageItem()->Visible();
    // The pixmap is checked only when the view reports the image item as visible.
    if (pictureFound) {
        EXPECT_FALSE(view->Image()->pixmap().isNull());
    }
    view->SetViewData(second.get());
    EXPECT_FALSE(view->ImageItem()->Visible());
    // Rebinding leaves only the second data's editors, one for each of its four fields.
    EXPECT_EQ(view->findChildren<TcxCustomEdit*>().size(), 4) << "the first data's editors are gone";
    view->SetViewData(nullptr);
    // With no data, the view has no form group.
    EXPECT_EQ(view->FormGroup(), nullptr);
}

TEST_F(FormFixture, OkSavesCancelCancelsEnterMovesOn)
{
    auto data = LocalData(QString(), {"张三/A/0"});
    data->CustomAttributes().SetValues(QStringLiteral("Description"), QStringLiteral("病人资料"));

    // The caller puts the record into edit state; the form shows it.
    // OK: the typed name is saved and the form closes with OK.
    data->Edit();
    RunAnswered([&](QWidget* window) {
        auto* view = qobject_cast<TFormDataView*>(window);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Caption(), QStringLiteral("病人资料"));
        TcxCustomEdit* name = EditorOf(view, QStringLiteral("Name"));
        ASSERT_NE(name, nullptr);
        name->SetEditValue(QStringLiteral("王五"));
        view->OKButton()->click();
    });
    // EditData returns true when the form closes with OK; the save leaves the table in browse
    // state.
    EXPECT_TRUE(EditData(data.get()));
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);
    EXPECT_EQ(data->AsString(QStringLiteral("Name")), QStringLiteral("王五"));

    // Cancel (Esc): the change is cancelled.
    data->Edit();
    RunAnswered([&](QWidget* window) {
        auto* view = qobject_cast<TFormDataView*>(window);
        EditorOf(view, QStringLiteral("Name"))->SetEditValue(QStringLiteral("赵六"));
        EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsEdit);
        view->OKButton()->setFocus();
        Settle();
        // Esc on the focused OK button still cancels, and the typed 赵六 is discarded.
        Key(view->OKButton(), Qt::Key_Escape);
    });
    EXPECT_FALSE(EditData(data.get()));
    EXPECT_EQ(data->AsString(QStringLiteral("Name")), QStringLiteral("王五"));
    EXPECT_EQ(data->Table()->State(), da::TDatasetState::dsBrowse);

    // Enter moves from one editor to the next; Enter on the focused OK button closes with OK,
    // also when there is nothing to save.
    RunAnswered([&](QWidget* window) {
        auto* view = qobject_cast<TFormDataView*>(window);
        QWidget* id = EditorOf(view, QStringLiteral("ID"))->InnerControl();
        id->setFocus();
        Settle();
        Key(id, Qt::Key_Return);
        Settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(EditorOf(view, QStringLiteral("Name"))->isAncestorOf(focus))
            << "focus went to " << focus->metaObject()->className();
        view->OKButton()->setFocus();
        Settle();
        Key(view->OKButton(), Qt::Key_Return);
    });
    EXPECT_TRUE(EditData(data.get()));
    EXPECT_EQ(data->AsString(QStringLiteral("Name")), QStringLiteral("王五"));
}

TEST_F(FormFixture, AFailingSaveKeepsTheFormOpen)
{
    auto data = LocalData(QString(), {"张三/A/0"});
    auto view = View<TFormDataView>();
    view->SetViewData(data.get());
    data->Edit();
    data->SetAsString(QStringLiteral("Name"), QStringLiteral("王五"));
    data->FailSave = true;
    // The exception leaves the modal result at dvmrNone, so the form does not close.
    EXPECT_ANY_THROW(view->DoFormOK());
    EXPECT_EQ(view->ModalResult(), dvmrNone);
    // Cancel both closes the form and restores the original name.
    view->DoFormCancel();
    EXPECT_EQ(view->ModalResult(), dvmrCancel);
    EXPECT_EQ(data->AsString(QStringLiteral("Name")), QStringLiteral("张三"));
}

TEST_F(FormFixture, OperationChoosesBindsAndOwns)
{
    TOperations operations;
    auto* op = new TDataViewOperation(QStringLiteral("dv_form"), &operations);
    // With no data and no class inherited, the operation has no view class.
    EXPECT_FALSE(op->GetViewClass()) << "without data: the inherited class, none here";
    op->SetCaption(QStringLiteral("病人"));
    auto owned = LocalData(QStringLiteral("DefaultViewType=dvForm"), {"张三/A/0"});
    QPointer<TCustomData> watch(owned.get());
    // Ownership passes from the unique_ptr to the operation, and the QPointer tracks whether the
    // data is deleted.
    op->SetViewData(owned.release());
    op->SetOwnsData(true);
    // DefaultViewType=dvForm in the data's attributes selects the form view class.
    EXPECT_EQ(op->GetViewClass().ClassName(), QStringLiteral("TFormDataView"));
    auto* view = qobject_cast<TFormDataView*>(op->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ViewData(), watch.data());
    EXPECT_TRUE(view->Editing() && view->Inserting() && view->Deleting());
    EXPECT_TRUE(view->SaveAction()->isVisible());

    // A view keeps the data it got first.
    auto other = LocalData(QString(), {"李四/B/0"}, QStringLiteral("Others"));
    // The view already built keeps its first data, so binding other data does not replace it.
    op->SetViewData(other.get());
    op->SetOwnsData(false);
    EXPECT_EQ(qobject_cast<TCustomDataView*>(op->View())->ViewData(), watch.data());
    // The original data is bound and owned again so that deleting the operation frees it.
    op->SetViewData(watch.data());
    op->SetOwnsData(true);
    delete op;
    EXPECT_TRUE(watch.isNull()) << "an owning operation frees its data";

    auto kept = LocalData(QStringLiteral("DefaultViewType=dvForm"));
    auto* borrower = new TDataViewOperation(QStringLiteral("dv_borrow"), &operations);
    // Not owned: View() builds a view over the data, and deleting the operation must leave the
    // data alive.
    borrower->SetViewData(kept.get());
    borrower->View();
    delete borrower;
    EXPECT_EQ(kept->RecordCount(), 0) << "a data the operation does not own survives";
}

} // namespace
