/*
 * Builds the program's exceptions with their throw stacks, raises the abstract-method error, and
 * passes swallowed failures to one replaceable sink.
 */
#include "platform/Exceptions.h"

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString()), TThrowSite(1), m_message(message) {}

void RaiseAbstractError(const QString& className, const QString& method) {
    throw EAbstractError(QStringLiteral("У класса %1 не определен метод %2").arg(className, method));
}

QStringList ExceptionCallStack(const std::exception& e) {
    if (auto* site = dynamic_cast<const TThrowSite*>(&e))
        return site->callStack();
    return {};
}

namespace {

ErrorSink& sink() {
    // Empty until SetErrorSink, so ReportError does nothing before then.
    static ErrorSink s;
    return s;
}

} // namespace

void SetErrorSink(ErrorSink report) { sink() = std::move(report); }

void ReportError(const std::exception& e) {
    if (sink())
        sink()(e);
}
