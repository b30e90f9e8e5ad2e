/*
 * Implements the nested progress scale. SetMax gives a level a weight equal to its parent's weight
 * divided by its maximum (level 1 divides 100) and clears all deeper levels. SetPosition stores a
 * position, clears the deeper positions and emits Changed, throttled by the tick source for level
 * 3 and below. GetPercents sums position times weight from the deepest level up, so each level's
 * percentage counts the partial step below it. The controller owns one TProgress and the window
 * made by the given factory.
 */
#include "core/base/Progress.h"

#include "platform/Exceptions.h"

#include <QMetaMethod>
#include <QWidget>

#include <chrono>

namespace {

quint32 steadyTicks() {
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Events of the deep levels come at most this often (milliseconds).
constexpr quint32 kThrottleMs = 100;

} // namespace

// m_level starts at 0, so SetLevel(1) goes through ChangeLevel with delta 1 and gives level 1
// maximum 1 and weight 100.
TProgress::TProgress(TickSource ticks) : m_ticks(ticks ? std::move(ticks) : TickSource(steadyTicks)) {
    SetLevel(1);
    m_lastTick = m_ticks();
}

size_t TProgress::index(int level) {
    if (level < 1 || level > MaxLevel)
        throw ERangeError(QStringLiteral("Range check error"));
    return size_t(level - 1);
}

void TProgress::clearDeeper(int level) {
    for (size_t i = size_t(level); i < size_t(MaxLevel); ++i) {
        m_position[i] = 0;
        m_max[i] = 0;
        m_weight[i] = 0;
    }
}

void TProgress::raise(TProgressChangeKind kind) {
    emit Changed(kind);
}

void TProgress::Start(const QString& caption, const QString& text, int max1, bool canCancel,
                      const QString& cancelCaption) {
    m_caption = caption;
    m_text = text;
    SetLevel(1);
    SetMax(1, max1);
    m_canCancel = canCancel;
    m_cancelCaption = cancelCaption;
    raise(pcStart);
}

int TProgress::GetPosition(int level) const {
    return m_position[index(level)];
}

int TProgress::GetMax(int level) const {
    return m_max[index(level)];
}

long double TProgress::Weight(int level) const {
    return m_weight[index(level)];
}

void TProgress::SetMax(int level, int max) {
    const size_t i = index(level);
    m_max[i] = max;
    clearDeeper(level);
    // Example: level 1 with maximum 4 gets weight 25; level 2 with maximum 5 then gets weight 5,
    // so one of its steps is worth 5 percent of the whole.
    const long double parent = level == 1 ? 100.0L : m_weight[i - 1];
    m_weight[i] = max == 0 ? 0.0L : parent / max;
}

void TProgress::SetPosition(int level, int position) {
    const size_t i = index(level);
    m_position[i] = position;
    // A position beyond the maximum raises the maximum to it, which also clears the deeper levels
    // and recomputes this level's weight.
    if (m_max[i] < position)
        SetMax(level, position);
    for (size_t j = i + 1; j < size_t(MaxLevel); ++j)
        m_position[j] = 0;
    // With no viewer connected, no ticks are read and no event is sent.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TProgress::Changed)))
        return;
    const quint32 now = m_ticks();
    // Unsigned difference: right across the wrap of the tick counter.
    if (IsFastLevel(level) || quint32(now - m_lastTick) > kThrottleMs) {
        raise(pcPosition);
        // The clock is read again after the handlers return, so the throttle interval is measured
        // from the end of the viewers' work.
        m_lastTick = m_ticks();
    }
}

int TProgress::ChangeLevel(int delta) {
    const int level = m_level + delta;
    if (level < 1 || level > MaxLevel)
        throw ERangeError(QStringLiteral("Неверный уровень шкалы прогресса - ") + QString::number(level));
    m_level = level;
    // Only a move deeper resets the entered level to maximum 1 and position 0; moving up, or by 0,
    // keeps that level's state and only clears the levels below it.
    if (delta > 0) {
        SetMax(level, 1);
        m_position[size_t(level - 1)] = 0;
    }
    clearDeeper(level);
    return m_level;
}

void TProgress::SetText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    raise(pcText);
}

std::array<int, TProgress::MaxLevel> TProgress::GetPercents() const {
    std::array<int, MaxLevel> percents{};
    long double sum = 0;
    // Example: level 1 has maximum 4, position 1 and weight 25, and level 2 has maximum 5,
    // position 2 and weight 5. Level 2 shows 10 * 100 / 5 / 5 = 40, and level 1 shows (10 + 25) *
    // 100 / 4 / 25 = 35.
    for (int i = MaxLevel - 1; i >= 0; --i) {
        const size_t l = size_t(i);
        if (m_max[l] == 0)
            continue;
        sum += m_position[l] * m_weight[l];
        // A level entered more than one level below an unused one has no weight: it
        // shows 0 rather than dividing by it.
        if (m_weight[l] == 0)
            continue;
        // The tiny bias keeps a full step that the weights' rounding left a hair short
        // (thirds, sevenths) from showing one percent less.
        percents[l] = int(sum * 100 / m_max[l] / m_weight[l] + 1e-9L);
    }
    return percents;
}

void TProgress::AddLine(const QString& line) {
    emit LineAdded(line);
}

TProgressController::TProgressController(QWidget* owner, const FormClass& formClass)
    : m_progress(std::make_unique<TProgress>()) {
    if (formClass)
        m_form = formClass(owner, *m_progress);
    if (m_form)
        m_form->show();
}

TProgressController::~TProgressController() {
    // The window is deleted here, before the member TProgress it watches is destroyed. QPointer
    // reads null if the window was already destroyed elsewhere, and then this delete does nothing.
    delete m_form.data();
}
