/*
 * Captures return addresses with backtrace and turns them into text only when asked. lines()
 * describes each frame through elfutils, loaded on first need, giving module, demangled function
 * with offset, and source file and line. It falls back to the backtrace_symbols text when the
 * library or the process's module list cannot be had. TThrowSite keeps the addresses of a throw
 * and builds its lines once, on the first request. CaptureCallStack is capture and lines in one
 * call, with its own frame left out.
 */
#include "platform/CallStack.h"

#include "platform/LateLibrary.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

// __cxa_demangle allocates with malloc, hence std::free; a nonzero status (a name that is not a
// mangled C++ name) returns the input unchanged.
QString demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? QString::fromUtf8(text.get()) : QString::fromUtf8(name);
}

} // namespace

QString DemangledName(const char* mangled) {
    return demangled(mangled);
}

namespace {

// The lines backtrace_symbols makes, with demangled names: the fallback when the
// process's modules cannot be read.
QStringList plainLines(const std::vector<void*>& frames) {
    QStringList out;
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames.data(), int(frames.size())), std::free);
    if (!symbols)
        return out;
    for (size_t i = 0; i < frames.size(); ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // A backtrace_symbols line reads "module(function+0x10) [address]"; only a nonempty name
        // between "(" and "+" is demangled, and lines without one are kept as they are.
        const qsizetype open = line.indexOf(u'('), plus = line.indexOf(u'+', open);
        if (open >= 0 && plus > open + 1)
            line = line.left(open + 1) + demangled(line.mid(open + 1, plus - open - 1).toLatin1().constData()) +
                   line.mid(plus);
        out << line;
    }
    return out;
}

// elfutils, loaded with the first stack described: it and the libraries it needs would
// otherwise be loaded on every start for the rare error report.
struct TDw {
    decltype(&dwfl_begin) begin;
    decltype(&dwfl_end) end;
    decltype(&dwfl_linux_proc_find_elf) linux_proc_find_elf;
    decltype(&dwfl_standard_find_debuginfo) standard_find_debuginfo;
    decltype(&dwfl_linux_proc_report) linux_proc_report;
    decltype(&dwfl_report_end) report_end;
    decltype(&dwfl_addrmodule) addrmodule;
    decltype(&dwfl_module_info) module_info;
    decltype(&dwfl_module_addrinfo) module_addrinfo;
    decltype(&dwfl_module_getsrc) module_getsrc;
    decltype(&dwfl_lineinfo) lineinfo;
    Dwfl_Callbacks callbacks;
};

// None when the library cannot be had: the stack is then told without source lines.
const TDw* libdw() {
    return LoadLateLibrary<TDw>("libdw.so.1", [](TLateLibrary& library, TDw& api) {
        library.resolve(api.begin, "dwfl_begin");
        library.resolve(api.end, "dwfl_end");
        library.resolve(api.linux_proc_find_elf, "dwfl_linux_proc_find_elf");
        library.resolve(api.standard_find_debuginfo, "dwfl_standard_find_debuginfo");
        library.resolve(api.linux_proc_report, "dwfl_linux_proc_report");
        library.resolve(api.report_end, "dwfl_report_end");
        library.resolve(api.addrmodule, "dwfl_addrmodule");
        library.resolve(api.module_info, "dwfl_module_info");
        library.resolve(api.module_addrinfo, "dwfl_module_addrinfo");
        library.resolve(api.module_getsrc, "dwfl_module_getsrc");
        library.resolve(api.lineinfo, "dwfl_lineinfo");
        // Static because the callbacks keep a pointer to it after the lambda returns; a null path
        // leaves the debug-file search to the library's default.
        static char* debugInfoPath = nullptr;
        api.callbacks = {api.linux_proc_find_elf, api.standard_find_debuginfo, nullptr, &debugInfoPath};
        return true;
    });
}

