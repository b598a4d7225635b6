/*
 * Maps one skin index to a Qt style name and an application palette and applies both to the
 * application. It also sets the default font, text colour and focused background of every editor
 * class. The look table holds the plain kinds, then one native entry with a null style, then the
 * skins, and every lookup clamps its index first, so any int picks a row. The native entry
 * resolves to the style the application had when first remembered, so StyleNameOf and ApplySkin
 * remember it before any style change. TcxEditStyleApplier pushes per-class fonts and palettes on
 * Install and on later changes, and its application-wide filter swaps an editor's Base colour on
 * focus in and restores it on focus out.
 */
#include "platform/widgets/look/Skins.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>

namespace TcxSkins {

namespace {

// One row of the look table: the Qt style plus the seven colours from which PaletteOf builds a
// whole palette; text serves window, button and tooltip text alike.
struct Look
{
    const char* name;
    const char* style; // Qt style; nullptr: the native one
    QRgb window, text, base, alternate, button, highlight, highlightedText;
};

// The plain kinds, the native look, then the skins (the last is the default).
const Look kLooks[] = {
    {"Flat", "Fusion", 0xF0F0F0, 0x000000, 0xFFFFFF, 0xF7F7F7, 0xE8E8E8, 0x3874D8, 0xFFFFFF},
    {"Standard", "Windows", 0xD4D0C8, 0x000000, 0xFFFFFF, 0xF4F2EE, 0xD4D0C8, 0x0A246A, 0xFFFFFF},
    {"UltraFlat", "Fusion", 0xFAFAFA, 0x000000, 0xFFFFFF, 0xF5F5F5, 0xF2F2F2, 0x316AC5, 0xFFFFFF},
    {"Office11", "Fusion", 0xE3EFFF, 0x000000, 0xFFFFFF, 0xF0F6FF, 0xC4DAFA, 0xFFC973, 0x000000},
    {"本机风格", nullptr, 0, 0, 0, 0, 0, 0, 0},
    {"Black", "Fusion", 0x3C3C3C, 0xEEEEEE, 0x2A2A2A, 0x333333, 0x4A4A4A, 0x6A8CC0, 0xFFFFFF},
    {"Caramel", "Fusion", 0xEDE2C8, 0x3A2A10, 0xFFFBF0, 0xF6EEDC, 0xE2D2AE, 0xB8843C, 0xFFFFFF},
    {"Coffee", "Fusion", 0xE6DCCE, 0x2E2010, 0xFCF8F2, 0xF2EAE0, 0xD6C6AE, 0x8C6A46, 0xFFFFFF},
    {"Lilian", "Fusion", 0xEEE8F4, 0x201830, 0xFFFFFF, 0xF6F2FA, 0xDDD2EA, 0x8E6CB6, 0xFFFFFF},
    {"Money Twins", "Fusion", 0xDCE6F2, 0x0A1E3A, 0xFFFFFF, 0xEEF3FA, 0xC6D6EA, 0x4A78B4, 0xFFFFFF},
    {"Office2007Blue", "Fusion", 0xDFE9F5, 0x15428B, 0xFFFFFF, 0xF2F7FD, 0xC9DCF3, 0xFFD87A, 0x000000},
};
// Upper bound for NormalizeIndex; the table has 11 rows, so valid indexes run 0 to 10 with the
// native entry at 4.
constexpr int kLookCount = int(std::size(kLooks));

// The style the application started with: what "native" gives back.
QString& NativeStyleName()
{
    // Function-local static, built on first use; empty means no native style has been remembered
    // yet.
    static QString name;
    return name;
}

void RememberNativeStyle()
{
    // Only the first call that finds a live application with a style records anything, so a later
    // skin's setStyle can't overwrite the native name.
    if (NativeStyleName().isEmpty() && qApp && qApp->style())
        NativeStyleName() = qApp->style()->name();
}

} // namespace

// Names come in table order, so a list row number is the same index ApplySkin takes.
QStringList SkinNames()
{
    QStringList names;
    for (const Look& look : kLooks)
        names << QString::fromUtf8(look.name);
    return names;
}

void FillSkinNames(rtl::TStrings& list)
{
    // The list is cleared first so its rows line up with skin indexes starting at 0.
    list.Clear();
    for (const QString& name : SkinNames())
        list.Add(name);
}

int NormalizeIndex(int index)
{
    // Example: -3 gives 0, 4 stays 4 (the native look), 99 gives 10, the last skin.
    return std::clamp(index, 0, kLookCount - 1);
}

QString StyleNameOf(int index)
{
    const Look& look = kLooks[NormalizeIndex(index)];
    // The native entry: if no name could be remembered (no application yet), Fusion stands in.
    if (!look.style) {
        RememberNativeStyle();
        return NativeStyleName().isEmpty() ? QStringLiteral("Fusion") : NativeStyleName();
    }
    // "Windows" is built into Qt; fall back to Fusion where a build leaves it out.
    const QString wanted = QString::fromLatin1(look.style);
    // Keys compare case-insensitively, so the returned name is always one QStyleFactory lists, or
    // Fusion.
    return QStyleFactory::keys().contains(wanted, Qt::CaseInsensitive) ? wanted : QStringLiteral("Fusion");
}

QPalette PaletteOf(int index)
{
    const Look& look = kLooks[NormalizeIndex(index)];
    // The native entry has all-zero colours, so its palette comes from a throwaway instance of the
    // native style, deleted at once; a default QPalette is used if creation fails.
    if (!look.style) {
        QStyle* native = QStyleFactory::create(StyleNameOf(index));
        QPalette palette = native ? native->standardPalette() : QPalette();
        delete native;
        return palette;
    }
    QPalette p;
    // Active and Inactive get the same colours so a window keeps its look when it loses focus.
    // Bevel shades derive from the button colour: Light is it lightened by factor 130, Shadow is
    // it darkened by factor 300, a third of its brightness.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, QColor(look.window));
        p.setColor(group, QPalette::WindowText, QColor(look.text));
        p.setColor(group, QPalette::Base, QColor(look.base));
        p.setColor(group, QPalette::AlternateBase, QColor(look.alternate));
        p.setColor(group, QPalette::Text, QColor(look.text));
        p.setColor(group, QPalette::Button, QColor(look.button));
        p.setColor(group, QPalette::ButtonText, QColor(look.text));
        p.setColor(group, QPalette::ToolTipBase, QColor(look.base));
        p.setColor(group, QPalette::ToolTipText, QColor(look.text));
        p.setColor(group, QPalette::Highlight, QColor(look.highlight));
        p.setColor(group, QPalette::HighlightedText, QColor(look.highlightedText));
        p.setColor(group, QPalette::Light, QColor(look.button).lighter(130));
        p.setColor(group, QPalette::Midlight, QColor(look.button).lighter(110));
        p.setColor(group, QPalette::Mid, QColor(look.button).darker(130));
        p.setColor(group, QPalette::Dark, QColor(look.button).darker(160));
        p.setColor(group, QPalette::Shadow, QColor(look.button).darker(300));
    }
    // Disabled text grey depends on how dark normal text is: dark text such as 0x000000 (lightness
    // under 128) gets 0x808080, light text such as 0xEEEEEE gets 0x909090. Disabled Base takes the
    // window colour so a disabled editor blends into its form.
    const QColor disabledText = QColor(look.text).lightness() < 128 ? QColor(0x808080) : QColor(0x909090);
    p.setColor(QPalette::Disabled, QPalette::Window, QColor(look.window));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(look.window));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(look.button));
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

