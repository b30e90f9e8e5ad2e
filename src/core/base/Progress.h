#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QWidget;

// What changed on a progress scale (the kind passed with Changed).
enum TProgressChangeKind : quint8 {
    pcStart = 0,    // a run started
    pcCaption = 1,  // the caption changed (the viewers' vocabulary; never raised here)
    pcText = 2,     // the operation text changed
    pcPosition = 3, // a position changed
};

// The one progress scale of the program: up to ten nested levels, each with a maximum, a
// position and a weight (the share of the whole scale in percent that one of its steps is
// worth), a caption, an operation text, cancel settings and the cancelled flag. It draws
// nothing: viewers follow Changed and read the state, workers move the positions and poll
// Cancelled(). Used on one thread at a time; only the cancelled flag may be set from
// another one.
class TProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLevel = 10;

    // Milliseconds of a monotonic clock (wrapping at 2^32), for the throttle of deep levels.
    using TickSource = std::function<quint32()>;
    explicit TProgress(TickSource ticks = {});

    // Level 1 gets the maximum; its position and the cancelled flag stay as they are.
    void Start(const QString& caption, const QString& text, int max1, bool canCancel = false,
               const QString& cancelCaption = {});

    int GetPosition(int level) const;
    void SetPosition(int level, int position);
    int GetCurrentPosition() const { return GetPosition(m_level); }
    void SetCurrentPosition(int position) { SetPosition(m_level, position); }
    int GetMax(int level) const;
    void SetMax(int level, int max);
    void SetCurrentMax(int max) { SetMax(m_level, max); }
    void StepLevel(int level) { SetPosition(level, GetPosition(level) + 1); }
    void Step() { StepLevel(m_level); }

    // Moves the current level; ERangeError "Неверный уровень шкалы прогресса - N" outside
    // 1..10, the scale unchanged. Returns the new level.
    int ChangeLevel(int delta);
    void PushLevel() { ChangeLevel(1); }
    void PopLevel() { ChangeLevel(-1); }
    void SetLevel(int level) { ChangeLevel(level - m_level); }
    // Position events of these levels are never throttled.
    static bool IsFastLevel(int level) { return level == 1 || level == 2; }

    void SetText(const QString& text);
    void Cancel() { m_cancelled = true; }
    // The percentage shown for each level (index 0 is level 1); each includes the
    // progress of the deeper levels inside its current step.
    std::array<int, MaxLevel> GetPercents() const;

    // A line of output of the running operation (service runs show them).
    void AddLine(const QString& line);

    const QString& Caption() const { return m_caption; }
    const QString& Text() const { return m_text; }
    bool CanCancel() const { return m_canCancel; }
    const QString& CancelCaption() const { return m_cancelCaption; }
    bool Cancelled() const { return m_cancelled; }
    int Level() const { return m_level; }
    int Max(int level = 1) const { return GetMax(level); }
    int Position(int level = 1) const { return GetPosition(level); }
    long double Weight(int level) const;
    quint32 LastTick() const { return m_lastTick; }

signals:
    void Changed(TProgressChangeKind kind);
    void LineAdded(const QString& line);

private:
    static size_t index(int level);
    void clearDeeper(int level);
    void raise(TProgressChangeKind kind);

    TickSource m_ticks;
    std::array<int, MaxLevel> m_max{};
    std::array<int, MaxLevel> m_position{};
    std::array<long double, MaxLevel> m_weight{};
    int m_level = 0; // the zero state before the constructor's SetLevel(1)
    QString m_caption;
    QString m_text;
    bool m_canCancel = false;
    QString m_cancelCaption;
    std::atomic<bool> m_cancelled{false};
    quint32 m_lastTick = 0;
};

// Shows a progress window of the given class over the owner for as long as it lives.
class TProgressController {
public:
    // Makes the window of a class that shows the progress; it is deleted with the controller.
    using FormClass = std::function<QWidget*(QWidget* owner, TProgress& progress)>;

    TProgressController(QWidget* owner, const FormClass& formClass);
    ~TProgressController();
    TProgressController(const TProgressController&) = delete;
    TProgressController& operator=(const TProgressController&) = delete;

    TProgress& Progress() { return *m_progress; }

private:
    std::unique_ptr<TProgress> m_progress;
    QPointer<QWidget> m_form;
};
