/*
 * Declares the framework's script types in a registry: classes with their parents, enumerations,
 * class references, interfaces with their GUID strings, and procedural or array type aliases, all
 * given as names and Pascal type text. The platform classes are registered first, and then each
 * namespace is begun once in a fixed order. Afterwards each namespace is begun again while its
 * members are added. A class from a later namespace can therefore derive from one added earlier,
 * because the lists below are ordered so that every ancestor precedes its descendants.
 */
#include "framework/ScriptBindings/ScriptTypes/ScriptTypes.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformClasses.h"

#include <QStringList>

namespace {

// Begins ns, then adds each pair in list order, with the class name first and the parent name
// second. Each list puts a parent before the classes that name it, for example TBaseOperation
// before TProcOperation and TViewOperation.
void Classes(pascal::Registry& reg, const char* ns,
             std::initializer_list<std::pair<const char*, const char*>> list)
{
    reg.BeginNamespace(QString::fromLatin1(ns));
    for (const auto& [name, parent] : list)
        reg.AddClass(QString::fromLatin1(name), QString::fromLatin1(parent));
}

// Members arrive as one space-separated string, so "mtDebug mtInfo mtWarning mtError" becomes four
// names in that order. split keeps empty parts by default, so a doubled space would add an empty
// member name.
void Enumeration(pascal::Registry& reg, const char* name, const char* members)
{
    reg.AddEnumeration(QString::fromLatin1(name), QString::fromLatin1(members).split(QLatin1Char(' ')));
}

} // namespace