struct DwflDeleter {
    // Reached only for a Dwfl that begin returned, so libdw() had already given the table by then.
    void operator()(Dwfl* d) const { libdw()->end(d); }
};

} // namespace

TCallStack TCallStack::capture(int skip, int maxFrames) {
    TCallStack stack;
    // The skipped frames are requested too so that up to maxFrames remain after dropping them:
    // skip 1 and maxFrames 64 ask backtrace for 65, capped at 256.
    const int wanted = qBound(0, maxFrames + skip, 256);
    stack.m_frames.resize(size_t(wanted));
    const int n = backtrace(stack.m_frames.data(), wanted);
    stack.m_frames.resize(size_t(qMax(n, 0)));
    // The innermost frames come first, so these are dropped from the front; a stack shorter than
    // skip ends up empty.
    stack.m_frames.erase(stack.m_frames.begin(), stack.m_frames.begin() + qMin<size_t>(size_t(qMax(skip, 0)), stack.m_frames.size()));
    return stack;
}

QStringList TCallStack::lines() const {
    if (m_frames.empty())
        return {};
    const TDw* dw = libdw();
    if (!dw)
        return plainLines(m_frames);
    // Made anew each time: libraries loaded since the last stack are found too.
    std::unique_ptr<Dwfl, DwflDeleter> dwfl(dw->begin(&dw->callbacks));
    // A failure to start the session or to list the process's modules falls back to the plain
    // lines.
    if (!dwfl || dw->linux_proc_report(dwfl.get(), getpid()) != 0 || dw->report_end(dwfl.get(), nullptr, nullptr) != 0)
        return plainLines(m_frames);
    QStringList out;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        // A return address points after the call; the call itself is one byte before.
        const Dwarf_Addr addr = Dwarf_Addr(m_frames[i]) - (i > 0 ? 1 : 0);
        Dwfl_Module* module = dw->addrmodule(dwfl.get(), addr);
        if (!module) {
            // An address that lies in no known module is shown as a bare hexadecimal address.
            out << QStringLiteral("0x%1").arg(quintptr(m_frames[i]), 0, 16);
            continue;
        }
        Dwarf_Addr moduleStart = 0;
        const char* moduleName = dw->module_info(module, nullptr, &moduleStart, nullptr, nullptr, nullptr, nullptr, nullptr);
        QString line = QString::fromLocal8Bit(moduleName ? moduleName : "?");
        GElf_Off offset = 0;
        GElf_Sym sym;
        // The lookup used the address one byte back, so the printed offset adds that byte again: a
        // return address at function+0x20 is looked up at +0x1f and printed as +0x20.
        if (const char* name = dw->module_addrinfo(module, addr, &offset, &sym, nullptr, nullptr, nullptr))
            line += QStringLiteral("(%1+0x%2)").arg(demangled(name)).arg(offset + (i > 0 ? 1 : 0), 0, 16);
        else
            line += QStringLiteral("(+0x%1)").arg(addr - moduleStart + (i > 0 ? 1 : 0), 0, 16);
        if (Dwfl_Line* src = dw->module_getsrc(module, addr)) {
            int lineNo = 0;
            // A source position is appended only when both the file and a positive line number are
            // known.
            if (const char* file = dw->lineinfo(src, nullptr, &lineNo, nullptr, nullptr, nullptr); file && lineNo > 0)
                line += QStringLiteral(" %1:%2").arg(QString::fromLocal8Bit(file)).arg(lineNo);
        }
        out << line;
    }
    return out;
}

QStringList CaptureCallStack(int skip, int maxFrames) {
    // One more frame is skipped so that this function itself is left out, as the caller's skip
    // count expects.
    return TCallStack::capture(skip + 1, maxFrames).lines();
}

const QStringList& TThrowSite::callStack() const {
    // The text is made on the first request and cached in mutable members, so a thrown exception
    // carries only addresses until its stack is asked for.
    if (!m_described) {
        m_lines = m_stack.lines();
        m_described = true;
    }
    return m_lines;
}