int ApplySkin(QApplication* app, int index)
{
    // Normalised before the null check so the caller stores a valid index even without an
    // application.
    const int stored = NormalizeIndex(index);
    if (!app)
        return stored;
    // Remembered before setStyle below; otherwise the native name could be taken from a skin's
    // style.
    RememberNativeStyle();
    const QString styleName = StyleNameOf(stored);
    // setStyle runs only when the style really changes, so moving between two Fusion skins only
    // swaps the palette.
    if (!app->style() || app->style()->name().compare(styleName, Qt::CaseInsensitive) != 0)
        app->setStyle(styleName);
    app->setPalette(PaletteOf(stored));
    return stored;
}

} // namespace TcxSkins

// ---------------------------------------------------------------------------------------------

namespace {

// Matched with QObject::inherits, so subclasses such as date editors, which derive from
// QAbstractSpinBox, count too; the same list names the classes that get per-class fonts and
// palettes.
const char* const kEditorClasses[] = {"QLineEdit", "QAbstractSpinBox", "QComboBox", "QTextEdit",
                                      "QPlainTextEdit"};
// Dynamic property set on an editor while it is painted as focused: holds its own palette, or
// false if it had none, and is reset to an invalid QVariant on focus out.
const char* const kSavedPalette = "ozyEditStylePalette";

// The editor a focused widget belongs to (a spin box's or combo's own line edit is theirs).
QWidget* EditorOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Focus lands on the inner line edit of a spin box or combo; the parent is returned so the
    // whole control changes colour.
    if (auto* parent = widget->parentWidget();
        parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)))
        return parent;
    return TcxEditStyleApplier::IsEditor(widget) ? widget : nullptr;
}

} // namespace

