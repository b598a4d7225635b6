#pragma once
// Editor properties: how an editor of one kind is configured, kept apart from any editor
// widget. A grid column, tree column or card row holds one set and creates its cell editors
// from it; a form editor owns its own set. The repository keeps one designed set per kind
// ("cxEdit" + kind name); attribute building copies one and changes the copy.
//
// Plain values only: no widget is created here, so building properties for a 40-column grid
// costs no more than filling these structures.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;

namespace da {
class TDADataSource;
class TDAField;
} // namespace da

// The editor kinds a field's "Properties" attribute names, in the table's order.
enum class TcxEditKind {
    TextEdit,
    CheckBox,
    CurrencyEdit,
    DateEdit,
    TimeEdit,
    SpinEdit,
    CalcEdit,
    MaskEdit,
    Memo,
    RichEdit,
    ComboBox,
    ImageComboBox,
    LookupComboBox,
    CheckComboBox,
    ButtonEdit,
    PopupEdit,
    HyperLinkEdit,
    BlobEdit,
    Image,
    ColorComboBox,
    ColorEdit,
    FontNameComboBox,
    Label,
    ProgressBar,
    RadioGroup,
    ShellComboBox,
    CheckGroup,
};

// "TextEdit", "CheckBox" ... as the attribute spells them.
QString EditKindName(TcxEditKind kind);
// Case-insensitive; nullopt for an empty or unknown name (callers fall back to TextEdit).
std::optional<TcxEditKind> EditKindFromName(const QString& name);

class TcxCustomEditProperties;
// Whether a cell of this editor over this field shows a number, an amount, a date or a time,
// which misreads when cut: views size such cells to their whole text. `properties` may be
// nullptr (plain text); `field` may be nullptr (no field: false unless the editor says so).
bool ShowsWholeValues(const TcxCustomEditProperties* properties, const da::TDAField* field);

// Input-method modes of the class library. On Linux only composition on/off exists:
// imDisable and imClose turn it off, imOpen turns it on, the others leave the editor alone.
enum class TImeMode {
    imDontCare,
    imDisable,
    imClose,
    imOpen,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel,
};

enum class TcxEditEchoMode { eemNormal, eemPassword };

enum class TcxEditDropDownListStyle { lsEditFixedList, lsEditList, lsFixedList };

enum class TcxScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Button-edit view styles: vsNormal shows the text box, vsHideCursor a read-only box,
// vsButtonsOnly only the buttons, vsButtonsAutoWidth buttons that fill the width.
enum class TcxTextEditViewStyle { vsNormal, vsHideCursor, vsButtonsOnly, vsButtonsAutoWidth };

enum class TcxSpinValueType { vtInt, vtFloat };

enum class TcxMaskKind { emkStandard, emkRegExpr, emkRegExprEx };

// Base of every kind. Copying a set (Clone) gives an independent set of the same kind.
class TcxCustomEditProperties
{
public:
    virtual ~TcxCustomEditProperties() = default;
    virtual TcxEditKind Kind() const = 0;
    virtual std::unique_ptr<TcxCustomEditProperties> Clone() const = 0;
    // True for the kinds that take typed text (input method, echo, completion apply).
    virtual bool IsTextLike() const { return false; }

    bool ReadOnly = false;
    bool ImmediatePost = false;
    TImeMode ImeMode = TImeMode::imDontCare;
    QString ImeName; // the input method switched on with imOpen (the module's DefaultIME)
    // Horizontal alignment of the text in cells and editors; none: the kind's own.
    std::optional<Qt::Alignment> HorzAlignment;
};

template <TcxEditKind K, bool TextLike = false> class TcxEditPropertiesOf : public TcxCustomEditProperties
{
public:
    static constexpr TcxEditKind StaticKind = K;
    TcxEditKind Kind() const override { return K; }
    bool IsTextLike() const override { return TextLike; }
};

#define OZY_EDIT_PROPERTIES_CLONE(Class)                                                                     \
    std::unique_ptr<TcxCustomEditProperties> Clone() const override                                          \
    {                                                                                                        \
        return std::make_unique<Class>(*this);                                                               \
    }

