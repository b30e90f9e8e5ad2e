#include "platform/Exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message), m_stack(CaptureCallStack(2)) {}

void RaiseAbstractError(const QString& className, const QString& method) {
    throw EInvalidOperation(QStringLiteral("У класса %1 не определен метод %2").arg(className, method));
}

QStringList ExceptionCallStack(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->callStack();
    return {};
}

QStringList CaptureCallStack(int skip, int maxFrames) {
    void* frames[128];
    const int n = backtrace(frames, qMin(maxFrames + skip, 128));
    QStringList out;
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
    if (!symbols)
        return out;
    for (int i = skip; i < n; ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // "path(mangled+0x1f) [0x...]": show the readable name where there is one.
        const int open = line.indexOf(u'('), plus = line.indexOf(u'+', open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status),
                                                        std::free);
            if (status == 0 && name)
                line = line.left(open + 1) + QString::fromLatin1(name.get()) + line.mid(plus);
        }
        out << line;
    }
    return out;
}

namespace {
ErrorSink& sink() {
    static ErrorSink s;
    return s;
}
} // namespace

void SetErrorSink(ErrorSink report) { sink() = std::move(report); }

void ReportError(const std::exception& e) {
    if (sink())
        sink()(e);
}
