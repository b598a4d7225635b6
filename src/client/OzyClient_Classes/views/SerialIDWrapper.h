#pragma once
// The serial-number edit: outpatient and inpatient numbers are a date prefix and a zero-padded
// sequence (an outpatient number is "YYYYMMDD" and four digits). Staff type the sequence only
// and Enter completes it with today's prefix, Up and Down step the prefix to the next or
// previous period, and a card swipe puts the card's eight characters in. The wrapper turns
// any TcxMaskEdit into such an edit; the owning view learns of each entered number through
// the wrap info's OnEntered.

#include "framework/App_Class/views/ControlWrappers.h"

#include "platform/widgets/controls/Editors.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

// The kinds of date prefix: prefix length and date format.
struct TSerialIDDateKind
{
    int PrefixLength;
    const char* DateFormat;
};
constexpr int SerialIDDateKindCount = 4;
extern const TSerialIDDateKind SerialIDDateKinds[SerialIDDateKindCount];

// One wrapped edit. Wrap installs the key-down, key-press and change handlers, switches the
// Enter validation off, limits the text to 32 characters, makes Delete the clear key and adds
// the "×" button; UnWrap takes the three handlers and the button off again.
class TSerialIDWrapInfo : public TWrapInfo
{
public:
    using TWrapInfo::TWrapInfo;
    ~TSerialIDWrapInfo() override;

    // 0 to 3, the row of SerialIDDateKinds; set before Wrap.
    int DateKind() const { return m_dateKind; }
    void SetDateKind(int AValue) { m_dateKind = AValue; }
    int SeqLength() const { return m_seqLength; }
    void SetSeqLength(int AValue) { m_seqLength = AValue; }
    // From the date kind, once wrapped.
    int PrefixLength() const { return m_prefixLength; }
    int TotalLength() const { return m_totalLength; }
    QString DateFormat() const { return m_dateFormat; }
    TcxMaskEdit* Edit() const;

    // Called with the edit when a number has been entered (Enter, a card swipe).
    std::function<void(QObject* Sender)> OnEntered;

    void Wrap() override;
    void UnWrap() override;

    // The completed entry: a short whole number gets today's prefix and the sequence padded
    // with zeros; anything else stays as it is; nullopt for an empty text (nothing to do).
    std::optional<QString> Complete(const QString& AText) const;
    // The prefix of the period before or after APrefix (a shorter prefix is padded with the
    // first or last month and day). nullopt when it names no date: kind 0, a month 13, a year
    // out of 1 to 9999.
    std::optional<QString> PriorPrefix(const QString& APrefix) const;
    std::optional<QString> NextPrefix(const QString& APrefix) const;
    // What Up (ASteps 1) and Down (-1) make of the text: the completed number with its prefix
    // stepped, or the completed text unchanged when it is not a full number or its prefix names
    // no date; nullopt for an empty text.
    std::optional<QString> StepPeriod(const QString& AText, int ASteps) const;
    // The card's characters when the text is a swipe: 10 bytes in code page 936 starting with
    // ";" or 12 starting with "；", the eight characters after the sign; nullopt otherwise.
    static std::optional<QString> CardNumber(const QString& AText);

    // The "×" button it added (nullptr when not wrapped).
    QToolButton* ClearButton() const { return m_clearButton.data(); }

private:
    QDate Today() const;
    std::optional<QDate> PrefixDate(const QString& APrefix, const char* APadding) const;
    void KeyDown(int& AKey);
    void KeyPress(QChar& AKey);
    void Changed();
    // Puts the text in with the caret at its end.
    void SetEditText(const QString& AText);

    int m_dateKind = 0;
    int m_seqLength = 0;
    int m_prefixLength = 0;
    int m_totalLength = 0;
    QString m_dateFormat;
    QPointer<TcxMaskEdit> m_edit;
    QPointer<QToolButton> m_clearButton;
    TcxMaskEdit::TKeyDownChain::THandle m_keyDown = 0;
    TcxMaskEdit::TKeyPressChain::THandle m_keyPress = 0;
    TcxMaskEdit::TChangeChain::THandle m_change = 0;
};

class TSerialIDWrapper : public TControlWrapper
{
    Q_OBJECT
public:
    using TControlWrapper::TControlWrapper;

    // Wraps AEdit as a number of ADateKind (0 to 3; ERangeError otherwise) and ASeqLength;
    // an earlier wrap of it is replaced. Raises "控件必须从是TcxMaskEdit" for any other
    // control. The caller sets OnEntered of the result.
    TSerialIDWrapInfo* WrapEdit(QObject* AEdit, int ADateKind, int ASeqLength);
    // Raises "请输入%d位长的流水号" with the full length when the edit's text is not a full
    // number (also when empty); EAssertionFailed for an edit that is not wrapped.
    void CheckLength(QObject* AEdit) const;
    TSerialIDWrapInfo* FindSerialIDInfo(const QObject* AEdit) const;

    // Today's date for the prefixes; empty: the clock's. Tests put a fixed day here.
    std::function<QDate()> Today;

protected:
    std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* ATarget) override;
};

// The one serial-number wrapper, component name "SerialID", owned by nobody: made by the
// client's start-up, freed at the very end of its shut-down.
extern TSerialIDWrapper* SerialIDWrapper;
