/*
 * Keeps a stack of up to ten progress levels and turns it into one bar of 0 to 1000 in an attached
 * window. Start resets level 1. PushLevel and PopLevel move one level deeper or back.
 * SetCurrentMax, Step and SetCurrentPosition change only the current level. Every change ends in
 * Show, which sends the bar only when its value moved and the text only when it changed.
 */
#include "matching/AutoMatchProgress.h"

#include "core/base/Progress.h"
#include "platform/Exceptions.h"

namespace {
// The bar's resolution: the window is repainted at most this many times for the whole run.
constexpr int kBarMax = 1000;
} // namespace

TAutoMatchProgress::TAutoMatchProgress() {
    m_levels[0] = {1, 0};
}

void TAutoMatchProgress::Attach(TProgress* display) {
    m_display = display;
    // -1 is below any bar value, so the next Show always sends the bar to the newly attached
    // window.
    m_shown = -1;
    if (m_display) {
        m_display->Start(m_caption, m_text, kBarMax);
        Show(false);
    }
}

void TAutoMatchProgress::Start(const QString& caption, const QString& text, int max1) {
    m_caption = caption;
    m_text = text;
    m_level = 1;
    m_levels[0] = {max1, 0};
    ClearDeeper();
    if (m_display) {
        m_shown = -1;
        m_display->Start(m_caption, m_text, kBarMax);
        Show(false);
    }
}

void TAutoMatchProgress::PushLevel() {
    if (m_level >= MaxLevels)
        throw ERangeError(QStringLiteral("Range check error"));
    ++m_level;
    m_levels[size_t(m_level - 1)] = {1, 0};
    ClearDeeper();
    Show(false);
}

void TAutoMatchProgress::PopLevel() {
    // At level 1 the pop is ignored. The popped level's state is left as it was and is reset by
    // the next PushLevel.
    if (m_level > 1)
        --m_level;
    Show(false);
}

void TAutoMatchProgress::SetLevel(int level) {
    if (level < 1 || level > MaxLevels)
        throw ERangeError(QStringLiteral("Range check error"));
    // Unlike PushLevel, this neither resets the chosen level nor clears the deeper ones.
    m_level = level;
    Show(false);
}

void TAutoMatchProgress::SetCurrentMax(int max) {
    m_levels[size_t(m_level - 1)].Max = max;
    ClearDeeper();
    Show(false);
}

void TAutoMatchProgress::Step() {
    SetCurrentPosition(GetCurrentPosition() + 1);
}

void TAutoMatchProgress::SetCurrentPosition(int position) {
    LevelState& level = m_levels[size_t(m_level - 1)];
    level.Position = position;
    if (level.Max < position)
        level.Max = position;
    Show(false);
}

void TAutoMatchProgress::SetText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Show(true);
}

// Each deeper level fills one step of its parent. Example: level 1 is at 1 of 4 and level 2 at 5
// of 10, so done = 1/4 + (1/4)·(5/10) = 0.375, and the bar reads 375.
double TAutoMatchProgress::Fraction() const {
    double done = 0;
    double share = 1;
    for (int i = 0; i < m_level; ++i) {
        const LevelState& level = m_levels[size_t(i)];
        // A level with no maximum, and every level below it, adds nothing.
        if (level.Max <= 0)
            break;
        const int position = qBound(0, level.Position, level.Max);
        done += share * position / level.Max;
        share /= level.Max;
    }
    return qBound(0.0, done, 1.0);
}

void TAutoMatchProgress::ClearDeeper() {
    for (size_t i = size_t(m_level); i < m_levels.size(); ++i)
        m_levels[i] = {};
}

void TAutoMatchProgress::Show(bool textChanged) {
    if (!m_display)
        return;
    if (textChanged)
        m_display->SetText(m_text);
    const int bar = int(Fraction() * kBarMax);
    if (bar != m_shown) {
        m_shown = bar;
        m_display->SetPosition(1, bar);
    }
}