TcxEditStyleApplier::TcxEditStyleApplier(QObject* parent) : QObject(parent) {}

TcxEditStyleApplier::~TcxEditStyleApplier()
{
    // Removed only if Install actually installed the filter and the application still exists.
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

bool TcxEditStyleApplier::IsEditor(const QWidget* widget)
{
    if (!widget)
        return false;
    // inherits walks the meta-object chain, so a QDoubleSpinBox matches QAbstractSpinBox.
    for (const char* name : kEditorClasses)
        if (widget->inherits(name))
            return true;
    return false;
}

void TcxEditStyleApplier::SetFont(const QFont& font)
{
    m_font = font;
    // Before Install the value is only stored; Install applies it.
    if (m_installed)
        ApplyClassDefaults();
}

void TcxEditStyleApplier::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    if (m_installed)
        ApplyClassDefaults();
}

void TcxEditStyleApplier::Install()
{
    // Per-class fonts and palettes need a widget application; with only a QCoreApplication or none
    // the applier stays idle.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The flag keeps the filter from being installed twice, while a second Install still reapplies
    // the class defaults.
    if (!m_installed)
        qApp->installEventFilter(this);
    m_installed = true;
    ApplyClassDefaults();
}

void TcxEditStyleApplier::ApplyClassDefaults()
{
    for (const char* name : kEditorClasses) {
        // A class font reaches every widget of that class that has no font of its own.
        QApplication::setFont(m_font, name);
        // An invalid colour leaves class palettes alone so the skin's Text stands; Disabled text
        // is never changed, so disabled editors keep the palette's grey.
        if (m_fontColor.isValid()) {
            QPalette palette = QApplication::palette(name);
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, QPalette::Text, m_fontColor);
            QApplication::setPalette(palette, name);
        }
    }
}

bool TcxEditStyleApplier::eventFilter(QObject* watched, QEvent* event)
{
    // Without a focused colour the filter does nothing, so SetFocusedColor(QColor()) turns the
    // feature off. The filter sees events for every object, hence the isWidgetType check before
    // the cast.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched->isWidgetType() &&
        m_focusedColor.isValid()) {
        QWidget* editor = EditorOf(static_cast<QWidget*>(watched));
        // Disabled editors are skipped on both focus in and focus out.
        if (editor && editor->isEnabled()) {
            // The property check stops a second FocusIn, such as one reaching the inner line edit
            // and then its spin box, from saving the already tinted palette over the real one.
            if (event->type() == QEvent::FocusIn && !editor->property(kSavedPalette).isValid()) {
                // An editor without its own palette goes back to inheriting one, so a later
                // skin change still reaches it.
                editor->setProperty(kSavedPalette, editor->testAttribute(Qt::WA_SetPalette)
                                                       ? QVariant::fromValue(editor->palette())
                                                       : QVariant(false));
                // Only Base changes, in Active and Inactive, so the tint stays while the window is
                // in the background.
                QPalette palette = editor->palette();
                palette.setColor(QPalette::Active, QPalette::Base, m_focusedColor);
                palette.setColor(QPalette::Inactive, QPalette::Base, m_focusedColor);
                editor->setPalette(palette);
            } else if (event->type() == QEvent::FocusOut && editor->property(kSavedPalette).isValid()) {
                const QVariant saved = editor->property(kSavedPalette);
                // Only a stored QPalette is restored as it was; the false marker yields an empty
                // QPalette.
                editor->setPalette(saved.canConvert<QPalette>() && saved.typeId() == QMetaType::QPalette
                                       ? saved.value<QPalette>()
                                       : QPalette());
                // Clearing the property lets the next FocusIn save afresh, picking up any palette
                // change made meanwhile.
                editor->setProperty(kSavedPalette, QVariant());
            }
        }
    }
    // The event is never consumed; focus handling goes on as usual.
    return QObject::eventFilter(watched, event);
}
