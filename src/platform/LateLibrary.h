#pragma once

#include <QString>

#include <dlfcn.h>

#include <type_traits>

// A system library opened by its first use rather than with the program: each library linked
// in is mapped and relocated before main() on every start, however rarely its routines run.
// Open after the constructor when `failure` stays empty; resolve() fills `failure` with the
// first routine missing.
class TLateLibrary {
public:
    explicit TLateLibrary(const char* soname) : m_soname(soname), m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!m_handle)
            failure = QString::fromLocal8Bit(dlerror());
    }

    template <class Routine>
    bool resolve(Routine& routine, const char* name) {
        static_assert(std::is_pointer_v<Routine>);
        routine = m_handle ? reinterpret_cast<Routine>(dlsym(m_handle, name)) : nullptr;
        if (!routine && failure.isEmpty())
            failure = QStringLiteral("%1 has no %2").arg(QLatin1String(m_soname), QLatin1String(name));
        return routine != nullptr;
    }

    QString failure;

private:
    const char* m_soname;
    void* m_handle;
};

// The table `Api` of a library's routines, the library opened by the first call in the process
// (once, whichever thread comes first). `fill(library, api)` resolves the routines into the table
// and may then set the library up, answering false when that failed. None when the library, a
// routine or its set-up failed; `failure` then tells why (empty for a set-up that failed without
// a word).
template <class Api, class Fill>
const Api* LoadLateLibrary(const char* soname, Fill fill, QString* failure = nullptr) {
    static QString missing;
    static const Api* const loaded = [&]() -> const Api* {
        TLateLibrary library(soname);
        static Api api;
        const bool ready = fill(library, api);
        missing = library.failure;
        return ready && missing.isEmpty() ? &api : nullptr;
    }();
    if (!loaded && failure)
        *failure = missing;
    return loaded;
}
