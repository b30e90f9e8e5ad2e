#pragma once

#include <utility>

// Puts a layer's services table in place for the life of a scope and the table it found back
// afterwards, so that the stand-ins one test plugs in never reach the next. Each table names its
// own guard: using TScopedXServices = TScopedServices<TXServices, &XServices, &SetXServices>.
template <class T, auto Get, auto Set>
class TScopedServices {
public:
    // Keeps the table in force; the scope may then change it as it likes.
    TScopedServices() : m_saved(Get()) {}
    explicit TScopedServices(T table) : m_saved(Get()) { Set(std::move(table)); }
    ~TScopedServices() { Set(std::move(m_saved)); }

    TScopedServices(const TScopedServices&) = delete;
    TScopedServices& operator=(const TScopedServices&) = delete;

private:
    T m_saved;
};
