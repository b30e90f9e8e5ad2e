#pragma once

#include <QStringList>

#include <vector>

// The return addresses of a call stack. Capturing is cheap; the text, with function
// names and, where debug information exists, source file and line, is made only when
// asked for.
class TCallStack {
public:
    // The stack of the caller, leaving out the innermost `skip` frames.
    static TCallStack capture(int skip = 1, int maxFrames = 64);

    int size() const { return int(m_frames.size()); }
    // One line a frame, innermost first: "module(function+0x1f) file:line", with what
    // cannot be found out left out.
    QStringList lines() const;

private:
    std::vector<void*> m_frames;
};

// A C++ type name as written in the source ("TEFComboBox" for typeid(...).name()).
QString DemangledName(const char* mangled);

// The current call stack as text lines, at most maxFrames frames.
QStringList CaptureCallStack(int skip = 1, int maxFrames = 64);

// Base of the exceptions that remember where they were thrown.
class TThrowSite {
public:
    virtual ~TThrowSite() = default;
    // The stack at the throw, one frame a line, innermost first.
    const QStringList& callStack() const;

protected:
    explicit TThrowSite(int skip) : m_stack(TCallStack::capture(skip + 1)) {}

private:
    TCallStack m_stack;
    mutable QStringList m_lines;
    mutable bool m_described = false;
};
