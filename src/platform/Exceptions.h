#pragma once

#include "platform/CallStack.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// The program's own exceptions. Each knows its class name (written to the error log
// as "ErrorClass") and captures the call stack where it was thrown.
class Exception : public std::runtime_error, public TThrowSite {
public:
    explicit Exception(const QString& message);
    virtual QString className() const { return QStringLiteral("Exception"); }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

#define DV_DECLARE_EXCEPTION(Name, Base)                                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString className() const override { return QStringLiteral(#Name); }                                          \
    };

DV_DECLARE_EXCEPTION(EInvalidArgument, Exception)
DV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
DV_DECLARE_EXCEPTION(EEditDenied, Exception)
DV_DECLARE_EXCEPTION(EDuplicateDataError, Exception)
DV_DECLARE_EXCEPTION(EInvalidData, Exception)
DV_DECLARE_EXCEPTION(EGenerateIdError, Exception)
// A value outside its range ("Range check error"), an index outside a list, a text
// that is not the number it should be.
DV_DECLARE_EXCEPTION(ERangeError, Exception)
DV_DECLARE_EXCEPTION(EListError, Exception)
DV_DECLARE_EXCEPTION(EConvertError, Exception)
// An operation that a base class leaves to its descendants, called on a class that has none.
DV_DECLARE_EXCEPTION(EAbstractError, Exception)
// An object of a class that the caller cannot work with.
DV_DECLARE_EXCEPTION(EInvalidCast, Exception)
// Something the program needs before it can go on was never set up (a global list that
// start-up did not create).
DV_DECLARE_EXCEPTION(EAccessViolation, Exception)

// EAbstractError "У класса <className> не определен метод <method>".
[[noreturn]] void RaiseAbstractError(const QString& className, const QString& method);

// The call stack captured for an exception (empty when it captured none).
QStringList ExceptionCallStack(const std::exception& e);


// Where a routine of this layer that swallows a failure reports it: the program's error
// log plugs itself in; until then such failures go unrecorded.
using ErrorSink = std::function<void(const std::exception&)>;
void SetErrorSink(ErrorSink report);
void ReportError(const std::exception& e);