class TcxTextEditProperties : public TcxEditPropertiesOf<TcxEditKind::TextEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxTextEditProperties)
    TcxEditEchoMode EchoMode = TcxEditEchoMode::eemNormal;
    QChar PasswordChar;      // null: the platform's mask character
    QStringList LookupItems; // offered while typing
};

class TcxCheckBoxProperties : public TcxEditPropertiesOf<TcxEditKind::CheckBox>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxCheckBoxProperties)
    // The stored values; an invalid QVariant means a Boolean true/false.
    QVariant ValueChecked;
    QVariant ValueUnchecked;
};

class TcxCurrencyEditProperties : public TcxEditPropertiesOf<TcxEditKind::CurrencyEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxCurrencyEditProperties)
    QString DisplayFormat = QStringLiteral(",0.00;-,0.00");
    QString EditFormat;
    int DecimalPlaces = 2;
    std::optional<double> MaxValue;
    std::optional<double> MinValue;
    bool Nullable = false;
};

class TcxDateEditProperties : public TcxEditPropertiesOf<TcxEditKind::DateEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxDateEditProperties)
    bool SaveTime = false; // true: shows and keeps the time (date and time kind)
    QString DisplayFormat;
};

class TcxTimeEditProperties : public TcxEditPropertiesOf<TcxEditKind::TimeEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxTimeEditProperties)
    QString DisplayFormat;
};

class TcxSpinEditProperties : public TcxEditPropertiesOf<TcxEditKind::SpinEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxSpinEditProperties)
    TcxSpinValueType ValueType = TcxSpinValueType::vtInt;
    QString DisplayFormat;
    QString EditFormat;
    std::optional<double> MaxValue;
    std::optional<double> MinValue;
    double Increment = 1;
    double LargeIncrement = 10; // with Ctrl held
    bool UseCtrlIncrement = true;
};

class TcxCalcEditProperties : public TcxEditPropertiesOf<TcxEditKind::CalcEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxCalcEditProperties)
    QString DisplayFormat = QStringLiteral("0.00");
};

class TcxMaskEditProperties : public TcxEditPropertiesOf<TcxEditKind::MaskEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxMaskEditProperties)
    TcxMaskKind MaskKind = TcxMaskKind::emkRegExprEx;
    QString EditMask;
};

class TcxMemoProperties : public TcxEditPropertiesOf<TcxEditKind::Memo, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxMemoProperties)
    int VisibleLineCount = 1;
    TcxScrollStyle ScrollBars = TcxScrollStyle::ssVertical;
};

class TcxRichEditProperties : public TcxEditPropertiesOf<TcxEditKind::RichEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxRichEditProperties)
    TcxScrollStyle ScrollBars = TcxScrollStyle::ssVertical;
};

class TcxComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::ComboBox, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxComboBoxProperties)
    QStringList Items;
    TcxEditDropDownListStyle DropDownListStyle = TcxEditDropDownListStyle::lsEditList;
    bool ImmediateDropDown = false; // the list drops down as soon as typing starts
};

struct TcxImageComboBoxItem
{
    QString ImageName; // a name of AppCore.SmallImage; empty: no picture
    QString Description;
    QVariant Value;
};

class TcxImageComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::ImageComboBox>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxImageComboBoxProperties)
    QList<TcxImageComboBoxItem> Items;
    bool ShowDescriptions = true;
};

class TcxLookupComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::LookupComboBox, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxLookupComboBoxProperties)
    da::TDADataSource* ListSource = nullptr; // not owned; from the module's OnGetDataSource
    QString ListSourceName;                  // the logical name it was asked for
    QString KeyFieldNames;                   // ";"-separated
    QString ListFieldNames;                  // ";"-separated columns of the drop-down
    int ListFieldIndex = 0;                  // the list column whose text the edit shows
    bool DropDownAutoSize = true;
    bool DropDownSizeable = true;
};

class TcxCheckComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::CheckComboBox>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxCheckComboBoxProperties)
    QStringList Items;
    QString EmptySelectionText; // shown when nothing is checked (a blank)
};