void RegisterFrameworkScriptTypes(pascal::Registry& reg)
{
    // TAppCore is the last class in App_Common's list. Finding it means an earlier call got at
    // least that far, so a repeated call returns at once.
    if (reg.FindClass(QStringLiteral("TAppCore")))
        return;
    // TObject, TComponent, TPersistent, TForm and TAction are named as parents below but are not
    // declared in this function, so the platform classes come first.
    scripting::RegisterPlatformClasses(reg);
    // This list only fixes the order in which the seven namespaces are first begun. Each one is
    // begun again below when its members are added.
    for (const char* ns : {"App_Function", "App_Common", "App_DAModel", "App_DAView", "App_DevExpress",
                           "App_Class", "App_FastReport"})
        reg.BeginNamespace(QString::fromLatin1(ns));

    reg.BeginNamespace(QStringLiteral("App_Function"));
    reg.AddTypeAlias(QStringLiteral("TDatasetEnumProc"),
                     QStringLiteral("procedure(ADataSet: TDataSet; AParam: Variant) of object"));
    reg.AddTypeAlias(
        QStringLiteral("TOnProgress"),
        QStringLiteral("procedure(ABlockCount, ABlockIndex: Integer; var AAbort: Boolean) of object"));

    reg.BeginNamespace(QStringLiteral("App_Common"));
    Enumeration(reg, "TLogType", "mtDebug mtInfo mtWarning mtError");
    Enumeration(reg, "TOperationState", "osCreating osUpdating osRemoving");
    Enumeration(reg, "TViewState", "vsShowing vsHiding");
    Enumeration(reg, "TMainSide", "msLeft msRight msBottom");
    Enumeration(reg, "TAppState", "asNone asBeginning asRunning asAskQuit asEnding");
    // Two chains start here: TForm to TBaseView to TLogView, and TObject to TBaseOperation to
    // TProcOperation or TViewOperation.
    Classes(reg, "App_Common",
            {{"TObserver", "TObject"},
             {"TSubject", "TObject"},
             {"TFileImageList", "TComponent"},
             {"TImageCenter", "TObject"},
             {"TLogInfo", "TPersistent"},
             {"TLogger", "TObject"},
             {"TBaseView", "TForm"},
             {"TBaseViewPluginManager", "TComponent"},
             {"TLogView", "TBaseView"},
             {"TMainView", "TForm"},
             {"TOperationAction", "TAction"},
             {"TBaseOperation", "TObject"},
             {"TProcOperation", "TBaseOperation"},
             {"TViewOperation", "TBaseOperation"},
             {"TOperations", "TObject"},
             {"TFunctionContainer", "TObject"},
             {"TBaseUser", "TObject"},
             {"TAppCore", "TObject"}});
    // This class reference is written as an alias with "class of" text, whereas App_DAModel and
    // App_DAView use AddClassReference with the target class name.
    reg.AddTypeAlias(QStringLiteral("TBaseViewClass"), QStringLiteral("class of TBaseView"));
    reg.AddTypeAlias(QStringLiteral("TOperationEnumProc"),
                     QStringLiteral("procedure(AOperation: TBaseOperation) of object"));
    reg.AddTypeAlias(QStringLiteral("TFunctionDefinition"),
                     QStringLiteral("function(const AParam: array of Variant): Variant"));

    reg.BeginNamespace(QStringLiteral("App_DAModel"));
    Enumeration(reg, "TDataViewType", "dvGrid dvBand dvCard dvChart dvTree dvPivot dvForm");
    Classes(reg, "App_DAModel",
            {{"TROConnection", "TComponent"},
             {"TCustomDataService", "TComponent"},
             {"TDataConnection", "TROConnection"},
             {"TCustomData", "TComponent"},
             {"TDataDefinition", "TObject"},
             {"TDataContainer", "TComponent"}});
    // The target classes of these references are the ones added just above in the same namespace.
    reg.AddClassReference(QStringLiteral("TCustomDataServiceClass"), QStringLiteral("TCustomDataService"));
    reg.AddClassReference(QStringLiteral("TCustomDataClass"), QStringLiteral("TCustomData"));
    reg.AddInterface(QStringLiteral("IDataExportWizard"),
                     QStringLiteral("{174AE4D9-6F2A-4573-AE01-F4D25C236DD0}"));
    reg.AddInterface(QStringLiteral("IDataImportWizard"),
                     QStringLiteral("{04812F0C-5A73-4508-9105-04C22248A062}"));
    reg.AddTypeAlias(QStringLiteral("TDataTableEnumProc"),
                     QStringLiteral("procedure(ADataTable: TDADataTable; AParam: Variant) of object"));
    reg.AddTypeAlias(QStringLiteral("TTableFieldEnumProc"),
                     QStringLiteral("procedure(AField: TDAField; AParam: Variant) of object"));

    // The data views derive from the layout view and the dictionary dialogs from the dialog
    // base, both of App_Class.
    Classes(reg, "App_Class",
            {{"TBaseLayoutView", "TBaseView"},
             {"TBaseDialog", "TBaseLayoutView"},
             {"TSelectDialog", "TBaseDialog"},
             {"TWrapInfo", "TObject"},
             {"TControlWrapper", "TComponent"}});

    reg.BeginNamespace(QStringLiteral("App_DAView"));
    Enumeration(reg, "TNavigateAction", "naFirst naNext naPrior naLast");
    // An example chain: TTableGridDataView derives from TCustomGridDataView, which derives from
    // TCustomDataView, then TBaseLayoutView from App_Class, then TBaseView from App_Common, and
    // finally TForm.
    Classes(reg, "App_DAView",
            {{"TBaseLayoutViewPluginManager", "TBaseViewPluginManager"},
             {"TCustomDataView", "TBaseLayoutView"},
             {"TFormDataView", "TCustomDataView"},
             {"TCustomGridDataView", "TCustomDataView"},
             {"TTableGridDataView", "TCustomGridDataView"},
             {"TBandGridDataView", "TCustomGridDataView"},
             {"TCardGridDataView", "TCustomGridDataView"},
             {"TChartGridDataView", "TCustomGridDataView"},
             {"TPivotDataView", "TCustomDataView"},
             {"TTreeDataView", "TCustomDataView"},
             {"TDataViewOperation", "TViewOperation"},
             {"TDictManageView", "TBaseLayoutView"},
             {"TDictIMEDialog", "TBaseDialog"},
             {"TAgeIMEDialog", "TBaseDialog"},
             {"TPopupEditorWrapInfo", "TWrapInfo"},
             {"TPopupEditorWrapper", "TControlWrapper"},
             {"TReportConfigView", "TBaseLayoutView"}});
    reg.AddClassReference(QStringLiteral("TCustomDataViewClass"), QStringLiteral("TCustomDataView"));
    reg.AddClassReference(QStringLiteral("TFormDataViewClass"), QStringLiteral("TFormDataView"));
    reg.AddInterface(QStringLiteral("IPopupEditorForm"),
                     QStringLiteral("{5BD2A9A0-DC98-45F4-A517-125F85E83CF0}"));
    reg.AddTypeAlias(QStringLiteral("TCustomDataPrintProc"),
                     QStringLiteral("procedure(AData: TCustomData; AShowDialog: Boolean)"));

    // App_DevExpress holds a single class. Classes begins the namespace itself, so it needs no
    // separate BeginNamespace.
    Classes(reg, "App_DevExpress", {{"TDevExpressModule", "TComponent"}});

    // App_Class is begun again for the rest of its members. Several of them derive from
    // TBaseDialog or TSelectDialog, which were added above.
    reg.BeginNamespace(QStringLiteral("App_Class"));
    Enumeration(reg, "TBrowseImageAction", "baNextImage baPreviousImage baRefreshImage");
    Classes(reg, "App_Class",
            {{"TProgressForm", "TForm"},
             {"TImageBrowseForm", "TForm"},
             {"TFileCursorList", "TObject"},
             {"TTextDialog", "TBaseDialog"},
             {"TDateEditDialog", "TBaseDialog"},
             {"TCheckBoxDialog", "TBaseDialog"},
             {"TCheckListDialog", "TBaseDialog"},
             {"TBusinessPrinters", "TObject"},
             {"TBusinessPrinterDialog", "TBaseDialog"},
             {"TReporterSelectDialog", "TSelectDialog"},
             {"TTableViewPopupMenuWrapper", "TControlWrapper"},
             {"TTableColorWrapInfo", "TWrapInfo"},
             {"TTableViewColorWrapper", "TControlWrapper"},
             {"THttpDownloadThread", "TObject"}});
    reg.AddClassReference(QStringLiteral("TWrapInfoClass"), QStringLiteral("TWrapInfo"));
    // The AAction parameter uses TBrowseImageAction, the enumeration registered at the start of
    // this block.
    reg.AddTypeAlias(
        QStringLiteral("TBrowseImageEvent"),
        QStringLiteral(
            "procedure(Sender: TObject; AAction: TBrowseImageAction; ABitmap: TBitmap32) of object"));
    // Both aliases are open array types given as text: one of Variant and one of TColor.
    reg.AddTypeAlias(QStringLiteral("TColorNodes"), QStringLiteral("array of Variant"));
    reg.AddTypeAlias(QStringLiteral("TColorArray"), QStringLiteral("array of TColor"));

    // App_FastReport is the last namespace and also holds a single class.
    Classes(reg, "App_FastReport", {{"TReportModule", "TComponent"}});
}
