/*
 * Turns a mask edit into a serial-number edit: a date prefix of a chosen kind, followed by a
 * sequence of SeqLength digits. Enter completes a short number with today's prefix, and Up and
 * Down step the prefix by a year, a month or a day. A swiped card's text is cut to eight
 * characters, and both the completion and the cut call OnEntered. WrapEdit sets the kind and the
 * length before Wrap, which derives the prefix and total lengths from SerialIDDateKinds;
 * CheckLength then compares the text with that total.
 */
#include "client/OzyClient_Classes/views/SerialIDWrapper.h"

#include "platform/rtl/Cp936.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include <QKeySequence>
#include <QToolButton>

#include <limits>

TSerialIDWrapper* SerialIDWrapper = nullptr;

// Indexed by date kind; each PrefixLength equals its format's length, and kind 0 has no prefix.
const TSerialIDDateKind SerialIDDateKinds[SerialIDDateKindCount] = {
    {0, ""},
    {4, "YYYY"},
    {6, "YYYYMM"},
    {8, "YYYYMMDD"},
};

namespace {

constexpr int kMaxTextLength = 32;

bool AllDigits(const QString& AText)
{
    return !AText.isEmpty() && std::all_of(AText.begin(), AText.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A non-negative whole number that fits a 32-bit integer, leading zeros allowed.
bool IsSmallNumber(const QString& AText)
{
    if (!AllDigits(AText))
        return false;
    qint64 value = 0;
    // The value is checked after every digit, so a long run of digits stops before the qint64
    // could overflow; "0000012" passes.
    for (QChar c : AText) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return false;
    }
    return true;
}

QString FormatDate(const QString& AFormat, const QDate& ADate)
{
    // An empty format would mean the class library's default date form: no prefix instead.
    if (AFormat.isEmpty())
        return {};
    return rtl::FormatDateTime(AFormat, rtl::WallClockDateTime(ADate, QTime(0, 0)));
}

// QDate also holds years outside 1..9999; they are refused so a formatted prefix keeps a
// four-digit year.
bool InYearRange(const QDate& ADate)
{
    return ADate.isValid() && ADate.year() >= 1 && ADate.year() <= 9999;
}

} // namespace

// ---- TSerialIDWrapInfo

TSerialIDWrapInfo::~TSerialIDWrapInfo()
{
    TSerialIDWrapInfo::UnWrap();
}

TcxMaskEdit* TSerialIDWrapInfo::Edit() const
{
    return qobject_cast<TcxMaskEdit*>(Target());
}

QDate TSerialIDWrapInfo::Today() const
{
    const auto* wrapper = qobject_cast<const TSerialIDWrapper*>(Wrapper());
    // Uses the wrapper's Today hook when one is set, otherwise rtl::Date().
    return wrapper && wrapper->Today ? wrapper->Today() : rtl::Date();
}

void TSerialIDWrapInfo::Wrap()
{
    // Wrapping again first drops the previous handlers and the clear button.
    if (m_edit)
        UnWrap();
    // The kind is checked again here because SetDateKind can be called without going through
    // WrapEdit.
    if (m_dateKind < 0 || m_dateKind >= SerialIDDateKindCount)
        throw rtl::ERangeError(QStringLiteral("Range check error"));
    const TSerialIDDateKind& kind = SerialIDDateKinds[m_dateKind];
    m_prefixLength = kind.PrefixLength;
    m_dateFormat = QString::fromLatin1(kind.DateFormat);
    // Example: kind 3 with a sequence of 4 gives 8 + 4 = 12.
    m_totalLength = m_prefixLength + m_seqLength;

    TcxMaskEdit* edit = Edit();
    // A target that is not a mask edit still gets its lengths but no handlers.
    if (!edit)
        return;
    m_edit = edit;
    m_keyDown = edit->OnKeyDown.Add([this](QObject*, int& key, Qt::KeyboardModifiers) { KeyDown(key); });
    m_keyPress = edit->OnKeyPress.Add([this](QObject*, QChar& key) { KeyPress(key); });
    m_change = edit->OnChange.Add([this](QObject*) { Changed(); });
    edit->SetValidateOnEnter(false);
    edit->SetMaxLength(kMaxTextLength);
    edit->SetClearKey(QKeySequence(Qt::Key_Delete));
    m_clearButton = edit->AddClearButton();
}

void TSerialIDWrapInfo::UnWrap()
{
    // Target() is nullptr once the edit is being freed: then its chains are gone already.
    TcxMaskEdit* edit = Target() ? m_edit.data() : nullptr;
    if (edit) {
        edit->OnKeyDown.Remove(m_keyDown);
        edit->OnKeyPress.Remove(m_keyPress);
        edit->OnChange.Remove(m_change);
        edit->RemoveButton(m_clearButton.data());
    }
    // The handles are zeroed even when the edit is already gone, so a second UnWrap does nothing.
    m_keyDown = m_keyPress = m_change = 0;
    m_clearButton = nullptr;
    m_edit = nullptr;
}

std::optional<QString> TSerialIDWrapInfo::Complete(const QString& AText) const
{
    if (AText.isEmpty())
        return std::nullopt;
    // Non-numbers and numbers longer than the sequence come back unchanged. Example with kind 3
    // and length 4: "7" becomes today's YYYYMMDD followed by "0007". The ten zeros pad sequences
    // of up to ten digits.
    if (!IsSmallNumber(AText) || AText.size() > m_seqLength)
        return AText;
    return FormatDate(m_dateFormat, Today()) +
           QString(QStringLiteral("0000000000") + AText).right(m_seqLength);
}

std::optional<QDate> TSerialIDWrapInfo::PrefixDate(const QString& APrefix, const char* APadding) const
{
    // Kind 0 has no prefix and so no date to step.
    if (m_prefixLength != 4 && m_prefixLength != 6 && m_prefixLength != 8)
        return std::nullopt;
    QString prefix = APrefix;
    // A short prefix is filled with the last missing characters of APadding.
    if (prefix.size() < m_prefixLength)
        prefix += QString::fromLatin1(APadding).right(m_prefixLength - prefix.size());
    if (prefix.size() != m_prefixLength || !AllDigits(prefix))
        return std::nullopt;
    const int year = prefix.left(4).toInt();
    // A YYYY prefix stands for the first of January, and a YYYYMM prefix for the first of its
    // month. A month or day out of range makes the QDate invalid and yields nullopt.
    const int month = m_prefixLength >= 6 ? prefix.mid(4, 2).toInt() : 1;
    const int day = m_prefixLength == 8 ? prefix.mid(6, 2).toInt() : 1;
    const QDate date(year, month, day);
    if (!InYearRange(date))
        return std::nullopt;
    return date;
}

std::optional<QString> TSerialIDWrapInfo::PriorPrefix(const QString& APrefix) const
{
    const std::optional<QDate> date = PrefixDate(APrefix, "00010101");
    if (!date)
        return std::nullopt;
    QDate prior;
    switch (m_prefixLength) {
    case 4:
        prior = QDate(date->year() - 1, 1, 1);
        break;
    case 6:
        prior = QDate(date->year(), date->month(), 1).addMonths(-1);
        break;
    default:
        prior = date->addDays(-1);
    }
    if (!InYearRange(prior))
        return std::nullopt;
    return FormatDate(m_dateFormat, prior);
}

std::optional<QString> TSerialIDWrapInfo::NextPrefix(const QString& APrefix) const
{
    const std::optional<QDate> date = PrefixDate(APrefix, "00011231");
    if (!date)
        return std::nullopt;
    QDate next;
    switch (m_prefixLength) {
    case 4:
        next = QDate(date->year() + 1, 1, 1);
        break;
    case 6:
        next = QDate(date->year(), date->month(), 1).addMonths(1);
        break;
    default:
        next = date->addDays(1);
    }
    if (!InYearRange(next))
        return std::nullopt;
    return FormatDate(m_dateFormat, next).left(m_prefixLength);
}

std::optional<QString> TSerialIDWrapInfo::StepPeriod(const QString& AText, int ASteps) const
{
    const std::optional<QString> completed = Complete(AText);
    // Only a completed text of exactly the total length is stepped; anything else comes back as
    // completed.
    if (!completed || completed->size() != m_totalLength)
        return completed;
    const QString prefix = completed->left(m_prefixLength);
    // Only the sign of ASteps counts: a positive value goes one period forward, anything else one
    // period back.
    const std::optional<QString> stepped = ASteps > 0 ? NextPrefix(prefix) : PriorPrefix(prefix);
    // A date that cannot step, such as one before year 1, leaves the completed number as it is.
    if (!stepped)
        return completed;
    return *stepped + completed->right(m_seqLength);
}

std::optional<QString> TSerialIDWrapInfo::CardNumber(const QString& AText)
{
    // Lengths are counted in GBK bytes. The half-width ';' is one byte, so a swipe is 10 bytes;
    // the full-width '；' makes it 12. Only the eight characters after the semicolon are kept.
    const QByteArray bytes = rtl::ToGBK(AText);
    if (bytes.size() == 10 && bytes.startsWith(';'))
        return rtl::FromGBK(bytes.mid(1, 8));
    static const QByteArray fullWidth = rtl::ToGBK(QStringLiteral("；"));
    if (bytes.size() == 12 && bytes.startsWith(fullWidth))
        return rtl::FromGBK(bytes.mid(fullWidth.size(), 8));
    return std::nullopt;
}

void TSerialIDWrapInfo::SetEditText(const QString& AText)
{
    TcxMaskEdit* edit = m_edit.data();
    edit->SetText(AText);
    // The cursor goes to the end so typing continues after the new text.
    edit->setCursorPosition(int(edit->Text().size()));
}

void TSerialIDWrapInfo::KeyDown(int& AKey)
{
    if (AKey != Qt::Key_Up && AKey != Qt::Key_Down)
        return;
    const std::optional<QString> stepped = StepPeriod(m_edit->Text(), AKey == Qt::Key_Up ? 1 : -1);
    // The arrows are the period keys here, also on an empty edit where they do nothing.
    AKey = 0;
    if (stepped)
        SetEditText(*stepped);
}

void TSerialIDWrapInfo::KeyPress(QChar& AKey)
{
    if (AKey != QLatin1Char('\r'))
        return;
    // An empty edit gives nullopt, so Enter on it neither changes the text nor calls OnEntered.
    const std::optional<QString> completed = Complete(m_edit->Text());
    if (!completed)
        return;
    SetEditText(*completed);
    // The key goes on: the form moves the focus on as after any Enter.
    if (OnEntered)
        OnEntered(m_edit.data());
}

void TSerialIDWrapInfo::Changed()
{
    const std::optional<QString> card = CardNumber(m_edit->Text());
    if (!card)
        return;
    // Changes the text again; eight characters are no swipe, so this runs once.
    SetEditText(*card);
    if (OnEntered)
        OnEntered(m_edit.data());
}

// ---- TSerialIDWrapper

std::unique_ptr<TWrapInfo> TSerialIDWrapper::CreateWrapInfo(QObject* ATarget)
{
    return std::make_unique<TSerialIDWrapInfo>(ATarget);
}

TSerialIDWrapInfo* TSerialIDWrapper::WrapEdit(QObject* AEdit, int ADateKind, int ASeqLength)
{
    if (!qobject_cast<TcxMaskEdit*>(AEdit))
        throw rtl::Exception(QStringLiteral("控件必须从是TcxMaskEdit"));
    if (ADateKind < 0 || ADateKind >= SerialIDDateKindCount)
        throw rtl::ERangeError(QStringLiteral("Range check error"));
    auto* info = static_cast<TSerialIDWrapInfo*>(Wrap(AEdit));
    // The kind and the length must be set before Wrap, which derives the prefix and total lengths
    // from them.
    info->SetDateKind(ADateKind);
    info->SetSeqLength(ASeqLength);
    info->Wrap();
    return info;
}

TSerialIDWrapInfo* TSerialIDWrapper::FindSerialIDInfo(const QObject* AEdit) const
{
    return static_cast<TSerialIDWrapInfo*>(FindWrapInfo(AEdit));
}

void TSerialIDWrapper::CheckLength(QObject* AEdit) const
{
    TSerialIDWrapInfo* info = FindSerialIDInfo(AEdit);
    auto* edit = qobject_cast<TcxMaskEdit*>(AEdit);
    if (!info || !edit)
        throw rtl::EAssertionFailed(QStringLiteral("Not a serial-number edit"));
    // Example with kind 3 and length 4: an uncompleted "7" has 1 character instead of 12 and
    // raises "请输入12位长的流水号".
    if (edit->Text().size() != info->TotalLength())
        throw rtl::Exception(QStringLiteral("请输入%1位长的流水号").arg(info->TotalLength()));
}
