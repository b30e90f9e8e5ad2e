#pragma once

// Internal helpers over Firebird's C++ interface; not part of the layer's interface.
#include "Error.h"

#include <firebird/Interface.h>

#include <QString>

#include <cstring>
#include <utility>

namespace fb::Internal {

Firebird::IMaster* master();
Firebird::IUtil* util();

// A value of a message buffer, which keeps its values unaligned.
template <typename T> T loadUnaligned(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Turns a failed status into fb::Error.
[[noreturn]] void raise(const Firebird::IStatus* status);

// A status wrapper that throws Firebird::FbException; guard() turns that into fb::Error.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper* get() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

template <typename F> auto guard(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        raise(e.getStatus());
    }
}

QByteArray utf8(const QString& s);

// Raises for a prepared COMMIT, ROLLBACK or SET TRANSACTION: run as a statement, it would
// end or replace the transaction behind the back of the fb::Transaction that owns it.
void refuseTransactionControl(unsigned statementType, const QString& sql);

} // namespace fb::Internal
