#pragma once
// An application core with tool-bar pictures and the view builder's module, a small data
// view with a plain list where a grid would go, and local data objects that record the
// filter and refresh calls the views make.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DAView/views/CustomDataView.h"
#include "framework/App_DAView/views/DataViewControls.h"
#include "framework/App_DAView/views/FormDataView.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"

#include "platform/dataaccess/DATableWalk.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include <ostream>

// A key pressed and released at the widget.
using testsupport::PressKey;

// Closes a dialog that a modal run's drive left open, as its Cancel button does.
inline void CancelDialogLeftOpen(QWidget* window)
{
    if (auto* dialog = qobject_cast<TBaseDialog*>(window); dialog && dialog->ModalResult() == mrNone)
        dialog->DialogCancelClick();
}

// A data view whose content is a plain list; it shows exactly the listed fields and keeps
// its content width in the user settings, as the grid views keep their column widths.
class TTestDataView : public TCustomDataView
{
    Q_OBJECT
public:
    explicit TTestDataView(QObject* AOwner = nullptr) : TCustomDataView(AOwner) {}
    ~TTestDataView() override { SaveLayoutOnDestroy(); }

    QListWidget* Content = nullptr;
    int Built = 0;

    void SetViewData(TCustomData* AData) override
    {
        TCustomDataView::SetViewData(AData);
        if (!AData)
            return;
        BuildFilterFields();
        RestoreViewLayout(AppCore ? AppCore->UserIni() : nullptr);
        ++Built;
    }
    void SetVisibleFields(const QString& AFieldNames) override
    {
        da::TDADataTable* table = ViewData()->Table();
        for (int i = 0; i < table->FieldCount(); ++i)
            table->Fields(i)->SetVisible(FieldNameListed(AFieldNames, table->Fields(i)->Name()));
    }
    void SaveViewLayout(rtl::TIniFile* AIniFile) override
    {
        WriteLayoutInteger(AIniFile, QStringLiteral("ContentWidth"), Content->minimumWidth());
    }
    void RestoreViewLayout(rtl::TIniFile* AIniFile) override
    {
        Content->setMinimumWidth(
            ReadLayoutInteger(AIniFile, QStringLiteral("ContentWidth"), Content->minimumWidth()));
    }

protected:
    void BuildControls() override
    {
        TCustomDataView::BuildControls();
        if (Content)
            return;
        Content = new QListWidget(this);
        TdxLayoutItem* item = ContentGroup()->CreateItem(Content);
        item->SetAlignHorz(ahClient);
        item->SetAlignVert(avClient);
    }
};

// A local data object that records what the views ask of it.
class TRecordingData : public TCustomData
{
    Q_OBJECT
public:
    TRecordingData(QObject* AOwner, TDataConnection* AConnection, const QString& AService,
                   const QString& AName)
        : TCustomData(AOwner, AConnection, AService, AName)
    {
    }
    void Refresh() override
    {
        ++Refreshes;
        TCustomData::Refresh();
    }
    void DoLocalFilter(const QString& AText) override
    {
        Calls << QStringLiteral("local:") + AText;
        TCustomData::DoLocalFilter(AText);
    }
    void DoServerFilter(const QString& AText) override { Calls << QStringLiteral("server:") + AText; }
    void Save() override
    {
        if (FailSave && CanSave())
            throw rtl::Exception(QStringLiteral("保存失败"));
        TCustomData::Save();
    }
    bool FailSave = false;

    int Refreshes = 0;
    QStringList Calls;
};

class DataViewFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        const QString dir = m_root + QStringLiteral("image/tool/");
        QDir().mkpath(dir);
        for (const char* name : {"query", "print", "post", "add", "export"}) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(qRgb(40, 120, 200));
            ASSERT_TRUE(picture.save(dir + QLatin1String(name) + QStringLiteral(".png")));
        }
        m_core->SetToolBarImage(new TFileImageList(m_core.get(), dir, QString(), QString(), 16, 16));
        InitializeApp_DevExpress();
        TActionUpdater::Instance().SetIdleUpdates(false);
        rtl::ModalSeam::ClearPending();
        rtl::ModalSeam::ClearHistory();
        CustomDataPrintProc = nullptr;
    }
    void TearDown() override
    {
        EXPECT_EQ(rtl::ModalSeam::Pending(), 0) << "an answer was left unused";
        rtl::ModalSeam::ClearPending();
        CustomDataPrintProc = nullptr;
        FreeEditDataForm();
        TActionUpdater::Instance().SetIdleUpdates(true);
        FinalizeApp_DevExpress();
        CoreFixture::TearDown();
    }

    // A local table ID, Name, Category, Selected with the given table attributes
    // (";"-separated) and rows "name/category/selected".
    std::unique_ptr<TRecordingData> LocalData(const QString& attributes, const QStringList& rows = {},
                                              const QString& logicalName = QStringLiteral("Patients"))
    {
        auto data = std::make_unique<TRecordingData>(nullptr, nullptr, QString(), logicalName);
        data->CreateLocalTableFields(attributes,
                                     {QStringLiteral("ID"), QStringLiteral("Name"),
                                      QStringLiteral("Category"), QStringLiteral("Selected")},
                                     {da::TDADataType::datInteger, da::TDADataType::datWideString,
                                      da::TDADataType::datString, da::TDADataType::datBoolean},
                                     {0, 20, 8, 0}, {QString(), QString(), QString(), QString()});
        data->ApplyTableAttributes();
        data->Open();
        int id = 0;
        for (const QString& row : rows) {
            const QStringList parts = row.split(QLatin1Char('/'));
            data->Insert();
            data->SetAsInteger(QStringLiteral("ID"), ++id);
            data->SetAsString(QStringLiteral("Name"), parts.value(0));
            data->SetAsString(QStringLiteral("Category"), parts.value(1));
            data->SetAsBoolean(QStringLiteral("Selected"), parts.value(2) == QStringLiteral("1"));
            data->Save();
        }
        if (!rows.isEmpty())
            data->First();
        return data;
    }
    template <class T = TTestDataView> std::unique_ptr<T> View()
    {
        return std::unique_ptr<T>(CreateView<T>(nullptr));
    }
    static QStringList Selected(TCustomData* data)
    {
        QStringList names;
        da::TDADataTable* t = data->Table();
        da::TDACursorKeeper keep(t);
        for (int p = 0; p < t->ViewCount(); ++p) {
            t->GotoBookmark(t->ViewBookmark(p));
            if (data->AsBoolean(QStringLiteral("Selected")))
                names << data->AsString(QStringLiteral("Name"));
        }
        return names;
    }
    static void Settle() { testsupport::Settle(); }
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        PressKey(target, key, modifiers);
    }
    // The next modal window runs for real; drive runs once it is shown, and a data view it
    // leaves open is cancelled.
    static void RunAnswered(const std::function<void(QWidget*)>& drive)
    {
        testsupport::RunNextModal(drive, [](QWidget* window) {
            if (auto* view = qobject_cast<TCustomDataView*>(window); view && view->ModalResult() == dvmrNone)
                view->SetModalResult(dvmrCancel);
        });
    }
    QString LogText() const { return AppCore->Logger()->Text(); }
};