// One button of a button edit or pop-up edit: a glyph button (ImageName) or a text button
// (Caption), optionally bound to an action that it triggers and whose state it follows.
struct TcxEditButton
{
    enum class TKind { bkEllipsis, bkDown, bkGlyph, bkText };
    TKind Kind = TKind::bkEllipsis;
    QString ImageName;
    QString Caption;
    QString Hint;
    bool Default = false;
    QAction* Action = nullptr; // not owned
};

class TcxButtonEditProperties : public TcxEditPropertiesOf<TcxEditKind::ButtonEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxButtonEditProperties)
    QList<TcxEditButton> Buttons{TcxEditButton{}};
    TcxTextEditViewStyle ViewStyle = TcxTextEditViewStyle::vsNormal;
    // Called with the button's index when a button without an action is clicked.
    std::function<void(QWidget* editor, int buttonIndex)> OnButtonClick;
};

class TcxPopupEditProperties : public TcxEditPropertiesOf<TcxEditKind::PopupEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxPopupEditProperties)
    QWidget* PopupControl = nullptr; // not owned; taken out and put back on each drop-down
    bool PopupSizeable = true;
    QList<TcxEditButton> Buttons;
    std::function<void(QWidget* editor)> OnInitPopup;
    std::function<void(QWidget* editor)> OnPopup;
    std::function<void(QWidget* editor, bool accepted)> OnCloseUp;
};

class TcxHyperLinkEditProperties : public TcxEditPropertiesOf<TcxEditKind::HyperLinkEdit, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxHyperLinkEditProperties)
    bool SingleClick = false;
};

enum class TcxBlobEditKind { bekAuto, bekMemo, bekPict, bekOle, bekBlob };

class TcxBlobEditProperties : public TcxEditPropertiesOf<TcxEditKind::BlobEdit>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxBlobEditProperties)
    TcxBlobEditKind BlobEditKind = TcxBlobEditKind::bekPict;
    QString PictureFormat = QStringLiteral("JPEG");
};

class TcxImageProperties : public TcxEditPropertiesOf<TcxEditKind::Image>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxImageProperties)
    bool SmartImage = true; // any format Qt's image plug-ins read
};

class TcxColorComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::ColorComboBox>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxColorComboBoxProperties)
    bool AllowSelectColor = true; // custom colours allowed
};

class TcxColorEditProperties : public TcxEditPropertiesOf<TcxEditKind::ColorEdit>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxColorEditProperties)
};

class TcxFontNameComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::FontNameComboBox>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxFontNameComboBoxProperties)
};

class TcxLabelProperties : public TcxEditPropertiesOf<TcxEditKind::Label>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxLabelProperties)
};

class TcxProgressBarProperties : public TcxEditPropertiesOf<TcxEditKind::ProgressBar>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxProgressBarProperties)
    double Min = 0;
    double Max = 100;
};

struct TcxRadioGroupItem
{
    QString Caption;
    QVariant Value;
};

class TcxRadioGroupProperties : public TcxEditPropertiesOf<TcxEditKind::RadioGroup>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxRadioGroupProperties)
    QList<TcxRadioGroupItem> Items;
    int Columns = 1;
};

class TcxShellComboBoxProperties : public TcxEditPropertiesOf<TcxEditKind::ShellComboBox, true>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxShellComboBoxProperties)
    QString Root; // empty: the user's home folder
};

// The value is one character per item in item order: "1" checked, "0" not.
class TcxCheckGroupProperties : public TcxEditPropertiesOf<TcxEditKind::CheckGroup>
{
public:
    OZY_EDIT_PROPERTIES_CLONE(TcxCheckGroupProperties)
    QStringList Items;
    int Columns = 1;
};

#undef OZY_EDIT_PROPERTIES_CLONE

// A fresh set of the kind with its class defaults (not the repository's designed settings).
std::unique_ptr<TcxCustomEditProperties> CreateEditProperties(TcxEditKind kind);

// Checked down-cast: nullptr when the set is of another kind.
template <class T> T* PropertiesAs(TcxCustomEditProperties* properties)
{
    return properties && properties->Kind() == T::StaticKind ? static_cast<T*>(properties) : nullptr;
}
template <class T> const T* PropertiesAs(const TcxCustomEditProperties* properties)
{
    return properties && properties->Kind() == T::StaticKind ? static_cast<const T*>(properties) : nullptr;
}
