#pragma once
// The look of every control: the suite's four plain look-and-feel kinds, the system's native
// look, then the skins, by one index (FillSkinNames order). Each maps to a Qt style and a
// palette for the whole application. The last skin is the tidy one, because a settings file
// without "SkinIndex" (99) picks the last.

#include "platform/rtl/Strings.h"

#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

namespace TcxSkins {

constexpr int FirstSkinIndex = 5;
constexpr int NativeIndex = 4;

// "Flat", "Standard", "UltraFlat", "Office11", "本机风格", then the skins.
QStringList SkinNames();
void FillSkinNames(rtl::TStrings& list);
// A negative index is 0; past the end is the last skin.
int NormalizeIndex(int index);
// The Qt style and palette an index stands for (the index normalised first).
QString StyleNameOf(int index);
QPalette PaletteOf(int index);
// Sets style and palette on the application; gives the index stored (normalised).
int ApplySkin(QApplication* app, int index);

} // namespace TcxSkins

// The default style of every editor (font with its colour, focused background), applied to
// the whole application at once: class fonts and palettes for the editor classes, and a
// filter that paints the focused editor. A widget's own font or colours still win.
class TcxEditStyleApplier : public QObject
{
    Q_OBJECT
public:
    explicit TcxEditStyleApplier(QObject* parent = nullptr);
    ~TcxEditStyleApplier() override;

    QFont Font() const { return m_font; }
    QColor FontColor() const { return m_fontColor; }
    QColor FocusedColor() const { return m_focusedColor; }
    void SetFont(const QFont& font);
    void SetFontColor(const QColor& color);
    void SetFocusedColor(const QColor& color) { m_focusedColor = color; }

    // Installs on the application (once) and applies font and colour; no-op without one.
    void Install();
    // True for the widgets the controller styles: text, number, date, combo and memo editors.
    static bool IsEditor(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyClassDefaults();

    QFont m_font;
    QColor m_fontColor;
    QColor m_focusedColor;
    bool m_installed = false;
};
