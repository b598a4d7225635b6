#pragma once
// Shared bits of the value tests: readable QString output and exception checks.

#include "platform/rtl/Exceptions.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <ostream>

inline void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString();
}

// Runs f and checks that it raises E with exactly the given message (any message when empty).
template <typename E, typename F> void ExpectRaises(F&& f, const QString& message = {})
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << typeid(E).name();
    } catch (const E& e) {
        if (!message.isEmpty()) {
            EXPECT_EQ(e.Message(), message);
        }
    } catch (const rtl::Exception& e) {
        ADD_FAILURE() << "wrong exception " << e.ClassName().toStdString() << ": "
                      << e.Message().toStdString();
    }
}
