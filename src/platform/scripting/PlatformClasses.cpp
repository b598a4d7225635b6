/*
 * Declares to a Pascal script registry the class hierarchy, type aliases and enumerations that
 * scripts name, then lets RegisterPlatformMembers add members. Classes come from a table of
 * namespaces, each listing classes with their parents, which is walked in order with
 * BeginNamespace before each group. The simple types follow with explicit BeginNamespace calls. A
 * registry that already knows TComponent is left untouched, so a second call registers nothing
 * twice.
 */
#include "platform/scripting/PlatformClasses.h"

#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformMembers.h"

namespace scripting {

namespace {

// One row of the table: a class name and its parent's name, both ASCII literals turned into
// QString with fromLatin1.
struct ClassEntry
{
    const char* name;
    const char* parent;
};

} // namespace

void RegisterPlatformClasses(pascal::Registry& reg)
{
    // Finding TComponent, the first class the table adds, is taken to mean this registration
    // already ran on reg. The whole function, RegisterPlatformMembers included, is then skipped.
    if (reg.FindClass(QStringLiteral("TComponent")))
        return;
    // Ancestors first. Only the ancestry the declarations rely on is kept (a grid view is a
    // component, an editor a control), so a script can pass a derived object where a base is named.
    struct Namespace
    {
        // The unit a group of classes belongs to, as passed to BeginNamespace.
        const char* name;
        // initializer_list lets each group list any number of classes without a fixed array size.
        std::initializer_list<ClassEntry> classes;
    };
    // Every parent the table itself declares appears above its children: TCustomControl in
    // Controls comes before TcxControl in cxControls, and TButton before TcxButton. TObject and
    // TPersistent are named as parents but never added here. Moving a child above its parent would
    // lose that order.
    const Namespace namespaces[] = {
        {"Classes",
         {{"TComponent", "TPersistent"},
          {"TList", "TObject"},
          {"TStream", "TObject"},
          {"THandleStream", "TStream"},
          {"TFileStream", "THandleStream"},
          {"TCustomMemoryStream", "TStream"},
          {"TMemoryStream", "TCustomMemoryStream"},
          {"TStringStream", "TStream"}}},
        {"SyncObjs", {{"TCriticalSection", "TObject"}}},
        {"IniFiles", {{"TCustomIniFile", "TObject"}, {"TIniFile", "TCustomIniFile"}}},
        {"Graphics",
         {{"TGraphicsObject", "TPersistent"},
          {"TFont", "TGraphicsObject"},
          {"TGraphic", "TPersistent"},
          {"TBitmap", "TGraphic"},
          {"TPicture", "TPersistent"}}},
        {"Controls",
         {{"TControl", "TComponent"},
          {"TWinControl", "TControl"},
          {"TGraphicControl", "TControl"},
          {"TCustomControl", "TWinControl"}}},
        {"Forms",
         {{"TScrollingWinControl", "TWinControl"},
          {"TCustomForm", "TScrollingWinControl"},
          {"TForm", "TCustomForm"}}},
        {"StdCtrls",
         {{"TCustomLabel", "TGraphicControl"},
          {"TLabel", "TCustomLabel"},
          {"TCustomEdit", "TWinControl"},
          {"TEdit", "TCustomEdit"},
          {"TButtonControl", "TWinControl"},
          {"TButton", "TButtonControl"},
          {"TCustomGroupBox", "TCustomControl"},
          {"TGroupBox", "TCustomGroupBox"}}},
        {"ExtCtrls", {{"TImage", "TGraphicControl"}}},
        {"Menus",
         {{"TMenu", "TComponent"},
          {"TMainMenu", "TMenu"},
          {"TPopupMenu", "TMenu"},
          {"TMenuItem", "TComponent"}}},
        {"ActnList",
         {{"TBasicAction", "TComponent"},
          {"TContainedAction", "TBasicAction"},
          {"TCustomAction", "TContainedAction"},
          {"TAction", "TCustomAction"},
          {"TCustomActionList", "TComponent"},
          {"TActionList", "TCustomActionList"}}},
        {"DB",
         {{"TDataSet", "TComponent"},
          {"TDataSource", "TComponent"},
          {"TField", "TComponent"},
          {"TParam", "TPersistent"}}},
        {"uDADataTable",
         {{"TDADataTable", "TDataSet"},
          {"TDAMemDataTable", "TDADataTable"},
          {"TDADataSource", "TDataSource"},
          {"TDAField", "TPersistent"},
          {"TDAParam", "TPersistent"},
          {"TDARemoteCommand", "TComponent"},
          {"TDARemoteDataAdapter", "TComponent"}}},
        {"uROClient",
         {{"TROMessage", "TComponent"},
          {"TROTransportChannel", "TComponent"},
          {"TRORemoteService", "TComponent"},
          {"TRODynamicRequest", "TComponent"},
          {"TROLocalServer", "TComponent"}}},
        {"GR32", {{"TBitmap32", "TPersistent"}, {"TImgView32", "TCustomControl"}}},
        {"cxControls",
         {{"TcxControl", "TCustomControl"},
          {"TcxCanvas", "TObject"},
          {"TcxImageList", "TComponent"},
          {"TcxCustomStyle", "TComponent"},
          {"TcxButton", "TButton"}}},
        {"cxEdit",
         {{"TcxCustomEditProperties", "TPersistent"},
          {"TcxEditRepositoryItem", "TComponent"},
          {"TcxCustomEdit", "TcxControl"},
          {"TcxCustomTextEdit", "TcxCustomEdit"},
          {"TcxCustomMaskEdit", "TcxCustomTextEdit"},
          {"TcxMaskEdit", "TcxCustomMaskEdit"},
          {"TcxCustomButtonEdit", "TcxCustomMaskEdit"},
          {"TcxButtonEdit", "TcxCustomButtonEdit"},
          {"TcxDateEdit", "TcxCustomButtonEdit"},
          {"TcxCheckBox", "TcxCustomEdit"},
          {"TcxListBox", "TcxControl"},
          {"TcxCheckListBox", "TcxControl"}}},
        {"cxGrid",
         {{"TcxGrid", "TcxControl"},
          {"TcxCustomGridView", "TComponent"},
          {"TcxCustomGridTableView", "TcxCustomGridView"},
          {"TcxGridTableView", "TcxCustomGridTableView"},
          {"TcxGridDBTableView", "TcxGridTableView"},
          {"TcxGridBandedTableView", "TcxGridTableView"},
          {"TcxGridDBBandedTableView", "TcxGridBandedTableView"},
          {"TcxGridCardView", "TcxCustomGridTableView"},
          {"TcxGridDBCardView", "TcxGridCardView"},
          {"TcxGridChartView", "TcxCustomGridView"},
          {"TcxGridDBChartView", "TcxGridChartView"},
          {"TcxCustomGridTableItem", "TComponent"},
          {"TcxGridColumn", "TcxCustomGridTableItem"},
          {"TcxGridDBColumn", "TcxGridColumn"},
          {"TcxGridCardViewRow", "TcxCustomGridTableItem"},
          {"TcxGridDBCardViewRow", "TcxGridCardViewRow"},
          {"TcxGridDBDataController", "TObject"},
          {"TcxGridPopupMenu", "TComponent"},
          {"TcxGridTableViewStyles", "TPersistent"},
          {"TcxGridBandedTableViewStyles", "TcxGridTableViewStyles"},
          {"TcxGridCardViewStyles", "TPersistent"},
          {"TcxCustomGridIndicatorItemViewInfo", "TObject"},
          {"TcxGridTableDataCellViewInfo", "TObject"}}},
        {"cxTL",
         {{"TcxCustomTreeList", "TcxControl"},
          {"TcxDBTreeList", "TcxCustomTreeList"},
          {"TcxTreeListStyles", "TPersistent"}}},
        {"cxPivot",
         {{"TcxCustomPivotGrid", "TcxControl"},
          {"TcxDBPivotGrid", "TcxCustomPivotGrid"},
          {"TcxPivotGridStyles", "TPersistent"}}},
        {"dxBar",
         {{"TdxBarManager", "TComponent"},
          {"TdxBar", "TPersistent"},
          {"TdxBarItemLinks", "TPersistent"},
          {"TdxBarPopupMenu", "TComponent"}}},
        {"dxLayout",
         {{"TdxLayoutControl", "TcxControl"},
          {"TdxCustomLayoutItem", "TComponent"},
          {"TdxLayoutGroup", "TdxCustomLayoutItem"},
          {"TdxLayoutItem", "TdxCustomLayoutItem"}}},
        {"dxGDIPlus", {{"TdxGPImage", "TGraphic"}}},
    };
    // Groups and rows are registered in table order, so the order above is the order reg sees.
    for (const Namespace& ns : namespaces) {
        // AddClass takes no namespace argument, so each group begins its namespace before its
        // classes are added.
        reg.BeginNamespace(QString::fromLatin1(ns.name));
        // Parents are passed by name only, so a row may name a parent that has no row of its own,
        // such as TObject.
        for (const ClassEntry& c : ns.classes)
            reg.AddClass(QString::fromLatin1(c.name), QString::fromLatin1(c.parent));
    }

    // Simple types, enumerations, records and procedural types, in the namespace of the
    // library that declares them.
    reg.BeginNamespace(QStringLiteral("Classes"));
    // The loop leaves dxGDIPlus as the current namespace, so Classes is begun again first.
    // TNotifyEvent is written as a method pointer, a procedure taking Sender that is bound to an
    // object.
    reg.AddTypeAlias(QStringLiteral("TNotifyEvent"), QStringLiteral("procedure(Sender: TObject) of object"));
    // TShortCut is registered as Pascal's 16-bit Word.
    reg.AddTypeAlias(QStringLiteral("TShortCut"), QStringLiteral("Word"));
    // A class-reference type naming TComponent, which the loop above added.
    reg.AddTypeAlias(QStringLiteral("TComponentClass"), QStringLiteral("class of TComponent"));
    reg.BeginNamespace(QStringLiteral("System"));
    // Like every alias here, the type is given as Pascal source text: a record of two Pointer
    // fields.
    reg.AddTypeAlias(QStringLiteral("TMethod"), QStringLiteral("record Code, Data: Pointer; end"));
    reg.AddTypeAlias(QStringLiteral("HWND"), QStringLiteral("Cardinal"));
    reg.BeginNamespace(QStringLiteral("Types"));
    reg.AddTypeAlias(QStringLiteral("TRect"),
                     QStringLiteral("record Left, Top, Right, Bottom: Integer; end"));
    reg.AddTypeAlias(QStringLiteral("TStringDynArray"), QStringLiteral("array of string"));
    reg.BeginNamespace(QStringLiteral("Variants"));
    reg.AddTypeAlias(QStringLiteral("TVariantArray"), QStringLiteral("array of Variant"));
    reg.BeginNamespace(QStringLiteral("Graphics"));
    // TColor is registered as a plain Integer alias, not as an enumeration.
    reg.AddTypeAlias(QStringLiteral("TColor"), QStringLiteral("Integer"));
    // The four styles are declared before TFontStyles, the set type that names them.
    reg.AddEnumeration(QStringLiteral("TFontStyle"),
                       {QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                        QStringLiteral("fsStrikeOut")});
    reg.AddTypeAlias(QStringLiteral("TFontStyles"), QStringLiteral("set of TFontStyle"));
    reg.BeginNamespace(QStringLiteral("Controls"));
    reg.AddTypeAlias(QStringLiteral("TControlClass"), QStringLiteral("class of TControl"));
    // Pascal enumeration ordinals follow declaration order from 0, so alNone is 0 and alClient is
    // 5.
    reg.AddEnumeration(QStringLiteral("TAlign"),
                       {QStringLiteral("alNone"), QStringLiteral("alTop"), QStringLiteral("alBottom"),
                        QStringLiteral("alLeft"), QStringLiteral("alRight"), QStringLiteral("alClient")});
    reg.AddTypeAlias(QStringLiteral("TModalResult"), QStringLiteral("Integer"));
    reg.AddTypeAlias(QStringLiteral("TCursor"), QStringLiteral("Integer"));
    reg.BeginNamespace(QStringLiteral("Forms"));
    reg.AddEnumeration(QStringLiteral("TFormBorderStyle"),
                       {QStringLiteral("bsNone"), QStringLiteral("bsSingle"), QStringLiteral("bsSizeable"),
                        QStringLiteral("bsDialog"), QStringLiteral("bsToolWindow"),
                        QStringLiteral("bsSizeToolWin")});
    // Another name for TFormBorderStyle, so both take the same bs values.
    reg.AddTypeAlias(QStringLiteral("TBorderStyle"), QStringLiteral("TFormBorderStyle"));
    reg.AddEnumeration(QStringLiteral("TPosition"),
                       {QStringLiteral("poDesigned"), QStringLiteral("poDefault"),
                        QStringLiteral("poDefaultPosOnly"), QStringLiteral("poDefaultSizeOnly"),
                        QStringLiteral("poScreenCenter"), QStringLiteral("poDesktopCenter"),
                        QStringLiteral("poMainFormCenter"), QStringLiteral("poOwnerFormCenter")});
    reg.AddTypeAlias(QStringLiteral("TFormClass"), QStringLiteral("class of TForm"));
    reg.BeginNamespace(QStringLiteral("DB"));
    reg.AddEnumeration(QStringLiteral("TLocateOption"),
                       {QStringLiteral("loCaseInsensitive"), QStringLiteral("loPartialKey")});
    // A set over the two locate options, so a script can pass neither, either or both.
    reg.AddTypeAlias(QStringLiteral("TLocateOptions"), QStringLiteral("set of TLocateOption"));
    // TBCD is registered as Currency, so BCD values in scripts carry Currency's type.
    reg.AddTypeAlias(QStringLiteral("TBCD"), QStringLiteral("Currency"));
    reg.BeginNamespace(QStringLiteral("uDADataTable"));
    // The 27 names are laid out three to a row; counted from 0, datUnknown is 0 and datCursor is
    // 26, so an insertion shifts every later ordinal.
    reg.AddEnumeration(
        QStringLiteral("TDADataType"),
        {QStringLiteral("datUnknown"),   QStringLiteral("datString"),        QStringLiteral("datDateTime"),
         QStringLiteral("datFloat"),     QStringLiteral("datCurrency"),      QStringLiteral("datAutoInc"),
         QStringLiteral("datInteger"),   QStringLiteral("datLargeInt"),      QStringLiteral("datBoolean"),
         QStringLiteral("datMemo"),      QStringLiteral("datBlob"),          QStringLiteral("datWideString"),
         QStringLiteral("datWideMemo"),  QStringLiteral("datLargeAutoInc"),  QStringLiteral("datByte"),
         QStringLiteral("datShortInt"),  QStringLiteral("datWord"),          QStringLiteral("datSmallInt"),
         QStringLiteral("datCardinal"),  QStringLiteral("datLargeUInt"),     QStringLiteral("datGuid"),
         QStringLiteral("datXml"),       QStringLiteral("datDecimal"),       QStringLiteral("datSingleFloat"),
         QStringLiteral("datFixedChar"), QStringLiteral("datFixedWideChar"), QStringLiteral("datCursor")});
    // dboNotIn comes last as 15, after dboDivide, not beside dboIn at 10.
    reg.AddEnumeration(QStringLiteral("TDABinaryOperator"),
                       {QStringLiteral("dboAnd"), QStringLiteral("dboOr"), QStringLiteral("dboXor"),
                        QStringLiteral("dboLess"), QStringLiteral("dboLessOrEqual"),
                        QStringLiteral("dboGreater"), QStringLiteral("dboGreaterOrEqual"),
                        QStringLiteral("dboNotEqual"), QStringLiteral("dboEqual"), QStringLiteral("dboLike"),
                        QStringLiteral("dboIn"), QStringLiteral("dboAddition"),
                        QStringLiteral("dboSubtraction"), QStringLiteral("dboMultiply"),
                        QStringLiteral("dboDivide"), QStringLiteral("dboNotIn")});
    // The ordinals are the remote call codes (scripts pass them to SetMethodParam as integers).
    reg.BeginNamespace(QStringLiteral("uROClient"));
    // Counted from 0, rtInteger is 0, rtString is 5 and rtGuid is 17; inserting a name would shift
    // every later code that scripts send.
    reg.AddEnumeration(QStringLiteral("TRODataType"),
                       {QStringLiteral("rtInteger"), QStringLiteral("rtDateTime"), QStringLiteral("rtDouble"),
                        QStringLiteral("rtCurrency"), QStringLiteral("rtWidestring"),
                        QStringLiteral("rtString"), QStringLiteral("rtInt64"), QStringLiteral("rtBoolean"),
                        QStringLiteral("rtVariant"), QStringLiteral("rtBinary"), QStringLiteral("rtXML"),
                        QStringLiteral("rtEnum"), QStringLiteral("rtStruct"), QStringLiteral("rtArray"),
                        QStringLiteral("rtUserDefined"), QStringLiteral("rtDecimal"),
                        QStringLiteral("rtUTF8String"), QStringLiteral("rtGuid")});
    // Counted from 0: fIn 0, fOut 1, fInOut 2, fResult 3.
    reg.AddEnumeration(
        QStringLiteral("TRODLParamFlag"),
        {QStringLiteral("fIn"), QStringLiteral("fOut"), QStringLiteral("fInOut"), QStringLiteral("fResult")});
    reg.BeginNamespace(QStringLiteral("cxEdit"));
    // Counted from 0, crUnknown is 0 and crEnter is 4.
    reg.AddEnumeration(QStringLiteral("TcxEditCloseUpReason"),
                       {QStringLiteral("crUnknown"), QStringLiteral("crTab"), QStringLiteral("crClose"),
                        QStringLiteral("crCancel"), QStringLiteral("crEnter")});
    // These class references name TcxCustomEdit and TcxCustomEditProperties, both added to cxEdit
    // by the loop.
    reg.AddTypeAlias(QStringLiteral("TcxCustomEditClass"), QStringLiteral("class of TcxCustomEdit"));
    reg.AddTypeAlias(QStringLiteral("TcxCustomEditPropertiesClass"),
                     QStringLiteral("class of TcxCustomEditProperties"));

    // Runs last, once every class and type above is registered, and is skipped along with them
    // when TComponent already existed.
    RegisterPlatformMembers(reg);
}

} // namespace scripting
