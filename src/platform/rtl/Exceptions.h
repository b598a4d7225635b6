/*
 * Defines the exception classes the class library throws. Exception stores its message as a
 * QString and keeps a UTF-8 copy, so what() can hand out a stable char pointer.
 * RTL_DECLARE_EXCEPTION stamps out each subclass with its own class name and a Raise that rethrows
 * its own type. ExceptionClassName and ExceptionMessage read those from any std::exception,
 * falling back for foreign ones, and Abort throws EAbort.
 */
#pragma once
// Exception hierarchy of the class library. Every class reports its Delphi class
// name, because log lines and messages show it ("发生EConvertError异常: ...").

#include <QString>

#include <exception>

namespace rtl {

class Exception : public std::exception
{
public:
    // m_utf8 is built from m_message after the move. This works because m_message is declared
    // first and is therefore initialised first.
    explicit Exception(QString message = {}) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~Exception() override = default;

    const QString& Message() const noexcept { return m_message; }
    void SetMessage(const QString& message)
    {
        m_message = message;
        // what() returns m_utf8's data, so every change to the message must rebuild the UTF-8 copy
        // here, or what() would keep showing the old text.
        m_utf8 = m_message.toUtf8();
    }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    // The pointer stays valid while the exception object lives, and only until the next SetMessage
    // replaces the buffer.
    const char* what() const noexcept override { return m_utf8.constData(); }

    // Rethrows a copy of the most derived type; lets a caught exception travel on.
    [[noreturn]] virtual void Raise() const { throw *this; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Each generated class inherits its base's message constructor. Overriding Raise matters because
// throw *this in the base would throw a copy sliced to the base type, and a handler for the
// derived type would miss it.
#define RTL_DECLARE_EXCEPTION(Name, Base)                                                                    \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        QString ClassName() const override { return QStringLiteral(#Name); }                                 \
        [[noreturn]] void Raise() const override { throw *this; }                                            \
    };

RTL_DECLARE_EXCEPTION(EAbort, Exception)
RTL_DECLARE_EXCEPTION(EConvertError, Exception)
RTL_DECLARE_EXCEPTION(EAssertionFailed, Exception)
RTL_DECLARE_EXCEPTION(EListError, Exception)
RTL_DECLARE_EXCEPTION(EStringListError, Exception)
RTL_DECLARE_EXCEPTION(EVariantError, Exception)
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
RTL_DECLARE_EXCEPTION(EInOutError, Exception)
RTL_DECLARE_EXCEPTION(EFileStreamError, Exception)
RTL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
RTL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
RTL_DECLARE_EXCEPTION(EReadError, Exception)
RTL_DECLARE_EXCEPTION(EWriteError, Exception)
RTL_DECLARE_EXCEPTION(EIntError, Exception)
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError)
RTL_DECLARE_EXCEPTION(ERangeError, EIntError)
RTL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
RTL_DECLARE_EXCEPTION(EMathError, Exception)
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
RTL_DECLARE_EXCEPTION(EOverflow, EMathError)
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception)
RTL_DECLARE_EXCEPTION(EInvalidPointer, Exception)
RTL_DECLARE_EXCEPTION(EAccessViolation, Exception)
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
RTL_DECLARE_EXCEPTION(EComponentError, Exception)
RTL_DECLARE_EXCEPTION(EOSError, Exception)
RTL_DECLARE_EXCEPTION(ENotSupportedException, Exception)
RTL_DECLARE_EXCEPTION(EArgumentException, Exception)
RTL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
RTL_DECLARE_EXCEPTION(EDatabaseError, Exception)

// Class name of any exception: the Delphi name for ours, a fixed name for others.
inline QString ExceptionClassName(const std::exception& e)
{
    // Library exceptions report their own name, std::bad_alloc is reported as EOutOfMemory, and
    // any other std::exception reads as plain Exception.
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->ClassName();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

inline QString ExceptionMessage(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    // The what() text of other exceptions is decoded as UTF-8.
    return QString::fromUtf8(e.what());
}

// Abort: the silent exception that ends an action without a message.
[[noreturn]] inline void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}

} // namespace rtl
